#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QSize>
#include <functional>

class QPainter;

namespace platform {

class TextWidths;

// How a control draws its text: onto a picture of pixels at ratio, filled with fill first, a
// run of glyphs painted by drawRun (with the control's font and pen, its baseline starting at
// left in the control's pixels).
struct TextDrawing {
    QSize pixels;
    qreal ratio = 1;
    QColor fill;
    qreal left = 0;
    std::function<void(QPainter&, const QGlyphRun&)> drawRun;
};

// The cells of a clock's text (see TextCells): edges[i] to edges[i + 1] is the cell of
// character i, and fits[i] tells which glyphs that may stand there (any digit where the
// pattern has one, the colon where it has that) keep all of their ink within it. The ink is
// found by drawing each such glyph alone at its place as the control draws it, so the
// antialiased edge pixels at the place's sub-pixel position and the ratio count. Each edge
// is put where it leaves the fewest glyphs on either side out, nearest to where the glyph
// after it advances from. Empty when text is not a clock's in widths.
struct ClockCellLayout {
    QList<int> edges;
    QList<quint16> fits;

    static ClockCellLayout of(const QString& text, TextWidths& widths, const TextDrawing& drawing);
};

}  // namespace platform
