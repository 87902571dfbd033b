#include "platform/controls/ServerScroll.h"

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
    xcb_gcontext_t gc = 0;
    xcb_window_t window = 0;
    // Whether the window takes 32-bit pixels laid out as Qt's RGB32 images are.
    bool takesRgb32 = false;
};

namespace {

// Whether a widget stacked above the container, or above one of its ancestors, covers part
// of it: the copy into the window would paint over that widget.
bool overlapped(const QWidget& container) {
    const QWidget* child = &container;
    for (const QWidget* parent = child->parentWidget(); parent && !child->isWindow();
         child = parent, parent = parent->parentWidget()) {
        const QRect area = child->geometry();
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(child)) + 1; i < siblings.size();
             ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
            if (sibling && !sibling->isWindow() && sibling->isVisible() &&
                sibling->geometry().intersects(area)) {
                return true;
            }
        }
        if (!parent->rect().contains(area))
            return true;
    }
    return false;
}

}  // namespace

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
    if (x_->gc)
        xcb_free_gc(x_->connection, x_->gc);
    xcb_flush(x_->connection);
}

void ServerScroll::releasePixmap() {
    if (pixmap_)
        xcb_free_pixmap(x_->connection, pixmap_);
    pixmap_ = 0;
    ready_ = false;
}

bool ServerScroll::integralRatio() const {
    // A fractional scale rounds the edges of widgets in ways a copied picture would not.
    return ratio_ >= 1 && ratio_ == std::floor(ratio_);
}

bool ServerScroll::paintedByContainer() const {
    return !rendering_ && integralRatio();
}

bool ServerScroll::move(const QRect& target) {
    // Each tick asks only this; the rest is asked again after something changed.
    const bool slide = target.size() == stripSize_ && target.y() == stripY_;
    if (!(ready_ && slide)) {
        ready_ = target.size() == strip_.size() && target.y() == strip_.y() && strip_.isVisible() &&
                 serverReady();
    }
    if (ready_) {
        shownX_ = target.x();
        inSync_ = shownX_ == strip_.x();
        serverDrawn_ = true;
        xcb_copy_area(x_->connection, pixmap_, x_->window, x_->gc,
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
    inSync_ = true;
    strip_.setGeometry(QRect(QPoint(shownX_, strip_.y()), strip_.size()));
}

void ServerScroll::contentChanged() {
    rendered_ = false;
    releasePixmap();
    container_.update();
}

bool ServerScroll::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &container_) {
        if (type == QEvent::Paint && paintedByContainer() && strip_.isVisible()) {
            paintContainer(*static_cast<QPaintEvent*>(event));
            return true;
        }
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
            type == QEvent::Hide) {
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
    return rendered_ && strip_.size() == stripSize_ && container_.size() == containerSize_ &&
           strip_.y() == stripY_ && background_(container_) == colour_ &&
           image_.devicePixelRatio() == ratio_;
}

int ServerScroll::sourceX() const {
    const int width = containerSize_.width();
    return std::clamp(width - shownX_, 0, width + stripSize_.width());
}

void ServerScroll::render() {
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
    scale_ = static_cast<int>(ratio_);
}

void ServerScroll::paintContainer(const QPaintEvent& event) {
    if (!current())
        render();
    const QRect area = event.rect();
    const qreal ratio = image_.devicePixelRatio();
    QPainter painter(&container_);
    painter.drawImage(
        QRectF(area), image_,
        QRectF(QPointF(sourceX() + area.x(), area.y()) * ratio, QSizeF(area.size()) * ratio));
    serverDrawn_ = false;
}

bool ServerScroll::serverReady() {
    QWindow* handle = strip_.window()->windowHandle();
    if (!handle || !handle->isExposed())
        return false;
    const auto id = static_cast<xcb_window_t>(handle->winId());
    if (id != x_->window) {
        releasePixmap();
        ratio_ = strip_.devicePixelRatioF();
        x_->window = id;
        x_->takesRgb32 = x11::takesRgb32(x_->connection, id);
        if (x_->takesRgb32 && !x_->gc) {
            x_->gc = xcb_generate_id(x_->connection);
            // No GraphicsExpose or NoExpose events: they would only wake the program.
            const uint32_t exposures = 0;
            xcb_create_gc(x_->connection, x_->gc, id, XCB_GC_GRAPHICS_EXPOSURES, &exposures);
        }
    }
    watchWindow();
    if (!x_->takesRgb32 || !integralRatio())
        return false;
    if (!current())
        render();
    if (!pixmap_)
        upload();
    return pixmap_ != 0;
}

void ServerScroll::upload() {
    if (overlapped(container_))
        return;
    xcb_connection_t* c = x_->connection;
    const auto rowBytes = static_cast<uint32_t>(image_.bytesPerLine());
    // A request carries at most the server's maximum length, less its own header.
    const uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4 - 32;
    const auto rowsPerRequest = static_cast<int>(maxBytes / rowBytes);
    if (rowsPerRequest < 1 || image_.width() > 0x7FFF)
        return;
    pixmap_ = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, pixmap_, x_->window, static_cast<uint16_t>(image_.width()),
                      static_cast<uint16_t>(image_.height()));
    for (int row = 0; row < image_.height(); row += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, image_.height() - row);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, x_->gc,
                      static_cast<uint16_t>(image_.width()), static_cast<uint16_t>(rows), 0,
                      static_cast<int16_t>(row), 0, 24, rowBytes * static_cast<uint32_t>(rows),
                      image_.constScanLine(row));
    }
    windowOrigin_ = container_.mapTo(strip_.window(), QPoint(0, 0));
}

}  // namespace platform
