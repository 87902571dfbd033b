#pragma once

#include <QObject>
#include <functional>

namespace platform {
class Window;
}
namespace player {
class PlayerModel;
}

namespace menu {

class PopupWindow;

// The context menu as a view of the player: its items give the model's commands, its
// switches show the model's, its file items are greyed while the model has no file.
class MenuView {
public:
    MenuView(PopupWindow& window, player::PlayerModel& playerModel);

    // Binds the menu's items and the model's announcements. Once, when both exist.
    void bind();

    PopupWindow& frmPopup;
    player::PlayerModel& model;
    // What the view's connections belong to: they end with the view.
    QObject context;

    // What the composition root binds: the window that owns the information boxes, the menu
    // shown or closed (the main window leaves its always-on-top band meanwhile), and the
    // commands that belong to the main window.
    platform::Window* boxOwner = nullptr;
    std::function<void(bool shown)> ShownChanged;
    std::function<void()> OpenRequested;
    std::function<void()> MinimizeRequested;

private:
    void bindItems();
    void bindModel();
};

}  // namespace menu
