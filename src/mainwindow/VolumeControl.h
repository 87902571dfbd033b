#pragma once

#include <cstdint>

namespace core {
class Program;
}

namespace mainwindow {

// The volume step: a left button raises the volume by 10, any other lowers it by 10. The
// one place the volume changes; the menu calls it too.
void imgVolume_MouseUp(core::Program& program, std::int16_t Button, std::int16_t Shift, float X,
                       float Y);
void lblStatus_MouseUp(core::Program& program, std::int16_t Button, std::int16_t Shift, float X,
                       float Y);

}  // namespace mainwindow
