#pragma once

namespace player {
struct TrackRecord;
}

namespace mainwindow {

class PlayerWindow;

// The main window's two looks: the file loaded (with its track on the display line) and no
// file (the welcome text). The position and the length follow as the model announces them.
void showFileLoaded(PlayerWindow& window, const player::TrackRecord& track);
void showNoFile(PlayerWindow& window);
// The display line of a track whose attributes changed while it is loaded.
void showTrack(PlayerWindow& window, const player::TrackRecord& track);

}  // namespace mainwindow
