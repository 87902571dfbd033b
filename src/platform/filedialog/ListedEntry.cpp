/*
 * Takes what follows the last dot: "a.tar.gz" gives "gz", ".profile" and "README" nothing.
 */
#include "platform/filedialog/ListedEntry.h"

namespace platform {

QString suffixOf(const QString& shown) {
    const qsizetype dot = shown.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    return shown.mid(dot + 1).toLower();
}

}  // namespace platform
