#pragma once

#include <QString>

namespace player {
struct TrackRecord;
}

namespace mainwindow {

// The display line: the bitrate, then album, title and artist where present.
QString TrackInfoText(const player::TrackRecord& track);

}  // namespace mainwindow
