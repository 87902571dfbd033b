// The program's open dialog on a big folder, as the player shows it: the longest time the UI thread
// does not come back to its event loop while the dialog lists the folder, and the memory
// before, while and after it is open.
//   melodeck_dialog_stall FOLDER EXPECTED_ROWS
// A 5 ms timer on the UI thread notes every gap between its ticks from the moment the dialog
// is asked for until its list holds EXPECTED_ROWS names and a second has passed without a
// change of the list (a late sort or layout counts too); then the dialog is cancelled.
// Prints "name value" lines: longest_gap_ms, gaps_over_100ms, stalls_over_50ms (each as
// length@end in ms), first_rows_ms (the first rows shown), listed_ms (the whole sorted list),
// rows, rss_before_mib, rss_open_mib, rss_after_mib, anon_before_mib, anon_after_mib.
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

#include "platform/filedialog/FileOpenDialog.h"
#include "platform/filedialog/OpenDialog.h"

namespace {

// Resident and anonymous memory in MiB, from the kernel's summary of the process's maps.
std::pair<double, double> memoryMiB() {
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    double rss = 0;
    double anonymous = 0;
    if (!file.open(QIODevice::ReadOnly))
        return {rss, anonymous};
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "Rss:")
            rss = parts[1].toDouble() / 1024;
        else if (parts[0] == "Anonymous:")
            anonymous = parts[1].toDouble() / 1024;
    }
    return {rss, anonymous};
}

int listedRows(platform::OpenDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("fileList"));
    if (!view || !view->model())
        return -1;
    return view->model()->rowCount();
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own dialog is measured: no desktop portal is asked.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int expected = QByteArray(argv[2]).toInt();

    // The first dialog pays for loading its styles and icons; a small folder first keeps that out
    // of the figure, as in a player already used once.
    {
        platform::FileOpenDialog warm(nullptr);
        warm.InitDir = QStringLiteral("/");
        QTimer::singleShot(300, [] {
            if (auto* open = qobject_cast<platform::OpenDialog*>(QApplication::activeModalWidget()))
                open->reject();
        });
        warm.ShowOpen([](bool) { QCoreApplication::quit(); });
        QApplication::exec();
    }
    const auto [rssBefore, anonBefore] = memoryMiB();

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    int gapsOver100 = 0;
    QStringList stalls;  // every gap over 50 ms: its length at its end's time, in ms
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 gap = now - lastTick;
        longestGap = std::max(longestGap, gap);
        if (gap > 100'000'000)
            ++gapsOver100;
        if (gap > 50'000'000)
            stalls << QStringLiteral("%1@%2").arg(gap / 1'000'000).arg(now / 1'000'000);
        lastTick = now;
    });

    qint64 firstRows = -1;
    qint64 listed = -1;
    int rows = -1;
    double rssOpen = 0;
    qint64 lastChange = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* open = qobject_cast<platform::OpenDialog*>(QApplication::activeModalWidget());
        if (!open)
            return;
        const qint64 now = clock.nsecsElapsed();
        const int count = listedRows(*open);
        if (count != rows) {
            rows = count;
            lastChange = now;
            if (count > 0 && firstRows < 0)
                firstRows = now;
            if (count >= expected && listed < 0)
                listed = now;
        }
        const bool settled = listed >= 0 && now - lastChange > 1'000'000'000;
        if (settled || now > 60'000'000'000) {
            rssOpen = memoryMiB().first;
            watch.stop();
            ticks.stop();
            open->reject();
        }
    });

    platform::FileOpenDialog dialog(nullptr);
    dialog.Filter = QStringLiteral("MP3 soubory (*.mp3)|*.mp3|Všechny soubory (*.*)|*.*|");
    dialog.Flags = platform::FileOpenDialog::FileMustExist | platform::FileOpenDialog::HideReadOnly;
    dialog.InitDir = folder;
    clock.start();
    ticks.start(5);
    watch.start(5);
    dialog.ShowOpen([](bool) { QCoreApplication::quit(); });
    QApplication::exec();
    const auto [rssAfter, anonAfter] = memoryMiB();

    std::printf("longest_gap_ms %.1f\n", static_cast<double>(longestGap) / 1e6);
    std::printf("gaps_over_100ms %d\n", gapsOver100);
    std::printf("stalls_over_50ms %s\n", qPrintable(stalls.join(QLatin1Char(','))));
    std::printf("first_rows_ms %.1f\n",
                firstRows < 0 ? -1.0 : static_cast<double>(firstRows) / 1e6);
    std::printf("listed_ms %.1f\n", listed < 0 ? -1.0 : static_cast<double>(listed) / 1e6);
    std::printf("rows %d\n", rows);
    std::printf("rss_before_mib %.1f\nrss_open_mib %.1f\nrss_after_mib %.1f\n", rssBefore, rssOpen,
                rssAfter);
    std::printf("anon_before_mib %.1f\nanon_after_mib %.1f\n", anonBefore, anonAfter);
    return listed < 0 ? 1 : 0;
}
