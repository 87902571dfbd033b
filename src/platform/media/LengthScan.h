#pragma once

#include "platform/media/MediaFile.h"
#include "platform/media/Mp3Probe.h"
#include "platform/media/StreamScan.h"

#include <functional>
#include <memory>

namespace platform {

// The walk over a whole stream on a thread of its own, on its own copy of the file.
// Ending it never takes more than a moment: the walk is cancelled, and one that does not
// end at once (a read stuck on a stalled disk) is left to end by itself; it then touches
// nothing but its own state.
class LengthScan {
public:
    // `done` runs on the scan's thread when the walk has ended and its result is there,
    // unless the scan was ended before; it must only queue work.
    LengthScan(MediaFile file, const MpegProbe& probe, std::function<void()> done);
    ~LengthScan();
    LengthScan(const LengthScan&) = delete;
    LengthScan& operator=(const LengthScan&) = delete;

    // The result, once the walk has ended; null before.
    const StreamScan* result() const;
    // Waits at most `milliseconds` for the result.
    const StreamScan* waitFor(int milliseconds) const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace platform
