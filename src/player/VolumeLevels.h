#pragma once

namespace player {

// The volume the volume control reaches from `now` in steps of `step` (within 0..100) that
// is nearest to `wanted`; of two equally near, the one fewer steps away.
int nearestVolumeLevel(int now, int wanted, int step);

}  // namespace player
