#pragma once

#include <cstdint>

namespace core {
class Program;
}

namespace mainwindow {

void imgButtons_MouseDown(core::Program& program, std::int16_t Index, std::int16_t Button,
                          std::int16_t Shift, float X, float Y);
void imgButtons_MouseMove(core::Program& program, std::int16_t Index, std::int16_t Button,
                          std::int16_t Shift, float X, float Y);
// The one place the transport and window commands are carried out; the menu calls it too.
void imgButtons_MouseUp(core::Program& program, std::int16_t Index, std::int16_t Button,
                        std::int16_t Shift, float X, float Y);

}  // namespace mainwindow
