/*
 * Scrolls a strip by having the X server copy part of a ready picture into the window, while Qt's
 * widget stays where it was. render() draws the picture into image_, upload() puts it in a pixmap,
 * and move() copies from there while ready_ holds. When Qt paints the container, the event filter
 * draws from the same image_. shownX_ may run ahead of the widget's place while inSync_ is false,
 * and sync() brings the widget up before Qt handles a pointer event.
 */
#include "platform/controls/ServerScroll.h"

#include "platform/controls/WidgetStacking.h"
#include "platform/controls/X11Pixels.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <xcb/xcb.h>

namespace platform {

struct ServerScroll::Connection {
    xcb_connection_t* connection = nullptr;
    x11::WindowTarget target;
};

std::unique_ptr<ServerScroll> ServerScroll::create(QWidget& strip, BackgroundOf background) {
    xcb_connection_t* connection = x11::connection();
    if (!connection || !strip.parentWidget())
        return nullptr;
    auto x = std::make_unique<Connection>();
    x->connection = connection;
    return std::unique_ptr<ServerScroll>(new ServerScroll(strip, background, std::move(x)));
}

ServerScroll::ServerScroll(QWidget& strip, BackgroundOf background, std::unique_ptr<Connection> x)
    : strip_(strip),
      container_(*strip.parentWidget()),
      background_(background),
      x_(std::move(x)),
      shownX_(strip.x()) {
    // The container paints the strip, so Qt must paint the container beneath it.
    strip_.setAttribute(Qt::WA_OpaquePaintEvent, false);
    container_.installEventFilter(this);
    strip_.window()->installEventFilter(this);
}

ServerScroll::~ServerScroll() {
    // After the application object the connection is gone, and with it what was made on it.
    if (!QGuiApplication::instance())
        return;
    releasePixmap();
    x_->target.release(x_->connection);
    xcb_flush(x_->connection);
}

void ServerScroll::releasePixmap() {
    if (pixmap_)
        xcb_free_pixmap(x_->connection, pixmap_);
    pixmap_ = 0;
    // Without the pixmap, move() must not take its quick path, which copies without asking again.
    ready_ = false;
}

bool ServerScroll::integralRatio() const {
    // A fractional scale rounds the edges of widgets in ways a copied picture would not.
    return ratio_ >= 1 && ratio_ == std::floor(ratio_);
}

bool ServerScroll::paintedByContainer() const {
    // False during render(), so a paint of the container then is left to Qt instead of reading the
    // half-drawn image_.
    return !rendering_ && integralRatio();
}

// Returns true when the copy to target has been sent to the server. On false the strip is already
// marked as in sync, so the caller must move the widget there itself.
bool ServerScroll::move(const QRect& target) {
    // Each tick asks only this; the rest is asked again after something changed.
    const bool slide = target.size() == stripSize_ && target.y() == stripY_;
    if (!(ready_ && slide)) {
        // serverReady() comes last because it may render and upload. ready_ takes the outcome only
        // afterwards, since releasePixmap() can clear it along the way.
        ready_ = target.size() == strip_.size() && target.y() == strip_.y() && strip_.isVisible() &&
                 serverReady();
    }
    if (ready_) {
        shownX_ = target.x();
        inSync_ = shownX_ == strip_.x();
        serverDrawn_ = true;
        // Copies a piece as large as the container, blank sides included, so the strip's old place
        // is covered in the same request. At scale 2, source column 250 starts at pixel 500.
        xcb_copy_area(x_->connection, pixmap_, x_->target.window, x_->target.gc,
                      static_cast<int16_t>(sourceX() * scale_), 0,
                      static_cast<int16_t>(windowOrigin_.x() * scale_),
                      static_cast<int16_t>(windowOrigin_.y() * scale_),
                      static_cast<uint16_t>(containerSize_.width() * scale_),
                      static_cast<uint16_t>(containerSize_.height() * scale_));
        x11::flushBeforeSleep();
        return true;
    }
    // Qt moves its widget from where it last put it; the strip may be shown elsewhere.
    if (!inSync_ || shownX_ != target.x())
        container_.update();
    shownX_ = target.x();
    inSync_ = true;
    return false;
}

void ServerScroll::sync() {
    if (inSync_)
        return;
    // Set first, so a call that comes back here during setGeometry() returns at once.
    inSync_ = true;
    strip_.setGeometry(QRect(QPoint(shownX_, strip_.y()), strip_.size()));
}

void ServerScroll::contentChanged() {
    // Makes current() false, so the picture is rendered again before its next use.
    rendered_ = false;
    releasePixmap();
    container_.update();
}

bool ServerScroll::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &container_) {
        if (type == QEvent::Paint && paintedByContainer() && strip_.isVisible()) {
            paintContainer(*static_cast<QPaintEvent*>(event));
            // Ends the event here; the container's own paintEvent() would otherwise run after the
            // picture is drawn.
            return true;
        }
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
            type == QEvent::Hide) {
            // Makes the next move go through serverReady() instead of copying at once.
            ready_ = false;
        }
    } else if (watched == watched_) {
        switch (type) {
            case QEvent::PlatformSurface:
            case QEvent::Show:
            case QEvent::Hide:
                ready_ = false;
                break;
            case QEvent::Expose:
                // Qt flushes what it painted last; the server may have drawn since.
                if (serverDrawn_)
                    container_.update();
                // The window may have come to a screen of another scale, or be hidden.
                ratio_ = strip_.devicePixelRatioF();
                ready_ = false;
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Enter:
            case QEvent::Leave:
            case QEvent::Wheel:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease:
                // Qt finds the control under the pointer by its widget's place.
                sync();
                break;
            default:
                break;
        }
    } else if (type == QEvent::UpdateRequest && paintedByContainer() && !current()) {
        // Rendered before Qt paints the window rather than in the middle of it.
        render();
    }
    return false;
}

