/*
 * Works out whether a top-level window can be seen and reports a change of the answer once. Two
 * paths feed it: Qt events, caught on the widget and on its QWindow, and X visibility events,
 * which one native filter shared by the sights passes on through the event queue. Both end in
 * evaluate(), which combines the state of the widget, the QWindow and the covered flag. The
 * QWindow and its native window can appear late or be replaced, so events of either object look
 * them up again.
 */
#include "platform/controls/WindowSight.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "platform/controls/X11Pixels.h"

#include <xcb/xcb.h>

namespace platform {

namespace {

// Hands the X server's VisibilityNotify events of the windows watched to their sights.
class VisibilityEvents : public QAbstractNativeEventFilter {
public:
    static VisibilityEvents& instance() {
        // Made at the first call and never deleted; the application object must exist by then,
        // since the filter is installed on it.
        static VisibilityEvents* const events = [] {
            auto* created = new VisibilityEvents;
            QCoreApplication::instance()->installNativeEventFilter(created);
            return created;
        }();
        return *events;
    }

    void add(WindowSight* sight) { sights_.push_back(sight); }
    void remove(WindowSight* sight) { std::erase(sights_, sight); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by a client, so it is masked off: 0x8F and 0x0F both
        // compare as 15, VisibilityNotify.
        if ((event->response_type & 0x7F) != XCB_VISIBILITY_NOTIFY)
            return false;
        const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
        for (WindowSight* sight : sights_) {
            if (sight->nativeWindow() == visibility->window) {
                // A partly covered window still counts as uncovered.
                const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
                // After the window system's event is handled, not inside it.
                QMetaObject::invokeMethod(
                    sight, [sight, covered] { sight->setFullyCovered(covered); },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    std::vector<WindowSight*> sights_;
};

// Asks the X server to tell when window becomes covered or uncovered, keeping what Qt asks.
void selectVisibilityEvents(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return;
    // The request below replaces this client's whole event mask, so the bits already selected are
    // carried over; without them Qt would lose its events for the window.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

}  // namespace

WindowSight::WindowSight(QWidget& window, std::function<void(bool)> changed)
    : window_(window), changed_(std::move(changed)) {
    window_.installEventFilter(this);
    if (x11::qtConnection())
        VisibilityEvents::instance().add(this);
}

WindowSight::~WindowSight() {
    if (x11::qtConnection())
        VisibilityEvents::instance().remove(this);
}

void WindowSight::setFullyCovered(bool covered) {
    covered_ = covered;
    evaluate();
}

void WindowSight::watchHandle() {
    QWindow* handle = window_.windowHandle();
    if (handle && handle != handle_) {
        handle->installEventFilter(this);
        handle_ = handle;
    }
    xcb_connection_t* connection = x11::qtConnection();
    // winId() would create a native window that does not exist yet, so the platform window is
    // checked first.
    if (!handle || !connection || !handle->handle())
        return;
    const auto id = static_cast<std::uint32_t>(handle->winId());
    // Event selection belongs to the native window: a new id needs its own, and what was known of
    // the old window's cover no longer holds.
    if (id != nativeWindow_) {
        nativeWindow_ = id;
        covered_ = false;
        selectVisibilityEvents(connection, id);
    }
}

bool WindowSight::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::WinIdChange:
            if (watched == &window_) {
                watchHandle();
                evaluate();
            }
            break;
        case QEvent::Expose:
        case QEvent::PlatformSurface:
            if (watched == handle_) {
                // Unmapped, the server forgets how covered the window was; it says so again
                // when the window is mapped.
                if (!handle_->isExposed())
                    covered_ = false;
                watchHandle();
                evaluate();
            }
            break;
        default:
            break;
    }
    return false;
}

void WindowSight::evaluate() {
    const bool seen = window_.isVisible() && !window_.isMinimized() && handle_ &&
                      handle_->isExposed() && !covered_;
    if (seen == seen_)
        return;
    // Stored before the callback, so an evaluate() reached from inside it compares with the new
    // value and does not report the same change twice.
    seen_ = seen;
    if (changed_)
        changed_(seen);
}

}  // namespace platform
