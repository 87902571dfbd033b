#pragma once

#include <QString>
#include <memory>

#include "core/PlayerState.h"

namespace mainwindow {
class PlayerWindow;
}
namespace menu {
class PopupWindow;
}
namespace playback {
class MediaControls;
}

namespace core {

// The running program: the player state and the two windows, from start-up to shutdown.
class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Start-up, as the main window's load handler runs it.
    void Form_Load();
    // Unloads the menu window (which writes the settings), then the main window, then ends
    // the program. Every way of closing the program comes here. Asked for during start-up,
    // it waits for the end of start-up, which then does it instead of showing the window.
    void Shutdown();
    bool isShutDown() const { return shutDown_; }

    PlayerState state;
    // The settings file; empty until start-up finds it (a test may set it beforehand).
    QString settingsPath;
    mainwindow::PlayerWindow& frmPlayer() { return *player_; }
    const mainwindow::PlayerWindow& frmPlayer() const { return *player_; }
    menu::PopupWindow& frmPopup() { return *popup_; }
    const menu::PopupWindow& frmPopup() const { return *popup_; }
    // The desktop's media controls; null before start-up has shown the window.
    playback::MediaControls* mediaControls() { return mediaControls_.get(); }

private:
    void loadAndShow();
    void loadPopup();

    std::unique_ptr<mainwindow::PlayerWindow> player_;
    std::unique_ptr<menu::PopupWindow> popup_;
    std::unique_ptr<playback::MediaControls> mediaControls_;
    bool shutDown_ = false;
    bool starting_ = false;
    bool endRequested_ = false;  // during start-up
};

}  // namespace core
