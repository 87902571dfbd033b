// The player under a flood of media-control calls: the longest time its UI thread does not
// come back to its event loop while several remote controls send mixed MPRIS calls at once
// without waiting for the answers.
//   melodeck_bus_flood_stall BUSFLOOD FILE CALLS CLIENTS
// Starts a private session bus, the player (Qt's platform as the environment says) with FILE
// playing, and CLIENTS copies of `BUSFLOOD --mixed` sharing CALLS between them. A 5 ms timer
// on the UI thread notes every gap between its ticks until every client has all its answers.
// Prints "name value" lines: longest_gap_ms, gaps_over_100ms, flood_ms, answered, errors.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/Program.h"
#include "platform/desktop/Desktop.h"
#include "player/PlayerModel.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 5) {
        std::fputs("usage: melodeck_bus_flood_stall BUSFLOOD FILE CALLS CLIENTS\n", stderr);
        return 2;
    }
    const QString busflood = QString::fromLocal8Bit(argv[1]);
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const int calls = QString::fromLocal8Bit(argv[3]).toInt();
    const int clients = QString::fromLocal8Bit(argv[4]).toInt();

    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead()) {
        std::fputs("no dbus-daemon\n", stderr);
        return 2;
    }
    const QByteArray address = daemon.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    platform::setUpApplication();

    int status = 0;
    {
        QTemporaryDir settings;
        core::Program program;
        program.settingsPath = settings.filePath(QStringLiteral("MP3.ini"));
        program.Form_Load();
        program.model().open(file);

        QElapsedTimer sinceTick;
        qint64 longest = 0;
        int over100 = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, &app, [&] {
            const qint64 gap = sinceTick.restart();
            longest = std::max(longest, gap);
            if (gap > 100)
                ++over100;
        });

        const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
        std::vector<std::unique_ptr<QProcess>> flood;
        int running = clients;
        int answered = 0;
        int errors = 0;
        QElapsedTimer took;
        QTimer::singleShot(500, &app, [&] {
            sinceTick.start();
            tick.start(5);
            took.start();
            for (int i = 0; i < clients; ++i) {
                auto& client = flood.emplace_back(std::make_unique<QProcess>());
                QProcess* process = client.get();
                QObject::connect(process, &QProcess::finished, &app, [&, process] {
                    const QList<QByteArray> words = process->readAllStandardOutput().split(' ');
                    if (words.size() >= 4) {
                        answered += words[1].toInt();
                        errors += words[3].toInt();
                    }
                    if (--running == 0) {
                        tick.stop();
                        std::printf(
                            "longest_gap_ms %lld\ngaps_over_100ms %d\nflood_ms %lld\n"
                            "answered %d\nerrors %d\n",
                            static_cast<long long>(longest), over100,
                            static_cast<long long>(took.elapsed()), answered, errors);
                        program.Shutdown();
                    }
                });
                process->start(busflood, {QStringLiteral("--mixed"),
                                          QStringLiteral("org.mpris.MediaPlayer2.melodeck"),
                                          QString::number(calls / clients), uri});
            }
        });
        status = QApplication::exec();
    }
    daemon.terminate();
    daemon.waitForFinished();
    return status;
}
