/*
 * Turns typed text into an absolute path by choosing a starting folder, then applying the text's
 * parts one by one to a list of folder names. The disk is touched only through the lookup; the
 * path need not exist. The directory scan at the end matches the signature of such a lookup.
 */
#include "platform/filedialog/TypedPath.h"

#include <QStringList>

#include <dirent.h>

#include "platform/media/NativePath.h"

namespace platform {

namespace {

constexpr QChar kReplacement(0xFFFD);

QString joined(const QStringList& parts) {
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

}  // namespace

QString typedPath(const QString& typed, const QString& folder, const QString& home,
                  const ShownNameLookup& lookup) {
    QString base = folder;
    QString rest = typed;
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/"))) {
        base = home;
        rest = typed.mid(1);
    } else if (rest.startsWith(QLatin1Char('/'))) {
        base = QStringLiteral("/");
    }
    if (!base.startsWith(QLatin1Char('/')))
        base.prepend(QLatin1Char('/'));

    QStringList parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // From "/home/eva", "../x//y" drops "eva", skips the empty part and gives "/home/x/y"; empty
    // text gives the folder itself.
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        if (part.contains(kReplacement) && lookup) {
            // The lookup gets the folder resolved so far, so a name found here also serves the
            // parts after it. Without a match the part stays as typed.
            if (const std::optional<QString> name = lookup(joined(parts), part)) {
                parts.append(*name);
                continue;
            }
        }
        parts.append(part);
    }
    return joined(parts);
}

std::optional<QString> findShownName(const QString& folder, const QString& shown) {
    DIR* dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        return std::nullopt;
    std::optional<QString> found;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = pathFromNative(QByteArray(entry->d_name));
        if (name == shown) {
            found = name;
            break;
        }
        // Different names can be shown alike: the first one read is kept, but the scan goes on
        // because an exact name may still follow.
        if (!found && displayPath(name) == shown)
            found = name;
    }
    ::closedir(dir);
    return found;
}

}  // namespace platform
