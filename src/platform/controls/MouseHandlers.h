#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Button, Shift, X and Y (twips, relative to the control), as a control's mouse events carry them.
using MouseHandler = std::function<void(std::int16_t Button, std::int16_t Shift, float X, float Y)>;

struct MouseHandlers {
    MouseHandler MouseDown;
    MouseHandler MouseMove;
    MouseHandler MouseUp;
};

}  // namespace platform
