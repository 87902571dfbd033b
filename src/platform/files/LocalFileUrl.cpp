#include "platform/files/LocalFileUrl.h"

#include <QSysInfo>
#include <QUrl>

#include "platform/media/NativePath.h"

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
    // Decoded here rather than by QUrl, which would take the bytes for UTF-8 and replace
    // those that are not.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return path.startsWith('/') ? pathFromNative(path) : QString();
}

QByteArray localFileUrl(const QString& path) {
    return "file://" + nativePath(path).toPercentEncoding("/");
}

}  // namespace platform
