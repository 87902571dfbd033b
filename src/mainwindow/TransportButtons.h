#pragma once

#include <cstdint>

#include "mainwindow/Buttons.h"

namespace mainwindow {

class PlayerView;

void imgButtons_MouseDown(PlayerView& view, std::int16_t Index, std::int16_t Button,
                          std::int16_t Shift, float X, float Y);
void imgButtons_MouseMove(PlayerView& view, std::int16_t Index, std::int16_t Button,
                          std::int16_t Shift, float X, float Y);
// A left release after an armed press gives the button's command to the player.
void imgButtons_MouseUp(PlayerView& view, std::int16_t Index, std::int16_t Button,
                        std::int16_t Shift, float X, float Y);
// A whole left click on a button, as assistive technology gives it; nothing for a button
// that is disabled (no file loaded).
void clickButton(PlayerView& view, Button which);

}  // namespace mainwindow
