#include "platform/controls/Timer.h"

namespace platform {

Timer::Timer(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (Tick)
            Tick();
        emit Ticked();
    });
}

void Timer::setInterval(int milliseconds) {
    timer_.setInterval(milliseconds);
    if (enabled_)
        timer_.start();
}

void Timer::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on && timer_.interval() > 0) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

}  // namespace platform
