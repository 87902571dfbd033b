#pragma once

#include <cstdint>

#include "mainwindow/Buttons.h"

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
// A whole left click on a button, as the keyboard and assistive technology give it;
// nothing for a button that is disabled (no file loaded).
void clickButton(core::Program& program, Button which);
// Pause while playing, Play otherwise: the one key and the one request that toggle.
void clickPlayOrPause(core::Program& program);

}  // namespace mainwindow
