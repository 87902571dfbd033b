#include "platform/media/StreamScan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr int64_t kBlockBytes = 1 << 20;
// What one step over a frame may look at: its header, its body and the next header.
constexpr int64_t kFrameLookahead = kMaxFreeFormatFrame + 8;

// The stream read a block at a time; every read first checks for cancellation.
class Blocks {
public:
    Blocks(const ReadAt& readAt, int64_t end, const std::atomic<bool>& cancel)
        : readAt_(readAt), end_(end), cancel_(cancel) {}

    // The bytes from `pos` on: at least kFrameLookahead of them unless the stream ends
    // sooner; `available` says how many. Null when cancelled or a read failed.
    const unsigned char* at(int64_t pos, int64_t& available) {
        const int64_t loadedEnd = start_ + static_cast<int64_t>(data_.size());
        if (pos < start_ || (pos + kFrameLookahead > loadedEnd && loadedEnd < end_)) {
            if (!load(pos)) {
                return nullptr;
            }
        }
        available = start_ + static_cast<int64_t>(data_.size()) - pos;
        return data_.data() + (pos - start_);
    }
    int64_t end() const { return end_; }
    bool failed() const { return failed_; }

private:
    bool load(int64_t pos) {
        if (cancel_.load(std::memory_order_relaxed)) {
            failed_ = true;
            return false;
        }
        const int64_t wanted = std::min(kBlockBytes, end_ - pos);
        data_.resize(static_cast<size_t>(wanted));
        const int64_t got = readAt_(pos, data_.data(), wanted);
        if (got < 0) {
            failed_ = true;
            return false;
        }
        data_.resize(static_cast<size_t>(got));
        start_ = pos;
        if (got < wanted) {
            end_ = pos + got;  // the file is shorter now than when it was opened
        }
        return true;
    }

    const ReadAt& readAt_;
    int64_t end_;
    const std::atomic<bool>& cancel_;
    std::vector<unsigned char> data_;
    int64_t start_ = 0;
    bool failed_ = false;
};

}  // namespace

StreamScan scanMpegStream(const ReadAt& readAt, const MpegProbe& probe,
                          const std::atomic<bool>& cancel, const DataFrom& dataFrom) {
    StreamScan scan;
    if (probe.audioOffset < 0) {
        return scan;
    }
    Blocks blocks(readAt, probe.audioEnd, cancel);
    int64_t pos = probe.audioOffset;
    int freeFormatBase = 0;
    bool afterJunk = false;  // a header found by searching must be followed by another
    while (pos + 4 <= blocks.end()) {
        int64_t available = 0;
        const unsigned char* p = blocks.at(pos, available);
        if (!p) {
            return scan;
        }
        if (p[0] != 0xFF) {
            // Junk: on to the next byte that may start a header, a block at a time.
            const void* sync = std::memchr(p, 0xFF, static_cast<size_t>(available));
            if (sync) {
                pos += static_cast<const unsigned char*>(sync) - p;
            } else {
                pos += available;
                if (dataFrom) {
                    pos = std::max(pos, dataFrom(pos));  // a hole reads as zeros: junk
                }
            }
            afterJunk = true;
            continue;
        }
        const auto header = parseMpegFrameHeader(p);
        if (!header) {
            ++pos;
            afterJunk = true;
            continue;
        }
        const bool sameStream = header->sameStreamAs(probe.firstFrame);
        int length = header->frameBytes;
        int kbps = header->bitrateKbps;
        if (length == 0 && sameStream) {
            if (freeFormatBase == 0) {
                freeFormatBase = freeFormatFrameBase(p, available, *header);
            }
            length = freeFormatBase ? freeFormatBase + header->padding : 0;
            kbps = freeFormatKbps(*header, freeFormatBase);
        }
        if (length == 0) {
            ++pos;  // a free-format header of another stream: taken for junk
            afterJunk = true;
            continue;
        }
        if (pos + length > blocks.end()) {
            break;  // cut short at the end: no whole frame
        }
        // A frame of another stream (a new sample rate on the way), or one found after
        // junk, counts only when the next header follows where it ends.
        if ((afterJunk || !sameStream) && pos + length + 4 <= blocks.end()) {
            const auto next =
                length + 4 <= available ? parseMpegFrameHeader(p + length) : std::nullopt;
            if (!next || !next->sameStreamAs(*header)) {
                ++pos;
                afterJunk = true;
                continue;
            }
        }
        afterJunk = false;
        if (pos == probe.audioOffset &&
            isInfoFrame(p, std::min<int64_t>(available, length), *header)) {
            scan.infoFrame = true;
        } else {
            if (scan.frames == 0) {
                scan.bitrateKbps = kbps;
            } else if (kbps != scan.bitrateKbps) {
                scan.constantBitrate = false;
            }
            ++scan.frames;
            scan.samples += header->samplesPerFrame;
        }
        scan.bytes += length;
        pos += length;
    }
    scan.complete = !blocks.failed();
    return scan;
}

}  // namespace platform
