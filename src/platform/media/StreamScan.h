#pragma once

#include "platform/media/Mp3Probe.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {

// A walk over the frame headers of a whole stream, without decoding: how many frames it
// holds, how many samples they make, and whether every frame has the same bitrate.
struct StreamScan {
    bool complete = false;   // walked to the end (not cancelled, no read error)
    bool infoFrame = false;  // the first frame is a Xing/Info frame (not audio)
    int64_t frames = 0;      // audio frames: whole frames, the info frame not counted
    int64_t samples = 0;     // per channel, as the frames hold them (no delay trimmed)
    int64_t bytes = 0;       // of the frames, the info frame included: no junk, no tags
    bool constantBitrate = true;
    int bitrateKbps = 0;  // of the frames, when constant
};

// Where the next bytes that may not be zero are, at or after an offset (a sparse file's
// next data after a hole).
using DataFrom = std::function<int64_t(int64_t offset)>;

// Reads the stream in large blocks and crosses junk between frames in whole blocks, and
// the holes of a sparse file without reading them when `dataFrom` is given. `cancel` is
// checked for every block read, so a cancelled walk ends within one block of reading,
// however the stream looks.
StreamScan scanMpegStream(const ReadAt& readAt, const MpegProbe& probe,
                          const std::atomic<bool>& cancel, const DataFrom& dataFrom = {});

}  // namespace platform
