/*
 * Writes window-manager hints straight into X11 window properties through Qt's own xcb connection.
 * The window type is simply replaced, while the state list is read, extended and written back, so
 * that states already there survive.
 */
#include "platform/controls/MenuWindowHints.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>

#include "platform/controls/X11Atoms.h"

namespace platform {

namespace {

// The atoms of an ATOM[] property, empty when it is not set.
std::vector<xcb_atom_t> atomList(xcb_connection_t* connection, xcb_window_t window,
                                 xcb_atom_t property) {
    std::vector<xcb_atom_t> atoms;
    // The length counts 32-bit units, so at most 1024 atoms are read.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value length is in bytes and an atom takes 4, so a reply of 8 bytes gives 2 atoms.
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    // The caller owns an xcb reply; free() also accepts the null one of a failed request.
    std::free(reply);
    return atoms;
}

void setAtomList(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                 const std::vector<xcb_atom_t>& atoms) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
}

}  // namespace

void markAsPopupMenu(QWidget& window) {
    // A widget without a native window is left alone, since winId() below would create one.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.windowHandle())
        return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());

    setAtomList(connection, id, internAtom(connection, "_NET_WM_WINDOW_TYPE"),
                {internAtom(connection, "_NET_WM_WINDOW_TYPE_POPUP_MENU")});
    // Qt adds its own states to these when it maps the window.
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    std::vector<xcb_atom_t> states = atomList(connection, id, state);
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t hint = internAtom(connection, name);
        // Adding only what is missing keeps repeated calls from listing a state twice.
        if (std::find(states.begin(), states.end(), hint) == states.end())
            states.push_back(hint);
    }
    setAtomList(connection, id, state, states);
    // xcb buffers requests, so without the flush the hints might reach the server only later.
    xcb_flush(connection);
}

}  // namespace platform
