/*
 * Slides a strip of controls by drawing a different part of one picture of it. place() moves the
 * hidden content_, picture() renders again when stale_, the size or the ratio calls for it, and
 * paint() draws the part that starts at sourceX(). Qt sends no mouse events to controls that are
 * not shown, so deliver() finds the one meant and gives its handlers the event in its own
 * coordinates.
 */
#include "platform/controls/ScrollingStrip.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/controls/Control.h"
#include "platform/controls/QtTerms.h"
#include "platform/controls/WidgetAccess.h"

namespace platform {

namespace {

const char* const kStripProperty = "melodeck_strip";

}  // namespace

ScrollingStrip::ScrollingStrip(QWidget& view, Colour ownColour, Colour containerColour)
    : view_(view),
      content_(&view),
      ownColour_(std::move(ownColour)),
      containerColour_(std::move(containerColour)) {
    content_.hide();
    content_.setProperty(kStripProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // Takes the strip's geometry before the view is resized to the container below; the other
    // order would lose it.
    content_.setGeometry(view.geometry());
    // The controls already on the strip go onto its content.
    const QObjectList children = view.children();
    // The list is a copy, since setParent() takes each child out of the view's own.
    for (QObject* child : children) {
        if (WidgetAccess::controlOf(child))
            static_cast<QWidget*>(child)->setParent(&content_);
    }
    QWidget* container = view.parentWidget();
    view.setGeometry(container->rect());
    // The view shows every pixel of itself.
    view.setAttribute(Qt::WA_OpaquePaintEvent);
    container->installEventFilter(this);
}

ScrollingStrip::~ScrollingStrip() {
    if (QWidget* container = view_.parentWidget())
        container->removeEventFilter(this);
}

ScrollingStrip::Placed ScrollingStrip::place(const QRect& target) {
    const QRect before = content_.geometry();
    if (target == before)
        return Placed::Same;
    content_.setGeometry(target);
    // Going from x 300 to 298 with the same y and size is a slide, and the picture is kept.
    if (target.size() == before.size() && target.y() == before.y())
        return Placed::Slid;
    stale_ = true;
    return Placed::Changed;
}

bool ScrollingStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_.parentWidget() && event->type() == QEvent::Resize) {
        view_.setGeometry(view_.parentWidget()->rect());
        stale_ = true;
    }
    return false;
}

// The picture is one view width of container colour, the strip, then another view width. With a
// view of 200 and a strip of 500, content x 200 gives 0, x 0 gives 200 and x -500 gives 700; the
// clamp keeps the 200 columns shown inside the 900.
int ScrollingStrip::sourceX() const {
    const int width = view_.width();
    return std::clamp(width - content_.x(), 0, width + content_.width());
}

const QImage& ScrollingStrip::picture(qreal ratio) {
    const int width = view_.width();
    const QSize size = (QSizeF(2 * width + content_.width(), view_.height()) * ratio).toSize();
    if (!stale_ && picture_.size() == size && picture_.devicePixelRatio() == ratio)
        return picture_;
    picture_ = QImage(size, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(containerColour_());
    {
        QPainter painter(&picture_);
        const QPoint at(width, content_.y());
        // DrawChildren leaves out content_'s own background, so the strip's colour is laid first.
        painter.fillRect(QRect(at, content_.size()), ownColour_());
        content_.render(&painter, at, QRegion(), QWidget::DrawChildren);
    }
    stale_ = false;
    ++generation_;
    return picture_;
}

void ScrollingStrip::paint(QPainter& painter, qreal ratio) {
    const QImage& shown = picture(ratio);
    painter.drawImage(QRectF(view_.rect()), shown,
                      QRectF(QPointF(sourceX(), 0) * ratio, QSizeF(view_.size()) * ratio));
}

Control* ScrollingStrip::controlAt(const QPoint& contentPoint, Control& strip) const {
    if (!content_.rect().contains(contentPoint))
        return nullptr;
    // A disabled control passes the pointer on to what holds it.
    for (QWidget* w = content_.childAt(contentPoint); w && w != &content_; w = w->parentWidget()) {
        const Control* control = WidgetAccess::controlOf(w);
        if (control && w->isEnabled())
            return const_cast<Control*>(control);
    }
    return &strip;
}

bool ScrollingStrip::deliver(Control& strip, QMouseEvent& event) {
    const QPoint contentPoint = event.position().toPoint() - content_.pos();
    const QEvent::Type type = event.type();
    const bool starts = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                        (type == QEvent::MouseMove && event.buttons() == Qt::NoButton);
    QWidget* target = nullptr;
    if (starts) {
        Control* under = controlAt(contentPoint, strip);
        target = under ? WidgetAccess::of(*under) : nullptr;
        // A press fixes the target for the drag and release that follow; off the strip it is null,
        // and they are refused too.
        if (type != QEvent::MouseMove)
            pressed_ = target;
    } else {
        target = pressed_;
        // Kept until the last button is up, so letting go of one of two held buttons does not end
        // the drag.
        if (type == QEvent::MouseButtonRelease && event.buttons() == Qt::NoButton)
            pressed_ = nullptr;
    }
    if (!target)
        return false;
    const Control* control = WidgetAccess::controlOf(target);
    if (!control)
        return false;
    // The strip's own coordinates start at content_, not at the view. A control at 150 on content
    // at -120 lies at 30 in the view, so a pointer at 35 becomes 5.
    const QPointF offset =
        target == &view_ ? QPointF(content_.pos()) : QPointF(target->mapTo(&view_, QPoint(0, 0)));
    QMouseEvent local(type, event.position() - offset, event.scenePosition(),
                      event.globalPosition(), event.button(), event.buttons(), event.modifiers(),
                      event.pointingDevice());
    qt::deliver(control->handlers, &local);
    return true;
}

ScrollingStrip* ScrollingStrip::holding(const QWidget& widget) {
    for (const QWidget* w = &widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QVariant strip = w->property(kStripProperty);
        if (strip.isValid())
            return static_cast<ScrollingStrip*>(strip.value<QObject*>());
    }
    return nullptr;
}

bool ScrollingStrip::isContent(const QObject& object) {
    return object.property(kStripProperty).isValid();
}

bool ScrollingStrip::shows(const QWidget& widget) const {
    for (const QWidget* w = &widget; w && w != &content_; w = w->parentWidget()) {
        // content_ is itself hidden, so isVisible() would be false for everything on it; the walk
        // tests each widget's own hidden flag and stops before content_.
        if (w->isHidden())
            return false;
    }
    return view_.isVisible();
}

}  // namespace platform
