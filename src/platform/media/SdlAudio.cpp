/*
 * Loads SDL at run time and hands out one table of its functions. sdlAudio() fills the table
 * through load() on first use and afterwards returns the stored result; loadAudioLibrary()
 * triggers that together with the call to pulseLibrary().
 */
#include "platform/media/SdlAudio.h"

#include "platform/media/AudioLibrary.h"
#include "platform/media/LoadedLibrary.h"
#include "platform/media/PulseLibrary.h"

namespace platform {

namespace {

constexpr const char* kLibraryName = "libSDL2-2.0.so.0";

bool load(SdlAudio& sdl) {
    void* library = openLibrary(kLibraryName);
    if (!library)
        return false;
    // The chain stops at the first function that fails to resolve and leaves the later entries
    // null, so the table is usable only when this returns true.
    return resolve(library, "SDL_SetHint", sdl.SetHint) &&
           resolve(library, "SDL_InitSubSystem", sdl.InitSubSystem) &&
           resolve(library, "SDL_QuitSubSystem", sdl.QuitSubSystem) &&
           resolve(library, "SDL_GetCurrentAudioDriver", sdl.GetCurrentAudioDriver) &&
           resolve(library, "SDL_OpenAudioDevice", sdl.OpenAudioDevice) &&
           resolve(library, "SDL_CloseAudioDevice", sdl.CloseAudioDevice) &&
           resolve(library, "SDL_PauseAudioDevice", sdl.PauseAudioDevice) &&
           resolve(library, "SDL_LockAudioDevice", sdl.LockAudioDevice) &&
           resolve(library, "SDL_UnlockAudioDevice", sdl.UnlockAudioDevice) &&
           resolve(library, "SDL_GetAudioDeviceStatus", sdl.GetAudioDeviceStatus) &&
           resolve(library, "SDL_NewAudioStream", sdl.NewAudioStream) &&
           resolve(library, "SDL_FreeAudioStream", sdl.FreeAudioStream) &&
           resolve(library, "SDL_AudioStreamPut", sdl.AudioStreamPut) &&
           resolve(library, "SDL_AudioStreamGet", sdl.AudioStreamGet) &&
           resolve(library, "SDL_AudioStreamFlush", sdl.AudioStreamFlush) &&
           resolve(library, "SDL_AudioStreamClear", sdl.AudioStreamClear);
}

}  // namespace

const SdlAudio* sdlAudio() {
    // The initialiser runs once even when several threads call; a failure is kept as null too, and
    // loading is not tried again.
    static const SdlAudio* const loaded = [] {
        static SdlAudio sdl{};
        return load(sdl) ? &sdl : nullptr;
    }();
    return loaded;
}

bool loadAudioLibrary() {
    // The result is not looked at: SDL alone decides what this function returns.
    pulseLibrary();
    return sdlAudio() != nullptr;
}

}  // namespace platform
