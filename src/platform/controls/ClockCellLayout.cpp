/*
 * Works out where a clock's text can be cut into one cell per character, and which glyphs stay
 * inside their cell. It draws every glyph that may stand at a place alone on a shared canvas and
 * records the columns its ink covers. From these columns it picks the edges from left to right,
 * each search starting at the edge before it. The fit masks come last, because they need the edges
 * on both sides of a cell.
 */
#include "platform/controls/ClockCellLayout.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <climits>

#include "platform/controls/Control.h"
#include "platform/controls/TextWidths.h"

namespace platform {

namespace {

// How far from where its glyph advances from an edge is looked for.
constexpr int kEdgeReach = 4;

// The columns [first, end) where picture differs from blank; empty (first >= end) if none.
struct Ink {
    // The reversed limits make the first differing pixel set both ends, and leave the range empty
    // when there is none.
    int first = INT_MAX;
    int end = INT_MIN;
    bool empty() const { return first >= end; }
};

Ink inkOf(const QImage& picture, const QImage& blank) {
    Ink ink;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* empty = reinterpret_cast<const QRgb*>(blank.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (row[x] != empty[x]) {
                ink.first = std::min(ink.first, x);
                ink.end = std::max(ink.end, x + 1);
            }
        }
    }
    return ink;
}

}  // namespace

ClockCellLayout ClockCellLayout::of(const QString& text, TextWidths& widths,
                                    const TextDrawing& drawing) {
    const qsizetype count = text.size();
    const QGlyphRun* laid = widths.clockRun(text);
    if (!laid || count == 0 || drawing.pixels.isEmpty())
        return {};
    // The pattern's places, the same for every text of it.
    const QList<QPointF> places = laid->positions();
    QGlyphRun alone = *laid;

    QPixmap canvas(drawing.pixels);
    canvas.setDevicePixelRatio(drawing.ratio);
    canvas.fill(drawing.fill);
    // The blank takes the same route through pixmap and conversion as the glyph pictures, so only
    // ink can differ from it.
    const QImage blank = canvas.toImage().convertToFormat(QImage::Format_ARGB32);
    const auto inkAt = [&](QChar c, qsizetype place) {
        canvas.fill(drawing.fill);
        alone.setGlyphIndexes({widths.clockGlyph(c)});
        alone.setPositions({places[place]});
        {
            // The painter must end before the canvas is read below and filled again for the next
            // glyph.
            QPainter painter(&canvas);
            drawing.drawRun(painter, alone);
        }
        return inkOf(canvas.toImage().convertToFormat(QImage::Format_ARGB32), blank);
    };

    // The ink of each glyph that may stand at each place, by the character's index.
    std::vector<std::vector<std::pair<int, Ink>>> inks(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const auto add = [&](QChar c) {
            inks[static_cast<size_t>(i)].emplace_back(TextWidths::clockCharacterIndex(c),
                                                      inkAt(c, i));
        };
        if (text[i] == u':') {
            add(u':');
        } else {
            for (char16_t digit = u'0'; digit <= u'9'; ++digit)
                add(QChar(digit));
        }
    }

    const int width = drawing.pixels.width();
    ClockCellLayout layout;
    layout.edges.resize(count + 1);
    layout.edges[0] = 0;
    layout.edges[count] = width;
    for (qsizetype i = 1; i < count; ++i) {
        const int from = layout.edges[i - 1];
        // The place in picture pixels: left 2, x 7.5 and ratio 1.5 give 14.25, so 14, and edges 10
        // to 18 are tried.
        const int advance = qRound((drawing.left + places[i].x()) * drawing.ratio);
        // This stands only if the range below is empty; otherwise the first edge tried replaces
        // it. Starting from the previous edge keeps every cell's width from going negative.
        int best = std::clamp(advance, from, width);
        int fewestOut = INT_MAX;
        for (int edge = std::max(from, advance - kEdgeReach);
             edge <= std::min(width, advance + kEdgeReach); ++edge) {
            int out = 0;
            // The end is exclusive, so ink that ends at 14 still fits left of an edge at 14.
            for (const auto& [character, ink] : inks[static_cast<size_t>(i - 1)])
                out += !ink.empty() && ink.end > edge;
            for (const auto& [character, ink] : inks[static_cast<size_t>(i)])
                out += !ink.empty() && ink.first < edge;
            // With equal counts the nearer edge wins, and at equal distance the left one, as it is
            // tried first: for advance 14, 13 is kept over 15.
            if (out < fewestOut ||
                (out == fewestOut && std::abs(edge - advance) < std::abs(best - advance))) {
                fewestOut = out;
                best = edge;
            }
        }
        layout.edges[i] = best;
    }
    layout.fits.resize(count);
    for (qsizetype i = 0; i < count; ++i) {
        quint16 fits = 0;
        for (const auto& [character, ink] : inks[static_cast<size_t>(i)]) {
            // A glyph without ink fits anywhere. Each glyph sets the bit of its character index,
            // so index 3 adds 8.
            if (ink.empty() || (ink.first >= layout.edges[i] && ink.end <= layout.edges[i + 1]))
                fits = static_cast<quint16>(fits | (1U << character));
        }
        layout.fits[i] = fits;
    }
    return layout;
}

}  // namespace platform
