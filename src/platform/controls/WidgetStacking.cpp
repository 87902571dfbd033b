#include "platform/controls/WidgetStacking.h"

#include <QWidget>

namespace platform {

bool coveredInWindow(const QWidget& widget) {
    const QWidget* child = &widget;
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

}  // namespace platform
