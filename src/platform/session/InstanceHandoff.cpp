#include "platform/session/InstanceHandoff.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QVariantMap>

#include "platform/Log.h"
#include "platform/media/NativePath.h"

namespace platform {

namespace {

const QString kRefusedError = QStringLiteral("org.melodeck.Instance.Error.Refused");
const QString kInvalidPathError = QStringLiteral("org.melodeck.Instance.Error.InvalidPath");
const QString kEndingError = QStringLiteral("org.melodeck.Instance.Error.Ending");
const QString kLateError = QStringLiteral("org.melodeck.Instance.Error.Late");
// The keys of the desktop's usual platform data for an activation.
const QString kStartupIdKey = QStringLiteral("desktop-startup-id");
const QString kActivationTokenKey = QStringLiteral("activation-token");
// The moment the launch gives up on the answer, in nanoseconds of the system's monotonic
// clock, which every process of the machine shares.
const QString kDeadlineKey = QStringLiteral("melodeck-deadline");

QVariantMap platformData(const LaunchActivation& activation, const QDeadlineTimer& deadline) {
    QVariantMap data;
    if (!activation.startupId.isEmpty())
        data.insert(kStartupIdKey, QString::fromUtf8(activation.startupId));
    if (!activation.activationToken.isEmpty())
        data.insert(kActivationTokenKey, QString::fromUtf8(activation.activationToken));
    data.insert(kDeadlineKey, qlonglong(deadline.deadlineNSecs()));
    return data;
}

LaunchActivation activationOf(const QVariantMap& data) {
    return {data.value(kStartupIdKey).toString().toUtf8(),
            data.value(kActivationTokenKey).toString().toUtf8()};
}

QString serviceName() {
    return QString::fromLatin1(InstanceHandoff::kServiceName);
}

QString objectPath() {
    return QString::fromLatin1(InstanceHandoff::kObjectPath);
}

}  // namespace

class InstanceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.melodeck.Instance")
public:
    explicit InstanceAdaptor(InstanceHandoff& owner)
        : QDBusAbstractAdaptor(&owner), owner_(owner) {}

public slots:
    // Opens a file as if it had been dropped on the window, and brings the window to the front.
    void Open(const QByteArray& path, const QVariantMap& platform_data,
              const QDBusMessage& message) {
        const QString invalid = InstanceHandoff::invalidPathReason(path);
        if (!invalid.isEmpty()) {
            reply(message, kInvalidPathError, invalid);
            return;
        }
        if (late(platform_data, message))
            return;
        answer(message, owner_.take({path, activationOf(platform_data)}));
    }
    // Brings the window to the front.
    void Activate(const QVariantMap& platform_data, const QDBusMessage& message) {
        if (late(platform_data, message))
            return;
        answer(message, owner_.take({{}, activationOf(platform_data)}));
    }

private:
    // A request whose launch has given up (it runs a player of its own now) or has gone is
    // not carried out: the file is that launch's alone.
    bool late(const QVariantMap& data, const QDBusMessage& message) {
        bool given = false;
        const qint64 deadline = data.value(kDeadlineKey).toLongLong(&given);
        const qint64 now = QDeadlineTimer::current().deadlineNSecs();
        QString why;
        if (given && now > deadline) {
            why = QStringLiteral("came %1 ms after its launch gave up")
                      .arg((now - deadline) / 1'000'000);
        } else if (QDBusConnectionInterface* bus = connection().interface();
                   bus && !bus->isServiceRegistered(message.service()).value()) {
            why = QStringLiteral("came from a launch that has ended");
        } else {
            return false;
        }
        qCWarning(log::bus) << "a request of a later launch" << qUtf8Printable(why)
                            << "and is dropped";
        reply(message, kLateError, QStringLiteral("pozdě"));
        return true;
    }

    void answer(const QDBusMessage& message, const LaunchAnswer& answer) {
        switch (answer.kind) {
            case LaunchAnswer::Taken:
                return;
            case LaunchAnswer::Refused:
                reply(message, kRefusedError,
                      shortenedText(answer.reason, InstanceHandoff::kMaxReasonLength));
                return;
            case LaunchAnswer::Ending:
                reply(message, kEndingError, QStringLiteral("přehrávač končí"));
                return;
        }
    }

    void reply(const QDBusMessage& message, const QString& error, const QString& text) {
        message.setDelayedReply(true);
        connection().send(message.createErrorReply(error, text));
    }

    QDBusConnection& connection() { return *owner_.connection_; }

    InstanceHandoff& owner_;
};

InstanceHandoff::InstanceHandoff() {
    new InstanceAdaptor(*this);
}

InstanceHandoff::~InstanceHandoff() {
    withdraw();
}

QString InstanceHandoff::invalidPathReason(const QByteArray& path) {
    if (path.size() > kMaxPathBytes)
        return QStringLiteral("cesta je delší než %1 bajtů").arg(kMaxPathBytes);
    if (path.contains('\0'))
        return QStringLiteral("cesta obsahuje nulový bajt");
    if (!path.startsWith('/'))
        return QStringLiteral("cesta není absolutní");
    return {};
}

bool InstanceHandoff::offerOn(QDBusConnection connection) {
    if (!connection.isConnected() || !connection.interface())
        return false;
    connection_ = std::make_unique<QDBusConnection>(connection);
    QDBusConnectionInterface* bus = connection_->interface();
    // The bus tells this connection when it gets the name and when it loses it.
    connect(bus, &QDBusConnectionInterface::serviceRegistered, this, [this](const QString& name) {
        if (name == serviceName() && serving_)
            setOwnsName(true);
    });
    connect(bus, &QDBusConnectionInterface::serviceUnregistered, this, [this](const QString& name) {
        if (name == serviceName())
            setOwnsName(false);
    });
    // Served before the name is taken, so a launch that finds the name always reaches it.
    if (!connection_->registerObject(objectPath(), this, QDBusConnection::ExportAdaptors)) {
        qCWarning(log::bus) << "the object" << objectPath() << "cannot be offered on the bus";
        return false;
    }
    return true;
}

