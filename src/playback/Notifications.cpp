/*
 * Reacts to the media player's notifications: a stop that no command asked for counts as the end
 * of the file, an error takes the window back to the no-file look, and a new duration refreshes
 * the length shown.
 */
#include "playback/Notifications.h"

#include "core/AppTitle.h"
#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "menu/PopupWindow.h"
#include "platform/Desktop.h"
#include "platform/MessageBox.h"
#include "playback/FileState.h"

namespace playback {

void WMP_PlayStateChange(core::Program& program, std::int32_t NewState) {
    if (NewState != platform::MediaPlayer::Stopped)
        return;
    auto& player = program.frmPlayer();
    // Each expected stop uses up one notification: with the count at 2, two Stopped notifications
    // bring it to 0 and a third is taken for the end of the file.
    if (program.state.pendingUserStops > 0) {
        --program.state.pendingUserStops;  // the notification of a stop command
        return;
    }
    // The file has come to its end.
    if (program.frmPopup().isOn(menu::MenuSwitch::Repeat)) {
        player.WMP.play();
    } else {
        player.showStopped();
    }
}

void WMP_MediaError(core::Program& program) {
    ApplyFileState(program, platform::False);
    platform::processEvents();
    platform::messageBox(&program.frmPlayer(),
                         QStringLiteral("Nastala chyba při přehrávání souboru - nelze přehrát!"),
                         platform::MbCritical, core::kAppTitle);
}

void WMP_DurationChange(core::Program& program) {
    auto& player = program.frmPlayer();
    if (fileLoaded(program) && !player.WMP.url().isEmpty())
        player.showLength(player.WMP.durationString(), static_cast<float>(player.WMP.duration()));
}

}  // namespace playback
