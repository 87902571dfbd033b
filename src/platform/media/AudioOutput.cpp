#include "platform/media/AudioOutput.h"

#include "platform/media/Renderer.h"

#include <cstdlib>

namespace platform {

// libpulse adds PULSE_PROP_* to the properties of a client as it connects, and the server
// gives them to the client's streams. SDL's hint for the role reaches PipeWire only, in the
// spelling PipeWire uses.
void AudioOutput::describeClient() {
    ::setenv("PULSE_PROP_application.icon_name", "melodeck", 0);
    ::setenv("PULSE_PROP_media.role", "music", 0);
}

bool AudioOutput::open(Renderer& renderer, const OutputRequest& request, OutputReport& report,
                       std::condition_variable& wake) {
    if (isOpen()) {
        return true;
    }
    const char* sdlDriver = std::getenv("SDL_AUDIODRIVER");
    const bool sdlAsked = sdlDriver && *sdlDriver;
    if (!sdlAsked && pulse_.open(renderer, request, report, wake, streamName_)) {
        serverAnswered_ = true;
        return true;
    }
    if (serverAnswered_) {
        return false;
    }
    renderer.setApplyGain(true);
    return sdl_.open(renderer, wake);
}

void AudioOutput::close() {
    pulse_.close();
    sdl_.close();
}

void AudioOutput::setPaused(bool paused) {
    if (pulse_.isOpen()) {
        pulse_.setPaused(paused);
    } else {
        sdl_.setPaused(paused);
    }
}

void AudioOutput::holdPaused() {
    if (!pulse_.isOpen()) {
        sdl_.holdPaused();
    }
}

bool AudioOutput::setStreamName(const std::string& name) {
    streamName_ = name;
    pulse_.setStreamName(name);
    return sdl_.setStreamName(name);
}

}  // namespace platform
