#include "mainwindow/Keyboard.h"

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/PositionBar.h"
#include "mainwindow/TransportButtons.h"
#include "mainwindow/VolumeControl.h"
#include "menu/PopupMenu.h"
#include "platform/controls/Keys.h"
#include "playback/OpenFile.h"

namespace mainwindow {

namespace {

// The context menu from the keyboard opens below the display's left end.
void openMenuAtDisplay(core::Program& program) {
    auto& player = program.frmPlayer();
    const auto* display = player.controls().picBGround;
    menu::ShowPopupMenuAt(program, player.Left() + display->Left(),
                          player.Top() + display->Top() + display->Height());
}

void keyWithoutModifiers(core::Program& program, std::int16_t KeyCode) {
    switch (KeyCode) {
        case platform::KeySpace:
            clickPlayOrPause(program);
            break;
        case platform::KeyS:
        case platform::KeyX:
            clickButton(program, Button::Stop);
            break;
        case platform::KeyLeft:
            seekBy(program, -kSeekStepSeconds);
            break;
        case platform::KeyRight:
            seekBy(program, kSeekStepSeconds);
            break;
        case platform::KeyUp:
            imgVolume_MouseUp(program, platform::LeftButton, 0, 0, 0);
            break;
        case platform::KeyDown:
            imgVolume_MouseUp(program, platform::RightButton, 0, 0, 0);
            break;
        case platform::KeyApps:
            openMenuAtDisplay(program);
            break;
        default:
            break;
    }
}

}  // namespace

void Form_KeyDown(core::Program& program, std::int16_t KeyCode, std::int16_t Shift) {
    switch (Shift) {
        case 0:
            keyWithoutModifiers(program, KeyCode);
            break;
        case platform::CtrlMask:
            if (KeyCode == platform::KeyO)
                playback::clickLogo(program);
            break;
        case platform::ShiftMask:
            if (KeyCode == platform::KeyF10)
                openMenuAtDisplay(program);
            break;
        default:
            break;
    }
}

}  // namespace mainwindow
