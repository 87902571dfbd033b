/*
 * Gives a combo box a name for assistive tools that is separate from its chosen text. The first
 * box made registers a factory with Qt, which then builds the accessible interface when one is
 * asked for.
 */
#include "platform/filedialog/NamedComboBox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

namespace platform {

namespace {

class NamedComboInterface : public QAccessibleWidget {
public:
    explicit NamedComboInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        // Without an accessible name the current text serves as the name too, so name and value
        // are then alike.
        if (t == QAccessible::Name && !box()->accessibleName().isEmpty())
            return box()->accessibleName();
        if (t == QAccessible::Name || t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The list that opens, as Qt's own combo box offers it.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        // The view's interface comes from Qt's own cache, so it is not deleted here.
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the constructor takes nothing but a combo box.
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// Null for other classes lets Qt go on to its other factories. Qt owns the interface returned.
QAccessibleInterface* interfaceFor(const QString& className, QObject* object) {
    if (className == QLatin1String("platform::NamedComboBox") && object && object->isWidgetType())
        return new NamedComboInterface(static_cast<QComboBox*>(object));
    return nullptr;
}

}  // namespace

NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent) {
    // A static local runs its initializer once, so further boxes do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)installed;
}

}  // namespace platform
