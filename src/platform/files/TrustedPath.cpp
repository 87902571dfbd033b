/*
 * Walks a path one name at a time, holding a descriptor of the folder reached, and resolves
 * symbolic links itself so that each can be judged before it is followed. Names still to be walked
 * wait in a queue, and a link's target is put at its front. The walk ends with the last name and
 * its open folder handed to a FolderEntry, which closes the descriptor when it goes.
 */
#include "platform/files/TrustedPath.h"

#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <deque>

namespace platform {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

// O_PATH needs no read permission on the folder, and a link in its place is refused, since links
// are followed only by the walk.
int openFolderAt(int folder, const char* name) {
    for (;;) {
        const int fd = ::openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
}

bool ownedByUserOrRoot(const struct stat& info) {
    return info.st_uid == ::geteuid() || info.st_uid == 0;
}

// Both the link and the folder holding it must belong to the user or root. If group or others may
// write to the folder, it must also be sticky, which keeps them from replacing entries that are
// not theirs: mode 1777 passes, 0777 does not.
bool linkTrusted(const struct stat& link, int folder) {
    struct stat holder {};
    if (::fstat(folder, &holder) != 0 || !ownedByUserOrRoot(link) || !ownedByUserOrRoot(holder)) {
        return false;
    }
    return (holder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (holder.st_mode & S_ISVTX) != 0;
}

// Taken from last to first, so the names end up in path order: "a/./b" put before "c" gives a, b,
// c. A ".." is kept, as it must be taken from the folder reached by then.
void pushNamesFront(std::deque<QByteArray>* names, const QByteArray& path) {
    const QList<QByteArray> parts = path.split('/');
    for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
        if (!part->isEmpty() && *part != ".") {
            names->push_front(*part);
        }
    }
}

void replaceFolder(int* folder, int next) {
    ::close(*folder);
    *folder = next;
}

}  // namespace

FolderEntry::FolderEntry(FolderEntry&& other) noexcept
    : folder_(other.folder_), name_(std::move(other.name_)) {
    // -1 marks an entry without a folder, so the descriptor is closed by one owner only.
    other.folder_ = -1;
}

FolderEntry& FolderEntry::operator=(FolderEntry&& other) noexcept {
    if (this != &other) {
        if (folder_ >= 0) {
            ::close(folder_);
        }
        folder_ = other.folder_;
        name_ = std::move(other.name_);
        other.folder_ = -1;
    }
    return *this;
}

FolderEntry::~FolderEntry() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

PathWalk walkToEntry(const QByteArray& path, bool createFolders, FolderEntry* entry) {
    if (path.isEmpty() || path.endsWith('/') || path.contains('\0')) {
        return PathWalk::Refused;
    }
    int folder = openFolderAt(AT_FDCWD, path.startsWith('/') ? "/" : ".");
    if (folder < 0) {
        return PathWalk::Refused;
    }
    std::deque<QByteArray> names;
    pushNamesFront(&names, path);
    int linksFollowed = 0;
    PathWalk result = PathWalk::Refused;
    while (!names.empty()) {
        const QByteArray name = names.front();
        names.pop_front();
        struct stat info {};
        const bool exists = ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        // Only a missing name may go on; any other error, such as a folder that may not be
        // searched, refuses the path.
        if (!exists && errno != ENOENT) {
            break;
        }
        if (exists && S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(folder, name.constData(), target, sizeof target);
            // A target that fills the buffer may have been cut, so it is refused. The count of
            // links ends a loop of links pointing at each other.
            if (++linksFollowed > kMaxLinks || !linkTrusted(info, folder) || length <= 0 ||
                length >= ssize_t(sizeof target)) {
                break;
            }
            const QByteArray linkTarget(target, length);
            // A relative target goes on from the folder that holds the link: at "/a/link/c" with
            // link -> "../b", the names left are "..", "b", "c", walked from "/a".
            if (linkTarget.startsWith('/')) {
                const int top = openFolderAt(AT_FDCWD, "/");
                if (top < 0) {
                    break;
                }
                replaceFolder(&folder, top);
            }
            if (names.empty() && (linkTarget.endsWith('/') || linkTarget.endsWith("/.") ||
                                  linkTarget == "." || linkTarget == "..")) {
                break;  // a link to a folder where a file is asked for
            }
            pushNamesFront(&names, linkTarget);
            if (names.empty()) {
                break;
            }
            continue;
        }
        // The last name need not exist, which lets a caller create it. The descriptor now belongs
        // to the entry, so this return skips the close at the end.
        if (names.empty()) {
            *entry = FolderEntry(folder, name);
            return PathWalk::Reached;
        }
        if (!exists) {
            if (!createFolders) {
                result = PathWalk::Missing;
                break;
            }
            // EEXIST means that another process made the name in the meantime; the open below then
            // decides whether it is a folder.
            if (::mkdirat(folder, name.constData(), 0777) != 0 && errno != EEXIST) {
                break;
            }
        }
        const int next = openFolderAt(folder, name.constData());
        if (next < 0) {
            break;
        }
        replaceFolder(&folder, next);
    }
    ::close(folder);
    return result;
}

}  // namespace platform
