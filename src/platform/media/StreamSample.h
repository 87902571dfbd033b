#pragma once

#include "platform/media/Mp3Probe.h"

#include <cstdint>

namespace platform {

// What a handful of small reads across a stream say about it, at once: the frames at its
// start, at a few places inside and at its end. For a stream without a Xing frame this is
// all there is to go on until the walk over every frame is back.
struct StreamSample {
    // Every sampled frame has the first frame's bitrate and the frames run exactly to the
    // end of the audio: the stream is taken for constant-bitrate, and its length follows
    // from its size.
    bool constantBitrate = false;
    int64_t samples = 0;  // per channel: from the size, or estimated from the sampled frames
    int bitrateKbps = 0;  // the constant bitrate, or the average of the sampled frames
};

// Reads a few kilobytes at each of a few places. Without a free-format or Layer I-III
// first frame to measure by (probe.audioOffset < 0) it says nothing.
StreamSample sampleMpegStream(const ReadAt& readAt, const MpegProbe& probe);

}  // namespace platform
