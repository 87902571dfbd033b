// Sends many calls to a bus name without waiting for the answers, as a remote control gone
// wild would, then waits for every answer and prints how many came back and how many were
// errors.
//   busflood SERVICE PATH INTERFACE METHOD COUNT ARG...
// Each call takes one string argument, the ARGs in turn.
//   busflood --mixed SERVICE COUNT URI...
// Mixed MPRIS calls in turn: property reads (one, all, the position), play/pause, a seek, a
// volume set and OpenUri with the URIs in turn.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <cstdio>
#include <functional>

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QDBusMessage mixedCall(const QString& service, int i, const QStringList& uris) {
    const auto call = [&](const QString& interface, const QString& method) {
        return QDBusMessage::createMethodCall(service, kPath, interface, method);
    };
    switch (i % 8) {
        case 0:
            return call(kProperties, QStringLiteral("Get"))
                   << kPlayer << QStringLiteral("PlaybackStatus");
        case 1:
            return call(kProperties, QStringLiteral("GetAll")) << kPlayer;
        case 2:
            return call(kProperties, QStringLiteral("Get"))
                   << kPlayer << QStringLiteral("Position");
        case 3:
            return call(kPlayer, QStringLiteral("PlayPause"));
        case 4:
            return call(kPlayer, QStringLiteral("Seek")) << qlonglong(-1'000'000);
        case 5:
            return call(kProperties, QStringLiteral("Set"))
                   << kPlayer << QStringLiteral("Volume")
                   << QVariant::fromValue(QDBusVariant(0.1 * (i % 10)));
        case 6:
            return call(kPlayer, QStringLiteral("OpenUri")) << uris[(i / 8) % uris.size()];
        default:
            return call(kProperties, QStringLiteral("Get"))
                   << kPlayer << QStringLiteral("Metadata");
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool mixed = args.size() >= 5 && args[1] == QLatin1String("--mixed");
    if (!mixed && args.size() < 7) {
        std::fputs(
            "usage: busflood SERVICE PATH INTERFACE METHOD COUNT ARG...\n"
            "       busflood --mixed SERVICE COUNT URI...\n",
            stderr);
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("busflood: no session bus\n", stderr);
        return 2;
    }
    const int count = (mixed ? args[3] : args[5]).toInt();
    const QStringList values = args.mid(mixed ? 4 : 6);
    // One kind of the mixed calls alone, for finding out which costs what.
    const int only = qEnvironmentVariableIsSet("BUSFLOOD_ONLY")
                         ? qEnvironmentVariableIntValue("BUSFLOOD_ONLY")
                         : -1;
    const std::function<QDBusMessage(int)> make = [&](int i) {
        if (mixed)
            return mixedCall(args[2], only >= 0 ? only + 8 * i : i, values);
        QDBusMessage call = QDBusMessage::createMethodCall(args[1], args[2], args[3], args[4]);
        call << values[i % values.size()];
        return call;
    };
    int answered = 0;
    int errors = 0;
    if (qEnvironmentVariableIsSet("BUSFLOOD_NO_REPLIES")) {
        // As fast as the bus takes them: the answers are not tracked, and one last call
        // answered after all of them (the player takes a connection's calls in order) ends it.
        for (int i = 0; i + 1 < count; ++i)
            bus.send(make(i));
        const QDBusMessage last = bus.call(make(count - 1), QDBus::Block, 600000);
        std::printf("answered %d errors %d\n", count, last.type() == QDBusMessage::ErrorMessage);
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        // A generous timeout: the answers are only counted, never waited for one by one.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(make(i), 600000), &app);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &app, [&, watcher, count] {
            ++answered;
            if (watcher->isError())
                ++errors;
            watcher->deleteLater();
            if (answered == count)
                QCoreApplication::quit();
        });
    }
    QCoreApplication::exec();
    std::printf("answered %d errors %d\n", answered, errors);
    return 0;
}
