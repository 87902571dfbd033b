/*
 * Rebuilds the bytes of a path that Qt decoded with loss, one part at a time from the front. A
 * part with U+FFFD that names nothing is looked up in the folder rebuilt so far, so each lookup
 * relies on the parts before it; other parts are kept as they are.
 */
#include "platform/ListedPath.h"

#include <QFile>
#include <QStringList>

#include "platform/media/NativePath.h"

#include <dirent.h>
#include <sys/stat.h>

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool exists(const QByteArray& path) {
    struct stat info {};
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return ::lstat(path.constData(), &info) == 0;
}

// The bytes of the entry of `folder` that Qt shows as `shown`, or none.
QByteArray entryShownAs(const QByteArray& folder, const QString& shown) {
    DIR* listing = ::opendir(folder.constData());
    if (listing == nullptr) {
        return {};
    }
    QByteArray found;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) == shown) {
            found = name;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

}  // namespace

QString pathOfListedFile(const QString& listed) {
    if (!listed.contains(QChar(kReplacement)) || exists(nativePath(listed))) {
        return listed;
    }
    const QStringList parts = listed.split(u'/');
    QByteArray path = nativePath(parts.front());  // "" for an absolute path
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QByteArray name = nativePath(part);
        if (part.contains(QChar(kReplacement)) && !exists(path + '/' + name)) {
            // Below the root, path is still "", which opendir would refuse, so "/" is opened
            // instead.
            name = entryShownAs(path.isEmpty() ? QByteArrayLiteral("/") : path, part);
            if (name.isEmpty()) {
                return listed;
            }
        }
        path += '/' + name;
    }
    return pathFromNative(path);
}

}  // namespace platform
