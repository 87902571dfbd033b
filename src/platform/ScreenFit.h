#pragma once

#include <vector>

#include "platform/Desktop.h"

namespace platform {

// A point of the desktop in twips.
struct ScreenPoint {
    Twips Left;
    Twips Top;
};

// The least of a window that must lie on one screen for the user to grab it: 48 x 48 pixels.
inline constexpr Twips kGrabbableSize = 48 * kTwipsPerPixel;

// Where a window goes so that the user can reach it: where it is while a grabbable square of
// it lies on some screen, otherwise fully on the screen nearest to it.
ScreenPoint reachablePosition(const ScreenArea& window, const std::vector<ScreenArea>& screens);

// Where a menu opened at a point goes: its top-left corner at the point, flipped to the left
// of or above the point where it would cross the right or the bottom edge of the screen that
// holds the point, and kept on that screen.
ScreenPoint menuPosition(ScreenPoint at, Twips width, Twips height,
                         const std::vector<ScreenArea>& screens);

}  // namespace platform
