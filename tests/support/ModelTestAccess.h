#pragma once

#include <QTimer>

#include "platform/media/MediaPlayer.h"
#include "player/PlayerModel.h"

namespace player {

// The tests' one way past the model's commands: its media component, to act as the component
// does by itself (a stop at the end of the file, a media error, a length that comes later, an
// output that goes away) or to set up a state, and its 100 ms clock. Only tests include it.
struct ModelTestAccess {
    static platform::MediaPlayer& media(PlayerModel& model) { return model.WMP; }
    static QTimer& clock(PlayerModel& model) { return model.Timer1; }
};

}  // namespace player

inline platform::MediaPlayer& mediaOf(player::PlayerModel& model) {
    return player::ModelTestAccess::media(model);
}
inline QTimer& clockOf(player::PlayerModel& model) {
    return player::ModelTestAccess::clock(model);
}
