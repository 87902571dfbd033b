#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/controls/Control.h"

class QImage;
struct xcb_connection_t;

namespace platform {

namespace x11 {
struct WindowTarget;
}

// The cells of a clock's text (see TextCells) kept on the X server for one control, so that
// a change of its text is drawn by copies of cells drawn before, and nothing is painted. One
// pixmap holds a row for each character, with that character's cell at each place of the
// pattern; a last row holds the latest full picture, from which new cells are taken.
class ClockCells {
public:
    // Everything but the text that the kept cells show, and where.
    struct Look {
        quint64 cells = 0;
        qint64 background = 0;
        QSize size;
        QPoint at;
        std::uint32_t window = 0;
        bool operator==(const Look&) const = default;
    };

    explicit ClockCells(xcb_connection_t* connection) : connection_(connection) {}
    ClockCells(const ClockCells&) = delete;
    ClockCells& operator=(const ClockCells&) = delete;
    ~ClockCells();

    // Shows text by copies, when every cell of it is kept for look; false if not, and then
    // nothing is sent. Cells kept for another look are forgotten.
    bool copy(const x11::WindowTarget& target, const TextCells& text, const Look& look);
    // Shows picture, a full drawing of text, and keeps the cells of it not kept yet; false
    // if a glyph of text does not fit its cell, and then nothing is sent (the caller puts
    // the picture into the window itself).
    bool put(const x11::WindowTarget& target, const TextCells& text, const Look& look,
             const QImage& picture);
    // Forgets all cells and frees the pixmap.
    void release();

private:
    bool keptFor(const TextCells& text) const;
    void copyToWindow(const x11::WindowTarget& target, int fromRow, int x, int width);
    void copyBetweenRows(const x11::WindowTarget& target, int fromRow, int toRow, int x, int width);

    xcb_connection_t* connection_;
    std::uint32_t pixmap_ = 0;
    Look look_;
    QList<int> edges_;
    // For each place of the pattern, a bit for each character whose cell there is kept.
    std::vector<std::uint16_t> kept_;
    // The text the window shows as drawn here; empty if unknown.
    QString shown_;
};

}  // namespace platform
