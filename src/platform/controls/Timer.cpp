/*
 * Interval and enabled state both act through restart(), which starts or stops the timer whose
 * expiries reach timerEvent().
 */
#include "platform/controls/Timer.h"

#include <QTimerEvent>
#include <algorithm>

namespace platform {

Timer::Timer(QObject* parent) : QObject(parent) {}

void Timer::setInterval(int milliseconds) {
    interval_ = std::max(milliseconds, 0);
    // While enabled, the wait starts over, even for an equal value.
    if (enabled_)
        restart();
}

void Timer::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    restart();
}

void Timer::restart() {
    // At interval 0 nothing ticks though Enabled() stays true; a later positive interval starts
    // it.
    if (enabled_ && interval_ > 0) {
        timer_.start(interval_, Qt::CoarseTimer, this);
    } else {
        timer_.stop();
    }
}

void Timer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (Tick)
        Tick();
    emit Ticked();
}

}  // namespace platform
