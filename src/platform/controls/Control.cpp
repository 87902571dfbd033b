#include "platform/controls/Control.h"

#include <QCursor>
#include <QToolTip>

#include "platform/controls/QtTerms.h"
#include "platform/controls/ServerPaint.h"
#include "platform/controls/ServerScroll.h"
#include "platform/controls/WidgetAccess.h"

namespace platform {

ControlContainer::ControlContainer(Window* window) : widget_(WidgetAccess::of(*window)) {}

ControlContainer::ControlContainer(Control* control) : widget_(WidgetAccess::of(*control)) {}

Control::Control(ControlContainer container) : QWidget(container.widget_) {
    installAccessibility();
    setMouseTracking(true);
}

Control::~Control() = default;

void Control::scrollOnServer(QColor (*containerColour)(const QWidget& container)) {
    serverScroll_ = ServerScroll::create(*this, containerColour);
}

void Control::drawChangesOnServer(std::function<void(QPainter&)> paint) {
    serverPaint_ = ServerPaint::create(*this, std::move(paint));
}

void Control::showChange() {
    if (!(serverPaint_ && serverPaint_->show()))
        update();
}

void Control::appearanceChanged() {
    // The control itself, or any of its containers, may be a strip drawn from a pixmap.
    for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
        const Control* control = WidgetAccess::controlOf(w);
        if (control && control->serverScroll_)
            control->serverScroll_->contentChanged();
    }
}

bool Control::paintedByContainer() const {
    for (const QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
        const Control* control = WidgetAccess::controlOf(w);
        if (control && control->serverScroll_)
            return control->serverScroll_->paintedByContainer();
    }
    return false;
}

QWidget* WidgetAccess::of(Control& control) {
    return &control;
}

const QWidget* WidgetAccess::of(const Control& control) {
    return &control;
}

const Control* WidgetAccess::controlOf(const QObject* object) {
    // A control being destroyed is a plain widget again by the time its QWidget part goes.
    if (!object || !object->isWidgetType() ||
        !object->metaObject()->inherits(&Control::staticMetaObject)) {
        return nullptr;
    }
    return static_cast<const Control*>(static_cast<const QWidget*>(object));
}

void Control::setLeft(Twips left) {
    left_ = left;
    applyGeometry();
}

void Control::setTop(Twips top) {
    top_ = top;
    applyGeometry();
}

void Control::setWidth(Twips width) {
    width_ = width;
    applyGeometry();
}

void Control::setHeight(Twips height) {
    height_ = height;
    applyGeometry();
}

void Control::Move(Twips left, Twips top, Twips width, Twips height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    applyGeometry();
}

void Control::setVisibleFlag(Flag visible) {
    appearanceChanged();
    setVisible(visible != 0);
}

void Control::setToolTipText(const QString& text) {
    setToolTip(text);
    // A tooltip already on screen follows the new text at once.
    if (QToolTip::isVisible() && underMouse())
        QToolTip::showText(QCursor::pos(), text, this);
}

void Control::applyGeometry() {
    // Both edges are rounded, so neighbouring controls meet without gaps.
    const int x = qt::toPixels(left_);
    const int y = qt::toPixels(top_);
    const QRect target(x, y, qt::toPixels(left_ + width_) - x, qt::toPixels(top_ + height_) - y);
    if (serverScroll_ && serverScroll_->move(target))
        return;
    // A strip's own slide leaves its picture as it is; any other change may not.
    if (target != geometry() && !(serverScroll_ && target.size() == size()))
        appearanceChanged();
    setGeometry(target);
}

bool Control::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::Paint:
            if (paintedByContainer())
                return true;
            return QWidget::event(e);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // A disabled control passes its mouse events on to its container; an enabled one
            // keeps them, with or without a handler, so a release reaches the pressed control.
            if (!isEnabled()) {
                e->ignore();
                return false;
            }
            qt::deliver(handlers, static_cast<QMouseEvent*>(e));
            e->accept();
            return true;
        default:
            return QWidget::event(e);
    }
}

}  // namespace platform
