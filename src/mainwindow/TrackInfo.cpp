#include "mainwindow/TrackInfo.h"

#include <QElapsedTimer>
#include <chrono>
#include <thread>

#include "platform/media/MediaPlayer.h"

namespace mainwindow {

namespace {

// The media component makes the attributes readable as the file is opened; this bound
// only matters if it cannot (a file that went away, a stalled disk).
constexpr qint64 kAttributeWaitMilliseconds = 1000;

const QString kSeparator = QStringLiteral("        ");

}  // namespace

QString bitrateText(const QString& bitrate) {
    if (bitrate.size() >= 3 && bitrate.endsWith(QLatin1String("000"))) {
        return bitrate.left(bitrate.size() - 3) + QStringLiteral(" kb/s");
    }
    return bitrate + QStringLiteral(" b/s");
}

bool waitForAttributes(const platform::MediaPlayer& player) {
    QElapsedTimer waited;
    waited.start();
    while (!player.isReadOnlyItem(QStringLiteral("Bitrate"))) {
        if (player.url().isEmpty() || waited.elapsed() >= kAttributeWaitMilliseconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

QString TrackInfoText(const platform::MediaPlayer& player) {
    // Attributes that never became readable count as empty: the line is then the bitrate
    // part alone, built from an empty bitrate.
    waitForAttributes(player);
    QString line =
        QStringLiteral("Přehrávání: ") + bitrateText(player.getItemInfo(QStringLiteral("Bitrate")));
    const std::pair<const char*, QString> parts[] = {
        {"Album", QStringLiteral("Album: ")},
        {"Title", QStringLiteral("Skladba: ")},
        {"Author", QStringLiteral("Interpret: ")},
    };
    for (const auto& [attribute, label] : parts) {
        const QString value = player.getItemInfo(QLatin1String(attribute));
        if (!value.isEmpty())
            line += kSeparator + label + value;
    }
    return line;
}

}  // namespace mainwindow
