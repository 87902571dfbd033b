#include "platform/files/DroppedFile.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

#include "platform/files/FileStatus.h"
#include "platform/files/LocalFileUrl.h"

namespace platform {

namespace {

// The first entry of a text/uri-list: one URL per line, lines of "#" are comments.
QUrl firstUrl(const QByteArray& list) {
    for (const QByteArray& line : list.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith('#'))
            return QUrl::fromEncoded(entry, QUrl::StrictMode);
    }
    return {};
}

}  // namespace

QString droppedLocalFile(const QMimeData& data) {
    const QString path = localPathOf(firstUrl(data.data(QStringLiteral("text/uri-list"))));
    if (!isRegularFile(path))
        return {};
    return QDir::cleanPath(path);
}

}  // namespace platform
