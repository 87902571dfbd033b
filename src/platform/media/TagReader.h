#pragma once

#include <QString>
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

// A genre as a name: ID3 numeric genres ("17", "(17)", "(17)Rock") become the name.
QString genreName(const QString& raw);

}  // namespace platform
