#pragma once

#include <QString>

class QUrl;

namespace platform {

// The absolute path a file: URL names on this machine (no host, "localhost" or this host's
// name), percent-escapes decoded. Empty for any other URL, and for a relative one.
QString localPathOf(const QUrl& url);

}  // namespace platform
