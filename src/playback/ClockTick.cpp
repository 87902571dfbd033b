/*
 * Moves the display strip one step per tick, then refreshes the shown position from the media
 * player if it is playing.
 */
#include "playback/ClockTick.h"

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/Desktop.h"

namespace playback {

namespace {
// Per tick: at 100 ms a tick, 300 twips a second.
constexpr platform::Twips kScrollStep = 30;
}  // namespace

void Timer1_Timer(core::Program& program) {
    auto& player = program.frmPlayer();
    player.scrollStrip(kScrollStep);
    platform::processEvents();

    // Read after the events have run, as handling them may change the play state.
    if (player.WMP.playState() == platform::MediaPlayer::Playing) {
        player.showPosition(player.WMP.currentPositionString(),
                            static_cast<float>(player.WMP.currentPosition()));
        platform::processEvents();
    }
}

}  // namespace playback
