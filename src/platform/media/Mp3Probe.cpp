/*
 * Finds where the audio of an MPEG file starts and ends and what its first frame tells. The probe
 * steps over ID3v2 tags at the start and a 128-byte ID3v1 tag at the end, then tries the bytes of
 * a limited window one after another as a frame header. Since the few bits of a header can turn up
 * by chance in other data, a candidate counts only when further headers of the same stream follow
 * at the computed distances.
 */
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
constexpr int kChainedFrames = 3;

// Indexed by version group, layer - 1 and the 4-bit index from the header, in kb/s. Index 0 is
// free format, a bitrate the header does not tell, and -1 marks the forbidden index 15.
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
    // The division truncates: MPEG-1 Layer III at 128 kb/s and 44100 Hz gives 144 * 128000 / 44100
    // = 417 bytes, or 418 with padding.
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
            // The mask leaves out the lowest bit, which says whether a CRC follows and may differ
            // between frames; sync, version and layer must match before the full parse.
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
        // Each step uses the length of the frame just checked, because bitrate and padding may
        // change from frame to frame.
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

// Bitrate, padding and channels may differ within a stream, as with a variable bitrate, but a
// free-format frame (bitrate 0) never matches one with a stated bitrate.
bool MpegFrameHeader::sameStreamAs(const MpegFrameHeader& other) const {
    return version == other.version && layer == other.layer && sampleRate == other.sampleRate &&
           (bitrateKbps == 0) == (other.bitrateKbps == 0);
}

// Reads four bytes, which the caller must have available. Reserved values of version, layer,
// sample rate and emphasis and the forbidden bitrate index are refused, so the table lookups below
// stay in range and never yield -1.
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
    // Each size byte carries 7 bits, hence the check of the high bits above: 00 00 02 01 is 2 *
    // 128 + 1 = 257, and with the 10-byte header the tag takes 267 bytes.
    const int64_t body = (int64_t(b[6]) << 21) | (int64_t(b[7]) << 14) | (b[8] << 7) | b[9];
    const bool footer = b[3] >= 4 && (b[5] & 0x10);
    return 10 + body + (footer ? 10 : 0);
}

namespace {

// Where the Xing or Info tag of a frame starts, or -1.
int64_t infoTagAt(const unsigned char* frame, int64_t bytes, const MpegFrameHeader& header) {
    if (header.layer != 3) {
        return -1;
    }
    const auto tagAt = [frame, bytes](int64_t at, const char* tag) {
        return at + 4 <= bytes && std::memcmp(frame + at, tag, 4) == 0;
    };
    // After the side information; encoders that write a CRC put the tag either after it
    // or where it would be without one.
    const int sideInfo =
        header.version == 10 ? (header.channels == 1 ? 17 : 32) : (header.channels == 1 ? 9 : 17);
    // Offsets count from the frame start, past the 4-byte header: in MPEG-1 stereo the tag is
    // looked for at 36, then at 38 behind a 2-byte CRC.
    for (const int64_t at : {4 + sideInfo, 6 + sideInfo}) {
        if (tagAt(at, "Xing") || tagAt(at, "Info")) {
            return at;
        }
    }
    return -1;
}

uint32_t bigEndian32(const unsigned char* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

}  // namespace

bool isInfoFrame(const unsigned char* frame, int64_t bytes, const MpegFrameHeader& header) {
    return infoTagAt(frame, bytes, header) >= 0;
}

int64_t infoFrameStreamBytes(const unsigned char* frame, int64_t bytes,
                             const MpegFrameHeader& header) {
    const int64_t tag = infoTagAt(frame, bytes, header);
    if (tag < 0 || tag + 8 > bytes) {
        return 0;
    }
    const uint32_t flags = bigEndian32(frame + tag + 4);
    // With the tag at 36 and a frame count present, the stream size is read at 36 + 8 + 4 = 48.
    const int64_t field = tag + 8 + ((flags & 1) ? 4 : 0);  // after the frame count, if any
    if (!(flags & 2) || field + 4 > bytes) {
        return 0;
    }
    return bigEndian32(frame + field);
}

int freeFormatFrameBase(const unsigned char* frame, int64_t available,
                        const MpegFrameHeader& header) {
    // A header takes 4 bytes, so the search stops where one still fits; with too few bytes the
    // loop does not run and the result is 0.
    const int64_t last = std::min<int64_t>(kMaxFreeFormatFrame, available - 4);
    for (int64_t p = 16; p <= last; ++p) {
        const auto next = parseMpegFrameHeader(frame + p);
        if (next && next->sameStreamAs(header)) {
            return static_cast<int>(p) - header.padding;
        }
    }
    return 0;
}

int freeFormatKbps(const MpegFrameHeader& h, int base) {
    const double factor = h.layer == 1                        ? 12.0 / 4
                          : (h.layer == 3 && h.version != 10) ? 72.0
                                                              : 144.0;
    // Rounding makes up for the truncation in the frame length: an MPEG-1 Layer III base of 417
    // bytes at 44100 Hz comes to 127.7, which is answered as 128.
    return static_cast<int>(std::lround(base * double(h.sampleRate) / factor / 1000.0));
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
    // The window reaches past the search range so that a frame found at its very end can still
    // have the following headers checked. Tags that cover the whole file leave less than 4 bytes,
    // and the probe returns without a stream.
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
    // The last position tried still has 4 bytes behind it, as many as the header parser reads.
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
            const auto rest = static_cast<int64_t>(data.size() - pos);
            probe.infoFrame = isInfoFrame(&data[pos], rest, *header);
            probe.infoStreamBytes = infoFrameStreamBytes(&data[pos], rest, *header);
            return probe;
        }
    }
    return probe;
}

}  // namespace platform
