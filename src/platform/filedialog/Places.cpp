/*
 * Gathers the folders offered beside the dialog's list. dialogPlaces reads two configuration files
 * and the mounts table and hands their text to userFolders, bookmarks and removableMedia, which
 * parse it line by line and skip what does not fit. It then offers each result in turn, keeping
 * only folders that exist and are not in the list yet. A file that cannot be opened counts as
 * empty.
 */
#include "platform/filedialog/Places.h"

#include <QFile>
#include <QUrl>
#include <QtGlobal>

#include "platform/files/FileStatus.h"
#include "platform/files/LocalFileUrl.h"
#include "platform/media/NativePath.h"

namespace platform {

namespace {

// A path without a slash comes back whole, and one ending in a slash gives nothing; userFolders
// and bookmarks therefore cut trailing slashes first.
QString lastPart(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 1048576 bytes, however big the file is.
    return file.read(1 << 20);
}

// Only an absolute path counts; an unset, empty or relative value falls back to .config in the
// home folder.
QString configFolder(const QString& home) {
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    return config.startsWith('/') ? pathFromNative(config) : home + QStringLiteral("/.config");
}

// A value of user-dirs.dirs: a shell string in double quotes, backslash escapes and all.
QByteArray unquoted(const QByteArray& value) {
    QByteArray text = value.trimmed();
    // A value without both quotes gives nothing, and userFolders then drops it.
    if (text.size() < 2 || !text.startsWith('"') || !text.endsWith('"'))
        return {};
    text = text.mid(1, text.size() - 2);
    QByteArray plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The backslash goes and the next character is taken as it is, so \$ gives $. A backslash
        // at the very end stays.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// The fields of a mounts table escape space, tab, newline and backslash as octal.
QByteArray mountField(const QByteArray& field) {
    QByteArray plain;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Takes a backslash with three octal digits after it: My\040Disk becomes "My Disk".
        // Anything else is kept as written.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                plain += char(code);
                i += 3;
                continue;
            }
        }
        plain += field[i];
    }
    return plain;
}

}  // namespace

QList<QString> userFolders(const QByteArray& userDirs, const QString& home) {
    static const char* const kOrder[] = {"MUSIC",    "DESKTOP", "DOWNLOAD",    "DOCUMENTS",
                                         "PICTURES", "VIDEOS",  "PUBLICSHARE", "TEMPLATES"};
    QList<QString> found;
    // The kinds form the outer loop, so the result follows kOrder and not the order of lines in
    // the file.
    for (const char* kind : kOrder) {
        const QByteArray key = QByteArray("XDG_") + kind + "_DIR";
        for (const QByteArray& line : userDirs.split('\n')) {
            const QByteArray entry = line.trimmed();
            if (!entry.startsWith(key + '='))
                continue;
            QByteArray value = unquoted(entry.mid(key.size() + 1));
            QString path;
            // With the home "/home/a", "$HOME/Hudba" gives "/home/a/Hudba". A value that starts
            // neither with $HOME nor with a slash leaves the path empty and is dropped.
            if (value.startsWith("$HOME"))
                path = home + pathFromNative(value.mid(5));
            else if (value.startsWith('/'))
                path = pathFromNative(value);
            // Cut before the comparison, so that "$HOME/" is also seen to be the home folder
            // itself.
            while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            if (!path.isEmpty() && path != home && !found.contains(path))
                found.append(path);
        }
    }
    return found;
}

QList<Place> bookmarks(const QByteArray& text) {
    QList<Place> found;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty())
            continue;
        // The first space ends the URI, where spaces are written as %20; all after it is the
        // label, further spaces included.
        const qsizetype space = entry.indexOf(' ');
        const QByteArray uri = space < 0 ? entry : entry.left(space);
        QString path = localPathOf(QUrl::fromEncoded(uri, QUrl::StrictMode));
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        // A line whose URI yields no local path is dropped, label and all.
        if (path.isEmpty())
            continue;
        const QString label =
            space < 0 ? QString() : QString::fromUtf8(entry.mid(space + 1)).trimmed();
        found.append({label.isEmpty() ? displayPath(lastPart(path)) : label, path});
    }
    return found;
}

QList<QString> removableMedia(const QByteArray& mounts, const QString& user) {
    QList<QString> found;
    const QString runMedia = QStringLiteral("/run/media/") + user + QLatin1Char('/');
    for (const QByteArray& line : mounts.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2)
            continue;
        // The second field is the mount point. The line is split before the escapes are decoded,
        // or a space in the name would cut the field short.
        const QString point = pathFromNative(mountField(fields[1]));
        const bool media = point.startsWith(QLatin1String("/media/")) ||
                           (!user.isEmpty() && point.startsWith(runMedia));
        if (media && !found.contains(point))
            found.append(point);
    }
    return found;
}

// The order of the offers decides on duplicates: the first to name a path keeps it, so a bookmark
// of a folder already listed is dropped with its label. The home folder stands first and is not
// checked.
QList<Place> dialogPlaces(const QString& home) {
    QList<Place> places{{QStringLiteral("Domovská složka"), home}};
    const auto offer = [&places](const QString& name, const QString& path) {
        for (const Place& place : places) {
            if (place.path == path)
                return;
        }
        if (isFolder(path))
            places.append({name, path});
    };
    const QString config = configFolder(home);
    for (const QString& folder :
         userFolders(readSmallFile(config + QStringLiteral("/user-dirs.dirs")), home))
        offer(displayPath(lastPart(folder)), folder);
    for (const Place& mark :
         bookmarks(readSmallFile(config + QStringLiteral("/gtk-3.0/bookmarks"))))
        offer(mark.name, mark.path);
    offer(QStringLiteral("Kořenová složka /"), QStringLiteral("/"));
    for (const QString& medium : removableMedia(readSmallFile(QStringLiteral("/proc/self/mounts")),
                                                qEnvironmentVariable("USER")))
        offer(displayPath(lastPart(medium)), medium);
    return places;
}

}  // namespace platform
