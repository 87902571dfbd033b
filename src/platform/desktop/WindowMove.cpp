#include "platform/desktop/WindowMove.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include "platform/controls/WidgetAccess.h"
#include "platform/desktop/Desktop.h"

namespace platform {

namespace {

class WindowMover : public QObject {
public:
    static WindowMover& instance() {
        static auto* mover = new WindowMover(qApp);
        return *mover;
    }

    void arm(QWidget* window) {
        window_ = window;
        origin_ = window->frameGeometry().topLeft();
        // Where the pointer is now, in case no event tells where the press was.
        pressPos_ = QCursor::pos();
        following_ = false;
        if (!installed_) {
            qApp->installEventFilter(this);
            installed_ = true;
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!window_)
            return false;
        switch (event->type()) {
            case QEvent::MouseMove: {
                auto* move = static_cast<QMouseEvent*>(event);
                if (move->buttons() == Qt::NoButton) {
                    disarm();
                    return false;
                }
                const QPoint global = move->globalPosition().toPoint();
                // The press as the window system reported it: a busy program reads the press
                // after the pointer has moved on (or after the whole drag), and the pointer
                // asked for now would lose the way travelled by then.
                if (!following_ && !move->points().isEmpty()) {
                    const QPointF pressed = move->points().front().globalPressPosition();
                    if (!pressed.isNull())
                        pressPos_ = pressed.toPoint();
                }
                grabOffset_ = pressPos_ - origin_;
                if (following_) {
                    window_->move(global - grabOffset_);
                    return false;
                }
                if ((global - pressPos_).manhattanLength() < QApplication::startDragDistance()) {
                    return false;
                }
                // An X11 window manager starts its move where the pointer is now, which
                // would lose the way travelled within the drag distance; a window that can
                // place itself follows the pointer instead, exactly.
                QWindow* handle = window_->windowHandle();
                if (!windowsCanBePlaced() && handle && handle->startSystemMove()) {
                    disarm();
                } else {
                    following_ = true;
                    window_->move(global - grabOffset_);
                }
                return false;
            }
            case QEvent::MouseButtonRelease:
                disarm();
                return false;
            default:
                return false;
        }
    }

private:
    using QObject::QObject;

    void disarm() {
        window_ = nullptr;
        following_ = false;
        if (installed_) {
            qApp->removeEventFilter(this);
            installed_ = false;
        }
    }

    QPointer<QWidget> window_;
    QPoint origin_;
    QPoint pressPos_;
    QPoint grabOffset_;
    bool following_ = false;
    bool installed_ = false;
};

}  // namespace

void startWindowMove(Window* window) {
    if (window)
        WindowMover::instance().arm(qt::widget(*window));
}

}  // namespace platform
