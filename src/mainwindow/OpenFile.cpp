#include "mainwindow/OpenFile.h"

#include <QTimer>

#include "mainwindow/PlayerView.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/controls/MessageBox.h"
#include "player/AppTitle.h"
#include "player/PlayerModel.h"
#include "player/Refusals.h"

namespace mainwindow {

using player::OpenResult;

namespace {

void prepareDialog(platform::FileOpenDialog& dialog) {
    dialog.Filter = QStringLiteral("MP3 soubory (*.mp3)|*.mp3|Všechny soubory (*.*)|*.*|");
    dialog.DialogTitle = QStringLiteral("Otevřít soubor MP3");
    dialog.Flags = platform::FileOpenDialog::FileMustExist | platform::FileOpenDialog::HideReadOnly;
}

// Runs `next` from the event loop, once the window has painted what the command changed, and
// only while the player is not ending.
template <typename Next>
void afterPaint(PlayerView& view, Next next) {
    QTimer::singleShot(0, &view.context, [&view, next] {
        if (!view.model.ended())
            next();
    });
}

// Shows the message; `next` runs from the event loop once the user has closed it, while the
// player is not ending.
template <typename Next>
void tell(PlayerView& view, const QString& text, Next next) {
    platform::messageBox(&view.frmPlayer, text, platform::MbCritical, player::kAppTitle,
                         &view.context, [&view, next] { afterPaint(view, next); });
}

// The rest of OpenFile, once the dialog has answered with a file. After the end the model
// refuses it.
void openChosen(PlayerView& view, const QString& path) {
    view.frmPlayer.CD.InitDir = path;
    const OpenResult result = view.model.open(path);
    if (result == OpenResult::Played || result == OpenResult::Refused)
        return;
    afterPaint(view, [&view] {
        tell(view, player::refusalText(player::Refusal::NotMp3), [&view] { OpenFile(view); });
    });
}

}  // namespace

void imgLogo_MouseDown(PlayerView& view, std::int16_t, std::int16_t, float, float) {
    view.state.clickArmed = platform::True;
}

void imgLogo_MouseUp(PlayerView& view, std::int16_t Button, std::int16_t, float, float) {
    if (Button == platform::LeftButton && view.state.clickArmed == platform::True) {
        view.state.clickArmed = platform::False;
        OpenFile(view);
    }
}

void clickLogo(PlayerView& view) {
    imgLogo_MouseDown(view, platform::LeftButton, 0, 0, 0);
    imgLogo_MouseUp(view, platform::LeftButton, 0, 0, 0);
}

void OpenFile(PlayerView& view) {
    if (view.model.ended())
        return;
    auto& dialog = view.frmPlayer.CD;
    prepareDialog(dialog);
    dialog.ShowOpen([&view](bool chosen) {
        if (chosen)
            openChosen(view, view.frmPlayer.CD.FileName);
    });
}

void tellRefused(PlayerView& view, const QString& text, bool dialogAfter) {
    afterPaint(view, [&view, text, dialogAfter] {
        tell(view, text, [&view, dialogAfter] {
            // What was playing plays on; with nothing loaded (still: another file may have
            // come meanwhile) the user picks another file.
            if (dialogAfter && !view.model.fileLoaded())
                OpenFile(view);
        });
    });
}

}  // namespace mainwindow
