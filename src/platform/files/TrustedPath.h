#pragma once

#include <QByteArray>

namespace platform {

// A folder held open and the name of an entry in it, reached by walking a path one name at a
// time. Every later use of the entry goes through the open folder (openat, renameat), so
// nothing on the way can be swapped for something else once the walk has passed it.
class FolderEntry {
public:
    FolderEntry() = default;
    FolderEntry(int folder, QByteArray name) : folder_(folder), name_(std::move(name)) {}
    FolderEntry(FolderEntry&& other) noexcept;
    FolderEntry& operator=(FolderEntry&& other) noexcept;
    FolderEntry(const FolderEntry&) = delete;
    FolderEntry& operator=(const FolderEntry&) = delete;
    ~FolderEntry();

    int folder() const { return folder_; }  // opened with O_PATH
    const QByteArray& name() const { return name_; }

private:
    int folder_ = -1;
    QByteArray name_;
};

enum class PathWalk {
    Reached,  // the entry's folder is open; the entry itself may be missing
    Missing,  // a folder on the way is missing
    Refused,  // a link that is not trusted, something other than a folder on the way, a loop
};

// Walks `path` (absolute, or relative to the working folder) to the folder of its last name.
// A symbolic link, on the way or at the end, is followed only when it is trusted: it belongs to
// this user or to root, and the folder it sits in belongs to this user or to root and no other
// user can change what it holds (no write bit for group or others, or the sticky bit, which
// lets no one else replace a link they do not own). That is the rule of the kernel's protected
// links, made strict, so a link someone else controls never leads a write (or root) elsewhere.
// With `createFolders`, missing folders on the way are made (mode 0777 less the umask).
// On Reached, `entry` names the last name in its folder, and that name is no link.
PathWalk walkToEntry(const QByteArray& path, bool createFolders, FolderEntry* entry);

}  // namespace platform
