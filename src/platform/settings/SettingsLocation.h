#pragma once

#include <QString>

namespace platform {

// Where the settings file "MP3.ini" lives: in the program's folder when that folder already
// holds the file, or can be written and is not an installation's bin folder (a copy run from
// its own folder), otherwise in the user's configuration folder, $XDG_CONFIG_HOME/melodeck
// (~/.config/melodeck when the variable is unset, empty or not an absolute path), so an installed
// program in a read-only folder keeps its settings too. That folder may not exist yet; writing the
// file creates it. The program's folder counts as writable only when its mode bits allow it as
// well (so root does not write into a 0555 folder either), and never when it lies in /usr, the
// system's installed software. The path is in the form of pathFromNative (media/NativePath.h),
// so a folder whose name is not UTF-8 is named exactly; open it through nativePath().
QString settingsFilePath();

// The facts settingsFilePath() decides on, gathered from the system.
struct SettingsLocationFacts {
    QString programFolder;
    bool programFolderWritable = false;
    bool fileInProgramFolder = false;
    QString xdgConfigHome;  // the variable's value, "" when unset
    QString home;           // the user's home folder
    // The program runs from an installation (its data folder is there): its bin folder is
    // shared, even where this user may write to it.
    bool installedCopy = false;
};

// The rule itself, without looking at the system.
QString settingsFilePathFor(const SettingsLocationFacts& facts);

// `folder` and `fileName` joined with one "/", which is left out when the folder already ends
// with one (the root folder "/" gives "/MP3.ini").
QString joinFolderAndFile(const QString& folder, const QString& fileName);

}  // namespace platform
