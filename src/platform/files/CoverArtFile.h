#pragma once

#include <QString>

namespace platform {

// A track's embedded picture as a file the desktop's media applets can show: written once
// for each track, to a private file in the user's runtime folder, and removed when the track
// changes and when this object goes. No runtime folder, no picture, or one larger than
// kLargestPicture: no file.
class CoverArtFile {
public:
    static constexpr qint64 kLargestPicture = 4 << 20;

    CoverArtFile() = default;
    CoverArtFile(const CoverArtFile&) = delete;
    CoverArtFile& operator=(const CoverArtFile&) = delete;
    ~CoverArtFile();

    // The file: URL of the picture of `trackFile`, loaded as the track `trackId`; the
    // picture is read and written only when the track is another than the last one asked
    // for. Empty when there is none; an empty trackId removes the file.
    QString urlFor(const QString& trackId, const QString& trackFile);
    void remove();

private:
    QString trackId_;
    QString path_;  // the written file; empty when there is none
    QString url_;
    int written_ = 0;
};

}  // namespace platform
