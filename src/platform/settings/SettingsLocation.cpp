#include "platform/settings/SettingsLocation.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/FileStatus.h"
#include "platform/files/InstallLayout.h"
#include "platform/files/ProgramFolder.h"
#include "platform/media/NativePath.h"

namespace platform {
namespace {

const QString kFileName = QStringLiteral("MP3.ini");

// The folders of the system's installed software, which no program writes its settings into,
// whatever their permissions say to root.
bool isSystemSoftwareFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    return clean == QLatin1String("/usr") || clean.startsWith(QLatin1String("/usr/"));
}

// access() also answers for read-only mounts and access control lists; the mode bits are asked
// as well, because root passes access() for a folder that nobody may write (0555).
bool folderWritable(const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QByteArray path = nativePath(folder);
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && (info.st_mode & 0222) != 0 &&
           ::access(path.constData(), W_OK | X_OK) == 0;
}

// An environment variable naming a folder, its bytes kept; "" when unset.
QString folderVariable(const char* name) {
    return pathFromNative(qgetenv(name));
}

}  // namespace

QString joinFolderAndFile(const QString& folder, const QString& fileName) {
    if (folder.endsWith(u'/')) {
        return folder + fileName;
    }
    return folder + u'/' + fileName;
}

QString settingsFilePathFor(const SettingsLocationFacts& facts) {
    const QString inProgramFolder = joinFolderAndFile(facts.programFolder, kFileName);
    const bool takesNewFile = facts.programFolderWritable && !facts.installedCopy &&
                              !isSystemSoftwareFolder(facts.programFolder);
    if (takesNewFile || facts.fileInProgramFolder) {
        return inProgramFolder;
    }
    QString configHome = facts.xdgConfigHome;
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
    facts.programFolder = programFolder();
    facts.programFolderWritable = folderWritable(facts.programFolder);
    facts.fileInProgramFolder = pathExists(joinFolderAndFile(facts.programFolder, kFileName));
    facts.xdgConfigHome = folderVariable("XDG_CONFIG_HOME");
    facts.home = qEnvironmentVariableIsEmpty("HOME") ? QDir::homePath() : folderVariable("HOME");
    facts.installedCopy = !installedDataFolder().isEmpty();
    return settingsFilePathFor(facts);
}

}  // namespace platform
