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
        Refused,  // the file is not opened (a dialog waits, the file cannot be played): see reason
        Ending,   // the player is ending: the launch runs a player of its own
    };
    Kind kind = Taken;
    QString reason;  // for Refused: a short sentence for the launching terminal
};

class InstanceHandoff : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.melodeck.Melodeck";
    static constexpr const char* kObjectPath = "/org/melodeck/Melodeck";
    static constexpr const char* kInterface = "org.melodeck.Instance";
    // How long a launch waits for the running player before it runs on its own. The request
    // carries the moment it gives up, and the running player drops it when it comes later.
    static constexpr int kAnswerMilliseconds = 700;
    // How long an answer given in time may take to come back.
    static constexpr int kReplyGraceMilliseconds = 300;
    // The longest path taken: what a path can be on this system (PATH_MAX, with its NUL).
    static constexpr qsizetype kMaxPathBytes = 4095;
    // The longest reason of another player that is printed.
    static constexpr qsizetype kMaxReasonLength = 300;

    enum Claim {
        First,       // this process serves the later launches (once it holds the name)
        HandedOver,  // the running player has the request; this process ends
        Refused,     // the running player could not take it (see refusal()); this process ends
        Alone,       // no bus, or no name to be had: this process runs by itself
    };

    InstanceHandoff();
    ~InstanceHandoff() override;

    // Queues for the name on the session bus and, when another player holds it, hands the
    // request to that player. A player that does not answer in time loses the name to this
    // one; the one that left it takes it back when this one ends.
    Claim claim(const LaunchRequest& request, QDBusConnection connection);
    QString refusal() const { return refusal_; }

    // Without a connection now: serves the later launches once the bus is there (rejoin).
    void serveOnceConnected() { serving_ = true; }
    // On a new connection after the bus came back: serves there and queues for the name.
    void rejoin(QDBusConnection connection);
    // Whether this process is the one that later launches reach.
    bool ownsName() const { return ownsName_; }

    // Who carries out the requests. Those that came before are passed on now, in order.
    using Handler = std::function<LaunchAnswer(const LaunchRequest&)>;
    void serve(Handler handler);
    // Leaves the bus: later launches run players of their own.
    void withdraw();

    // For the adaptor: one request from a later launch.
    LaunchAnswer take(const LaunchRequest& request);

    // Why a path sent over the handoff is not taken; empty when it is.
    static QString invalidPathReason(const QByteArray& path);

signals:
    void nameOwnedChanged(bool owned);

private:
    friend class InstanceAdaptor;
    bool offerOn(QDBusConnection connection);
    enum class Answer { Given, None };
    Answer handOver(const LaunchRequest& request);
    void setOwnsName(bool owned);

    std::unique_ptr<QDBusConnection> connection_;
    bool serving_ = false;
    bool ownsName_ = false;
    Handler handler_;
    std::vector<LaunchRequest> waiting_;
    QString refusal_;
};

}  // namespace platform
