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

void PB_MouseMove(core::Program& program, std::int16_t Button, std::int16_t Shift, float X,
                  float Y);
void PB_MouseUp(core::Program& program, std::int16_t Button, std::int16_t Shift, float X, float Y);

}  // namespace mainwindow
