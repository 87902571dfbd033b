#pragma once

#include "platform/media/ChunkRing.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>

namespace platform {

// What the UI thread asks of the output; read by the audio callback.
struct OutputRequest {
    std::atomic<uint64_t> serial{0};  // the play or seek command whose audio is wanted
    std::atomic<bool> playing{false};
    std::atomic<float> gain{1.0f};
    std::atomic<bool> loop{false};  // a turn of the media plays on; without, it is the end
};

// What the audio callback reports back.
struct OutputReport {
    std::atomic<uint64_t> serial{0};  // the command whose audio the device plays now
    // Of that command's audio, the listener is here: output frames from the start of the
    // media (from the start of the turn the listener hears, once the media looped).
    std::atomic<int64_t> heardFrame{0};
    // Where the output's queue runs on between its writes (PulseOutput): when heardFrame
    // was heard, on the steady clock in nanoseconds; from then on the listener moves on in
    // real time. 0: heardFrame holds as it is.
    std::atomic<int64_t> heardAtNs{0};
    std::atomic<uint64_t> endedSerial{0};  // the command whose audio ran to the end
    std::atomic<uint64_t> turnsHeard{0};   // counts the loop's turns the listener has heard
    std::atomic<uint64_t> turnSerial{0};   // the command of the last of them
    std::atomic<bool> silent{true};        // faded out and holding: the device may be paused
    std::atomic<bool> producerWaiting{false};
};

// The audio callback's side: copies chunks of the wanted command to the device, drops
// chunks of older commands, fades in and out on play, pause, stop and seek and follows
// volume changes with a short ramp, so none of them clicks. Never allocates, never locks;
// wakes the decode thread with notify_one() when it has something for it.
class Renderer {
public:
    static constexpr int kRampFrames = 256;  // about 6 ms

    Renderer(ChunkRing& ring, const OutputRequest& request, OutputReport& report,
             std::condition_variable& wake)
        : ring_(ring), request_(request), report_(report), wake_(wake) {}

    // The device's buffer: what was handed over last is heard this much later.
    void setLatencyFrames(int frames) { latency_ = frames; }
    // Off: the volume is left to the output, which ramps it over what it has queued.
    void setApplyGain(bool on) { applyGain_ = on; }
    // Fills `frames` frames and returns them; with `untilUnderrun`, stops where the ring runs
    // dry before the end of the media and returns how many it filled.
    int render(float* out, int frames, bool untilUnderrun = false);
    // The last render ended on audio, not on silence: the listener's position moves on.
    bool sounding() const { return sounding_; }
    // Starts over at `startFrame` of command `serial`; only while the device is paused.
    void restart(uint64_t serial, int64_t startFrame);
    // Goes to the wanted command's audio at once, without fading out what was handed over:
    // the output fades that out itself. Only while the device's thread cannot render.
    void skipToWanted();

private:
    void fillSilence(float* out, int frames);
    void takeWantedSerial(uint64_t wanted);
    void noteHanded(int64_t handedFrame);
    void publishHeard(int64_t frame);
    void noteSilenceAfterEnd(int frames);
    void notify();

    ChunkRing& ring_;
    const OutputRequest& request_;
    OutputReport& report_;
    std::condition_variable& wake_;

    // Callback-thread state.
    uint64_t serial_ = 0;
    uint32_t offset_ = 0;  // into the current chunk
    float fade_ = 0.0f;
    float gain_ = -1.0f;    // not yet set
    int64_t floor_ = 0;     // the heard position never goes back behind this
    bool started_ = false;  // a chunk of serial_ has been handed over
    int latency_ = 0;
    bool applyGain_ = true;
    bool sounding_ = false;
    int64_t lastHanded_ = -1;  // of this render, where steady playback was handed over to
    // The end of serial_'s audio is reported once the listener has heard up to it: the
    // frame it was handed over at, and the silence handed over since.
    bool endHanded_ = false;
    bool endReported_ = false;
    int64_t endFrame_ = 0;
    int64_t silenceSinceEnd_ = 0;
    // Frames count on from one turn of the loop to the next; a turn's start is handed over
    // a device buffer before it is heard.
    int64_t turnBase_ = 0;   // where the turn the listener hears started
    int64_t nextTurn_ = -1;  // where a turn handed over but not yet heard starts
};

}  // namespace platform
