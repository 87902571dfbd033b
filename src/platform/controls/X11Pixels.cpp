/*
 * Sends Qt images straight to an X11 window over the connection Qt already holds.
 * WindowTarget::follow() comes first: it checks that the window takes the pixels unchanged and, if
 * so, makes the graphics context putImage() draws with. Nothing here flushes the connection after
 * drawing, so that is left to the caller.
 */
#include "platform/controls/X11Pixels.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>

namespace platform::x11 {

xcb_connection_t* qtConnection() {
    // Worked out once and kept, null included, so the first call must come after the
    // QGuiApplication has been created.
    static xcb_connection_t* const shared = []() -> xcb_connection_t* {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 ? x11->connection() : nullptr;
    }();
    return shared;
}

xcb_connection_t* connection() {
    static xcb_connection_t* const drawing =
        qEnvironmentVariableIsSet("MELODECK_NO_SERVER_DRAWING") ? nullptr : qtConnection();
    return drawing;
}

bool takesRgb32(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    // Image data is sent as it lies in memory, so the server's byte order must equal this
    // machine's.
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return false;
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        // Depth 24 may be stored in 24 or 32 bits a pixel; Qt's RGB32 has 4 bytes a pixel, hence
        // the test for 32.
        if (it.data->depth == 24)
            format = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    if (!format)
        return false;
    // This and the geometry request each wait for the server; a null reply, as for a window
    // already gone, leaves fits false.
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    bool fits = false;
    if (attributes && geometry && geometry->depth == 24) {
        for (auto screen = xcb_setup_roots_iterator(setup); screen.rem && !fits;
             xcb_screen_next(&screen)) {
            for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem;
                 xcb_depth_next(&depth)) {
                if (depth.data->depth != 24)
                    continue;
                for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
                     xcb_visualtype_next(&visual)) {
                    const xcb_visualtype_t& v = *visual.data;
                    if (v.visual_id == attributes->visual) {
                        // The masks must match Qt's 0xffRRGGBB layout: in 0xFF102030, red is the
                        // 0x10 under 0xFF0000.
                        fits = v._class == XCB_VISUAL_CLASS_TRUE_COLOR && v.red_mask == 0xFF0000 &&
                               v.green_mask == 0xFF00 && v.blue_mask == 0xFF;
                    }
                }
            }
        }
    }
    std::free(attributes);
    std::free(geometry);
    return fits;
}

bool WindowTarget::follow(xcb_connection_t* connection, QWindow& handle) {
    const auto id = static_cast<xcb_window_t>(handle.winId());
    if (id == window)
        return false;
    window = id;
    takesRgb32 = x11::takesRgb32(connection, id);
    // One context serves later windows too: it suits drawables of the same root and depth, and
    // takesRgb32 has just confirmed depth 24.
    if (takesRgb32 && !gc) {
        gc = xcb_generate_id(connection);
        // No GraphicsExpose or NoExpose events: they would only wake the program.
        const uint32_t exposures = 0;
        xcb_create_gc(connection, gc, id, XCB_GC_GRAPHICS_EXPOSURES, &exposures);
    }
    return true;
}

void WindowTarget::release(xcb_connection_t* connection) {
    if (gc)
        xcb_free_gc(connection, gc);
    // With both ids cleared, the next follow() takes the handle's window as new and can make a
    // fresh context.
    gc = 0;
    window = 0;
}

bool putImage(xcb_connection_t* connection, const WindowTarget& target, uint32_t drawable,
              const QImage& image, const QPoint& at) {
    const auto rowBytes = static_cast<uint32_t>(image.bytesPerLine());
    // A request carries at most the server's maximum length, less its own header.
    const uint32_t maxBytes = xcb_get_maximum_request_length(connection) * 4 - 32;
    // The server's limit counts 4-byte units: with 65535 of them maxBytes is 262108, so rows of
    // 3200 bytes (800 pixels) go 81 to a request, and an image of 200 rows takes three requests of
    // 81, 81 and 38.
    const auto rowsPerRequest = static_cast<int>(maxBytes / rowBytes);
    if (rowsPerRequest < 1 || image.width() > 0x7FFF)
        return false;
    for (int row = 0; row < image.height(); row += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, image.height() - row);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, target.gc,
                      static_cast<uint16_t>(image.width()), static_cast<uint16_t>(rows),
                      static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y() + row), 0, 24,
                      rowBytes * static_cast<uint32_t>(rows), image.constScanLine(row));
    }
    return true;
}

}  // namespace platform::x11
