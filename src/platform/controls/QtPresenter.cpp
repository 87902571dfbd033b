/*
 * Turns each notice of a change into QWidget::update(), which schedules a paint rather than
 * painting at once.
 */
#include "platform/controls/QtPresenter.h"

#include <QWidget>

namespace platform {

void QtPresenter::changed(Control& control) {
    Presentable::widget(control).update();
}

void QtPresenter::scrolled(Control& strip) {
    Presentable::widget(strip).update();
}

void QtPresenter::seenAgain(QWidget& window) {
    window.update();
}

}  // namespace platform
