#pragma once

#include <QLoggingCategory>

// The program's log: what failed, once, with the path or name it failed on. Warnings and
// worse go to stderr by default; QT_LOGGING_RULES="melodeck.*=true" asks for everything.
namespace platform::log {

Q_DECLARE_LOGGING_CATEGORY(settings)  // the settings file: reading, saving, its place
Q_DECLARE_LOGGING_CATEGORY(bus)       // the session bus, its names, the single-instance handoff
Q_DECLARE_LOGGING_CATEGORY(files)     // files from outside: the command line, drops, dialogs
Q_DECLARE_LOGGING_CATEGORY(desktop)   // the window system and the desktop around the player

}  // namespace platform::log
