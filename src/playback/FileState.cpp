#include "playback/FileState.h"

#include "core/AppTitle.h"
#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/TrackInfo.h"
#include "menu/PopupWindow.h"
#include "platform/Desktop.h"

namespace playback {

using mainwindow::Button;

namespace {

void showFileLoaded(mainwindow::PlayerWindow& player, menu::PopupWindow& popup) {
    player.showTransportButtons(true);
    player.showDisplayMark(Button::Play);
    player.restartStrip();
    platform::processEvents();
    QString info = mainwindow::TrackInfoText(player.WMP);
    // The label shows "&&" as one "&".
    info.replace(QLatin1Char('&'), QStringLiteral("&&"));
    player.setInfoText(info);
    player.showPositionTime(mainwindow::PlayerWindow::startTimeText());
    // A media that went away in the meantime has no length to show: keep the old one.
    if (!player.WMP.url().isEmpty())
        player.showLength(player.WMP.durationString(), static_cast<float>(player.WMP.duration()));
    popup.setFileItemsEnabled(true);
}

void showNoFile(mainwindow::PlayerWindow& player, menu::PopupWindow& popup) {
    popup.setFileItemsEnabled(false);
    player.showTransportButtons(false);
    player.WMP.setUrl(QString());
    player.showDisplayMark(Button::Stop);
    player.restartStrip();
    platform::processEvents();
    player.setInfoText(core::welcomeText());
    player.showPosition(mainwindow::PlayerWindow::startTimeText(), 0);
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
    player.setTimesVisible(loaded);
    player.setPositionBarEnabled(loaded != 0);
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
