#pragma once

#include <QString>

namespace platform {
class MediaPlayer;
}

namespace mainwindow {

// "128000" gives "128 kb/s"; a bitrate text not ending in "000" is shown whole in b/s.
QString bitrateText(const QString& bitrate);

// Waits, within a bound and without processing events, until the current media's
// attributes are readable. Returns false when they never became readable.
bool waitForAttributes(const platform::MediaPlayer& player);

// The display line: the bitrate, then album, title and artist where present.
QString TrackInfoText(const platform::MediaPlayer& player);

}  // namespace mainwindow
