#include "platform/files/InstallLayout.h"

#include <QDir>

#include "platform/files/FileStatus.h"
#include "platform/files/ProgramFolder.h"

namespace platform {

QString installedDataFolder() {
    // The build sets the data folder's place relative to the binary's (e.g. "../share/melodeck").
    const QString folder =
        QDir::cleanPath(programFolder() + u'/' + QStringLiteral(MELODECK_DATA_FROM_BINARY));
    return isFolder(folder) ? folder : QString();
}

}  // namespace platform
