/*
 * Reads a file whole, within a size limit, through a descriptor whose type and size are checked
 * after opening. The walk yields an open folder and a last name, the file is opened relative to
 * that folder, and the bytes are collected in chunks. On any result but Read, the bytes are left
 * empty.
 */
#include "platform/files/RegularFileRead.h"

#include "platform/files/TrustedPath.h"
#include "platform/media/NativePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace platform {
namespace {

// O_NOFOLLOW refuses a link that took the name's place after the walk. Only an interrupted open is
// tried again.
int openWithoutWaiting(const FolderEntry& entry) {
    for (;;) {
        const int fd = ::openat(entry.folder(), entry.name().constData(),
                                O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

// Reads to the end, or until more than `limit` bytes have come (false then).
bool readAtMost(int fd, qint64 limit, QByteArray* bytes) {
    char chunk[65536];
    for (;;) {
        // Reading at an explicit offset starts at the file's beginning wherever the descriptor
        // stands, and leaves its position alone.
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, off_t(bytes->size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // The limit itself is allowed: with a limit of 10, 10 bytes pass and an 11th refuses the
        // file. The size seen by fstat cannot replace this check, as the file may grow meanwhile.
        if (bytes->size() + n > limit)
            return false;
        bytes->append(chunk, n);
    }
}

}  // namespace

RegularFileRead readOpenRegularFile(int fd, qint64 limit, QByteArray* bytes) {
    bytes->clear();
    struct stat info {};
    const bool small = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit;
    if (!small || !readAtMost(fd, limit, bytes)) {
        bytes->clear();
        return RegularFileRead::Refused;
    }
    return RegularFileRead::Read;
}

RegularFileRead readRegularFile(const QString& path, qint64 limit, QByteArray* bytes) {
    bytes->clear();
    FolderEntry entry;
    switch (walkToEntry(nativePath(path), false, &entry)) {
        case PathWalk::Reached:
            break;
        case PathWalk::Missing:
            return RegularFileRead::Missing;
        case PathWalk::Refused:
            return RegularFileRead::Refused;
    }
    const int fd = openWithoutWaiting(entry);
    if (fd < 0) {
        // The walk also reports Reached for a last name that does not exist, so a missing file
        // shows up only here.
        return errno == ENOENT ? RegularFileRead::Missing : RegularFileRead::Refused;
    }
    const RegularFileRead result = readOpenRegularFile(fd, limit, bytes);
    ::close(fd);
    return result;
}

}  // namespace platform
