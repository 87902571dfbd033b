#include "platform/controls/Accessibility.h"

#include <QAccessibleWidget>

#include "platform/controls/CheckBox.h"
#include "platform/controls/Control.h"
#include "platform/controls/ImageControl.h"
#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/ScrollingStrip.h"
#include "platform/controls/WidgetAccess.h"
#include "platform/controls/Window.h"

namespace platform {

namespace {

// The Accessibility of a control or a window; an empty one for a widget being destroyed.
const Accessibility& accessibilityOf(const QWidget* widget) {
    static const Accessibility none;
    if (const Control* control = WidgetAccess::controlOf(widget))
        return control->accessible;
    if (const auto* window = WidgetAccess::windowOf(widget))
        return window->accessible;
    return none;
}

// Qt's view of one control or window, answered from its Accessibility on every request, so
// names, states and values are those of the moment.
class ControlInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ControlInterface(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override {
        switch (info().role) {
            case Accessibility::Button:
                return QAccessible::Button;
            case Accessibility::Slider:
                return QAccessible::Slider;
            case Accessibility::Label:
                return QAccessible::StaticText;
            case Accessibility::Menu:
                return QAccessible::PopupMenu;
            case Accessibility::MenuItem:
                return QAccessible::MenuItem;
            case Accessibility::Separator:
                return QAccessible::Separator;
            case Accessibility::Default:
            case Accessibility::Hidden:
                break;
        }
        if (widget()->isWindow())
            return QAccessible::Window;
        if (as<Label>())
            return QAccessible::StaticText;
        if (as<CheckBox>())
            return QAccessible::CheckBox;
        if (as<ProgressBar>())
            return QAccessible::ProgressBar;
        if (as<ImageControl>())
            return QAccessible::Graphic;
        return QAccessible::Pane;
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return info().name ? info().name() : ownName();
            case QAccessible::Description:
                return info().description ? info().description() : QString();
            case QAccessible::Value:
                if (const auto* bar = as<ProgressBar>())
                    return QString::number(double(bar->Value()));
                return {};
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // A strip's controls are shown in its picture, their own widgets never.
        if (const ScrollingStrip* strip = ScrollingStrip::holding(*widget()))
            s.invisible = !strip->shows(*widget());
        if (info().enabled && !info().enabled())
            s.disabled = true;
        if (const auto* box = as<CheckBox>()) {
            s.checkable = true;
            s.checked = box->Value() == 1;
        }
        if (info().current && info().current()) {
            s.focused = true;
            s.hotTracked = true;
        }
        if (info().role == Accessibility::Hidden)
            s.invisible = true;
        return s;
    }

    QRect rect() const override {
        if (!ScrollingStrip::holding(*widget()))
            return QAccessibleWidget::rect();
        return QRect(widget()->mapToGlobal(QPoint(0, 0)), widget()->size());
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (state().disabled)
            return names;
        if (info().press)
            names << pressAction();
        if (info().increase)
            names << increaseAction();
        if (info().decrease)
            names << decreaseAction();
        return names;
    }

    void doAction(const QString& action) override {
        const std::function<void()>* run = nullptr;
        if (action == pressAction())
            run = &info().press;
        else if (action == increaseAction())
            run = &info().increase;
        else if (action == decreaseAction())
            run = &info().decrease;
        if (!run || !*run) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // A press may open a modal dialog; the assistive technology's call returns first.
        QWidget* target = widget();
        QMetaObject::invokeMethod(
            target,
            [target, queued = *run] {
                const Accessibility& info = accessibilityOf(target);
                if (target->isEnabled() && (!info.enabled || info.enabled()))
                    queued();
            },
            Qt::QueuedConnection);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && as<ProgressBar>())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return double(bar().Value()); }
    void setCurrentValue(const QVariant& value) override {
        bool isNumber = false;
        const double wanted = value.toDouble(&isNumber);
        if (!isNumber || !info().setValue || state().disabled)
            return;
        QWidget* target = widget();
        QMetaObject::invokeMethod(
            target,
            [target, wanted] {
                const Accessibility& now = accessibilityOf(target);
                if (now.setValue && (!now.enabled || now.enabled()))
                    now.setValue(wanted);
            },
            Qt::QueuedConnection);
    }
    QVariant maximumValue() const override { return double(bar().Max()); }
    QVariant minimumValue() const override { return double(bar().Min()); }
    QVariant minimumStepSize() const override { return 0.0; }

private:
    // The control as one of the kinds, or nullptr (a window, another kind, one going away).
    template <typename Kind>
    const Kind* as() const {
        return dynamic_cast<const Kind*>(WidgetAccess::controlOf(widget()));
    }
    const ProgressBar& bar() const { return *as<ProgressBar>(); }

    QString ownName() const {
        if (const auto* label = as<Label>())
            return label->displayText().trimmed();
        if (const auto* box = as<CheckBox>())
            return box->Caption();
        if (widget()->isWindow())
            return widget()->windowTitle();
        return widget()->toolTip();
    }

    const Accessibility& info() const { return accessibilityOf(widget()); }
};

QAccessibleInterface* interfaceFor(const QString&, QObject* object) {
    if (WidgetAccess::controlOf(object) || WidgetAccess::windowOf(object) ||
        (object && ScrollingStrip::isContent(*object)))
        return new ControlInterface(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void announceCurrent(Control& control) {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent focus(WidgetAccess::of(control), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)installed;
}

}  // namespace platform
