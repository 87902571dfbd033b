/*
 * Turns the place a dialog is asked to start at into an existing folder and, for a file, the name
 * to select in it. A path is made absolute, freed of its dot steps, and then cut from the end
 * until a folder is left; the home folder stands in where nothing else serves.
 */
#include "platform/filedialog/StartFolder.h"

#include <QDir>

#include <unistd.h>

#include "platform/filedialog/TypedPath.h"
#include "platform/files/FileStatus.h"
#include "platform/media/NativePath.h"

namespace platform {

namespace {

// A slash at index 0, or none, gives "/", which is where the climb in dialogStart stops.
QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool listable(const QString& folder) {
    return isFolder(folder) && ::access(nativePath(folder).constData(), R_OK | X_OK) == 0;
}

}  // namespace

QString homeFolder() {
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return pathFromNative(home);
    return QDir::homePath();
}

QString firstDialogFolder() {
    const QString current = currentFolder();
    if (current.isEmpty() || current == QLatin1String("/") || !listable(current))
        return homeFolder();
    return current;
}

DialogStart dialogStart(const QString& initial) {
    QString path = initial.isEmpty() ? firstDialogFolder() : initial;
    if (!path.startsWith(QLatin1Char('/')))
        path = firstDialogFolder() + QLatin1Char('/') + path;
    path = typedPath(path, QStringLiteral("/"), homeFolder(), {});  // "." and ".." resolved
    if (pathExists(path) && !isFolder(path))
        return {parentOf(path), path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)};
    // With only "/music" there, "/music/gone/a.mp3" climbs over "/music/gone" to "/music".
    while (path != QLatin1String("/") && !isFolder(path))
        path = parentOf(path);
    return {isFolder(path) ? path : homeFolder(), {}};
}

}  // namespace platform
