#pragma once

#include <cstdint>

namespace mainwindow {

class PlayerView;

// The volume step: a left button raises the volume by one step, any other lowers it.
void imgVolume_MouseUp(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X, float Y);
void lblStatus_MouseUp(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X, float Y);

}  // namespace mainwindow
