#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <string>

namespace platform {

class Renderer;

// The SDL audio device, opened at 44.1 kHz float stereo (SDL converts if the hardware
// wants otherwise; the disk driver writes exactly this format). SDL's library is loaded
// and its audio subsystem started with the first open, not before: start-up does not pay
// for them. The stream shows in the sound server's mixer as "Melodeck", with the role
// "music" and the name given by setStreamName().
class SdlOutput {
public:
    // About 93 ms: the device's thread wakes about 11 times a second.
    static constexpr int kDeviceFrames = 4096;

    SdlOutput() = default;
    ~SdlOutput();
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    // Opens the default device, paused, starting SDL's audio subsystem if needed. False
    // when no device can be opened (none at all, or the sound server is not running).
    // `wake` is notified from the device's thread when the device is lost.
    bool open(Renderer& renderer, std::condition_variable& wake);
    // Closes the device and ends the audio subsystem: the sound server sees the client go.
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
    // The device went away (unplugged, the sound server ended). From the moment SDL notices,
    // the renderer is no longer asked for audio: what it holds is what was not heard.
    bool isLost() const { return lost_.load(std::memory_order_acquire); }
    // The driver plays to a sound server or hardware, where a mixer shows the stream, rather
    // than to a file or nowhere (SDL's disk and dummy drivers). Known once a device opened.
    bool seenByMixer() const { return seenByMixer_; }
    // The name of the stream the next open makes. True when an open stream has another
    // name and a mixer would show it: SDL cannot rename a stream, so it must be reopened.
    bool setStreamName(const std::string& name);

private:
    static void renderCallback(void* userdata, uint8_t* stream, int bytes);
    void holdCallback(bool hold);
    bool startSubsystem();

    Renderer* renderer_ = nullptr;
    std::condition_variable* wake_ = nullptr;
    uint32_t device_ = 0;
    std::atomic<bool> lost_{false};
    bool callbackHeld_ = false;
    bool paused_ = true;
    bool subsystemStarted_ = false;
    bool seenByMixer_ = false;
    std::string streamName_;
    std::string openStreamName_;
};

}  // namespace platform
