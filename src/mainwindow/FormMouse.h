#pragma once

#include <cstdint>

namespace core {
class Program;
}

namespace mainwindow {

// A press of any button on the skin, the display or its labels moves the window.
void Form_MouseDown(core::Program& program, std::int16_t Button, std::int16_t Shift, float X,
                    float Y);
// A right-button release there opens the context menu.
void Form_MouseUp(core::Program& program, std::int16_t Button, std::int16_t Shift, float X,
                  float Y);

}  // namespace mainwindow
