#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QTimer>
#include <memory>

namespace platform {

// Whether the session has a bus to connect to. Without an address libdbus would try to
// start a bus of its own; a session without one is left as it is. An address that names
// only the "disabled:" transport is no bus.
bool sessionHasBus();

// The player's connection to the session bus. A bus that goes away (restarted with the
// session's services) is looked for again every second, and a new connection is announced
// so that what was offered on the old one is offered again.
class SessionConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckMilliseconds = 2000;
    static constexpr int kRetryMilliseconds = 1000;

    SessionConnection();
    ~SessionConnection() override;

    // Connects when the session has a bus; false (and nothing more is tried) without one.
    bool open();
    bool isConnected() const;
    // Valid only while isConnected().
    QDBusConnection connection() const;
    // From now on a lost connection is noticed and made again; stop() ends that.
    void watch();
    void stop();

signals:
    void reconnected(QDBusConnection connection);

private:
    bool connectOnce();
    void check();

    std::unique_ptr<QDBusConnection> connection_;
    QString name_;
    int attempts_ = 0;
    bool lostSaid_ = false;
    QTimer timer_;
};

}  // namespace platform
