#pragma once

#include <cstdint>

namespace core {
class Program;
}

namespace playback {

// The end of a file repeats it or shows the stopped display; a stop by a command does neither.
void WMP_PlayStateChange(core::Program& program, std::int32_t NewState);
// The file cannot be played: back to the no-file look, then the user is told.
void WMP_MediaError(core::Program& program);
// The exact length of the file came after its state was shown: the length and the bar follow.
void WMP_DurationChange(core::Program& program);

}  // namespace playback
