/*
 * Asks stat and getcwd directly, with names converted to and from their native bytes. An empty
 * path, and any failure of stat, counts as "no", so a file behind a folder that may not be
 * searched looks the same as a missing one.
 */
#include "platform/files/FileStatus.h"

#include "platform/media/NativePath.h"

#include <sys/stat.h>
#include <unistd.h>
#include <climits>

namespace platform {

bool isRegularFile(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

bool pathExists(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &info) == 0;
}

bool isFolder(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

QString currentFolder() {
    char folder[PATH_MAX];
    return ::getcwd(folder, sizeof folder) != nullptr ? pathFromNative(QByteArray(folder))
                                                      : QString();
}

}  // namespace platform
