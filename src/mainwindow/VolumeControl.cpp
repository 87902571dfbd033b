/*
 * Passes a release on the volume picture or the status line to the model as one volume step,
 * ignoring where the pointer was; both share one handler.
 */
#include "mainwindow/VolumeControl.h"

#include "mainwindow/PlayerView.h"
#include "platform/controls/Units.h"
#include "player/PlayerModel.h"

namespace mainwindow {

void imgVolume_MouseUp(PlayerView& view, std::int16_t Button, std::int16_t, float, float) {
    view.model.stepVolume(Button == platform::LeftButton ? 1 : -1);
}

void lblStatus_MouseUp(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X,
                       float Y) {
    imgVolume_MouseUp(view, Button, Shift, X, Y);
}

}  // namespace mainwindow
