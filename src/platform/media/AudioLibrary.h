#pragma once

namespace platform {

// Loads the audio library now, from any thread; otherwise the device's first opening loads
// it. False when it cannot be loaded.
bool loadAudioLibrary();

}  // namespace platform
