#include "platform/controls/ServerPaint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cmath>

#include "platform/controls/WidgetStacking.h"

#include <xcb/xcb.h>

namespace platform {

std::unique_ptr<ServerPaint> ServerPaint::create(QWidget& control, Paint paint) {
    xcb_connection_t* connection = x11::connection();
    if (!connection || !control.parentWidget())
        return nullptr;
    return std::unique_ptr<ServerPaint>(new ServerPaint(control, std::move(paint), connection));
}

ServerPaint::ServerPaint(QWidget& control, Paint paint, xcb_connection_t* connection)
    : control_(control), paint_(std::move(paint)), connection_(connection) {
    control_.installEventFilter(this);
}

ServerPaint::~ServerPaint() {
    // After the application object the connection is gone, and with it what was made on it.
    if (!QGuiApplication::instance())
        return;
    target_.release(connection_);
    xcb_flush(connection_);
}

bool ServerPaint::show() {
    QWidget* window = control_.window();
    QWindow* handle = window->windowHandle();
    if (!control_.isVisible() || !handle || !handle->isExposed())
        return false;
    if (target_.follow(connection_, *handle)) {
        ratio_ = control_.devicePixelRatioF();
        background_ = QImage();
    }
    watchWindow(handle);
    // A fractional scale rounds the edges of widgets in ways a separate picture would not.
    if (!target_.takesRgb32 || ratio_ < 1 || ratio_ != std::floor(ratio_) ||
        coveredInWindow(control_)) {
        return false;
    }
    const QRect geometry = control_.geometry();
    QImage image;
    if (control_.testAttribute(Qt::WA_OpaquePaintEvent)) {
        image = QImage((QSizeF(geometry.size()) * ratio_).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio_);
    } else {
        if (!takeBackground(geometry))
            return false;
        image = background_;
    }
    {
        QPainter painter(&image);
        paint_(painter);
    }
    const int scale = static_cast<int>(ratio_);
    if (!x11::putImage(connection_, target_, target_.window, image,
                       control_.mapTo(window, QPoint(0, 0)) * scale)) {
        return false;
    }
    x11::flushBeforeSleep();
    serverDrawn_ = true;
    return true;
}

bool ServerPaint::takeBackground(const QRect& geometry) {
    if (!background_.isNull() && backgroundGeometry_ == geometry &&
        background_.devicePixelRatio() == ratio_) {
        return true;
    }
    // Beneath the control lies its container's own painting, which must cover it: a window,
    // or a control that paints all of its pixels.
    QWidget& container = *control_.parentWidget();
    if (!container.isWindow() && !container.testAttribute(Qt::WA_OpaquePaintEvent) &&
        !container.autoFillBackground()) {
        return false;
    }
    background_ = QImage((QSizeF(geometry.size()) * ratio_).toSize(), QImage::Format_RGB32);
    background_.setDevicePixelRatio(ratio_);
    backgroundGeometry_ = geometry;
    QPainter painter(&background_);
    container.render(&painter, QPoint(0, 0), QRegion(geometry), QWidget::DrawWindowBackground);
    // Then the controls stacked below it, where they reach under it.
    const QObjectList& siblings = container.children();
    for (QObject* object : siblings) {
        if (object == &control_)
            break;
        auto* sibling = qobject_cast<QWidget*>(object);
        if (!sibling || sibling->isWindow() || !sibling->isVisible())
            continue;
        const QRect shared = sibling->geometry() & geometry;
        if (shared.isEmpty())
            continue;
        sibling->render(&painter, shared.topLeft() - geometry.topLeft(),
                        QRegion(shared.translated(-sibling->pos())),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return true;
}

void ServerPaint::watchWindow(QWindow* handle) {
    if (handle != watched_) {
        handle->installEventFilter(this);
        watched_ = handle;
    }
}

bool ServerPaint::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &control_) {
        switch (type) {
            case QEvent::Paint:
                // Qt paints the control as it is now, over what may have changed beneath it.
                serverDrawn_ = false;
                background_ = QImage();
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                background_ = QImage();
                break;
            default:
                break;
        }
    } else if (watched == watched_ && type == QEvent::Expose) {
        // Qt flushes what it painted last; the server may have drawn since.
        if (serverDrawn_)
            control_.update();
        // The window may have come to a screen of another scale.
        ratio_ = control_.devicePixelRatioF();
    }
    return false;
}

}  // namespace platform
