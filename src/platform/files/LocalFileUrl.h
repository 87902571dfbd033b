#pragma once

#include <QByteArray>
#include <QString>
#include <climits>

class QUrl;

namespace platform {

// The longest file: URI that can name a path the system takes: "file://", a host name and
// every byte of a path of PATH_MAX bytes percent-escaped. A longer one is refused before it is
// parsed (and never echoed back).
constexpr qsizetype kMaxFileUriLength = 7 + HOST_NAME_MAX + 3 * PATH_MAX;

// The absolute path a file: URL names on this machine (no host, "localhost" or this host's
// name), percent-escapes decoded to the name's bytes, which need not be UTF-8 (see
// pathFromNative). Empty for any other URL, and for a relative one.
QString localPathOf(const QUrl& url);

// The file: URL of an absolute path (in the form of pathFromNative), every byte of the name
// that is not unreserved in a URL percent-escaped, so the URL names the same bytes.
QByteArray localFileUrl(const QString& path);

}  // namespace platform
