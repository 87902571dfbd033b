#pragma once

#include <QString>
#include <cstdint>

namespace core {
class Program;
}

namespace mainwindow {

// The playing time under the pointer X (twips) on a bar of the given width and maximum.
QString positionTooltipText(float Max, float Width, float X);
// The position a release at X seeks to, in seconds.
double seekPosition(float Max, float Width, float X);

// How far the arrow keys and assistive technology wind.
constexpr double kSeekStepSeconds = 5.0;

// Seeks to a position in seconds and shows it, as a release on the bar does.
void seekTo(core::Program& program, double seconds);
// Seeks by an offset from the current position, not before the beginning; nothing while no
// file is loaded.
void seekBy(core::Program& program, double seconds);

void PB_MouseMove(core::Program& program, std::int16_t Button, std::int16_t Shift, float X,
                  float Y);
void PB_MouseUp(core::Program& program, std::int16_t Button, std::int16_t Shift, float X, float Y);

}  // namespace mainwindow
