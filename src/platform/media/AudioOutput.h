#pragma once

#include <cstdint>

namespace platform {

class Renderer;

// The SDL audio device, opened at 44.1 kHz float stereo (SDL converts if the hardware
// wants otherwise; the disk driver writes exactly this format). SDL's audio subsystem is
// started with the first open, not before: start-up does not pay for it.
class AudioOutput {
public:
    static constexpr int kDeviceFrames = 2048;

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
    // The device went away (unplugged, the sound server restarted).
    bool isLost() const;
    int bufferFrames() const { return bufferFrames_; }

private:
    uint32_t device_ = 0;
    bool paused_ = true;
    bool subsystemStarted_ = false;
    int bufferFrames_ = 0;
};

}  // namespace platform