InstanceHandoff::Claim InstanceHandoff::claim(const LaunchRequest& request,
                                              QDBusConnection connection) {
    if (!offerOn(connection))
        return Alone;
    QDBusConnectionInterface* bus = connection_->interface();
    // In the queue for the name: a player that leaves it gives it to the next in line.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> queued =
        bus->registerService(serviceName(), QDBusConnectionInterface::QueueService,
                             QDBusConnectionInterface::AllowReplacement);
    if (!queued.isValid()) {
        qCWarning(log::bus) << "the name" << serviceName() << "cannot be had:"
                            << qUtf8Printable(
                                   shortenedText(queued.error().message(), kMaxReasonLength))
                            << "- this player runs alone";
        connection_->unregisterObject(objectPath());
        return Alone;
    }
    serving_ = true;
    if (queued.value() == QDBusConnectionInterface::ServiceRegistered) {
        setOwnsName(true);
        return First;
    }
    if (handOver(request) == Answer::Given) {
        withdraw();
        return refusal_.isEmpty() ? HandedOver : Refused;
    }
    // A player that does not answer in time keeps its place in the queue behind this one.
    if (bus->registerService(serviceName(), QDBusConnectionInterface::ReplaceExistingService,
                             QDBusConnectionInterface::AllowReplacement) ==
        QDBusConnectionInterface::ServiceRegistered) {
        qCInfo(log::bus) << "this launch takes" << serviceName();
        setOwnsName(true);
        return First;
    }
    qCWarning(log::bus) << "the holder of" << serviceName()
                        << "keeps the name; this player waits in line for it";
    return First;
}

void InstanceHandoff::rejoin(QDBusConnection connection) {
    if (!serving_ || !offerOn(connection))
        return;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> queued =
        connection_->interface()->registerService(serviceName(),
                                                  QDBusConnectionInterface::QueueService,
                                                  QDBusConnectionInterface::AllowReplacement);
    if (!queued.isValid()) {
        qCWarning(log::bus) << "the name" << serviceName()
                            << "cannot be had again:" << qUtf8Printable(queued.error().message());
    }
    setOwnsName(queued.isValid() && queued.value() == QDBusConnectionInterface::ServiceRegistered);
}

InstanceHandoff::Answer InstanceHandoff::handOver(const LaunchRequest& request) {
    const QDeadlineTimer deadline(kAnswerMilliseconds);
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName(), objectPath(), QString::fromLatin1(kInterface),
        request.path.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!request.path.isEmpty())
        call << request.path;
    call << platformData(request.activation, deadline);
    call.setAutoStartService(false);
    const QDBusMessage reply =
        connection_->call(call, QDBus::Block, kAnswerMilliseconds + kReplyGraceMilliseconds);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Answer::Given;
    const QString error = reply.errorName();
    if (error == kRefusedError || error == kInvalidPathError) {
        refusal_ = shortenedText(reply.errorMessage(), kMaxReasonLength);
        if (refusal_.isEmpty())
            refusal_ = QStringLiteral("běžící přehrávač soubor odmítl");
        return Answer::Given;
    }
    if (error == kEndingError) {
        qCInfo(log::bus) << "the player holding" << serviceName()
                         << "is ending; this launch runs a player of its own";
    } else if (error == QStringLiteral("org.freedesktop.DBus.Error.NoReply")) {
        qCWarning(log::bus) << "the player holding" << serviceName() << "did not answer within"
                            << kAnswerMilliseconds << "ms; this launch runs a player of its own";
    } else {
        qCWarning(log::bus) << "the holder of" << serviceName() << "answered"
                            << qUtf8Printable(shortenedText(error, kMaxReasonLength)) << ":"
                            << qUtf8Printable(shortenedText(reply.errorMessage(), kMaxReasonLength))
                            << "- this launch runs a player of its own";
    }
    return Answer::None;
}

void InstanceHandoff::setOwnsName(bool owned) {
    if (owned == ownsName_)
        return;
    ownsName_ = owned;
    if (owned)
        qCInfo(log::bus) << "this player holds" << serviceName();
    else
        qCInfo(log::bus) << "this player no longer holds" << serviceName();
    emit nameOwnedChanged(owned);
}

void InstanceHandoff::serve(Handler handler) {
    handler_ = std::move(handler);
    std::vector<LaunchRequest> waiting;
    waiting.swap(waiting_);
    for (const LaunchRequest& request : waiting)
        handler_(request);
}

void InstanceHandoff::withdraw() {
    if (!serving_)
        return;
    serving_ = false;
    handler_ = nullptr;
    if (connection_ && connection_->isConnected()) {
        connection_->unregisterService(serviceName());
        connection_->unregisterObject(objectPath());
    }
    ownsName_ = false;
}

LaunchAnswer InstanceHandoff::take(const LaunchRequest& request) {
    if (!serving_)
        return {LaunchAnswer::Ending, {}};
    if (!handler_) {
        // Start-up is still running; the request is carried out once it is done.
        waiting_.push_back(request);
        return {};
    }
    return handler_(request);
}

}  // namespace platform

#include "InstanceHandoff.moc"