void ServerScroll::watchWindow() {
    QWindow* handle = strip_.window()->windowHandle();
    if (handle && handle != watched_) {
        handle->installEventFilter(this);
        watched_ = handle;
    }
}

bool ServerScroll::current() const {
    // The strip's x is left out: a slide picks another part of the same picture and needs no
    // rendering.
    return rendered_ && strip_.size() == stripSize_ && container_.size() == containerSize_ &&
           strip_.y() == stripY_ && background_(container_) == colour_ &&
           image_.devicePixelRatio() == ratio_;
}

int ServerScroll::sourceX() const {
    const int width = containerSize_.width();
    // With a container of 200 and a strip of 500, shownX_ -50 gives column 250; the clamp to
    // 0..700 keeps the copied 200 columns inside the picture's 900.
    return std::clamp(width - shownX_, 0, width + stripSize_.width());
}

void ServerScroll::render() {
    // The pixmap holds the old picture; freeing it makes serverReady() upload the new one.
    releasePixmap();
    const int width = 2 * container_.width() + strip_.width();
    image_ = QImage((QSizeF(width, container_.height()) * ratio_).toSize(), QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio_);
    colour_ = background_(container_);
    image_.fill(colour_);
    rendering_ = true;
    {
        QPainter painter(&image_);
        strip_.render(&painter, QPoint(container_.width(), strip_.y()), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    rendering_ = false;
    rendered_ = true;
    stripSize_ = strip_.size();
    containerSize_ = container_.size();
    stripY_ = strip_.y();
    // The callers have checked integralRatio(), so the cast loses nothing.
    scale_ = static_cast<int>(ratio_);
}

void ServerScroll::paintContainer(const QPaintEvent& event) {
    if (!current())
        render();
    const QRect area = event.rect();
    const qreal ratio = image_.devicePixelRatio();
    QPainter painter(&container_);
    // Draws only the area asked for, placed by shownX_ rather than by the widget's x, which may
    // lag behind.
    painter.drawImage(
        QRectF(area), image_,
        QRectF(QPointF(sourceX() + area.x(), area.y()) * ratio, QSizeF(area.size()) * ratio));
    serverDrawn_ = false;
}

bool ServerScroll::serverReady() {
    QWindow* handle = strip_.window()->windowHandle();
    if (!handle || !handle->isExposed())
        return false;
    // A true result drops the pixmap and reads the ratio afresh, before the checks below rely on
    // it.
    if (x_->target.follow(x_->connection, *handle)) {
        releasePixmap();
        ratio_ = strip_.devicePixelRatioF();
    }
    watchWindow();
    if (!x_->target.takesRgb32 || !integralRatio())
        return false;
    if (!current())
        render();
    if (!pixmap_)
        upload();
    return pixmap_ != 0;
}

void ServerScroll::upload() {
    // Leaves pixmap_ at 0, so serverReady() fails and the move falls to Qt; a copy to the window
    // would draw over what covers the container.
    if (coveredInWindow(container_))
        return;
    xcb_connection_t* c = x_->connection;
    pixmap_ = xcb_generate_id(c);
    // X copies areas only between drawables of equal depth, so the pixmap's depth must match the
    // window's.
    xcb_create_pixmap(c, 24, pixmap_, x_->target.window, static_cast<uint16_t>(image_.width()),
                      static_cast<uint16_t>(image_.height()));
    if (!x11::putImage(c, x_->target, pixmap_, image_, QPoint(0, 0))) {
        // Frees the pixmap again, so no move copies from one that never got its picture.
        releasePixmap();
        return;
    }
    windowOrigin_ = container_.mapTo(strip_.window(), QPoint(0, 0));
}

}  // namespace platform
