#pragma once

#include <QString>

namespace platform {

// These ask the system by a path's bytes (the form of pathFromNative), which QFileInfo and
// QDir would re-encode and so miss a name that is not UTF-8.

// Whether the path names a regular file, links followed.
bool isRegularFile(const QString& path);

// Whether anything is there by that name, links followed.
bool pathExists(const QString& path);

// Whether the path names a folder, links followed.
bool isFolder(const QString& path);

// The working folder; "" when it cannot be told.
QString currentFolder();

}  // namespace platform
