/*
 * Takes a file from a logo click or a given path to playback. A click leads to the dialog, whose
 * choice is handed to the player; a given path skips the dialog at first and reaches it only after
 * being rejected. Both ways share one routine, so acceptance and rejection work the same.
 */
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
        // Cleared before the dialog opens, so another release without a new press opens nothing.
        program.state.clickArmed = platform::False;
        OpenFile(program);
    }
}

void clickLogo(core::Program& program) {
    imgLogo_MouseDown(program, platform::LeftButton, 0, 0, 0);
    imgLogo_MouseUp(program, platform::LeftButton, 0, 0, 0);
}

namespace {

void prepareDialog(platform::FileOpenDialog& dialog) {
    dialog.Filter = QStringLiteral("MP3 soubory (*.mp3)|*.mp3|Všechny soubory (*.*)|*.*|");
    dialog.DialogTitle = QStringLiteral("Otevřít soubor MP3");
    dialog.Flags = platform::FileOpenDialog::FileMustExist | platform::FileOpenDialog::HideReadOnly;
}

// A chosen file, from handing it to the player to playing it or to the message that
// rejects it. True when it plays.
bool playChosenFile(core::Program& program, const QString& path) {
    auto& player = program.frmPlayer();
    // The type is read from the player's own item info, so the file must be loaded first; this
    // replaces the previous file even if the new one is then rejected.
    player.WMP.setUrl(path);
    player.CD.InitDir = path;
    platform::processEvents();
    if (player.WMP.getItemInfo(QStringLiteral("Filetype")).toLower() == QLatin1String("mp3")) {
        ApplyFileState(program, platform::True);
        player.WMP.play();
        return true;
    }
    if (player.timesVisible())
        ApplyFileState(program, platform::False);
    player.WMP.setUrl(QString());
    platform::messageBox(&player, QStringLiteral("Tento soubor není ve formátu MP3!"),
                         platform::MbCritical, core::kAppTitle);
    return false;
}

}  // namespace

void OpenFile(core::Program& program) {
    auto& dialog = program.frmPlayer().CD;
    prepareDialog(dialog);
    // Cancelling at once leaves the loaded file alone; cancelling after a rejection leaves the
    // player with no file.
    while (dialog.ShowOpen()) {
        if (playChosenFile(program, dialog.FileName))
            return;
    }
}

void OpenPath(core::Program& program, const QString& path) {
    if (!playChosenFile(program, path))
        OpenFile(program);
}

}  // namespace playback
