#include "platform/media/Mp3Probe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// A stream must show its first frame within this distance of where the audio should start
// (after the tags); further in is a resynchronisation a probe does not make.
constexpr int64_t kSearchBytes = 32 * 1024;
// The largest free-format frame: 640 kb/s at 8 kHz, Layer III of MPEG-2.5.
constexpr int kMaxFreeFormatFrame = 72 * 640000 / 8000 + 1;
constexpr int kChainedFrames = 3;

constexpr int kBitrates[2][3][16] = {
    // MPEG-1: Layer I, II, III
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1}},
    // MPEG-2 and 2.5: Layer I, II, III
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1}},
};
constexpr int kSampleRates[3][3] = {
    {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

int frameBytesFor(const MpegFrameHeader& h, int bitrateKbps) {
    const int bitsPerSecond = bitrateKbps * 1000;
    if (h.layer == 1) {
        return (12 * bitsPerSecond / h.sampleRate + h.padding) * 4;
    }
    const int factor = (h.layer == 3 && h.version != 10) ? 72 : 144;
    return factor * bitsPerSecond / h.sampleRate + h.padding;
}

std::string typeForLayer(int layer) {
    return layer == 3 ? "mp3" : layer == 2 ? "mp2" : "mp1";
}

// Whether kChainedFrames headers follow each other from `pos` in `data`.
bool framesChain(const std::vector<unsigned char>& data, size_t pos, const MpegFrameHeader& first) {
    MpegFrameHeader current = first;
    int freeFormatBase = 0;  // frame length without padding, for a free-format stream
    if (first.bitrateKbps == 0) {
        // The next header of the same stream tells a free-format frame's length.
        const size_t from = pos + 4;
        const size_t to = std::min(data.size() - 4, pos + kMaxFreeFormatFrame);
        for (size_t p = from; p < to && freeFormatBase == 0; ++p) {
            if (data[p] != data[pos] || (data[p + 1] & 0xFE) != (data[pos + 1] & 0xFE)) {
                continue;
            }
            const auto next = parseMpegFrameHeader(&data[p]);
            if (next && next->sameStreamAs(first)) {
                freeFormatBase = static_cast<int>(p - pos) - first.padding;
            }
        }
        if (freeFormatBase < 16) {
            return false;
        }
    }
    for (int i = 1; i < kChainedFrames; ++i) {
        const int length = freeFormatBase ? freeFormatBase + current.padding : current.frameBytes;
        pos += static_cast<size_t>(length);
        if (pos + 4 > data.size()) {
            return false;
        }
        const auto next = parseMpegFrameHeader(&data[pos]);
        if (!next || !next->sameStreamAs(first)) {
            return false;
        }
        current = *next;
    }
    return true;
}

}  // namespace

bool MpegFrameHeader::sameStreamAs(const MpegFrameHeader& other) const {
    return version == other.version && layer == other.layer && sampleRate == other.sampleRate &&
           (bitrateKbps == 0) == (other.bitrateKbps == 0);
}

std::optional<MpegFrameHeader> parseMpegFrameHeader(const unsigned char* b) {
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) {
        return std::nullopt;
    }
    const int versionBits = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int bitrateIndex = b[2] >> 4;
    const int rateIndex = (b[2] >> 2) & 3;
    const int emphasis = b[3] & 3;
    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3 ||
        emphasis == 2) {
        return std::nullopt;
    }
    MpegFrameHeader h;
    h.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
    h.layer = 4 - layerBits;
    h.bitrateKbps = kBitrates[h.version == 10 ? 0 : 1][h.layer - 1][bitrateIndex];
    h.sampleRate = kSampleRates[h.version == 10 ? 0 : h.version == 20 ? 1 : 2][rateIndex];
    h.channels = ((b[3] >> 6) & 3) == 3 ? 1 : 2;
    h.padding = (b[2] >> 1) & 1;
    h.frameBytes = h.bitrateKbps ? frameBytesFor(h, h.bitrateKbps) : 0;
    h.samplesPerFrame = h.layer == 1 ? 384 : (h.layer == 3 && h.version != 10) ? 576 : 1152;
    return h;
}

int64_t id3v2TagBytes(const unsigned char* b) {
    if (std::memcmp(b, "ID3", 3) != 0 || b[3] == 0xFF || b[4] == 0xFF ||
        ((b[6] | b[7] | b[8] | b[9]) & 0x80)) {
        return 0;
    }
    const int64_t body = (int64_t(b[6]) << 21) | (int64_t(b[7]) << 14) | (b[8] << 7) | b[9];
    const bool footer = b[3] >= 4 && (b[5] & 0x10);
    return 10 + body + (footer ? 10 : 0);
}

