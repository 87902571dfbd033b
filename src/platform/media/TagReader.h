#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>

namespace platform {

// The tag attributes of one file, as the player answers for them.
struct TrackTags {
    QString album;
    QString title;
    QString artist;
    QString comment;
    QString genre;
    QString year;
};

// Parses what compactTagBytes() returns. Uses TagLib; call it on the UI thread only.
TrackTags readTrackTags(const std::string& compactTags);

// A picture embedded in a file's ID3v2 tag: its MIME type and its bytes.
struct EmbeddedPicture {
    QByteArray mimeType;
    QByteArray data;
};

// The file's front cover, or else its first picture; none when the file has no picture, or
// when the picture (or the tag holding it) is larger than `largestBytes`, which is then not
// read. Reads the file's tag; call it on the UI thread only.
std::optional<EmbeddedPicture> readEmbeddedPicture(const QString& path, qint64 largestBytes);

// A genre as a name: ID3 numeric genres ("17", "(17)", "(17)Rock") become the name.
QString genreName(const QString& raw);

}  // namespace platform
