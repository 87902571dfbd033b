#pragma once

#include <vector>

#include "platform/desktop/Desktop.h"

namespace platform {

// A point of the desktop in twips.
struct ScreenPoint {
    Twips Left;
    Twips Top;
};

// Where a window goes so that the whole of it can be seen: where it is while the screens
// together show every part of it, otherwise wholly on one screen, moved the least distance
// that does it (a window larger than every screen keeps its top-left corner on one).
ScreenPoint reachablePosition(const ScreenArea& window, const std::vector<ScreenArea>& screens);

// Where a menu opened at a point goes: its top-left corner at the point, flipped to the left
// of or above the point where it would cross the right or the bottom edge of the screen that
// holds the point, and kept on that screen.
ScreenPoint menuPosition(ScreenPoint at, Twips width, Twips height,
                         const std::vector<ScreenArea>& screens);

}  // namespace platform
