/*
 * Decides whether a session bus can be reached and keeps one private connection to it alive. A
 * timer drives the upkeep: each tick returns at once while the connection holds, otherwise it
 * makes one new attempt and announces a success by signal. The attempts share the connection name
 * and a flag that keeps a lasting outage to one warning.
 */
#include "platform/session/SessionBus.h"

#include <QByteArray>
#include <QDBusError>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#include "platform/Log.h"

namespace platform {

namespace {

// libdbus's "disabled:" transport names no bus: connecting to it only fails, after the
// toolkit has started its bus thread for the attempt.
bool onlyDisabledTransports(const QByteArray& address) {
    // One usable entry is enough: "disabled:;unix:path=/x" gives false, while "disabled:;" gives
    // true because empty entries are skipped.
    for (const QByteArray& entry : address.split(';')) {
        if (!entry.trimmed().isEmpty() && !entry.trimmed().startsWith("disabled:"))
            return false;
    }
    return true;
}

}  // namespace

bool sessionHasBus() {
    // A non-empty address decides alone; the runtime folder's socket counts only without one.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return !onlyDisabledTransports(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

SessionConnection::SessionConnection() {
    connect(&timer_, &QTimer::timeout, this, &SessionConnection::check);
}

SessionConnection::~SessionConnection() {
    stop();
    connection_.reset();
    if (!name_.isEmpty())
        QDBusConnection::disconnectFromBus(name_);
}

bool SessionConnection::open() {
    if (!sessionHasBus())
        return false;
    if (connectOnce())
        return true;
    // A failed attempt stays registered under name_ until the next one, so its error can still be
    // read here.
    qCWarning(log::bus) << "the session bus cannot be reached:"
                        << qUtf8Printable(QDBusConnection(name_).lastError().message());
    // Already reported, so check() retries without a second warning.
    lostSaid_ = true;
    return false;
}

bool SessionConnection::isConnected() const {
    return connection_ && connection_->isConnected();
}

QDBusConnection SessionConnection::connection() const {
    return connection_ ? *connection_ : QDBusConnection(QString());
}

void SessionConnection::watch() {
    if (!sessionHasBus())
        return;
    // After a failed open() this starts at the faster retry pace.
    timer_.start(isConnected() ? kCheckMilliseconds : kRetryMilliseconds);
}

void SessionConnection::stop() {
    timer_.stop();
}

bool SessionConnection::connectOnce() {
    connection_.reset();
    if (!name_.isEmpty())
        QDBusConnection::disconnectFromBus(name_);
    // A connection's name is taken for as long as Qt holds it: each attempt has its own.
    name_ = QStringLiteral("melodeck-session-%1").arg(++attempts_);
    QDBusConnection made = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_);
    if (!made.isConnected())
        return false;
    connection_ = std::make_unique<QDBusConnection>(made);
    return true;
}

void SessionConnection::check() {
    if (isConnected())
        return;
    if (!lostSaid_) {
        qCWarning(log::bus) << "the session bus went away; the player looks for it every"
                            << kRetryMilliseconds << "ms";
        lostSaid_ = true;
        // The first retry follows at once in this same call; the shorter interval serves later
        // ones.
        timer_.start(kRetryMilliseconds);
    }
    if (!connectOnce())
        return;
    qCInfo(log::bus) << "the session bus is back; the media controls and the single-instance"
                        " name are offered again";
    lostSaid_ = false;
    timer_.start(kCheckMilliseconds);
    // Emitted last, so a directly connected slot that calls stop() is not undone by the timer's
    // restart.
    emit reconnected(*connection_);
}

}  // namespace platform
