#include "platform/controls/WidgetStacking.h"

#include <QWidget>

namespace platform {

// Asked before every drawing straight into the window, so it walks only the siblings stacked
// above (after the child in its parent's children, from the end) and tells widgets by their
// flag rather than by a cast through the meta-object.
bool coveredInWindow(const QWidget& widget) {
    const QWidget* child = &widget;
    for (const QWidget* parent = child->parentWidget(); parent && !child->isWindow();
         child = parent, parent = parent->parentWidget()) {
        const QRect area = child->geometry();
        if (!parent->rect().contains(area))
            return true;
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.size() - 1; i >= 0 && siblings.at(i) != child; --i) {
            const QObject* object = siblings.at(i);
            if (!object->isWidgetType())
                continue;
            const auto* sibling = static_cast<const QWidget*>(object);
            if (!sibling->isWindow() && sibling->isVisible() &&
                sibling->geometry().intersects(area)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace platform
