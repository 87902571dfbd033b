/*
 * Decides where the settings file lives. settingsFilePath() gathers the facts from the system, and
 * settingsFilePathFor() chooses from those facts alone, without touching disk or environment.
 */
#include "platform/SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "platform/InstallLayout.h"

namespace platform {
namespace {

const QString kFileName = QStringLiteral("MP3.ini");

bool folderWritable(const QString& folder) {
    // access() also answers for read-only mounts and access control lists.
    return !folder.isEmpty() && ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

}  // namespace

// The test for a trailing slash keeps the root folder from giving "//MP3.ini".
QString joinFolderAndFile(const QString& folder, const QString& fileName) {
    if (folder.endsWith(u'/')) {
        return folder + fileName;
    }
    return folder + u'/' + fileName;
}

QString settingsFilePathFor(const SettingsLocationFacts& facts) {
    const QString inProgramFolder = joinFolderAndFile(facts.programFolder, kFileName);
    // A file already beside the program wins, even in a read-only folder or an installed copy.
    // Otherwise the program folder is taken only when it is writable and the copy is not
    // installed.
    if (facts.fileInProgramFolder || (facts.programFolderWritable && !facts.installedCopy)) {
        return inProgramFolder;
    }
    QString configHome = facts.xdgConfigHome;
    // An unset variable is empty and a relative one is to be ignored by the XDG specification;
    // both fall back to .config in the home folder, e.g. /home/me/.config/melodeck/MP3.ini.
    if (!QDir::isAbsolutePath(configHome)) {
        if (facts.home.isEmpty()) {
            return inProgramFolder;  // nowhere better to go; writes there fail quietly
        }
        configHome = joinFolderAndFile(facts.home, QStringLiteral(".config"));
    }
    return joinFolderAndFile(joinFolderAndFile(configHome, QStringLiteral("melodeck")), kFileName);
}

QString settingsFilePath() {
    SettingsLocationFacts facts;
    facts.programFolder = QCoreApplication::applicationDirPath();
    facts.programFolderWritable = folderWritable(facts.programFolder);
    facts.fileInProgramFolder =
        QFileInfo::exists(joinFolderAndFile(facts.programFolder, kFileName));
    facts.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    facts.home = QDir::homePath();
    facts.installedCopy = !installedDataFolder().isEmpty();
    return settingsFilePathFor(facts);
}

}  // namespace platform
