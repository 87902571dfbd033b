#pragma once

#include <QString>

namespace platform {

// Where the first open dialog of a run starts: the working folder, as a player started from a
// terminal in the music folder expects. A desktop's menu starts a program in the home folder
// or at the root: the root, and a working folder that is gone or cannot be read, give the
// home folder. In the lossless form of pathFromNative.
QString firstDialogFolder();

// The home folder, in the lossless form of pathFromNative.
QString homeFolder();

// Where a dialog asked to start at `initial` opens: a folder, or a file's folder with the
// file selected; a path that is not there opens at its nearest existing parent, and without
// any at the home folder. A relative path is taken from the working folder.
struct DialogStart {
    QString folder;
    QString selected;  // the name of the file to select in it, "" for none
};
DialogStart dialogStart(const QString& initial);

}  // namespace platform
