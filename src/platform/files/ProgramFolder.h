#pragma once

#include <QString>

namespace platform {

// The folder that holds the running program's file, in the form of pathFromNative (see
// media/NativePath.h): every byte of its name kept, also where the name is not UTF-8 (Qt's
// applicationDirPath() replaces such bytes, naming a folder that does not exist). Falls back
// to Qt's answer where the system does not tell (no /proc).
QString programFolder();

}  // namespace platform
