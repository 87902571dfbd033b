#pragma once

#include <QString>

namespace platform {
class MediaPlayer;
}

namespace player {

// What the media component tells of the open file, read in one place and handed on typed.
struct TrackRecord {
    QString path;      // the file as it was opened; empty with nothing open
    QString fileType;  // "mp3" for an MP3 file (lower case), "" for anything unknown
    QString bitrate;   // in bits per second, as text ("128000"); "" when unknown
    QString album;
    QString title;
    QString author;
    QString description;
    QString genre;
    QString year;
    QString durationText;  // "mm:ss", "h:mm:ss" from an hour on
    double duration = 0.0;
    // False while the length is still an estimate (a variable-bitrate stream without a table
    // of contents, until its scan is back).
    bool lengthKnown = true;

    bool isMp3() const { return fileType == QLatin1String("mp3"); }
};

// "128000" gives "128 kb/s"; a bitrate text not ending in "000" is shown whole in b/s.
QString bitrateText(const QString& bitrate);

// The open media's record as the component answers now.
TrackRecord readTrackRecord(const platform::MediaPlayer& media);

}  // namespace player
