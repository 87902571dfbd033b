/*
 * Works out where windows and menus go on a desktop of one or more screens. Both public functions
 * choose a screen with nearest() and push the rectangle into it with keepInside(). A window is
 * left alone while enough of it shows; a menu is first flipped around its point. Without screens
 * the position comes back unchanged.
 */
#include "platform/ScreenFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// The length two intervals share, negative when they lie apart: [0, 100) and [150, 250) give 100 -
// 150 = -50, which fails the test against kGrabbableSize.
Twips overlap(Twips start, Twips length, Twips areaStart, Twips areaLength) {
    return std::min(start + length, areaStart + areaLength) - std::max(start, areaStart);
}

// How far a point is from an area; 0 inside it.
double distance(const ScreenArea& area, double x, double y) {
    const double dx = std::max({double(area.Left) - x, 0.0, x - double(area.Left + area.Width)});
    const double dy = std::max({double(area.Top) - y, 0.0, y - double(area.Top + area.Height)});
    return std::hypot(dx, dy);
}

// Needs at least one screen. The holding screen is looked for first because distance() is 0 on a
// shared edge for both neighbours: with screens [0, 100) and [100, 200), x = 100 belongs to the
// second.
const ScreenArea& nearest(const std::vector<ScreenArea>& screens, double x, double y) {
    for (const ScreenArea& screen : screens) {
        if (x >= screen.Left && x < double(screen.Left) + screen.Width && y >= screen.Top &&
            y < double(screen.Top) + screen.Height) {
            return screen;
        }
    }
    const ScreenArea* best = &screens.front();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const ScreenArea& screen : screens) {
        const double d = distance(screen, x, y);
        if (d < bestDistance) {
            best = &screen;
            bestDistance = d;
        }
    }
    return *best;
}

// Moves [start, start + length) into the area; an area too small keeps the start at its edge.
Twips keepInside(Twips start, Twips length, Twips areaStart, Twips areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

}  // namespace

ScreenPoint reachablePosition(const ScreenArea& window, const std::vector<ScreenArea>& screens) {
    const ScreenPoint unchanged{window.Left, window.Top};
    if (screens.empty() || !std::isfinite(window.Left) || !std::isfinite(window.Top))
        return unchanged;
    for (const ScreenArea& screen : screens) {
        if (overlap(window.Left, window.Width, screen.Left, screen.Width) >= kGrabbableSize &&
            overlap(window.Top, window.Height, screen.Top, screen.Height) >= kGrabbableSize) {
            return unchanged;
        }
    }
    // The window's centre decides, so a window between two screens goes to the one nearer its
    // middle.
    const ScreenArea& screen = nearest(screens, double(window.Left) + window.Width / 2.0,
                                       double(window.Top) + window.Height / 2.0);
    return {keepInside(window.Left, window.Width, screen.Left, screen.Width),
            keepInside(window.Top, window.Height, screen.Top, screen.Height)};
}

ScreenPoint menuPosition(ScreenPoint at, Twips width, Twips height,
                         const std::vector<ScreenArea>& screens) {
    if (screens.empty())
        return at;
    const ScreenArea& screen = nearest(screens, at.Left, at.Top);
    // On a screen from 0 to 1000, a menu 300 wide opened at 900 would end at 1200 and is flipped
    // to 600. One 950 wide opened at 100 flips to -850, and keepInside() brings it back to 0.
    ScreenPoint place = at;
    if (place.Left + width > screen.Left + screen.Width)
        place.Left = at.Left - width;
    if (place.Top + height > screen.Top + screen.Height)
        place.Top = at.Top - height;
    return {keepInside(place.Left, width, screen.Left, screen.Width),
            keepInside(place.Top, height, screen.Top, screen.Height)};
}

}  // namespace platform
