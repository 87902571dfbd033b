#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

#include "platform/controls/Units.h"

namespace player {
class PlayerModel;
}

namespace mainwindow {

class PlayerWindow;

// How the picture buttons follow the mouse. Flags hold True as -1 and False as 0.
struct ButtonState {
    static constexpr std::int16_t kNoButton = 10;

    std::int16_t hoveredButton = 0;  // the button showing its hover picture, or kNoButton
    platform::Flag buttonHeld = 0;   // a left press on a button until the next release there
    platform::Flag clickArmed = 0;   // a press began on a clickable picture
};

// The main window as a view of the player: it shows what the model announces and turns the
// user's clicks, keys and assistive technology's actions into the model's commands.
class PlayerView {
public:
    PlayerView(PlayerWindow& window, player::PlayerModel& playerModel);

    // Binds the window's controls to the handlers and the model's announcements to the
    // window. Once, when both exist.
    void bind();

    // The window keeps its always-on-top band only while the menu is not open.
    void setTopmostSuspended(bool suspended);
    void applyTopmost();

    PlayerWindow& frmPlayer;
    player::PlayerModel& model;
    ButtonState state;
    // What the view's connections and posted steps belong to: they end with the view.
    QObject context;

    // What the composition root binds: the context menu at the pointer, or at a point of the
    // screen (the keyboard opens it below the display).
    std::function<void()> MenuRequested;
    std::function<void(platform::Twips left, platform::Twips top)> MenuRequestedAt;

private:
    void bindControls();
    void bindAccessibility();
    void bindModel();

    bool topmostSuspended_ = false;
};

}  // namespace mainwindow
