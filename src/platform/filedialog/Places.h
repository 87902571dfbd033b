#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

// A folder the open dialog offers beside the list: the home folder, the user's folders of the
// desktop (music first), the GTK bookmarks, the root and the removable media mounted.
struct Place {
    QString name;
    QString path;  // in the lossless form of pathFromNative
};

// The places for the user whose home is `home`; the user's folders and bookmarks are read from
// $XDG_CONFIG_HOME (~/.config): user-dirs.dirs and gtk-3.0/bookmarks. Only folders that are
// there are offered, each once.
QList<Place> dialogPlaces(const QString& home);

// The user's folders that user-dirs.dirs names (XDG_MUSIC_DIR="$HOME/Hudba" ...), music first,
// then the others in the desktop's usual order; a folder set to the home folder itself means
// none. Whether they exist is not asked.
QList<QString> userFolders(const QByteArray& userDirs, const QString& home);

// The folders a GTK bookmarks file names (one "file:///path label" a line), with their labels.
QList<Place> bookmarks(const QByteArray& text);

// The mount points of removable media in a mounts table (/proc/self/mounts): under /media and
// /run/media/USER.
QList<QString> removableMedia(const QByteArray& mounts, const QString& user);

}  // namespace platform
