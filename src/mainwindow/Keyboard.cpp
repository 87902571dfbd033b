/*
 * Maps key presses to the model's commands, to a click on the logo or to the context menu.
 * Form_KeyDown sorts by the modifier keys first, then by the key; a key without a case is ignored.
 */
#include "mainwindow/Keyboard.h"

#include "mainwindow/OpenFile.h"
#include "mainwindow/PlayerView.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/PositionBar.h"
#include "platform/controls/Keys.h"
#include "player/PlayerModel.h"

namespace mainwindow {

namespace {

// The context menu from the keyboard opens below the display's left end.
void openMenuAtDisplay(PlayerView& view) {
    auto& player = view.frmPlayer;
    const auto* display = player.controls().picBGround;
    // The callback may be unset. The point is the window's position plus the display's: with the
    // display at 1290, 860 and 220 high, the menu opens 1290 right of and 1080 below the window's
    // corner.
    if (view.MenuRequestedAt) {
        view.MenuRequestedAt(player.Left() + display->Left(),
                             player.Top() + display->Top() + display->Height());
    }
}

void keyWithoutModifiers(PlayerView& view, std::int16_t KeyCode) {
    auto& model = view.model;
    switch (KeyCode) {
        case platform::KeySpace:
            model.playOrPause();
            break;
        case platform::KeyS:
        case platform::KeyX:
            model.stop();
            break;
        case platform::KeyLeft:
            model.seekBy(-kSeekStepSeconds);
            break;
        case platform::KeyRight:
            model.seekBy(kSeekStepSeconds);
            break;
        case platform::KeyUp:
            model.stepVolume(1);
            break;
        case platform::KeyDown:
            model.stepVolume(-1);
            break;
        case platform::KeyApps:
            openMenuAtDisplay(view);
            break;
        default:
            break;
    }
}

}  // namespace

void Form_KeyDown(PlayerView& view, std::int16_t KeyCode, std::int16_t Shift) {
    // Shift is compared as a whole, so Ctrl+Shift+O matches no case and Space with Shift held does
    // nothing.
    switch (Shift) {
        case 0:
            keyWithoutModifiers(view, KeyCode);
            break;
        case platform::CtrlMask:
            if (KeyCode == platform::KeyO)
                clickLogo(view);
            break;
        case platform::ShiftMask:
            if (KeyCode == platform::KeyF10)
                openMenuAtDisplay(view);
            break;
        default:
            break;
    }
}

}  // namespace mainwindow
