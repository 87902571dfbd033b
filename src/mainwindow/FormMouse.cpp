#include "mainwindow/FormMouse.h"

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "menu/PopupMenu.h"
#include "platform/WindowMove.h"

namespace mainwindow {

void Form_MouseDown(core::Program& program, std::int16_t, std::int16_t, float, float) {
    platform::startWindowMove(&program.frmPlayer());
}

void Form_MouseMove(core::Program& program, std::int16_t, std::int16_t, float, float) {
    auto& state = program.state;
    if (state.hoveredButton == core::PlayerState::kNoButton ||
        state.buttonHeld != platform::False || !isButtonIndex(state.hoveredButton)) {
        return;
    }
    auto& player = program.frmPlayer();
    const auto hovered = static_cast<Button>(state.hoveredButton);
    // A button that lost its file in the meantime keeps its no-file picture.
    if (player.controls().button(hovered).Enabled())
        player.showButton(hovered, ButtonLook::Normal);
    state.hoveredButton = core::PlayerState::kNoButton;
}

void Form_MouseUp(core::Program& program, std::int16_t Button, std::int16_t, float, float) {
    if (Button == platform::RightButton)
        menu::ShowPopupMenu(program);
}

}  // namespace mainwindow
