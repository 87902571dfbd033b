#include "mainwindow/VolumeControl.h"

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/Desktop.h"

namespace mainwindow {

void imgVolume_MouseUp(core::Program& program, std::int16_t Button, std::int16_t, float, float) {
    auto& player = program.frmPlayer();
    const int step = Button == platform::LeftButton ? 10 : -10;
    player.WMP.setVolume(player.WMP.volume() + step);
    // The label shows the level the player reports, not the one asked for.
    player.showVolumeLevel();
    platform::processEvents();
}

void lblStatus_MouseUp(core::Program& program, std::int16_t Button, std::int16_t Shift, float X,
                       float Y) {
    imgVolume_MouseUp(program, Button, Shift, X, Y);
}

}  // namespace mainwindow
