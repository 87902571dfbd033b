#include "mainwindow/OpenFile.h"

#include <QTimer>

#include "mainwindow/PlayerView.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/controls/MessageBox.h"
#include "platform/media/NativePath.h"
#include "player/AppTitle.h"
#include "player/PlayerModel.h"

namespace mainwindow {

using player::OpenResult;

namespace {

const QString kNotMp3 = QStringLiteral("Tento soubor není ve formátu MP3!");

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

void tell(PlayerView& view, const QString& text) {
    platform::messageBox(&view.frmPlayer, text, platform::MbCritical, player::kAppTitle);
}

// The rest of OpenFile, once the dialog has answered with a file. After the end the model
// refuses it.
void openChosen(PlayerView& view, const QString& path) {
    view.frmPlayer.CD.InitDir = path;
    const OpenResult result = view.model.open(path);
    if (result == OpenResult::Played || result == OpenResult::Refused)
        return;
    afterPaint(view, [&view] {
        tell(view, kNotMp3);
        if (!view.model.ended())
            OpenFile(view);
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

void OpenPath(PlayerView& view, const QString& path) {
    const bool hadFile = view.model.fileLoaded();
    const OpenResult result = view.model.openFromOutside(path);
    if (result == OpenResult::Refused)
        return;
    // The dialog opens next where this file is, as after a choice in it.
    if (result == OpenResult::Played || !hadFile)
        view.frmPlayer.CD.InitDir = path;
    if (result == OpenResult::Played)
        return;
    // A name of any length is laid out in the box in a moment: its middle goes.
    const QString name = platform::displayFileName(path);
    QString text = result == OpenResult::Unreadable
                       ? QStringLiteral("Soubor „%1“ nelze otevřít.").arg(name)
                       : kNotMp3;
    if (hadFile && result == OpenResult::NotMp3)
        text = QStringLiteral("Soubor „%1“:\r\n").arg(name) + kNotMp3;
    afterPaint(view, [&view, text, hadFile] {
        tell(view, text);
        // What was playing plays on; with nothing loaded the user picks another file.
        if (!hadFile && !view.model.ended())
            OpenFile(view);
    });
}

}  // namespace mainwindow
