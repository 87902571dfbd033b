#pragma once

#include <cstdint>

namespace mainwindow {

class PlayerView;

// The main window's own mouse events, which the skin, the display and its labels share.

// A press of any button on the skin, the display or its labels moves the window.
void Form_MouseDown(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X, float Y);
// A move over the bare skin gives the last hovered button its normal picture back.
void Form_MouseMove(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X, float Y);
// A right-button release there opens the context menu.
void Form_MouseUp(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X, float Y);

}  // namespace mainwindow