MpegProbe probeMpegAudio(const ReadAt& readAt, int64_t fileSize) {
    MpegProbe probe;
    // Skip the ID3v2 tags at the start, however large they say they are. A tag that claims
    // more than the file holds is broken: look for the audio right after its header then.
    int64_t start = 0;
    for (int tags = 0; tags < 4; ++tags) {
        unsigned char header[10];
        if (readAt(start, header, 10) != 10) {
            break;
        }
        const int64_t bytes = id3v2TagBytes(header);
        if (bytes == 0) {
            break;
        }
        start = start + bytes <= fileSize ? start + bytes : start + 10;
    }
    probe.audioEnd = fileSize;
    if (fileSize >= 128) {
        char trailer[3];
        if (readAt(fileSize - 128, trailer, 3) == 3 && std::memcmp(trailer, "TAG", 3) == 0) {
            probe.audioEnd = fileSize - 128;
        }
    }
    const int64_t window = std::min<int64_t>(probe.audioEnd - start,
                                             kSearchBytes + kChainedFrames * kMaxFreeFormatFrame);
    if (window < 4) {
        return probe;
    }
    std::vector<unsigned char> data(static_cast<size_t>(window));
    const int64_t got = readAt(start, data.data(), window);
    if (got < 4) {
        return probe;
    }
    data.resize(static_cast<size_t>(got));
    const size_t last = std::min<size_t>(data.size() - 4, kSearchBytes);
    for (size_t pos = 0; pos <= last; ++pos) {
        if (data[pos] != 0xFF) {
            continue;
        }
        const auto header = parseMpegFrameHeader(&data[pos]);
        if (header && framesChain(data, pos, *header)) {
            probe.fileType = typeForLayer(header->layer);
            probe.audioOffset = start + static_cast<int64_t>(pos);
            probe.firstFrame = *header;
            return probe;
        }
    }
    return probe;
}

namespace {

template <typename ByteAt>
int freeFormatFrameBase(ByteAt& byteAt, int64_t pos, const MpegFrameHeader& first, int64_t end) {
    unsigned char bytes[4];
    for (int64_t p = pos + 16; p < pos + kMaxFreeFormatFrame && p + 4 <= end; ++p) {
        if (!byteAt(p, bytes)) {
            return 0;
        }
        const auto next = parseMpegFrameHeader(bytes);
        if (next && next->sameStreamAs(first)) {
            return static_cast<int>(p - pos) - first.padding;
        }
    }
    return 0;
}

int freeFormatKbps(const MpegFrameHeader& h, int base) {
    const double factor = h.layer == 1                        ? 12.0 / 4
                          : (h.layer == 3 && h.version != 10) ? 72.0
                                                              : 144.0;
    return static_cast<int>(std::lround(base * double(h.sampleRate) / factor / 1000.0));
}

}  // namespace

StreamSurvey surveyMpegStream(const ReadAt& readAt, const MpegProbe& probe,
                              const std::function<bool()>& cancelled) {
    StreamSurvey survey;
    if (probe.audioOffset < 0) {
        return survey;
    }
    constexpr int64_t kBlock = 256 * 1024;
    std::vector<unsigned char> block;
    int64_t blockStart = 0;
    const auto byteAt = [&](int64_t at, unsigned char* out4) {
        if (at < blockStart || at + 4 > blockStart + static_cast<int64_t>(block.size())) {
            blockStart = at;
            block.resize(static_cast<size_t>(std::min(kBlock, probe.audioEnd - at)));
            const int64_t got = readAt(at, block.data(), static_cast<int64_t>(block.size()));
            block.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
            if (got < 4) {
                return false;
            }
        }
        std::memcpy(out4, &block[static_cast<size_t>(at - blockStart)], 4);
        return true;
    };
    int64_t pos = probe.audioOffset;
    unsigned char bytes[4];
    int freeFormatBase = 0;
    while (pos + 4 <= probe.audioEnd && byteAt(pos, bytes)) {
        if ((survey.frames & 1023) == 0 && cancelled()) {
            break;
        }
        const auto header = parseMpegFrameHeader(bytes);
        if (!header || !header->sameStreamAs(probe.firstFrame)) {
            ++pos;  // junk between frames: look for the next header
            continue;
        }
        int length = header->frameBytes;
        int kbps = header->bitrateKbps;
        if (length == 0) {
            // Free format: the frames are as long as the distance between the first two,
            // but for their padding.
            if (freeFormatBase == 0) {
                freeFormatBase = freeFormatFrameBase(byteAt, pos, *header, probe.audioEnd);
                if (freeFormatBase == 0) {
                    return survey;
                }
            }
            length = freeFormatBase + header->padding;
            kbps = freeFormatKbps(*header, freeFormatBase);
        }
        if (survey.frames == 0) {
            survey.bitrateKbps = kbps;
        } else if (kbps != survey.bitrateKbps) {
            survey.constantBitrate = false;
        }
        ++survey.frames;
        pos += length;
    }
    return survey;
}

}  // namespace platform
