#include "platform/media/StreamSample.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// Enough for a few frames of any bitrate but free format (at most 2881 bytes each).
constexpr int64_t kWindowBytes = 8 * 1024;
// A header found by searching counts once this many frames follow each other from it.
constexpr int kChainedFrames = 3;
constexpr double kInsidePlaces[] = {0.25, 0.5, 0.75};

// The frames of one window, from the first header that starts a chain.
struct WindowFrames {
    int frames = 0;
    int64_t bytes = 0;
    bool sameBitrate = true;  // as the stream's first frame
    bool reachEnd = false;    // the last of them ends exactly where the window ends
};

// `freeFormatBase` measures the frames of a free-format stream.
WindowFrames framesIn(const std::vector<unsigned char>& data, const MpegFrameHeader& first,
                      int freeFormatBase) {
    const size_t size = data.size();
    const auto frameBytes = [freeFormatBase](const MpegFrameHeader& h) {
        return h.frameBytes > 0     ? h.frameBytes
               : freeFormatBase > 0 ? freeFormatBase + h.padding
                                    : 0;
    };
    for (size_t pos = 0; pos + 4 <= size; ++pos) {
        if (data[pos] != 0xFF) {
            continue;
        }
        WindowFrames found;
        size_t p = pos;
        while (p + 4 <= size) {
            const auto header = parseMpegFrameHeader(&data[p]);
            const int length = header ? frameBytes(*header) : 0;
            if (!header || !header->sameStreamAs(first) || length <= 0 ||
                p + static_cast<size_t>(length) > size) {
                break;
            }
            ++found.frames;
            found.bytes += length;
            found.sameBitrate = found.sameBitrate && header->bitrateKbps == first.bitrateKbps;
            p += static_cast<size_t>(length);
        }
        if (found.frames >= kChainedFrames) {
            found.reachEnd = p == size;
            return found;
        }
    }
    return {};
}

}  // namespace

StreamSample sampleMpegStream(const ReadAt& readAt, const MpegProbe& probe) {
    const MpegFrameHeader& first = probe.firstFrame;
    const int64_t audioBytes = probe.audioEnd - probe.audioOffset;
    if (probe.audioOffset < 0 || audioBytes <= 0 || first.sampleRate <= 0 ||
        first.samplesPerFrame <= 0) {
        return {};
    }
    int freeFormatBase = 0;
    const auto window = [&](int64_t offset) {
        offset = std::clamp<int64_t>(offset, probe.audioOffset,
                                     std::max(probe.audioOffset, probe.audioEnd - kWindowBytes));
        std::vector<unsigned char> data(
            static_cast<size_t>(std::min(kWindowBytes, probe.audioEnd - offset)));
        const int64_t got = readAt(offset, data.data(), static_cast<int64_t>(data.size()));
        data.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
        if (first.bitrateKbps == 0 && freeFormatBase == 0 && !data.empty()) {
            freeFormatBase =
                freeFormatFrameBase(data.data(), static_cast<int64_t>(data.size()), first);
        }
        return framesIn(data, first, freeFormatBase);
    };

    std::vector<WindowFrames> windows;
    windows.push_back(window(probe.audioOffset));
    if (first.bitrateKbps == 0 && freeFormatBase == 0) {
        return {};
    }
    for (const double place : kInsidePlaces) {
        windows.push_back(window(probe.audioOffset + static_cast<int64_t>(place * audioBytes)));
    }
    const WindowFrames last = window(probe.audioEnd - kWindowBytes);
    windows.push_back(last);

    int frames = 0;
    int64_t bytes = 0;
    bool constant = last.reachEnd;
    for (const WindowFrames& w : windows) {
        frames += w.frames;
        bytes += w.bytes;
        constant = constant && w.frames > 0 && w.sameBitrate;
    }
    if (frames == 0) {
        return {};
    }
    StreamSample sample;
    // The padding of a free-format stream is not known from its headers: no constant
    // length from the sizes.
    constant = constant && first.bitrateKbps > 0;
    sample.constantBitrate = constant;
    // A frame of a constant bitrate averages exactly this many bytes; the padding bit of
    // each frame keeps the stream on that average.
    const double frameBytes =
        constant ? first.bitrateKbps * 125.0 * first.samplesPerFrame / first.sampleRate
                 : static_cast<double>(bytes) / frames;
    sample.samples = std::llround(audioBytes / frameBytes) * first.samplesPerFrame;
    sample.bitrateKbps = constant ? first.bitrateKbps
                                  : static_cast<int>(std::lround(frameBytes * first.sampleRate /
                                                                 (125.0 * first.samplesPerFrame)));
    return sample;
}

}  // namespace platform
