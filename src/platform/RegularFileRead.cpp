/*
 * Reads a regular file of limited size into memory and tells a missing file from a refused one.
 * The file is opened first and examined through its descriptor, so the check and the reading
 * concern the same file even if the path is replaced in between.
 */
#include "platform/RegularFileRead.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace platform {
namespace {

// O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; fstat() rejects it
// afterwards.
int openWithoutWaiting(const QByteArray& path) {
    for (;;) {
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

// Reads to the end, or until more than `limit` bytes have come (false then).
bool readAtMost(int fd, qint64 limit, QByteArray* bytes) {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // The file may have grown since fstat(), so the limit is checked again; exactly `limit`
        // bytes still pass.
        if (bytes->size() + n > limit)
            return false;
        bytes->append(chunk, n);
    }
}

}  // namespace

RegularFileRead readRegularFile(const QString& path, qint64 limit, QByteArray* bytes) {
    bytes->clear();
    const int fd = openWithoutWaiting(QFile::encodeName(path));
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? RegularFileRead::Missing
                                                   : RegularFileRead::Refused;
    }
    struct stat info {};
    const bool small = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit;
    const bool read = small && readAtMost(fd, limit, bytes);
    ::close(fd);
    if (!read) {
        // Drops what came in before a failure, so the caller gets the whole file or nothing.
        bytes->clear();
        return RegularFileRead::Refused;
    }
    return RegularFileRead::Read;
}

}  // namespace platform
