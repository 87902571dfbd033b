#pragma once

namespace core {

class Program;

// Binds the views, the adaptors and the settings to each other where one asks for what
// another does: the menu opened from the main window, the main window's always-on-top band
// while the menu is open, the menu's commands that belong to the main window, the raise of
// the media controls, files dropped on the main window (taken, and their refusals told there,
// by the one road of a file from outside), and the settings saved after a change. Start-up
// calls it once.
void wireEvents(Program& program);

}  // namespace core
