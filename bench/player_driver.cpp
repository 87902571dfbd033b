// Runs the real player for a benchmark: start-up as usual, then a file opened the way the
// file dialog opens one (or none), for a given time. Prints nothing; the benchmark script
// measures the process from outside.
//   melodeck_bench_driver <file or -> <seconds> [repeat]
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "core/Program.h"
#include "platform/desktop/Desktop.h"
#include "player/PlayerModel.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setUpApplication();
    if (argc < 3)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int seconds = QString::fromLocal8Bit(argv[2]).toInt();
    const bool repeat = argc > 3 && QByteArray(argv[3]) == "repeat";

    QTemporaryDir settings;
    core::Program program;
    program.settingsPath = settings.filePath(QStringLiteral("MP3.ini"));
    program.Form_Load();
    program.model().setRepeat(repeat);
    if (file != QLatin1String("-"))
        program.model().open(file);
    QTimer::singleShot(seconds * 1000, &app, [&program] { program.Shutdown(); });
    return QApplication::exec();
}
