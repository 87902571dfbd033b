#pragma once

#include <cstdint>

namespace platform {

class Renderer;

// The SDL audio device, opened at 44.1 kHz float stereo (SDL converts if the hardware
// wants otherwise; the disk driver writes exactly this format). SDL's library is loaded
// and its audio subsystem started with the first open, not before: start-up does not pay
// for them.
class AudioOutput {
public:
    // About 93 ms: the device's thread wakes about 11 times a second.
    static constexpr int kDeviceFrames = 4096;

    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default device, paused. False when there is no audio device at all.
    bool open(Renderer& renderer);
    void close();
    bool isOpen() const { return device_ != 0; }
    bool isPaused() const { return paused_; }
    void setPaused(bool paused);
    // A paused SDL device still runs its thread, which wakes for every buffer to hand the
    // hardware silence. Held, that thread stops at the device's lock: no wake-ups, and the
    // hardware simply runs out of audio. Playing on or closing lets it go; only the thread
    // that held the device may do either.
    void holdPaused();
    bool isHeld() const { return callbackHeld_; }
    // The device went away (unplugged, the sound server restarted).
    bool isLost() const;

private:
    void holdCallback(bool hold);

    uint32_t device_ = 0;
    bool callbackHeld_ = false;
    bool paused_ = true;
    bool subsystemStarted_ = false;
};

}  // namespace platform
