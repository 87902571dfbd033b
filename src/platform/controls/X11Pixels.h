#pragma once

#include <cstdint>

struct xcb_connection_t;

// What drawing straight into a window on X11 needs, on Qt's own connection.
namespace platform::x11 {

// Qt's connection to the X server; nullptr on any other platform, or when
// MELODECK_NO_SERVER_DRAWING asks for Qt's painting only (to compare the two).
xcb_connection_t* connection();

// Whether window takes Qt's RGB32 image data unchanged: a 24-bit TrueColor visual with
// 8-bit red, green and blue, 32 bits a pixel in the client's byte order.
bool takesRgb32(xcb_connection_t* connection, std::uint32_t window);

// Flushes the connection when the program is about to sleep: one write for everything drawn
// in the same moment, Qt's painting included, since each write wakes the X server.
void flushBeforeSleep();

}  // namespace platform::x11
