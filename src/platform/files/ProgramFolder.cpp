#include "platform/files/ProgramFolder.h"

#include <unistd.h>
#include <QCoreApplication>

#include "platform/media/NativePath.h"

namespace platform {

QString programFolder() {
    // The link's length is not known beforehand: a buffer that it fills may have cut it.
    QByteArray target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
        if (length < 0)
            return QCoreApplication::applicationDirPath();
        if (length < target.size()) {
            target.truncate(length);
            break;
        }
        target.resize(target.size() * 2);
    }
    const qsizetype slash = target.lastIndexOf('/');
    if (!target.startsWith('/') || slash < 0)
        return QCoreApplication::applicationDirPath();
    return pathFromNative(slash == 0 ? QByteArray("/") : target.left(slash));
}

}  // namespace platform
