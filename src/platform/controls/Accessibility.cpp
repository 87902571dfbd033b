/*
 * Describes the player's controls and windows to assistive technology through Qt's accessibility
 * framework. installAccessibility() registers interfaceFor(), from which Qt gets a
 * ControlInterface for a widget; this answers from the widget's Accessibility at each request and
 * keeps no copy. Requests to act are queued on the event loop and checked again before they run.
 * In the other direction announce() and announceCurrent() report changes. Code that changes a
 * control has to call them, since only tooltip changes are noticed here without a call.
 */
#include "platform/controls/Accessibility.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <algorithm>
#include <vector>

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
    // Static because callers get a reference, which must stay valid after the return.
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
        // A role given in the Accessibility wins. Default and Hidden go on to the tests by kind
        // below; being hidden shows in state() and children(), not in the role.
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
                // Qt has no check menu item: an item with a tick is read as a check box, so
                // that its checked state is spoken.
                return as<CheckBox>() ? QAccessible::CheckBox : QAccessible::MenuItem;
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
                if (info().role == Accessibility::Separator)
                    return {};
                // A name function replaces the control's own name even when it returns an empty
                // string.
                return info().name ? info().name() : ownName();
            case QAccessible::Description:
                if (info().description)
                    return info().description();
                // A label that says what it is in its tooltip (a time) reads its text after it.
                if (const auto* label = as<Label>();
                    label && !info().name && !label->ToolTipText().isEmpty())
                    return label->displayText().trimmed();
                return {};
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
        // Without an `enabled` function the state Qt found for the widget stands; the function can
        // only add "disabled", not take it away.
        if (info().enabled && !info().enabled())
            s.disabled = true;
        if (const auto* box = as<CheckBox>()) {
            s.checkable = true;
            s.checked = box->Value() == 1;
        }
        // Comes after the check box, so the `pressed` function decides when a control has both.
        if (info().pressed) {
            s.checkable = true;
            s.checked = info().pressed();
        }
        // The current control is reported as focused whether or not its widget has Qt's focus,
        // which agrees with the Focus event sent by announceCurrent().
        if (info().current && info().current()) {
            s.focused = true;
            s.hotTracked = true;
        }
        if (info().role == Accessibility::Hidden)
            s.invisible = true;
        return s;
    }

    QRect rect() const override {
        // Qt gives an empty rectangle for a widget that is not visible, as those in a strip are
        // not, so their place is worked out directly.
        if (!ScrollingStrip::holding(*widget()))
            return QAccessibleWidget::rect();
        return QRect(widget()->mapToGlobal(QPoint(0, 0)), widget()->size());
    }

    QStringList actionNames() const override {
        if (info().role == Accessibility::Separator)
            return {};
        QStringList names = QAccessibleWidget::actionNames();
        // Focus is the keyboard's (Tab); assistive technology moves it by focus requests.
        names.removeAll(QAccessibleActionInterface::setFocusAction());
        // A disabled control offers none of the actions that doAction() would run from its
        // Accessibility.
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
        // Reached for an action not known here and for a known one the control has no function
        // for; Qt's own handling gets both.
        if (!run || !*run) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // A press may open a modal dialog; the assistive technology's call returns first.
        QWidget* target = widget();
        // The function is copied, so it stays whole if the Accessibility changes before it runs.
        // With the widget as context, Qt drops the call when the widget is destroyed first.
        // Whether the control is enabled is asked again inside, because that may have changed
        // while the call waited.
        QMetaObject::invokeMethod(
            target,
            [target, queued = *run] {
                const Accessibility& info = accessibilityOf(target);
                if (target->isEnabled() && (!info.enabled || info.enabled()))
                    queued();
            },
            Qt::QueuedConnection);
    }

    // The children that are read, in the order they are shown: a shadow drawn for the look
    // is left out, and a menu's items go from top to bottom whatever order they were made in.
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override {
        // The list is built anew at each call, so an index holds only until the children or, in a
        // menu, their places change. childCount() and indexOfChild() use the same list and
        // therefore agree with it.
        const std::vector<QAccessibleInterface*> all = children();
        return index >= 0 && index < int(all.size()) ? all[size_t(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<QAccessibleInterface*> all = children();
        const auto found = std::find(all.begin(), all.end(), child);
        return found == all.end() ? -1 : int(found - all.begin());
    }

    // Only a progress bar hands out the value interface. The value methods below rely on that, as
    // bar() dereferences its pointer without a test.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && as<ProgressBar>())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return double(bar().Value()); }
    void setCurrentValue(const QVariant& value) override {
        bool isNumber = false;
        const double wanted = value.toDouble(&isNumber);
        // Text that is no number, a control that takes no value and a disabled control are all
        // ignored silently.
        if (!isNumber || !info().setValue || state().disabled)
            return;
        QWidget* target = widget();
        QMetaObject::invokeMethod(
            target,
            [target, wanted] {
                // Unlike doAction(), this looks the function up when it runs. If it has been
                // removed by then, or the control has become disabled, nothing happens.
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
        // controlOf() may give nullptr; dynamic_cast passes that on, so callers need a single
        // test.
        return dynamic_cast<const Kind*>(WidgetAccess::controlOf(widget()));
    }
    const ProgressBar& bar() const { return *as<ProgressBar>(); }

    // The name of a control whose Accessibility gives none. A label's tooltip comes before its
    // text: a label with tooltip "Elapsed time" and text "1:23" is named by the tooltip, and
    // text() then gives "1:23" as the description.
    QString ownName() const {
        if (const auto* label = as<Label>()) {
            if (!label->ToolTipText().isEmpty())
                return label->ToolTipText();
            return label->displayText().trimmed();
        }
        if (const auto* box = as<CheckBox>())
            return box->Caption();
        if (widget()->isWindow())
            return widget()->windowTitle();
        return widget()->toolTip();
    }

    const Accessibility& info() const { return accessibilityOf(widget()); }

    // The one place that decides which children are read and in what order. Leaving a child out
    // moves the indices of those after it, so Qt's own child indices must not be mixed with these.
    std::vector<QAccessibleInterface*> children() const {
        std::vector<QAccessibleInterface*> read;
        const int count = QAccessibleWidget::childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            if (!child)
                continue;
            if (const Control* control = WidgetAccess::controlOf(child->object());
                control && control->accessible.role == Accessibility::Hidden) {
                continue;
            }
            read.push_back(child);
        }
        if (info().role == Accessibility::Menu || inMenu()) {
            // Compares places on the screen: items with tops 40, 0 and 20 are read as 0, 20, 40,
            // and items on one line from left to right. The stable sort keeps Qt's order for items
            // with the same corner.
            std::stable_sort(
                read.begin(), read.end(), [](QAccessibleInterface* a, QAccessibleInterface* b) {
                    const QRect ra = a->rect();
                    const QRect rb = b->rect();
                    return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
                });
        }
        return read;
    }
    // True for a widget inside a menu's window, but not for that window itself, whose own role is
    // tested beside the call.
    bool inMenu() const {
        const QWidget* top = widget()->window();
        return top != widget() && accessibilityOf(top).role == Accessibility::Menu;
    }
};

// A control named by its tooltip tells assistive technology when the tooltip changes (the
// display's mark names the play state so).
class TooltipNames : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::ToolTipChange && QAccessible::isActive()) {
            const Control* control = WidgetAccess::controlOf(object);
            // A control with a name function does not take its name from the tooltip, so its name
            // has not changed.
            if (control && !control->accessible.name) {
                QAccessibleEvent renamed(object, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&renamed);
            }
        }
        // The event is only watched; returning true would keep it from the widget.
        return false;
    }
};

