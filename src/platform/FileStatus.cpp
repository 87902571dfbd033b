/*
 * Asks the system by stat() whether a path names a regular file; an empty path or a failed stat()
 * counts as no.
 */
#include "platform/FileStatus.h"

#include "platform/media/NativePath.h"

#include <sys/stat.h>

namespace platform {

bool isRegularFile(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

}  // namespace platform
