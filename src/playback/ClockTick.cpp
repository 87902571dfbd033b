#include "playback/ClockTick.h"

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/Desktop.h"

namespace playback {

namespace {
constexpr platform::Twips kScrollStep = 30;
}  // namespace

void Timer1_Timer(core::Program& program) {
    auto& player = program.frmPlayer();
    auto* strip = player.picDisplay;
    strip->setLeft(strip->Left() - kScrollStep);
    const float rightEdge = strip->Left() + strip->Width();
    if (rightEdge < 0)
        player.restartStrip();
    platform::processEvents();

    if (player.WMP.playState() == platform::MediaPlayer::Playing) {
        player.positionTime().setCaption(player.WMP.currentPositionString());
        player.PB->setValue(static_cast<float>(player.WMP.currentPosition()));
        platform::processEvents();
    }
}

}  // namespace playback
