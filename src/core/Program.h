#pragma once

#include <QString>
#include <memory>

#include "adaptors/FileFromOutside.h"
#include "core/Settings.h"

namespace player {
class PlayerModel;
}
namespace mainwindow {
class PlayerWindow;
class PlayerView;
}  // namespace mainwindow
namespace menu {
class PopupWindow;
class MenuView;
}  // namespace menu
namespace adaptors {
class MediaControls;
}
namespace platform {
class SessionConnection;
}

namespace core {

// The composition root: builds the player model, the two windows with their views and the
// adaptors, binds them, and runs start-up and shutdown.
class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Start-up, as the main window's load handler runs it.
    void Form_Load();
    // Asks for the end: every way of closing the program comes here (or to the model's end
    // command). The end closes the media, unloads the menu window (which writes the
    // settings), then the main window, and ends the event loop.
    void Shutdown();
    bool isShutDown() const;

    // A file named from outside (the command line, a later launch): see FileFromOutside.
    adaptors::OutsideOutcome openFromOutside(const QString& path, adaptors::Way way);
    adaptors::FileFromOutside& fromOutside() { return *fromOutside_; }

    // The session bus the media controls are offered on; start-up opens one of its own when
    // none is given. `mainPlayer`: they take the main name (the launch says whether this
    // player holds the single-instance name).
    platform::SessionConnection* sessionBus = nullptr;
    bool mainPlayer = true;

    // The settings file; empty until start-up finds it (a test may set it beforehand).
    QString settingsPath;
    SettingsBaseline settingsBaseline;

    player::PlayerModel& model() { return *model_; }
    mainwindow::PlayerWindow& frmPlayer() { return *player_; }
    const mainwindow::PlayerWindow& frmPlayer() const { return *player_; }
    menu::PopupWindow& frmPopup() { return *popup_; }
    const menu::PopupWindow& frmPopup() const { return *popup_; }
    mainwindow::PlayerView& playerView() { return *playerView_; }
    menu::MenuView& menuView() { return *menuView_; }
    // The desktop's media controls; null before start-up has shown the window.
    adaptors::MediaControls* mediaControls() { return mediaControls_.get(); }

private:
    void finishShutdown();

    std::unique_ptr<player::PlayerModel> model_;
    std::unique_ptr<adaptors::FileFromOutside> fromOutside_;
    std::unique_ptr<mainwindow::PlayerWindow> player_;
    std::unique_ptr<menu::PopupWindow> popup_;
    std::unique_ptr<mainwindow::PlayerView> playerView_;
    std::unique_ptr<menu::MenuView> menuView_;
    std::unique_ptr<adaptors::MediaControls> mediaControls_;
    std::unique_ptr<SettingsSaver> settingsSaver_;
    std::unique_ptr<platform::SessionConnection> ownSessionBus_;
};

}  // namespace core
