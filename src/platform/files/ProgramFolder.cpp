#include "platform/files/ProgramFolder.h"

#include <unistd.h>
#include <QCoreApplication>
#include <cerrno>
#include <cstring>

#include "platform/Log.h"
#include "platform/media/NativePath.h"

namespace platform {

namespace {

// Asked for by the settings' place, the data folder and the dialog's first folder: told once.
QString folderFromQt(const QString& why) {
    static log::RepeatedFailure failures(log::files);
    const QString folder = QCoreApplication::applicationDirPath();
    failures.occurred(QStringLiteral("the program's own file is not known (/proc/self/exe: %1); "
                                     "its folder is taken to be %2")
                          .arg(why, folder));
    return folder;
}

}  // namespace

QString programFolder() {
    // The link's length is not known beforehand: a buffer that it fills may have cut it.
    QByteArray target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
        if (length < 0)
            return folderFromQt(QString::fromLocal8Bit(std::strerror(errno)));
        if (length < target.size()) {
            target.truncate(length);
            break;
        }
        target.resize(target.size() * 2);
    }
    const qsizetype slash = target.lastIndexOf('/');
    if (!target.startsWith('/') || slash < 0)
        return folderFromQt(QStringLiteral("not a path"));
    return pathFromNative(slash == 0 ? QByteArray("/") : target.left(slash));
}

}  // namespace platform
