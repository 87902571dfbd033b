#pragma once

#include <cstdint>

// The terms the application layers speak in: positions and sizes in twips (single
// precision, 15 to the logical pixel), colours as 0x00BBGGRR, 16-bit flags with True as -1.
namespace platform {

using Twips = float;
using Colour = std::uint32_t;
using Flag = std::int16_t;

inline constexpr Flag True = -1;
inline constexpr Flag False = 0;
inline constexpr float kTwipsPerPixel = 15.0f;

inline constexpr Colour rgb(int r, int g, int b) {
    return static_cast<Colour>((b << 16) | (g << 8) | r);
}

// Mouse buttons and modifier bits as the event handlers receive them.
enum MouseButton : std::int16_t { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
enum ShiftKey : std::int16_t { ShiftMask = 1, CtrlMask = 2, AltMask = 4 };

}  // namespace platform
