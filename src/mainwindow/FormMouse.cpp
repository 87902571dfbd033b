/*
 * Handles the mouse away from the buttons, using the hover state kept in the view to tell which
 * button picture must be reset.
 */
#include "mainwindow/FormMouse.h"

#include "mainwindow/PlayerView.h"
#include "mainwindow/PlayerWindow.h"
#include "platform/desktop/WindowMove.h"

namespace mainwindow {

void Form_MouseDown(PlayerView& view, std::int16_t, std::int16_t, float, float) {
    platform::startWindowMove(&view.frmPlayer);
}

void Form_MouseMove(PlayerView& view, std::int16_t, std::int16_t, float, float) {
    auto& state = view.state;
    // The range check guards the cast below, so only 0 to 6 becomes a Button.
    if (state.hoveredButton == ButtonState::kNoButton || state.buttonHeld != platform::False ||
        !isButtonIndex(state.hoveredButton)) {
        return;
    }
    auto& player = view.frmPlayer;
    const auto hovered = static_cast<Button>(state.hoveredButton);
    // A button that lost its file in the meantime keeps its no-file picture.
    if (player.controls().button(hovered).Enabled())
        player.showButton(hovered, ButtonLook::Normal);
    // Cleared even if the picture was left alone, so further moves return early until a button is
    // hovered again.
    state.hoveredButton = ButtonState::kNoButton;
}

void Form_MouseUp(PlayerView& view, std::int16_t Button, std::int16_t, float, float) {
    if (Button == platform::RightButton && view.MenuRequested)
        view.MenuRequested();
}

}  // namespace mainwindow
