#include "platform/controls/ServerWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include <xcb/xcb.h>

namespace platform {

ServerWindow::ServerWindow(QWidget& window, xcb_connection_t* connection)
    : window_(window), connection_(connection) {}

ServerWindow::~ServerWindow() {
    // After the application object the connection is gone, and with it what was made on it.
    if (!QGuiApplication::instance())
        return;
    target_.release(connection_);
}

bool ServerWindow::ready() {
    QWindow* handle = window_.windowHandle();
    if (!handle || !handle->isExposed())
        return false;
    if (handle != watched_) {
        handle->installEventFilter(this);
        watched_ = handle;
    }
    if (target_.follow(connection_, *handle)) {
        ++generation_;
        ratio_ = window_.devicePixelRatioF();
    }
    return target_.takesRgb32 && ratio_ >= 1 && ratio_ == std::floor(ratio_);
}

bool ServerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ && event->type() == QEvent::Expose) {
        // Qt flushes what it painted last; the server may have drawn since.
        for (QWidget* widget : std::exchange(drawn_, {}))
            widget->update();
        // The window may have come to a screen of another scale.
        ratio_ = window_.devicePixelRatioF();
    }
    return false;
}

}  // namespace platform
