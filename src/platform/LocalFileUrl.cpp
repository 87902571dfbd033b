/*
 * Turns a file: URL into an absolute local path, or into an empty string when it names nothing on
 * this machine.
 */
#include "platform/LocalFileUrl.h"

#include <QDir>
#include <QSysInfo>
#include <QUrl>

namespace platform {

namespace {

bool isThisMachine(const QString& host) {
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString localPathOf(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !isThisMachine(url.host()))
        return {};
    const QString path = url.path(QUrl::FullyDecoded);
    // For example, file:a.mp3 has the relative path a.mp3 and so gives an empty string.
    return QDir::isAbsolutePath(path) ? path : QString();
}

}  // namespace platform
