#include "platform/media/SdlOutput.h"

#include "platform/media/ChunkRing.h"
#include "platform/media/Renderer.h"
#include "platform/media/SdlAudio.h"

#include <cstring>

namespace platform {

SdlOutput::~SdlOutput() {
    close();
}

// Runs on the device's thread. SDL goes on calling a lost device's callback at the device's
// pace and drops what it is given; the renderer is spared it, so the position stays where
// the listener last heard it.
void SdlOutput::renderCallback(void* userdata, uint8_t* stream, int bytes) {
    auto* output = static_cast<SdlOutput*>(userdata);
    if (output->lost_.load(std::memory_order_relaxed) ||
        sdlAudio()->GetAudioDeviceStatus(output->device_) == SDL_AUDIO_STOPPED) {
        std::memset(stream, 0, static_cast<size_t>(bytes));
        output->lost_.store(true, std::memory_order_release);
        output->wake_->notify_one();
        return;
    }
    const int frames = bytes / static_cast<int>(sizeof(float) * kOutputChannels);
    output->renderer_->render(reinterpret_cast<float*>(stream), frames);
}

bool SdlOutput::startSubsystem() {
    if (subsystemStarted_) {
        return true;
    }
    const SdlAudio* sdl = sdlAudio();
    // SDL would otherwise take over SIGINT and SIGTERM from the application.
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl->SetHint(SDL_HINT_APP_NAME, "Melodeck");
    sdl->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Melodeck");
    sdl->SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "Music");
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    subsystemStarted_ = true;
    const char* driver = sdl->GetCurrentAudioDriver();
    seenByMixer_ =
        !driver || (std::strcmp(driver, "disk") != 0 && std::strcmp(driver, "dummy") != 0);
    return true;
}

bool SdlOutput::open(Renderer& renderer, std::condition_variable& wake) {
    if (device_) {
        return true;
    }
    const SdlAudio* sdl = sdlAudio();
    if (!sdl) {
        return false;
    }
    renderer_ = &renderer;
    wake_ = &wake;
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = kOutputChannels;
    want.samples = kDeviceFrames;
    want.callback = renderCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // A subsystem started earlier may still be tied to a sound server that has gone since;
    // a fresh one connects to the one running now.
    for (int attempt = subsystemStarted_ ? 2 : 1; attempt > 0 && !device_; --attempt) {
        if (!startSubsystem()) {
            return false;
        }
        sdl->SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, streamName_.c_str());
        lost_.store(false, std::memory_order_relaxed);
        device_ = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) {
            close();
        }
    }
    if (!device_) {
        return false;
    }
    openStreamName_ = streamName_;
    renderer.setLatencyFrames(have.samples);
    paused_ = true;
    return true;
}

void SdlOutput::close() {
    if (device_) {
        holdCallback(false);
        sdlAudio()->CloseAudioDevice(device_);
        device_ = 0;
    }
    paused_ = true;
    lost_.store(false, std::memory_order_relaxed);
    if (subsystemStarted_) {
        sdlAudio()->QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted_ = false;
    }
}

bool SdlOutput::setStreamName(const std::string& name) {
    streamName_ = name;
    return device_ && seenByMixer_ && openStreamName_ != name;
}

void SdlOutput::setPaused(bool paused) {
    if (device_ && paused != paused_) {
        if (!paused)
            holdCallback(false);
        sdlAudio()->PauseAudioDevice(device_, paused ? 1 : 0);
        paused_ = paused;
    }
}

void SdlOutput::holdPaused() {
    if (device_ && paused_)
        holdCallback(true);
}

// Holding the device's lock stops its thread at its next buffer.
void SdlOutput::holdCallback(bool hold) {
    if (hold == callbackHeld_)
        return;
    if (hold) {
        sdlAudio()->LockAudioDevice(device_);
    } else {
        sdlAudio()->UnlockAudioDevice(device_);
    }
    callbackHeld_ = hold;
}

}  // namespace platform
