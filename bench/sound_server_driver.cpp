// The real player for the sound-server benchmark, on Qt's offscreen platform, driven through
// its model by lines on standard input: "open PATH", "play", "pause", "stop", "seek SECONDS",
// "volume STEPS" (the volume up or down by the player's own steps), "repeat 0|1", "quit". After
// each command it prints "done NAME NANOSECONDS": the monotonic clock just before the command ran,
// which the benchmark sets against the sink's recorded monitor.
#include <QApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>

#include <time.h>
#include <unistd.h>
#include <cstdio>

#include "core/Program.h"
#include "platform/desktop/Desktop.h"
#include "platform/media/MediaPlayer.h"
#include "player/PlayerModel.h"

namespace {

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    platform::MediaPlayer::describeProcess();  // as the player does, before any thread
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setUpApplication();
    QTemporaryDir settings;
    core::Program program;
    program.settingsPath = settings.filePath(QStringLiteral("MP3.ini"));
    program.Form_Load();
    player::PlayerModel& model = program.model();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            program.Shutdown();
            return;
        }
        pending.append(buffer, got);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QString name = line.section(' ', 0, 0);
            const QString arg = line.section(' ', 1);
            const long long at = monotonicNs();
            if (name == "open") {
                model.open(arg);
            } else if (name == "play") {
                model.play();
            } else if (name == "pause") {
                model.pause();
            } else if (name == "stop") {
                model.stop();
            } else if (name == "seek") {
                model.seekTo(arg.toDouble());
            } else if (name == "volume") {
                model.stepVolume(arg.toInt());
            } else if (name == "repeat") {
                model.setRepeat(arg == QLatin1String("1"));
            } else if (name == "quit") {
                program.Shutdown();
            }
            std::printf("done %s %lld\n", qPrintable(name), at);
            std::fflush(stdout);
        }
    });
    return QApplication::exec();
}
