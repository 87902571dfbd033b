#include "player/VolumeLevels.h"

#include <algorithm>
#include <cstdlib>

namespace player {

int nearestVolumeLevel(int now, int wanted, int step) {
    wanted = std::clamp(wanted, 0, 100);
    int best = now;
    // Each step must bring the level strictly nearer, as it does for a user stepping there.
    for (int direction : {-1, 1}) {
        int level = now;
        for (;;) {
            const int next = std::clamp(level + direction * step, 0, 100);
            if (next == level || std::abs(next - wanted) >= std::abs(level - wanted))
                break;
            level = next;
        }
        if (std::abs(level - wanted) < std::abs(best - wanted))
            best = level;
    }
    return best;
}

}  // namespace player
