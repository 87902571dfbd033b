/*
 * Brings a window to the front using what the launcher left in the environment. On X11 a startup
 * id that carries a time leads to an activation message built here and sent to the root window,
 * followed by the messages that end the startup notification; Qt's own request is then skipped. In
 * the other cases Qt makes the request, on Wayland with the token put back into the environment
 * first. The environment must be read early and the result kept until activateForLaunch() is
 * called.
 */
#include "platform/desktop/WindowActivation.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "platform/controls/X11Atoms.h"

namespace platform {

namespace {

xcb_window_t rootOf(xcb_connection_t* connection) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The root of the first screen stands for the desktop; a setup without screens gives
    // XCB_WINDOW_NONE.
    return screens.rem ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// _NET_ACTIVE_WINDOW as an application's request, at the time the user asked for it: the
// window manager weighs that time against the user's last action elsewhere.
void requestActivation(xcb_connection_t* connection, xcb_window_t window, quint32 timestamp) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1;  // from an application
    event.data.data32[1] = timestamp;
    event.data.data32[2] = XCB_WINDOW_NONE;
    // Window managers listen on the root window with these two masks, so the request goes there
    // and not to the window itself.
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

// The startup notification "remove" message: the text, with its terminating zero, in pieces
// of 20 bytes, the first of type _NET_STARTUP_INFO_BEGIN.
void endStartupNotification(xcb_connection_t* connection, xcb_window_t window,
                            const QByteArray& startupId) {
    QByteArray quoted;
    for (const char c : startupId) {
        // The id stands between double quotes in the message, so a quote or backslash inside it
        // gets a backslash in front: a"b becomes a\"b.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    QByteArray message = "remove: ID=\"" + quoted + '"';
    message += '\0';
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    const xcb_window_t root = rootOf(connection);
    // An id of 10 plain bytes makes a message of 24 with its prefix, closing quote and zero, sent
    // as pieces of 20 and 4. The event is zeroed for each piece, so the unused end of the last one
    // holds zeros.
    for (qsizetype at = 0; at < message.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + at,
                    static_cast<size_t>(std::min<qsizetype>(20, message.size() - at)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
}

}  // namespace

LaunchActivation launchActivationFromEnvironment() {
    return {qgetenv("DESKTOP_STARTUP_ID"), qgetenv("XDG_ACTIVATION_TOKEN")};
}

quint32 startupIdTimestamp(const QByteArray& startupId) {
    // The last "_TIME" counts, as the text before it may contain the same letters. "host_TIME123"
    // gives 123; an empty, non-numeric or larger than 32-bit remainder gives 0, which the caller
    // treats as no time.
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    bool ok = false;
    const qulonglong time = startupId.mid(at + 5).toULongLong(&ok);
    return ok && time <= 0xffffffffu ? static_cast<quint32>(time) : 0;
}

void activateForLaunch(QWidget& window, const LaunchActivation& activation) {
    // Only the minimized flag is cleared, so a maximized window stays maximized.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    // Taken after show(), which creates the native window if there was none yet.
    QWindow* handle = window.windowHandle();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && handle) {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        const quint32 timestamp = startupIdTimestamp(activation.startupId);
        if (connection && timestamp != 0) {
            const auto id = static_cast<xcb_window_t>(handle->winId());
            requestActivation(connection, id, timestamp);
            endStartupNotification(connection, id, activation.startupId);
            // xcb buffers what it sends, and this path returns without a further call that would
            // push the messages out.
            xcb_flush(connection);
            return;
        }
        // Without a usable time the notification is still ended, and the activation is left to Qt
        // below.
        if (connection && !activation.startupId.isEmpty()) {
            endStartupNotification(connection, static_cast<xcb_window_t>(handle->winId()),
                                   activation.startupId);
        }
    } else if (!activation.activationToken.isEmpty()) {
        // Qt's Wayland window takes the token from the environment when it asks to be
        // activated, and clears it.
        qputenv("XDG_ACTIVATION_TOKEN", activation.activationToken);
    }
    window.activateWindow();
}

}  // namespace platform
