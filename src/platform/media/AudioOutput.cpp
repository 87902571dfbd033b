#include "platform/media/AudioOutput.h"

#include "platform/media/ChunkRing.h"
#include "platform/media/Renderer.h"
#include "platform/media/SdlAudio.h"

namespace platform {
namespace {

void renderCallback(void* userdata, Uint8* stream, int bytes) {
    const int frames = bytes / static_cast<int>(sizeof(float) * kOutputChannels);
    static_cast<Renderer*>(userdata)->render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

AudioOutput::~AudioOutput() {
    close();
}

bool AudioOutput::open(Renderer& renderer) {
    if (device_) {
        return true;
    }
    const SdlAudio* sdl = sdlAudio();
    if (!sdl) {
        return false;
    }
    if (!subsystemStarted_) {
        // SDL would otherwise take over SIGINT and SIGTERM from the application.
        sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        sdl->SetHint(SDL_HINT_APP_NAME, "Melodeck");
        sdl->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Melodeck");
        if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return false;
        }
        subsystemStarted_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = kOutputChannels;
    want.samples = kDeviceFrames;
    want.callback = renderCallback;
    want.userdata = &renderer;
    SDL_AudioSpec have{};
    device_ = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        return false;
    }
    renderer.setLatencyFrames(have.samples);
    paused_ = true;
    return true;
}

void AudioOutput::close() {
    if (device_) {
        holdCallback(false);
        sdlAudio()->CloseAudioDevice(device_);
        device_ = 0;
    }
    paused_ = true;
    if (subsystemStarted_) {
        sdlAudio()->QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
    }
}

void AudioOutput::setPaused(bool paused) {
    if (device_ && paused != paused_) {
        if (!paused)
            holdCallback(false);
        sdlAudio()->PauseAudioDevice(device_, paused ? 1 : 0);
        paused_ = paused;
    }
}

void AudioOutput::holdPaused() {
    if (device_ && paused_)
        holdCallback(true);
}

// Holding the device's lock stops its thread at its next buffer.
void AudioOutput::holdCallback(bool hold) {
    if (hold == callbackHeld_)
        return;
    if (hold) {
        sdlAudio()->LockAudioDevice(device_);
    } else {
        sdlAudio()->UnlockAudioDevice(device_);
    }
    callbackHeld_ = hold;
}

bool AudioOutput::isLost() const {
    return device_ && sdlAudio()->GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

}  // namespace platform
