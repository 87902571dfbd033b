#pragma once

#include <array>

#include "platform/controls/Window.h"

namespace mainwindow {

// The outline of the skin's silver frame in window pixels, clockwise from the lower left.
const std::array<platform::PolygonPoint, 47>& windowOutline();

// Cuts the window to the outline (winding fill).
void applyWindowShape(platform::Window& window);

}  // namespace mainwindow
