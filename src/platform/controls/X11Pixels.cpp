#include "platform/controls/X11Pixels.h"

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <cstdlib>

#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

bool flushPending = false;

}  // namespace

xcb_connection_t* connection() {
    static xcb_connection_t* const shared = []() -> xcb_connection_t* {
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            qEnvironmentVariableIsSet("MELODECK_NO_SERVER_DRAWING")) {
            return nullptr;
        }
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 ? x11->connection() : nullptr;
    }();
    return shared;
}

bool takesRgb32(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return false;
    bool format = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == 24)
            format = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    }
    if (!format)
        return false;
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

void flushBeforeSleep() {
    static const bool connected = [] {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher)
            return false;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, [] {
            if (flushPending) {
                flushPending = false;
                xcb_flush(connection());
            }
        });
        return true;
    }();
    if (connected) {
        flushPending = true;
    } else {
        xcb_flush(connection());
    }
}

}  // namespace platform::x11
