/*
 * Copies what the media component answers about the open file into a TrackRecord, and turns a
 * bitrate text into display form.
 */
#include "player/TrackRecord.h"

#include "platform/media/MediaPlayer.h"

namespace player {

QString bitrateText(const QString& bitrate) {
    if (bitrate.size() >= 3 && bitrate.endsWith(QLatin1String("000")))
        return bitrate.left(bitrate.size() - 3) + QStringLiteral(" kb/s");
    return bitrate + QStringLiteral(" b/s");
}

TrackRecord readTrackRecord(const platform::MediaPlayer& media) {
    TrackRecord record;
    record.path = media.url();
    // With nothing open the record goes back with its defaults, so duration is 0 and lengthKnown
    // stays true.
    if (record.path.isEmpty())
        return record;
    const auto item = [&media](const char* name) { return media.getItemInfo(QLatin1String(name)); };
    record.fileType = item("Filetype").toLower();
    record.bitrate = item("Bitrate");
    record.album = item("Album");
    record.title = item("Title");
    record.author = item("Author");
    record.description = item("Description");
    record.genre = item("Genre");
    record.year = item("WM/Year");
    record.durationText = media.durationString();
    record.duration = media.duration();
    // Needs fileType from above: a length counts as known for other types, for an MP3 once
    // Duration is read-only.
    record.lengthKnown = !record.isMp3() || media.isReadOnlyItem(QStringLiteral("Duration"));
    return record;
}

}  // namespace player
