#pragma once

#include <QString>

namespace platform {

// The program's own data folder (share/melodeck beside the bin folder of an installed
// copy), or "" when the program does not run from an installation, as in a build folder.
QString installedDataFolder();

}  // namespace platform
