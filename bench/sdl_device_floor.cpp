// The least a program pays for keeping an audio device playing: SDL's device opened in the
// player's format and period (32-bit float, stereo, 44.1 kHz, 4096 frames), its callback
// filling each period with silence, until the program is ended.
#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

void fillSilence(void*, Uint8* stream, int bytes) {
    std::memset(stream, 0, static_cast<size_t>(bytes));
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "sdl_device_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 4096;
    want.callback = fillSilence;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        std::fprintf(stderr, "sdl_device_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_PauseAudioDevice(device, 0);
    for (;;)
        SDL_Delay(1000000);
}
