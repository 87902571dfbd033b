/*
 * Takes the path of a dropped file from the first URL in the drag's text/uri-list, and gives an
 * empty string unless that URL names an existing file on this machine. Later entries are not
 * tried.
 */
#include "platform/DroppedFile.h"

#include <QFileInfo>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

namespace platform {

namespace {

bool isThisMachine(const QString& host) {
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

// The first entry of a text/uri-list: one URL per line, lines of "#" are comments.
QUrl firstUrl(const QByteArray& list) {
    for (const QByteArray& line : list.split('\n')) {
        // Trimming also removes the CR that a list with CR LF line ends keeps after the split.
        const QByteArray entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith('#'))
            return QUrl::fromEncoded(entry, QUrl::StrictMode);
    }
    return {};
}

}  // namespace

QString droppedLocalFile(const QMimeData& data) {
    const QUrl url = firstUrl(data.data(QStringLiteral("text/uri-list")));
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !isThisMachine(url.host()))
        return {};
    // Percent codes are undone here, as the disk knows the plain name: /a%20b.mp3 becomes /a
    // b.mp3.
    const QString path = url.path(QUrl::FullyDecoded);
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.isFile())
        return {};
    return info.absoluteFilePath();
}

}  // namespace platform
