#include "playback/FileState.h"

#include "core/AppTitle.h"
#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/TrackInfo.h"
#include "menu/PopupWindow.h"
#include "platform/Desktop.h"

namespace playback {

namespace {

constexpr int kFileItems[] = {1, 4, 5, 6, 7, 8};

void colourFileItems(menu::PopupWindow& popup, platform::Colour colour) {
    for (int i : kFileItems)
        popup.lblPopup[static_cast<size_t>(i)]->setForeColor(colour);
}

void restartStrip(mainwindow::PlayerWindow& player) {
    player.picDisplay->setLeft(player.picBGround->Width() + 100);
}

void setInfoText(mainwindow::PlayerWindow& player, const QString& caption) {
    player.lbl_Info->setCaption(caption);
    player.lbl_Info_SH->setCaption(player.lbl_Info->Caption());
    player.picDisplay->setWidth(player.lbl_Info->Width() + 20);
}

void showFileLoaded(mainwindow::PlayerWindow& player, menu::PopupWindow& popup) {
    for (int i = 0; i <= 4; ++i) {
        auto* button = player.imgButtons[static_cast<size_t>(i)];
        button->setPicture(player.imgList.ListImages(i + 1));
        button->setEnabled(true);
    }
    player.imgDisplay_Mark->setPicture(player.imgList.ListImages(24));
    player.imgDisplay_Mark->setToolTipText(QStringLiteral("Přehrát"));
    restartStrip(player);
    platform::processEvents();
    QString info = mainwindow::TrackInfoText(player.WMP);
    // The label shows "&&" as one "&".
    info.replace(QLatin1Char('&'), QStringLiteral("&&"));
    setInfoText(player, info);
    player.lblTime[0]->setCaption(QStringLiteral("00:00"));
    // A media that went away in the meantime has no length to show: keep the old one.
    if (!player.WMP.url().isEmpty()) {
        player.lblTime[1]->setCaption(player.WMP.durationString());
        player.PB->setMax(static_cast<float>(player.WMP.duration()));
    }
    colourFileItems(popup, menu::kEnabledColour);
}

void showNoFile(mainwindow::PlayerWindow& player, menu::PopupWindow& popup) {
    colourFileItems(popup, menu::kDisabledColour);
    for (int i = 0; i <= 4; ++i) {
        auto* button = player.imgButtons[static_cast<size_t>(i)];
        button->setPicture(player.imgList.ListImages(i + 27));
        button->setEnabled(false);
    }
    player.WMP.setUrl(QString());
    player.imgDisplay_Mark->setPicture(player.imgList.ListImages(25));
    player.imgDisplay_Mark->setToolTipText(QStringLiteral("Zastavit"));
    restartStrip(player);
    platform::processEvents();
    setInfoText(player, QStringLiteral("Vítejte v programu ") + core::kAppTitle);
    player.lblTime[0]->setCaption(QStringLiteral("00:00"));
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
    player.lblTime[0]->setVisibleFlag(loaded);
    player.lblTime[1]->setVisibleFlag(loaded);
    // Without a file the bar stays in view, but takes no pointer input.
    player.PB->setEnabled(loaded != 0);
    platform::processEvents();
    player.Timer1.setEnabled(true);
}

}  // namespace playback
