#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace platform {

// A timer that runs its handler every Interval milliseconds while it is enabled.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);

    int Interval() const { return timer_.interval(); }
    void setInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on);

    std::function<void()> Tick;

signals:
    // After each Tick, for those who follow the window's clock.
    void Ticked();

private:
    QTimer timer_;
    bool enabled_ = false;
};

}  // namespace platform
