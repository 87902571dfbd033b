#include "platform/InstallLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

QString installedDataFolder() {
    // The build sets the data folder's place relative to the binary's (e.g. "../share/melodeck").
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                                           QStringLiteral(MELODECK_DATA_FROM_BINARY));
    return QFileInfo(folder).isDir() ? folder : QString();
}

}  // namespace platform
