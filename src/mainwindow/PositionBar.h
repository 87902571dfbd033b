#pragma once

#include <QString>
#include <cstdint>

namespace mainwindow {

class PlayerView;

// The playing time under the pointer X (twips) on a bar of the given width and maximum.
QString positionTooltipText(float Max, float Width, float X);
// The position a release at X seeks to, in seconds.
double seekPosition(float Max, float Width, float X);

// How far the arrow keys and assistive technology wind.
constexpr double kSeekStepSeconds = 5.0;

void PB_MouseMove(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X, float Y);
// Seeks to the place released on.
void PB_MouseUp(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X, float Y);

}  // namespace mainwindow
