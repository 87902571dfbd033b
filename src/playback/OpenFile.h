#pragma once

#include <cstdint>

namespace core {
class Program;
}

namespace playback {

// Asks for a file until the user picks an MP3 file (which then plays) or cancels.
void OpenFile(core::Program& program);

void imgLogo_MouseDown(core::Program& program, std::int16_t Button, std::int16_t Shift, float X,
                       float Y);
void imgLogo_MouseUp(core::Program& program, std::int16_t Button, std::int16_t Shift, float X,
                     float Y);

}  // namespace playback
