#pragma once

#include <cstdint>

#include "platform/controls/Units.h"

namespace core {

// The player's own state, shared by both windows. Flags hold True as -1 and False as 0.
struct PlayerState {
    static constexpr std::int16_t kNoButton = 10;

    std::int16_t hoveredButton = 0;  // the button showing its hover picture, or kNoButton
    platform::Flag buttonHeld = 0;   // a left press on a button until the next release there
    platform::Flag clickArmed = 0;   // a press began on a clickable picture
    // Stops asked for by a transport command whose stopped notification has not come yet; each
    // such notification takes one, so two quick stops are never taken for the end of the file.
    std::int16_t pendingUserStops = 0;
};

}  // namespace core
