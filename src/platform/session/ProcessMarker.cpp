#include "platform/session/ProcessMarker.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cstdlib>

namespace platform {

QString processMarkerPath(const QString& title, const QString& runtimeFolder) {
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString folder = runtimeFolder.isEmpty() ? QDir::tempPath() : runtimeFolder;
    return QDir(folder).filePath(name + QStringLiteral(".lock"));
}

void holdProcessMarker(const QString& title) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const QString folder = runtime ? QFile::decodeName(runtime) : QString();
    QStringList candidates{processMarkerPath(title, folder)};
    if (!folder.isEmpty())
        candidates.append(processMarkerPath(title, QString()));
    for (const QString& path : candidates) {
        // O_NOFOLLOW: in a shared temporary folder the name could be a planted link.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            continue;
        // The descriptor stays open for the life of the process; the lock goes with it.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return;
        ::close(fd);
    }
}

}  // namespace platform
