#include "platform/filedialog/Places.h"

#include <QtGlobal>

#include <dirent.h>
#include "platform/files/FileStatus.h"
#include "platform/media/NativePath.h"

namespace platform {

namespace {

// The folders directly in `folder` (hidden ones aside), in the order read.
QList<QString> subfolders(const QString& folder) {
    QList<QString> found;
    DIR* dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QString path = folder + QLatin1Char('/') + pathFromNative(QByteArray(entry->d_name));
        if (isFolder(path))
            found.append(path);
    }
    ::closedir(dir);
    return found;
}

}  // namespace

QList<Place> dialogPlaces(const QString& home) {
    QList<Place> places{{QStringLiteral("Domovská složka"), home},
                        {QStringLiteral("Kořenová složka /"), QStringLiteral("/")}};
    const QString user = qEnvironmentVariable("USER");
    // Media appear as /media/NAME, or per user as /media/USER/NAME and /run/media/USER/NAME.
    for (const QString& root : {QStringLiteral("/media"), QStringLiteral("/run/media")}) {
        for (const QString& mount : subfolders(root)) {
            const bool userFolder = !user.isEmpty() && mount == root + QLatin1Char('/') + user;
            if (!userFolder && root != QLatin1String("/media"))
                continue;  // another user's media
            const QList<QString> media = userFolder ? subfolders(mount) : QList<QString>{mount};
            for (const QString& medium : media) {
                const QString name =
                    displayPath(medium.mid(medium.lastIndexOf(QLatin1Char('/')) + 1));
                places.append({name, medium});
            }
        }
    }
    return places;
}

}  // namespace platform
