/*
 * Turns changes of a control's geometry and look into pixels on its widget and news for the
 * Presenter. The geometry setters store twips and meet in applyGeometry(), which moves the widget,
 * or the strip if there is one; a change there, like one of a Shown field, goes on to changed().
 * That marks the strips the control lies on and names one control to the Presenter. Painting comes
 * back through paintEvent(), which reports to the Presenter when done, and event() routes mouse
 * and wheel input.
 */
#include "platform/controls/Control.h"

#include <QWheelEvent>

#include <QCursor>
#include <QPainter>
#include <QToolTip>

#include "platform/controls/Presenter.h"
#include "platform/controls/QtTerms.h"
#include "platform/controls/ScrollingStrip.h"
#include "platform/controls/WidgetAccess.h"
#include "platform/controls/Window.h"

namespace platform {

ControlContainer::ControlContainer(Window* window) : widget_(WidgetAccess::of(*window)) {}

ControlContainer::ControlContainer(Control* control)
    : widget_(control->strip_ ? &control->strip_->content() : WidgetAccess::of(*control)) {}

Control::Control(ControlContainer container) : QWidget(container.widget_) {
    installAccessibility();
    // Without tracking, Qt sends mouse moves only while a button is held.
    setMouseTracking(true);
}

Control::~Control() {
    if (presented_)
        Presenter::instance().forget(*this);
}

// Does nothing for a control without a parent or one that is a strip already. strip_ is set before
// changed() runs, so the walk there starts by finding this very strip.
void Control::becomeStrip(std::function<QColor()> ownColour,
                          std::function<QColor()> containerColour) {
    if (strip_ || !parentWidget())
        return;
    strip_ = std::make_unique<ScrollingStrip>(*WidgetAccess::of(*this), std::move(ownColour),
                                              std::move(containerColour));
    changed();
}

void Control::changed() {
    lookChanged();
    // A control on a strip is shown in the strip's picture.
    Control* shown = this;
    // The walk does not stop at the first strip: each one on the way is marked, and the outermost
    // is what the Presenter gets.
    for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
        if (const Control* control = WidgetAccess::controlOf(w); control && control->strip_) {
            control->strip_->contentChanged();
            shown = const_cast<Control*>(control);
        }
    }
    // A window nobody sees is shown whole when it is seen again.
    const Window* window = WidgetAccess::windowOf(shown->window());
    // The strips are marked by now, so a change made while the window is unseen still reaches
    // them.
    if (window && !window->exposedToUser())
        return;
    Presenter::instance().changed(*shown);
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
    // Control's QWidget base is protected, so this downcast compiles only because WidgetAccess is
    // a friend.
    return static_cast<const Control*>(static_cast<const QWidget*>(object));
}

QWidget& Presentable::widget(Control& control) {
    return control;
}

void Presentable::paint(Control& control, QPainter& painter) {
    control.paint(painter);
}

ScrollingStrip* Presentable::strip(Control& control) {
    return control.strip_.get();
}

// Hands out the pointer itself, so the state can be created or dropped from outside; the
// destructor and paintEvent() call the Presenter only while it is set.
std::unique_ptr<PresenterState>& Presentable::state(Control& control) {
    return control.presented_;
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
    // Applied once for all four values, so no half-moved rectangle is presented.
    applyGeometry();
}

void Control::setVisibleFlag(Flag visible) {
    // isHidden() is the control's own flag, so a control can count as visible while its window is
    // not shown.
    if ((visible != 0) == !isHidden())
        return;
    setVisible(visible != 0);
    changed();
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
    // With edges at 10.4 and 20.8 pixels the control spans 10 to 21, and a neighbour starting at
    // 20.8 begins at 21; rounding the width alone would end it at 20.
    const QRect target(x, y, qt::toPixels(left_ + width_) - x, qt::toPixels(top_ + height_) - y);
    if (strip_) {
        switch (strip_->place(target)) {
            case ScrollingStrip::Placed::Same:
                return;
            case ScrollingStrip::Placed::Slid: {
                const Window* window = WidgetAccess::windowOf(this->window());
                // A slide skips changed(), so neither lookChanged() nor contentChanged() runs for
                // it.
                if (!window || window->exposedToUser())
                    Presenter::instance().scrolled(*this);
                return;
            }
            case ScrollingStrip::Placed::Changed:
                changed();
                return;
        }
    }
    // A move too small to shift a pixel edge ends here, with the exact twips already stored.
    if (target == geometry())
        return;
    setGeometry(target);
    changed();
}

void Control::paintEvent(QPaintEvent*) {
    {
        // The inner block ends the painter before painted() is called.
        QPainter painter(this);
        if (strip_) {
            strip_->paint(painter, devicePixelRatioF());
        } else {
            paint(painter);
        }
    }
    if (presented_)
        Presenter::instance().painted(*this);
}

bool Control::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // A disabled control passes its mouse events on to its container; an enabled one
            // keeps them, with or without a handler, so a release reaches the pressed control.
            // Off its strip, a strip's view passes them on as well.
            if (!isEnabled() ||
                (strip_ && !strip_->deliver(*this, *static_cast<QMouseEvent*>(e)))) {
                e->ignore();
                return false;
            }
            // A strip's event was already handled by its own deliver() in the condition above.
            if (!strip_)
                qt::deliver(handlers, static_cast<QMouseEvent*>(e));
            e->accept();
            return true;
        case QEvent::Wheel: {
            if (!isEnabled() || !MouseWheel) {
                e->ignore();
                return false;
            }
            constexpr int kNotch = 120;  // Qt's eighths of a degree in one notch
            // Three turns of 50 add up to 150: one notch is reported and 30 stays. Division
            // truncates toward zero, so -150 gives -1 and leaves -30.
            wheelRemainder_ += static_cast<QWheelEvent*>(e)->angleDelta().y();
            const int notches = wheelRemainder_ / kNotch;
            wheelRemainder_ -= notches * kNotch;
            if (notches != 0)
                MouseWheel(notches);
            e->accept();
            return true;
        }
        default:
            // Paint events get to paintEvent() this way. The mouse and wheel cases return earlier,
            // so QWidget's own handlers, such as mouseReleaseEvent(), are not called from here.
            return QWidget::event(e);
    }
}

}  // namespace platform
