#pragma once

#include "platform/media/PulseOutput.h"
#include "platform/media/SdlOutput.h"

#include <condition_variable>
#include <functional>
#include <string>

namespace platform {

struct OutputReport;
struct OutputRequest;
class Renderer;

// The audio output: a stream on the sound server where one answers (PulseOutput), else
// SDL's device (a machine without a server, and SDL's own drivers wherever SDL_AUDIODRIVER
// names one). Once a server has answered, only a server is tried again after a loss: the
// machine's sound goes through it, and it is waited for rather than bypassed.
class AudioOutput {
public:
    // What PulseAudio learns of the client beyond what the output sets itself: the
    // application's icon and the stream's role, unless the user's environment gives them.
    // Changes the environment: call once, before the process starts any other thread
    // (MediaPlayer::describeProcess()).
    static void describeClient();

    bool open(Renderer& renderer, const OutputRequest& request, OutputReport& report,
              std::condition_variable& wake);
    void close();
    bool isOpen() const { return pulse_.isOpen() || sdl_.isOpen(); }
    bool isPaused() const { return pulse_.isOpen() ? pulse_.isPaused() : sdl_.isPaused(); }
    void setPaused(bool paused);
    void holdPaused();
    bool isHeld() const { return sdl_.isHeld(); }
    bool isLost() const { return pulse_.isOpen() ? pulse_.isLost() : sdl_.isLost(); }
    bool seenByMixer() const { return pulse_.isOpen() || sdl_.seenByMixer(); }
    // True when the open output must be reopened to show the name.
    bool setStreamName(const std::string& name);

    // The output holds a large queue and rewrites it on every change (PulseOutput): a
    // pause is heard at once, and afterwards the renderer starts over where the listener is;
    // a new command while playing goes through switchAudio(), a volume change through
    // followVolume(). Elsewhere these do nothing.
    bool rewritesQueue() const { return pulse_.isOpen(); }
    void switchAudio(const std::function<void()>& decodeStart) { pulse_.switchAudio(decodeStart); }
    void followVolume() { pulse_.followVolume(); }
    // Hands newly decoded audio on where the output does not wait to be asked for it.
    void topUp() { pulse_.topUp(); }

private:
    PulseOutput pulse_;
    SdlOutput sdl_;
    bool serverAnswered_ = false;
    std::string streamName_;
};

}  // namespace platform
