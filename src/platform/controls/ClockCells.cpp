#include "platform/controls/ClockCells.h"

#include <QGuiApplication>
#include <QImage>

#include "platform/controls/X11Pixels.h"

#include <xcb/xcb.h>

namespace platform {

namespace {

// A row for each character a clock shows, and below them the latest full picture.
constexpr int kPictureRow = 11;

int rowOf(QChar c) {
    return TextWidths::clockCharacterIndex(c);
}

}  // namespace

ClockCells::~ClockCells() {
    release();
}

void ClockCells::release() {
    // After the application object the connection is gone, and with it what was made on it.
    if (pixmap_ && QGuiApplication::instance())
        xcb_free_pixmap(connection_, pixmap_);
    pixmap_ = 0;
    look_ = {};
    edges_.clear();
    kept_.clear();
    shown_.clear();
}

bool ClockCells::keptFor(const TextCells& text) const {
    if (!pixmap_ || *text.edges != edges_ ||
        text.text.size() != static_cast<qsizetype>(kept_.size()))
        return false;
    for (qsizetype i = 0; i < text.text.size(); ++i) {
        const int row = rowOf(text.text[i]);
        if (row < 0 || !(kept_[static_cast<size_t>(i)] & (1U << row)))
            return false;
    }
    return true;
}

void ClockCells::copyToWindow(const x11::WindowTarget& target, int fromRow, int x, int width) {
    const int height = look_.size.height();
    xcb_copy_area(connection_, pixmap_, target.window, target.gc, static_cast<int16_t>(x),
                  static_cast<int16_t>(fromRow * height), static_cast<int16_t>(look_.at.x() + x),
                  static_cast<int16_t>(look_.at.y()), static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height));
}

void ClockCells::copyBetweenRows(const x11::WindowTarget& target, int fromRow, int toRow, int x,
                                 int width) {
    const int height = look_.size.height();
    xcb_copy_area(connection_, pixmap_, pixmap_, target.gc, static_cast<int16_t>(x),
                  static_cast<int16_t>(fromRow * height), static_cast<int16_t>(x),
                  static_cast<int16_t>(toRow * height), static_cast<uint16_t>(width),
                  static_cast<uint16_t>(height));
}

bool ClockCells::copy(const x11::WindowTarget& target, const TextCells& text, const Look& look) {
    if (look != look_) {
        release();
        return false;
    }
    if (!text.allFit() || !keptFor(text))
        return false;
    // The places whose characters differ from what the window shows (all, if that is not
    // known).
    const QString& now = text.text;
    const bool known = shown_.size() == now.size();
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (!known || shown_[i] != now[i]) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    shown_ = now;
    if (first < 0)
        return true;
    const auto cell = [&](qsizetype i) { return std::pair{edges_[i], edges_[i + 1] - edges_[i]}; };
    if (first == last) {
        const auto [x, width] = cell(first);
        if (width > 0)
            copyToWindow(target, rowOf(now[first]), x, width);
        return true;
    }
    // Several cells are put together in the picture's row first and shown in one copy, so
    // the window never shows a text half changed.
    for (qsizetype i = first; i <= last; ++i) {
        const auto [x, width] = cell(i);
        if (width > 0)
            copyBetweenRows(target, rowOf(now[i]), kPictureRow, x, width);
    }
    copyToWindow(target, kPictureRow, edges_[first], edges_[last + 1] - edges_[first]);
    return true;
}

bool ClockCells::put(const x11::WindowTarget& target, const TextCells& text, const Look& look,
                     const QImage& picture) {
    const QString& now = text.text;
    if (look != look_ || *text.edges != edges_)
        release();
    // A glyph beyond its cell would spoil the cells it reaches: such a text is drawn as it is,
    // and the window shows no text of the cells then.
    if (!text.allFit() || picture.size() != look.size || text.edges->size() != now.size() + 1) {
        shown_.clear();
        return false;
    }
    if (!pixmap_) {
        const int rows = kPictureRow + 1;
        if (look.size.isEmpty() || look.size.height() * rows > 0x7FFF)
            return false;
        pixmap_ = xcb_generate_id(connection_);
        xcb_create_pixmap(connection_, 24, pixmap_, target.window,
                          static_cast<uint16_t>(look.size.width()),
                          static_cast<uint16_t>(look.size.height() * rows));
        look_ = look;
        edges_ = *text.edges;
        kept_.assign(static_cast<size_t>(now.size()), 0);
    }
    const int height = look_.size.height();
    shown_.clear();
    if (!x11::putImage(connection_, target, pixmap_, picture, QPoint(0, kPictureRow * height))) {
        release();
        return false;
    }
    for (qsizetype i = 0; i < now.size(); ++i) {
        const int row = rowOf(now[i]);
        std::uint16_t& kept = kept_[static_cast<size_t>(i)];
        if (row < 0 || (kept & (1U << row)))
            continue;
        kept = static_cast<std::uint16_t>(kept | (1U << row));
        const int x = edges_[i];
        const int width = edges_[i + 1] - x;
        if (width > 0)
            copyBetweenRows(target, kPictureRow, row, x, width);
    }
    copyToWindow(target, kPictureRow, 0, look_.size.width());
    shown_ = now;
    return true;
}

}  // namespace platform
