#pragma once

#include <cstdint>

class QImage;
class QPoint;
class QWindow;
struct xcb_connection_t;

// What drawing straight into a window on X11 needs, on Qt's own connection.
namespace platform::x11 {

// Qt's connection to the X server; nullptr on any other platform.
xcb_connection_t* qtConnection();

// The connection to draw on: Qt's, unless MELODECK_NO_SERVER_DRAWING asks for Qt's painting
// only (to compare the two); nullptr on any other platform.
xcb_connection_t* connection();

// Whether window takes Qt's RGB32 image data unchanged: a 24-bit TrueColor visual with
// 8-bit red, green and blue, 32 bits a pixel in the client's byte order.
bool takesRgb32(xcb_connection_t* connection, std::uint32_t window);

// The X window of a top-level widget, and a graphics context for drawing into it. It
// follows the widget's native window, which Qt may replace.
struct WindowTarget {
    std::uint32_t window = 0;
    std::uint32_t gc = 0;
    bool takesRgb32 = false;

    // Takes handle's native window; returns true when it is another one than before.
    bool follow(xcb_connection_t* connection, QWindow& handle);
    void release(xcb_connection_t* connection);
};

// Sends an RGB32 image (of a window that takes them) to drawable at a place in pixels, in
// as many requests as the server's request length needs; false if a row does not fit one.
bool putImage(xcb_connection_t* connection, const WindowTarget& target, std::uint32_t drawable,
              const QImage& image, const QPoint& at);

}  // namespace platform::x11
