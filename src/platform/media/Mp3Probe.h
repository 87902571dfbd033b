#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// One MPEG audio frame header, as the four bytes at the start of every frame give it.
struct MpegFrameHeader {
    int version = 0;      // 10 for MPEG-1, 20 for MPEG-2, 25 for MPEG-2.5
    int layer = 0;        // 1, 2 or 3
    int bitrateKbps = 0;  // 0 for a free-format stream
    int sampleRate = 0;
    int channels = 0;
    int padding = 0;
    int frameBytes = 0;  // 0 for a free-format stream: the distance to the next frame tells
    int samplesPerFrame = 0;

    // Frames of one stream agree on these; a chain of headers must too.
    bool sameStreamAs(const MpegFrameHeader& other) const;
};

std::optional<MpegFrameHeader> parseMpegFrameHeader(const unsigned char* fourBytes);

// Whether the frame at `frame` (its first bytes, `bytes` of them) is a Xing or Info
// frame: a frame of silence whose body describes the stream. libmpg123 reads no other kind
// (a VBRI frame it plays as audio), so neither does anything here.
bool isInfoFrame(const unsigned char* frame, int64_t bytes, const MpegFrameHeader& header);

// The stream's size in bytes that a Xing or Info frame gives, 0 when it gives none.
int64_t infoFrameStreamBytes(const unsigned char* frame, int64_t bytes,
                             const MpegFrameHeader& header);

// The largest free-format frame: 640 kb/s at 8 kHz, Layer III of MPEG-2.5.
constexpr int kMaxFreeFormatFrame = 72 * 640000 / 8000 + 1;

// A free-format frame is as long as the distance to the next header of its stream, but for
// its padding: that length from the frame at `frame` (`available` bytes of it and after
// it), 0 when no such header follows. And the bitrate such frames make.
int freeFormatFrameBase(const unsigned char* frame, int64_t available,
                        const MpegFrameHeader& header);
int freeFormatKbps(const MpegFrameHeader& header, int base);

// What the content of a file is: "mp3", "mp2" or "mp1" for an MPEG-1, 2 or 2.5 Layer III, II
// or I stream (after any ID3v2 tags), "" for anything else.
struct MpegProbe {
    std::string fileType;
    int64_t audioOffset = -1;  // where the first frame starts
    int64_t audioEnd = 0;      // where the audio ends (before an ID3v1 tag at the end)
    MpegFrameHeader firstFrame;
    bool infoFrame = false;       // the first frame is a Xing/Info frame
    int64_t infoStreamBytes = 0;  // the stream's size as that frame says it, 0 unknown
};

using ReadAt = std::function<int64_t(int64_t offset, void* buffer, int64_t bytes)>;

// Reads at most a few tens of kilobytes: the ID3v2 header(s) and the bytes after them.
MpegProbe probeMpegAudio(const ReadAt& readAt, int64_t fileSize);

// Bytes an ID3v2 tag at the start occupies (header, body, footer), or 0 without one.
int64_t id3v2TagBytes(const unsigned char* tenBytes);

}  // namespace platform
