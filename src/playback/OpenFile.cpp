#include "playback/OpenFile.h"

#include "core/AppTitle.h"
#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/Desktop.h"
#include "platform/MessageBox.h"
#include "playback/FileState.h"

namespace playback {

void imgLogo_MouseDown(core::Program& program, std::int16_t, std::int16_t, float, float) {
    program.state.clickArmed = platform::True;
}

void imgLogo_MouseUp(core::Program& program, std::int16_t Button, std::int16_t, float, float) {
    if (Button == platform::LeftButton && program.state.clickArmed == platform::True) {
        program.state.clickArmed = platform::False;
        OpenFile(program);
    }
}

void OpenFile(core::Program& program) {
    auto& player = program.frmPlayer();
    auto& dialog = player.CD;
    dialog.Filter = QStringLiteral("MP3 soubory (*.mp3)|*.mp3|Všechny soubory (*.*)|*.*|");
    dialog.DialogTitle = QStringLiteral("Otevřít soubor MP3");
    dialog.Flags = platform::FileOpenDialog::FileMustExist | platform::FileOpenDialog::HideReadOnly;

    for (;;) {
        if (!dialog.ShowOpen())
            return;
        player.WMP.setUrl(dialog.FileName);
        dialog.InitDir = dialog.FileName;
        platform::processEvents();
        if (player.WMP.getItemInfo(QStringLiteral("Filetype")).toLower() == QLatin1String("mp3")) {
            break;
        }
        if (player.positionTime().Visible())
            ApplyFileState(program, platform::False);
        player.WMP.setUrl(QString());
        platform::messageBox(&player, QStringLiteral("Tento soubor není ve formátu MP3!"),
                             platform::MbCritical, core::kAppTitle);
    }
    ApplyFileState(program, platform::True);
    player.WMP.play();
}

}  // namespace playback
