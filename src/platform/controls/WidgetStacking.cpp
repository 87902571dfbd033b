#include "platform/controls/WidgetStacking.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

// Kept across application objects, so an answer taken under an earlier one is never current.
unsigned generation = 1;

void countChange() {
    if (++generation == 0)
        generation = 1;
}

// Sees every event of the program's objects and counts those that change how widgets stack.
class StackingWatch : public QObject {
public:
    explicit StackingWatch(QCoreApplication& application) : QObject(&application) {
        application.installEventFilter(this);
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                // A hidden widget covers nothing wherever it is: a scrolling strip's hidden
                // content moves every tick.
                if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isVisible())
                    break;
                [[fallthrough]];
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
            case QEvent::ChildAdded:
            case QEvent::ChildRemoved:
            case QEvent::ParentChange:
                countChange();
                break;
            default:
                break;
        }
        return false;
    }
};

}  // namespace

// Asked before every drawing straight into the window whose answer is not known, so it walks
// only the siblings stacked above (after the child in its parent's children, from the end)
// and tells widgets by their flag rather than by a cast through the meta-object.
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

unsigned stackingGeneration() {
    static QPointer<StackingWatch> watch;
    if (!watch) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return 1;
        watch = new StackingWatch(*application);
        // The changes before the watch began are unknown: every answer taken before is old.
        countChange();
    }
    return generation;
}

}  // namespace platform
