#pragma once

#include "platform/media/Mp3Probe.h"

#include <string>

namespace platform {

// At most this much of an ID3v2 tag is kept, however large the tag: frames past it are
// left out unread. Far above the text of any real tag; pictures are left out anyway, but a
// tag unsynchronised as a whole keeps them, and this still holds a large cover.
constexpr int64_t kMaxTagBytesKept = 4 << 20;

// The file's tags in a small in-memory copy: the ID3v2 tag at the start without its
// pictures and other large binary frames (an embedded picture may be megabytes) and within
// kMaxTagBytesKept, followed by the ID3v1 tag at the end if there is one. Only frame
// headers of frames left out are read.
std::string compactTagBytes(const ReadAt& readAt, int64_t fileSize);

}  // namespace platform
