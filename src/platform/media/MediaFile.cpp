/*
 * Owns one descriptor of a regular file and reads it at explicit offsets. open() passes its
 * descriptor to adopt(), which records the size; a move hands both on and leaves the source empty.
 * Reads use pread, so duplicates, which share one file offset, do not disturb each other.
 */
#include "platform/media/MediaFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform {

MediaFile::~MediaFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

MediaFile::MediaFile(MediaFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

MediaFile& MediaFile::operator=(MediaFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MediaFile MediaFile::open(const std::string& localPath) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer; the type is checked first and
    // only a regular file is kept, in blocking mode again.
    const int fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return {};
    }
    return adopt(fd);
}

// Takes ownership of `fd` even on failure: one that is not a regular file is closed here, so the
// caller must not close it.
MediaFile MediaFile::adopt(int fd) {
    MediaFile file;
    if (fd < 0) {
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return file;
    }
    file.fd_ = fd;
    file.size_ = st.st_size;
    return file;
}

int64_t MediaFile::currentSize() const {
    struct stat st {};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// A short count means the end was reached: 200 bytes asked at 900 of a 1000-byte file return 100.
// An error gives -1 even after some bytes were read.
int64_t MediaFile::readAt(int64_t offset, void* buffer, int64_t bytes) const {
    if (fd_ < 0 || offset < 0 || bytes < 0) {
        return -1;
    }
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < bytes) {
        const ssize_t n =
            ::pread(fd_, out + done, static_cast<size_t>(bytes - done), offset + done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

int64_t MediaFile::dataFrom(int64_t offset) const {
    const off_t data = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    if (data >= 0) {
        return std::max<int64_t>(data, offset);
    }
    // ENXIO means only a hole or the end follows, so the recorded size is the answer; after other
    // errors `offset` itself counts as data.
    return errno == ENXIO ? std::max(offset, size_) : offset;
}

// Empty when this file is, or when the descriptor cannot be duplicated.
MediaFile MediaFile::duplicate() const {
    MediaFile copy;
    if (fd_ >= 0) {
        copy.fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        copy.size_ = copy.fd_ >= 0 ? size_ : 0;
    }
    return copy;
}

// The caller must close the returned descriptor; the destructor then finds -1.
int MediaFile::releaseDescriptor() {
    size_ = 0;
    return std::exchange(fd_, -1);
}

}  // namespace platform
