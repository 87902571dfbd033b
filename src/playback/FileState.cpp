#include "playback/FileState.h"

#include "core/AppTitle.h"
#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/TrackInfo.h"
#include "menu/PopupWindow.h"
#include "platform/Desktop.h"

namespace playback {

using mainwindow::Button;
using mainwindow::ButtonLook;

namespace {

void showFileLoaded(mainwindow::PlayerWindow& player, menu::PopupWindow& popup) {
    for (Button button : mainwindow::kTransportButtons) {
        player.showButton(button, ButtonLook::Normal);
        player.button(button).setEnabled(true);
    }
    player.showDisplayMark(Button::Play);
    player.restartStrip();
    platform::processEvents();
    QString info = mainwindow::TrackInfoText(player.WMP);
    // The label shows "&&" as one "&".
    info.replace(QLatin1Char('&'), QStringLiteral("&&"));
    player.setInfoText(info);
    player.positionTime().setCaption(mainwindow::PlayerWindow::startTimeText());
    // A media that went away in the meantime has no length to show: keep the old one.
    if (!player.WMP.url().isEmpty()) {
        player.lengthTime().setCaption(player.WMP.durationString());
        player.PB->setMax(static_cast<float>(player.WMP.duration()));
    }
    popup.setFileItemsEnabled(true);
}

void showNoFile(mainwindow::PlayerWindow& player, menu::PopupWindow& popup) {
    popup.setFileItemsEnabled(false);
    for (Button button : mainwindow::kTransportButtons) {
        player.showButton(button, ButtonLook::NoFile);
        player.button(button).setEnabled(false);
    }
    player.WMP.setUrl(QString());
    player.showDisplayMark(Button::Stop);
    player.restartStrip();
    platform::processEvents();
    player.setInfoText(core::welcomeText());
    player.positionTime().setCaption(mainwindow::PlayerWindow::startTimeText());
    player.PB->setValue(0);
}

}  // namespace

void ApplyFileState(core::Program& program, const platform::Flag& loaded) {
    auto& player = program.frmPlayer();
    player.Timer1.setEnabled(false);
    if (loaded == platform::True) {
        showFileLoaded(player, program.frmPopup());
    } else {
        showNoFile(player, program.frmPopup());
    }
    player.positionTime().setVisibleFlag(loaded);
    player.lengthTime().setVisibleFlag(loaded);
    // Without a file the bar stays in view, but takes no pointer input.
    player.PB->setEnabled(loaded != 0);
    platform::processEvents();
    player.Timer1.setEnabled(true);
}

bool fileLoaded(const core::Program& program) {
    // The program keeps no flag of its own for a loaded file: the file items of the menu are
    // greyed exactly while none is loaded (from start-up on, and by every change of the file
    // state above), so their colour is the record. The time labels are no such record: they
    // are shown at start-up, before any file.
    return program.frmPopup().fileItemsEnabled();
}

}  // namespace playback
