#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/desktop/WindowActivation.h"

// One player per desktop session. The first player on the session bus takes a name of its
// own and serves the later launches there; a later launch hands its request to that player
// and ends, before it has made any window.
namespace platform {

// What a launch asks of the running player.
struct LaunchRequest {
    QByteArray path;  // the file as the file system names it; empty: only to the front
    LaunchActivation activation;
};

// How the running player takes a request.
struct LaunchAnswer {
    enum Kind {
        Taken,
        Refused,  // the file is not opened (see reason): the launch says why and ends
        Ending,   // the player is ending: the launch runs a player of its own
    };
    Kind kind = Taken;
    QString reason;
};

class InstanceHandoff : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.melodeck.Melodeck";
    static constexpr const char* kObjectPath = "/org/melodeck/Melodeck";
    static constexpr const char* kInterface = "org.melodeck.Instance";
    // How long a launch waits for the running player's answer before it runs on its own.
    static constexpr int kAnswerMilliseconds = 700;

    enum Claim {
        First,       // this process serves the session's later launches
        HandedOver,  // the running player has the request; this process ends
        Refused,     // the running player could not take it (see refusal()); this process ends
        Alone,       // no bus, or a player that does not answer: this process runs by itself
    };

    InstanceHandoff();
    ~InstanceHandoff() override;

    // Takes the name on the session bus or hands the request to the player that holds it.
    // A player that does not answer in time loses the name to this one.
    Claim claim(const LaunchRequest& request);
    // The same on a given connection.
    Claim claim(const LaunchRequest& request, QDBusConnection connection);
    QString refusal() const { return refusal_; }

    // Who carries out the requests. Those that came before are passed on now, in order.
    using Handler = std::function<LaunchAnswer(const LaunchRequest&)>;
    void serve(Handler handler);
    // Leaves the bus: later launches run players of their own.
    void withdraw();

    // For the adaptor: one request from a later launch.
    LaunchAnswer take(const LaunchRequest& request);

private:
    bool handOver(QDBusConnection& connection, const LaunchRequest& request);

    std::unique_ptr<QDBusConnection> connection_;
    bool serving_ = false;
    Handler handler_;
    std::vector<LaunchRequest> waiting_;
    QString refusal_;
};

}  // namespace platform