// The factory Qt calls with an object that has no interface yet. Returning nullptr leaves the
// object to Qt's other factories.
QAccessibleInterface* interfaceFor(const QString&, QObject* object) {
    if (WidgetAccess::controlOf(object)) {
        // One filter serves all controls and belongs to the application. Installing it again on
        // the same object does not make it run twice.
        static auto* tooltipNames = new TooltipNames(qApp);
        object->installEventFilter(tooltipNames);
    }
    // A strip's content widget is let in as well, so that its children go through the filtering in
    // children().
    if (WidgetAccess::controlOf(object) || WidgetAccess::windowOf(object) ||
        (object && ScrollingStrip::isContent(*object)))
        return new ControlInterface(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void announceCurrent(Control& control) {
    // Skips building and sending the event while no assistive technology is listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent focus(WidgetAccess::of(control), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void announce(Control& control, Change change) {
    if (!QAccessible::isActive())
        return;
    QWidget* widget = WidgetAccess::of(control);
    switch (change) {
        case Change::Name: {
            QAccessibleEvent event(widget, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
            break;
        }
        case Change::Description: {
            QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
            break;
        }
        case Change::Enabled: {
            // The state in the event marks which flag changed, not its new value; the listener
            // asks state() for that. So `disabled` is set here also when the control has just been
            // enabled.
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(widget, changed);
            QAccessible::updateAccessibility(&event);
            break;
        }
        case Change::Pressed: {
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent event(widget, changed);
            QAccessible::updateAccessibility(&event);
            break;
        }
        case Change::Value: {
            // The value is read through the control's own interface, so the event tells what
            // currentValue() would. A control without a value interface sends an empty value.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            QAccessibleValueInterface* value = face ? face->valueInterface() : nullptr;
            QAccessibleValueChangeEvent event(widget, value ? value->currentValue() : QVariant());
            QAccessible::updateAccessibility(&event);
            break;
        }
    }
}

void installAccessibility() {
    // The initialiser of a static runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)installed;
}

}  // namespace platform
