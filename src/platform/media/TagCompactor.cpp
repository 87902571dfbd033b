#include "platform/media/TagCompactor.h"

#include <cstring>

namespace platform {
namespace {

// No real text frame comes near this; a larger one is left out.
constexpr int64_t kMaxKeptFrame = 1 << 20;
// Real tags have a few dozen frames; a walk over more headers than this is not worth it.
constexpr int kMaxFramesWalked = 16384;

uint32_t syncsafe(const unsigned char* b) {
    return (uint32_t(b[0] & 0x7F) << 21) | (uint32_t(b[1] & 0x7F) << 14) |
           (uint32_t(b[2] & 0x7F) << 7) | uint32_t(b[3] & 0x7F);
}

uint32_t bigEndian(const unsigned char* b, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = (v << 8) | b[i];
    }
    return v;
}

bool isFrameId(const unsigned char* id, int length) {
    for (int i = 0; i < length; ++i) {
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9'))) {
            return false;
        }
    }
    return true;
}

bool isBinaryFrame(const unsigned char* id, int length) {
    static const char* const kSkipped[] = {"APIC", "GEOB", "PRIV", "MCDI", "SYLT", "AENC",
                                           "PIC",  "GEO",  "CRM",  "MCI",  "SLT",  "CRA"};
    for (const char* skipped : kSkipped) {
        if (static_cast<int>(std::strlen(skipped)) == length &&
            std::memcmp(id, skipped, length) == 0) {
            return true;
        }
    }
    return false;
}

// In version 2.4 frame sizes are syncsafe; some writers put plain numbers there anyway.
uint32_t frameSizeV24(const unsigned char* b, int64_t pos, int64_t end, const ReadAt& readAt) {
    const uint32_t safe = syncsafe(b);
    if ((b[0] | b[1] | b[2] | b[3]) & 0x80) {
        return bigEndian(b, 4);
    }
    const uint32_t plain = bigEndian(b, 4);
    if (plain == safe || plain < 0x80) {
        return safe;
    }
    // Both readings are possible: prefer the one after which a frame or the padding follows.
    unsigned char next[4];
    const int64_t afterSafe = pos + 10 + safe;
    if (afterSafe + 4 <= end && readAt(afterSafe, next, 4) == 4 &&
        (next[0] == 0 || isFrameId(next, 4))) {
        return safe;
    }
    return plain;
}

std::string compactId3v2(const ReadAt& readAt, int64_t fileSize) {
    unsigned char header[10];
    if (readAt(0, header, 10) != 10) {
        return {};
    }
    const int64_t tagBytes = id3v2TagBytes(header);
    const int version = header[3];
    if (tagBytes == 0 || version < 2 || version > 4) {
        return {};
    }
    const unsigned flags = header[5];
    const int64_t end = std::min<int64_t>(10 + syncsafe(header + 6), fileSize);
    std::string out(reinterpret_cast<const char*>(header), 10);
    if ((flags & 0x80) && version < 4) {
        // Unsynchronised as a whole: it cannot be walked frame by frame, so it is read whole,
        // pictures included, up to the cap.
        const int64_t body = std::min(end - 10, kMaxTagBytesKept);
        std::string data(static_cast<size_t>(body), '\0');
        const int64_t got = readAt(10, data.data(), body);
        if (got <= 0) {
            return {};
        }
        data.resize(static_cast<size_t>(got));
        return out + data;
    }

    int64_t pos = 10;
    if (flags & 0x40) {
        // The extended header only holds checks and restrictions: leave it out.
        unsigned char size[4];
        if (readAt(pos, size, 4) != 4) {
            return {};
        }
        pos += version == 4 ? syncsafe(size) : 4 + bigEndian(size, 4);
    }
    const int idLength = version == 2 ? 3 : 4;
    const int headerLength = version == 2 ? 6 : 10;
    for (int walked = 0; walked < kMaxFramesWalked && pos + headerLength <= end; ++walked) {
        unsigned char frame[10];
        if (readAt(pos, frame, headerLength) != headerLength || !isFrameId(frame, idLength)) {
            break;  // padding, or the end of what can be read
        }
        const int64_t size = version == 2   ? bigEndian(frame + 3, 3)
                             : version == 3 ? bigEndian(frame + 4, 4)
                                            : frameSizeV24(frame + 4, pos, end, readAt);
        const int64_t total = headerLength + size;
        if (size == 0 || pos + total > end) {
            break;
        }
        if (!isBinaryFrame(frame, idLength) && size <= kMaxKeptFrame) {
            if (static_cast<int64_t>(out.size()) + total > kMaxTagBytesKept) {
                break;  // the cap is reached: what is kept so far is the tag
            }
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(total));
            if (readAt(pos, out.data() + at, total) != total) {
                out.resize(at);
                break;
            }
        }
        pos += total;
    }
    const auto body = static_cast<uint32_t>(out.size() - 10);
    out[5] = static_cast<char>(flags & ~0x50u);  // no extended header, no footer
    out[6] = static_cast<char>((body >> 21) & 0x7F);
    out[7] = static_cast<char>((body >> 14) & 0x7F);
    out[8] = static_cast<char>((body >> 7) & 0x7F);
    out[9] = static_cast<char>(body & 0x7F);
    return out;
}

}  // namespace

std::string compactTagBytes(const ReadAt& readAt, int64_t fileSize) {
    std::string bytes = compactId3v2(readAt, fileSize);
    if (fileSize >= 128) {
        char v1[128];
        if (readAt(fileSize - 128, v1, 128) == 128 && std::memcmp(v1, "TAG", 3) == 0) {
            bytes.append(v1, 128);
        }
    }
    return bytes;
}

}  // namespace platform
