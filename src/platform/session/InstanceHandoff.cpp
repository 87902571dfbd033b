/*
 * Keeps one player per session: claim() tries to take the service name and, if another process
 * holds it, sends that process the request through handOver(). It takes the name by force only
 * when no usable answer comes back. In the serving player, InstanceAdaptor turns a bus call into a
 * LaunchRequest for take(), which stores it until serve() has set a handler and passes it straight
 * on afterwards. serving_ joins the two sides: claim() sets it, withdraw() clears it, and without
 * it take() answers Ending.
 */
#include "platform/session/InstanceHandoff.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

#include "platform/session/SessionBus.h"

namespace platform {

namespace {

const QString kRefusedError = QStringLiteral("org.melodeck.Instance.Error.Refused");
const QString kEndingError = QStringLiteral("org.melodeck.Instance.Error.Ending");
// The keys of the desktop's usual platform data for an activation.
const QString kStartupIdKey = QStringLiteral("desktop-startup-id");
const QString kActivationTokenKey = QStringLiteral("activation-token");

QVariantMap platformData(const LaunchActivation& activation) {
    QVariantMap data;
    if (!activation.startupId.isEmpty())
        data.insert(kStartupIdKey, QString::fromUtf8(activation.startupId));
    if (!activation.activationToken.isEmpty())
        data.insert(kActivationTokenKey, QString::fromUtf8(activation.activationToken));
    return data;
}

// A missing key reads as an empty string, so the fields platformData() left out come back empty.
LaunchActivation activationOf(const QVariantMap& data) {
    return {data.value(kStartupIdKey).toString().toUtf8(),
            data.value(kActivationTokenKey).toString().toUtf8()};
}

}  // namespace

class InstanceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.melodeck.Instance")
public:
    InstanceAdaptor(InstanceHandoff& owner, QDBusConnection& connection)
        : QDBusAbstractAdaptor(&owner), owner_(owner), connection_(connection) {}

public slots:
    // Opens a file as if it had been dropped on the window, and brings the window to the front.
    void Open(const QByteArray& path, const QVariantMap& platform_data,
              const QDBusMessage& message) {
        answer(message, owner_.take({path, activationOf(platform_data)}));
    }
    // Brings the window to the front.
    void Activate(const QVariantMap& platform_data, const QDBusMessage& message) {
        answer(message, owner_.take({{}, activationOf(platform_data)}));
    }

private:
    // For Taken nothing is sent here: Qt replies by itself when the slot returns. The delayed
    // reply switches that off, so the caller gets the error as its only answer.
    void answer(const QDBusMessage& message, const LaunchAnswer& answer) {
        if (answer.kind == LaunchAnswer::Taken)
            return;
        message.setDelayedReply(true);
        connection_.send(answer.kind == LaunchAnswer::Refused
                             ? message.createErrorReply(kRefusedError, answer.reason)
                             : message.createErrorReply(kEndingError, answer.reason));
    }

    InstanceHandoff& owner_;
    QDBusConnection& connection_;
};

InstanceHandoff::InstanceHandoff() = default;

InstanceHandoff::~InstanceHandoff() {
    withdraw();
}

InstanceHandoff::Claim InstanceHandoff::claim(const LaunchRequest& request) {
    if (!sessionHasBus())
        return Alone;
    return claim(request, QDBusConnection::sessionBus());
}

InstanceHandoff::Claim InstanceHandoff::claim(const LaunchRequest& request,
                                              QDBusConnection connection) {
    QDBusConnectionInterface* bus = connection.isConnected() ? connection.interface() : nullptr;
    if (!bus)
        return Alone;
    // The adaptor keeps a reference to this copy, so it has to exist before the adaptor does.
    connection_ = std::make_unique<QDBusConnection>(connection);
    // Served before the name is taken, so a launch that finds the name always reaches it.
    new InstanceAdaptor(*this, *connection_);
    const QString path = QString::fromLatin1(kObjectPath);
    if (!connection_->registerObject(path, this, QDBusConnection::ExportAdaptors))
        return Alone;
    const QString name = QString::fromLatin1(kServiceName);
    // A later launch may take the name from a player that no longer answers.
    if (bus->registerService(name, QDBusConnectionInterface::DontQueueService,
                             QDBusConnectionInterface::AllowReplacement) ==
        QDBusConnectionInterface::ServiceRegistered) {
        serving_ = true;
        return First;
    }
    // True means the other player answered, even with a refusal, so this process must not take the
    // name from it.
    if (handOver(*connection_, request)) {
        connection_->unregisterObject(path);
        return refusal_.isEmpty() ? HandedOver : Refused;
    }
    // Reached after a timeout, an Ending answer or another error. Replacing works only because the
    // holder registered with AllowReplacement.
    if (bus->registerService(name, QDBusConnectionInterface::ReplaceExistingService,
                             QDBusConnectionInterface::AllowReplacement) !=
        QDBusConnectionInterface::ServiceRegistered) {
        connection_->unregisterObject(path);
        return Alone;
    }
    serving_ = true;
    return First;
}

bool InstanceHandoff::handOver(QDBusConnection& connection, const LaunchRequest& request) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
        QString::fromLatin1(kInterface),
        request.path.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    // Sent as raw bytes, so a file name that is not valid UTF-8 arrives unchanged.
    if (!request.path.isEmpty())
        call << request.path;
    call << platformData(request.activation);
    // If the holder has left the bus in the meantime, the call must fail and not make the bus
    // start another player; claim() then takes the name itself.
    call.setAutoStartService(false);
    const QDBusMessage reply = connection.call(call, QDBus::Block, kAnswerMilliseconds);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == kRefusedError) {
        refusal_ = reply.errorMessage();
        return true;
    }
    return false;
}

// The handler is set before the stored requests run, and the list is emptied first by the swap, so
// a request arriving meanwhile goes to the handler and none runs twice. The answers are dropped
// here, as those callers were already told Taken.
void InstanceHandoff::serve(Handler handler) {
    handler_ = std::move(handler);
    std::vector<LaunchRequest> waiting;
    waiting.swap(waiting_);
    for (const LaunchRequest& request : waiting)
        handler_(request);
}

// Does nothing unless this process serves, so the destructor may call it again. serving_ goes
// first: a call that still arrives is answered Ending.
void InstanceHandoff::withdraw() {
    if (!serving_)
        return;
    serving_ = false;
    handler_ = nullptr;
    connection_->unregisterService(QString::fromLatin1(kServiceName));
    connection_->unregisterObject(QString::fromLatin1(kObjectPath));
}

LaunchAnswer InstanceHandoff::take(const LaunchRequest& request) {
    if (!serving_)
        return {LaunchAnswer::Ending, {}};
    if (!handler_) {
        // Start-up is still running; the request is carried out once it is done.
        waiting_.push_back(request);
        // A default answer is Taken, so the launch ends without waiting for start-up.
        return {};
    }
    return handler_(request);
}

}  // namespace platform

#include "InstanceHandoff.moc"
