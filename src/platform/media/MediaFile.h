#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A regular file opened for reading by position. Reads never move a shared offset, so the
// UI thread, the decoder and the length scan may each read through their own copy.
class MediaFile {
public:
    MediaFile() = default;
    ~MediaFile();
    MediaFile(MediaFile&& other) noexcept;
    MediaFile& operator=(MediaFile&& other) noexcept;
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // Fails for anything but a readable regular file (a directory, a FIFO, a device, a
    // missing path), and never waits on what the path is.
    static MediaFile open(const std::string& localPath);
    // Takes ownership of an open descriptor.
    static MediaFile adopt(int fd);

    bool isOpen() const { return fd_ >= 0; }
    // The size when the file was opened, and as it is now (-1 when it cannot be told).
    int64_t size() const { return size_; }
    int64_t currentSize() const;
    // Up to `bytes` at `offset`; fewer at the end of the file, -1 on a read error.
    int64_t readAt(int64_t offset, void* buffer, int64_t bytes) const;
    // The next offset at or after `offset` that holds data rather than a hole: `offset`
    // itself where the file system cannot tell, the size when only a hole follows. Moves
    // the descriptor's offset, which no read here uses.
    int64_t dataFrom(int64_t offset) const;
    // A second descriptor on the same open file (the same file even if the path is replaced).
    MediaFile duplicate() const;
    int releaseDescriptor();

private:
    int fd_ = -1;
    int64_t size_ = 0;
};

}  // namespace platform
