#pragma once

#include <cstdint>

namespace mainwindow {

class PlayerView;

// The keys of the main window, each the player's command that a click on its control gives:
// Space pauses while playing and plays otherwise, S and X stop, Left and Right seek 5 s, Up
// and Down step the volume, Ctrl+O opens a file, the menu key and Shift+F10 open the context
// menu at the display. A key whose control is disabled does nothing.
void Form_KeyDown(PlayerView& view, std::int16_t KeyCode, std::int16_t Shift);

}  // namespace mainwindow
