#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace platform {

// One entry of a folder as the open dialog lists it.
struct ListedEntry {
    QString name;   // the name's bytes in the lossless form of pathFromNative
    QString shown;  // the name as shown: undecodable bytes as U+FFFD
    bool folder = false;
    bool hidden = false;      // the name starts with a dot
    bool brokenLink = false;  // a symbolic link to nothing: its target is gone
    qint64 size = 0;
    qint64 modified = 0;  // seconds since the epoch
};

using ListedEntries = std::shared_ptr<const std::vector<ListedEntry>>;

// The lower-case suffix of a shown name ("mp3"), empty when it has none.
QString suffixOf(const QString& shown);

}  // namespace platform
