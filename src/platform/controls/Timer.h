#pragma once

#include <QBasicTimer>
#include <QObject>
#include <functional>

namespace platform {

// A timer that runs its handler every Interval milliseconds while it is enabled. Its
// expiries come to the timer itself, with no signal of a timer object between.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);

    int Interval() const { return interval_; }
    void setInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on);

    std::function<void()> Tick;

signals:
    // After each Tick, for those who follow the window's clock.
    void Ticked();

private:
    void timerEvent(QTimerEvent* event) override;
    void restart();

    QBasicTimer timer_;
    int interval_ = 0;
    bool enabled_ = false;
};

}  // namespace platform
