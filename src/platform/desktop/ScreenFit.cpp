#include "platform/desktop/ScreenFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace platform {

namespace {

// How far a point is from an area; 0 inside it.
double distance(const ScreenArea& area, double x, double y) {
    const double dx = std::max({double(area.Left) - x, 0.0, x - double(area.Left + area.Width)});
    const double dy = std::max({double(area.Top) - y, 0.0, y - double(area.Top + area.Height)});
    return std::hypot(dx, dy);
}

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

// Whether every point of the area lies on one of the screens: what is left of the area after
// taking away each screen in turn is empty.
bool coveredByScreens(const ScreenArea& area, const std::vector<ScreenArea>& screens) {
    std::vector<ScreenArea> left{area};
    for (const ScreenArea& screen : screens) {
        std::vector<ScreenArea> rest;
        for (const ScreenArea& piece : left) {
            const Twips right = piece.Left + piece.Width;
            const Twips bottom = piece.Top + piece.Height;
            const Twips cutLeft = std::max(piece.Left, screen.Left);
            const Twips cutTop = std::max(piece.Top, screen.Top);
            const Twips cutRight = std::min(right, screen.Left + screen.Width);
            const Twips cutBottom = std::min(bottom, screen.Top + screen.Height);
            if (cutLeft >= cutRight || cutTop >= cutBottom) {
                rest.push_back(piece);
                continue;
            }
            // Above and below the cut over the piece's full width, beside it over its height.
            if (piece.Top < cutTop)
                rest.push_back({piece.Left, piece.Top, piece.Width, cutTop - piece.Top});
            if (cutBottom < bottom)
                rest.push_back({piece.Left, cutBottom, piece.Width, bottom - cutBottom});
            if (piece.Left < cutLeft)
                rest.push_back({piece.Left, cutTop, cutLeft - piece.Left, cutBottom - cutTop});
            if (cutRight < right)
                rest.push_back({cutRight, cutTop, right - cutRight, cutBottom - cutTop});
        }
        left = std::move(rest);
        if (left.empty())
            return true;
    }
    return false;
}

// Moves [start, start + length) into the area; an area too small keeps the start at its edge.
Twips keepInside(Twips start, Twips length, Twips areaStart, Twips areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

}  // namespace

ScreenPoint reachablePosition(const ScreenArea& window, const std::vector<ScreenArea>& screens) {
    const ScreenPoint unchanged{window.Left, window.Top};
    if (screens.empty() || !std::isfinite(window.Left) || !std::isfinite(window.Top) ||
        coveredByScreens(window, screens)) {
        return unchanged;
    }
    // The least move that puts the window wholly on one screen.
    ScreenPoint best = unchanged;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const ScreenArea& screen : screens) {
        const ScreenPoint place{keepInside(window.Left, window.Width, screen.Left, screen.Width),
                                keepInside(window.Top, window.Height, screen.Top, screen.Height)};
        const double d =
            std::hypot(double(place.Left) - window.Left, double(place.Top) - window.Top);
        if (d < bestDistance) {
            best = place;
            bestDistance = d;
        }
    }
    return best;
}

ScreenPoint menuPosition(ScreenPoint at, Twips width, Twips height,
                         const std::vector<ScreenArea>& screens) {
    if (screens.empty())
        return at;
    const ScreenArea& screen = nearest(screens, at.Left, at.Top);
    ScreenPoint place = at;
    if (place.Left + width > screen.Left + screen.Width)
        place.Left = at.Left - width;
    if (place.Top + height > screen.Top + screen.Height)
        place.Top = at.Top - height;
    return {keepInside(place.Left, width, screen.Left, screen.Width),
            keepInside(place.Top, height, screen.Top, screen.Height)};
}

}  // namespace platform
