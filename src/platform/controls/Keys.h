#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Key codes as the key handlers receive them; the Shift argument carries the ShiftKey bits.
enum KeyCode : std::int16_t {
    KeyReturn = 13,
    KeyEscape = 27,
    KeySpace = 32,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    KeyO = 79,
    KeyS = 83,
    KeyX = 88,
    KeyApps = 93,  // the context-menu key
    KeyF10 = 121,
};

using KeyHandler = std::function<void(std::int16_t KeyCode, std::int16_t Shift)>;

}  // namespace platform
