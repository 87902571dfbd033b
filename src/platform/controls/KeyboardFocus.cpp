#include "platform/controls/KeyboardFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "platform/controls/Control.h"
#include "platform/controls/WidgetAccess.h"
#include "platform/controls/Window.h"

namespace platform {

namespace {

// Kept this far outside the control, so a control drawn straight into the window never
// paints over its ring.
constexpr int kRingGap = 2;

bool takesTabFocus(const Control& control) {
    return control.accessible.role == Accessibility::Button ||
           control.accessible.role == Accessibility::Slider;
}

// The ring around the focused control of one window: a child of the window above the
// controls, letting every click through.
class FocusRing : public QWidget {
public:
    static constexpr const char* kName = "keyboard focus ring";

    explicit FocusRing(QWidget* window) : QWidget(window) {
        setObjectName(QLatin1String(kName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        QObject::connect(qApp, &QApplication::focusChanged, this,
                         [this](QWidget*, QWidget* now) { follow(now); });
    }

    void follow(QWidget* focused) {
        const Control* control = WidgetAccess::controlOf(focused);
        if (!control || focused->window() != parentWidget()) {
            target_ = nullptr;
            hide();
            return;
        }
        target_ = focused;
        const QRect area(focused->mapTo(parentWidget(), QPoint(0, 0)), focused->size());
        setGeometry(area.adjusted(-kRingGap - 1, -kRingGap - 1, kRingGap + 1, kRingGap + 1));
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!target_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Round controls (the transport buttons) get a round ring, the others a rounded box;
        // light on the dark skin with a dark edge where the skin is silver.
        const bool round = qAbs(target_->width() - target_->height()) <= 2;
        const auto draw = [&](const QRectF& r) {
            if (round)
                painter.drawEllipse(r);
            else
                painter.drawRoundedRect(r, 3, 3);
        };
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(20, 30, 40, 200), 1));
        draw(ring);
        painter.setPen(QPen(QColor(120, 220, 255), 1));
        draw(ring.adjusted(1, 1, -1, -1));
    }

private:
    QPointer<QWidget> target_;
};

// Space on a focused control that can be pressed presses it, from the event loop as
// assistive technology's press does.
class PressBySpace : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier ||
            key->isAutoRepeat()) {
            return false;
        }
        const Control* control = WidgetAccess::controlOf(object);
        if (!control || !control->accessible.press)
            return false;
        auto* widget = static_cast<QWidget*>(object);
        if (!widget->hasFocus() || !widget->isEnabled() ||
            (control->accessible.enabled && !control->accessible.enabled())) {
            return false;
        }
        QMetaObject::invokeMethod(
            widget,
            [widget] {
                const Control* now = WidgetAccess::controlOf(widget);
                if (now && now->accessible.press && widget->isEnabled())
                    now->accessible.press();
            },
            Qt::QueuedConnection);
        return true;
    }
};

PressBySpace& pressBySpace() {
    static auto* filter = new PressBySpace(qApp);
    return *filter;
}

void takeTabFocus(QWidget* widget) {
    if (widget->focusPolicy() == Qt::TabFocus)
        return;
    widget->setFocusPolicy(Qt::TabFocus);
    widget->installEventFilter(&pressBySpace());
}

}  // namespace

void enableKeyboardFocus(Window& window) {
    QWidget* top = WidgetAccess::of(window);
    if (top->findChild<QWidget*>(QLatin1String(FocusRing::kName), Qt::FindDirectChildrenOnly))
        return;
    for (QWidget* child : top->findChildren<QWidget*>()) {
        const Control* control = WidgetAccess::controlOf(child);
        if (control && takesTabFocus(*control))
            takeTabFocus(child);
    }
    new FocusRing(top);
    // The window itself has the focus until Tab moves it, and again after a click: Qt would
    // otherwise give it to the first control as the window becomes active, and the window's
    // own keys (Space) would go to that control.
    top->setFocusPolicy(Qt::ClickFocus);
    top->setFocus(Qt::OtherFocusReason);
}

void setTabOrder(const std::vector<Control*>& controls) {
    QWidget* previous = nullptr;
    for (Control* control : controls) {
        QWidget* widget = WidgetAccess::of(*control);
        takeTabFocus(widget);
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    // The window itself right after the last, so the first Tab from the window reaches the
    // first control.
    if (previous) {
        previous->window()->setFocusPolicy(Qt::ClickFocus);
        QWidget::setTabOrder(previous, previous->window());
    }
}

}  // namespace platform
