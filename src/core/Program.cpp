#include "core/Program.h"

#include <QCoreApplication>
#include <QStorageInfo>

#include "core/AppTitle.h"
#include "core/Settings.h"
#include "core/Wiring.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/WindowShape.h"
#include "menu/PopupWindow.h"
#include "platform/Desktop.h"
#include "platform/ProcessMarker.h"
#include "playback/MediaControls.h"

namespace core {

Program::Program() : player_(std::make_unique<mainwindow::PlayerWindow>()) {}

Program::~Program() = default;

void Program::Form_Load() {
    starting_ = true;
    loadAndShow();
    starting_ = false;
    // An end asked for while starting (its events are processed in the middle of start-up)
    // runs now, with the settings loaded, so that what shutdown writes is what was read.
    if (endRequested_)
        Shutdown();
}

void Program::loadAndShow() {
    auto& player = *player_;
    platform::holdProcessMarker(kAppTitle);
    loadPopup();
    LoadSettings(*this);

    state.hoveredButton = PlayerState::kNoButton;
    state.clickArmed = platform::False;

    for (mainwindow::Button button : mainwindow::kTransportButtons)
        player.showButton(button, mainwindow::ButtonLook::NoFile);
    player.showButton(mainwindow::Button::Minimize, mainwindow::ButtonLook::Normal);
    player.showButton(mainwindow::Button::Close, mainwindow::ButtonLook::Normal);

    player.WMP.setAutoStart(false);
    player.WMP.setEnableContextMenu(false);

    // The first folder of the file dialog: the root of the file system holding the program.
    player.CD.InitDir = QStorageInfo(platform::programFolder()).rootPath();

    player.restartStrip();
    player.fitStripToInfo();

    mainwindow::applyWindowShape(player);
    platform::processEvents();
    if (endRequested_)
        return;  // the window is never shown
    player.Show();
    player.Timer1.setEnabled(true);

    // Without a session bus the program runs without them, silently.
    mediaControls_ = std::make_unique<playback::MediaControls>(*this);
    mediaControls_->offer();
}

void Program::loadPopup() {
    popup_ = std::make_unique<menu::PopupWindow>();
    popup_->attachTo(*player_);
    wireEvents(*this);
}

void Program::Shutdown() {
    if (starting_) {
        endRequested_ = true;
        return;
    }
    if (!shutDown_) {
        shutDown_ = true;
        if (mediaControls_)
            mediaControls_->withdraw();
        if (popup_)
            popup_->unload();
        player_->Timer1.setEnabled(false);
        player_->unload();
        // The windows are destroyed once the event loop has returned; the sound stops now.
        player_->WMP.setUrl(QString());
    }
    // quit() ends a running event loop; the queued one also ends the loop that starts after
    // start-up (an end asked for during start-up runs at its end).
    QCoreApplication::quit();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace core
