#include "platform/controls/ServerWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include <xcb/xcb.h>

namespace platform {

namespace {

unsigned newRecord() {
    static unsigned records = 0;
    if (++records == 0)
        ++records;
    return records;
}

}  // namespace

ServerWindow::ServerWindow(QWidget& window, xcb_connection_t* connection)
    : window_(window), connection_(connection), drawnRecord_(newRecord()) {}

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
        followed_ = false;
    }
    if (!followed_) {
        if (target_.follow(connection_, *handle)) {
            ++generation_;
            ratio_ = window_.devicePixelRatioF();
        }
        followed_ = true;
    }
    return target_.takesRgb32 && ratio_ >= 1 && ratio_ == std::floor(ratio_);
}

unsigned ServerWindow::drewOnServer(QWidget& widget) {
    drawn_.insert(&widget);
    return drawnRecord_;
}

void ServerWindow::forget(QWidget& widget) {
    if (drawn_.remove(&widget))
        drawnRecord_ = newRecord();
}

bool ServerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watched_)
        return false;
    // Qt made another native window for the window: it is taken at the next drawing.
    if (event->type() == QEvent::PlatformSurface)
        followed_ = false;
    if (event->type() == QEvent::Expose) {
        // Qt flushes what it painted last; the server may have drawn since.
        drawnRecord_ = newRecord();
        for (QWidget* widget : std::exchange(drawn_, {}))
            widget->update();
        // The window may have come to a screen of another scale.
        ratio_ = window_.devicePixelRatioF();
    }
    return false;
}

}  // namespace platform
