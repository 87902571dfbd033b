/*
 * Joins a track's bitrate and its labelled album, title and author into one line of text.
 */
#include "mainwindow/TrackInfo.h"

#include "player/TrackRecord.h"

namespace mainwindow {

namespace {

const QString kSeparator = QStringLiteral("        ");

}  // namespace

QString TrackInfoText(const player::TrackRecord& track) {
    QString line = QStringLiteral("Přehrávání: ") + player::bitrateText(track.bitrate);
    const std::pair<const QString&, QString> parts[] = {
        {track.album, QStringLiteral("Album: ")},
        {track.title, QStringLiteral("Skladba: ")},
        {track.author, QStringLiteral("Interpret: ")},
    };
    for (const auto& [value, label] : parts) {
        // An empty field drops its label and separator too, so a track with only a title gives the
        // bitrate, eight spaces and the title part.
        if (!value.isEmpty())
            line += kSeparator + label + value;
    }
    return line;
}

}  // namespace mainwindow
