#include "platform/FileOpenDialogIcons.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutexLocker>

namespace platform {

namespace {

// Keys that no suffix can be: a suffix has no slash.
const QString kFolderKey = QStringLiteral("/folder");
const QString kOtherKey = QStringLiteral("/other");

QString keyOf(const QFileInfo& info) {
    if (info.isDir())
        return kFolderKey;
    if (!info.isFile())
        return kOtherKey;
    return info.suffix().toLower();
}

}  // namespace

QIcon FileOpenDialogIcons::icon(const QFileInfo& info) const {
    // Drives are few and their icons differ among them.
    if (info.isRoot())
        return QFileIconProvider::icon(info);
    return kindOf(info).icon;
}

QString FileOpenDialogIcons::type(const QFileInfo& info) const {
    if (info.isRoot())
        return QFileIconProvider::type(info);
    return kindOf(info).type;
}

FileOpenDialogIcons::Kind FileOpenDialogIcons::kindOf(const QFileInfo& info) const {
    const QString key = keyOf(info);
    const QMutexLocker lock(&mutex_);
    auto found = kinds_.constFind(key);
    if (found != kinds_.constEnd())
        return *found;
    Kind kind;
    if (key == kFolderKey || key == kOtherKey) {
        // The first such entry speaks for the others; what Qt says of it needs no file content.
        kind.icon = QFileIconProvider::icon(info);
        kind.type = QFileIconProvider::type(info);
    } else {
        // By the name alone, as every file with this suffix is named.
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + key,
                                                               QMimeDatabase::MatchExtension);
        if (!mime.isDefault()) {
            kind.icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
            kind.type = mime.comment();
        }
        if (kind.icon.isNull())
            kind.icon = QFileIconProvider::icon(QAbstractFileIconProvider::File);
        if (kind.type.isEmpty()) {
            kind.type =
                key.isEmpty()
                    ? QCoreApplication::translate("QAbstractFileIconProvider", "File")
                    : QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(key);
        }
    }
    return *kinds_.insert(key, kind);
}

}  // namespace platform
