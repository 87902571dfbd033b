// Sends many calls of one method to a bus name without waiting for the answers, as a remote
// control gone wild would, then waits for every answer and prints how many came back and how
// many were errors.
//   busflood SERVICE PATH INTERFACE METHOD COUNT ARG...
// Each call takes one string argument, the ARGs in turn.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 7) {
        std::fputs("usage: busflood SERVICE PATH INTERFACE METHOD COUNT ARG...\n", stderr);
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("busflood: no session bus\n", stderr);
        return 2;
    }
    const int count = args[5].toInt();
    const QStringList values = args.mid(6);
    int answered = 0;
    int errors = 0;
    for (int i = 0; i < count; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall(args[1], args[2], args[3], args[4]);
        call << values[i % values.size()];
        // A generous timeout: the answers are only counted, never waited for one by one.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 600000), &app);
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
