/*
 * Turns mouse events on the skin's buttons into button looks and player commands. A left press
 * shows the pressed look and sets buttonHeld and clickArmed in the view's state; while buttonHeld
 * is set, moves change nothing. A left release with clickArmed set restores the normal look and
 * runs the command. The assistive click goes through the same press and release, so it follows the
 * same path as the mouse.
 */
#include "mainwindow/TransportButtons.h"

#include "mainwindow/PlayerView.h"
#include "mainwindow/PlayerWindow.h"
#include "player/PlayerModel.h"

namespace mainwindow {

namespace {

void runCommand(PlayerView& view, Button button) {
    auto& model = view.model;
    switch (button) {
        case Button::Rewind:
            model.rewind();
            break;
        case Button::Pause:
            model.pause();
            break;
        case Button::Play:
            model.play();
            break;
        case Button::Stop:
            model.stop();
            break;
        case Button::FastForward:
            model.toEnd();
            break;
        case Button::Minimize:
            view.frmPlayer.setWindowStateValue(platform::Window::Minimized);
            break;
        case Button::Close:
            model.end();
            break;
    }
}

}  // namespace

void imgButtons_MouseDown(PlayerView& view, std::int16_t Index, std::int16_t Button, std::int16_t,
                          float, float) {
    if (Button != platform::LeftButton || !isButtonIndex(Index))
        return;
    view.frmPlayer.showButton(static_cast<mainwindow::Button>(Index), ButtonLook::Pressed);
    view.state.buttonHeld = platform::True;
    view.state.clickArmed = platform::True;
}

void imgButtons_MouseMove(PlayerView& view, std::int16_t Index, std::int16_t, std::int16_t, float,
                          float) {
    // Without this check a move during a press would replace the pressed look with the hover look.
    if (view.state.buttonHeld != platform::False || !isButtonIndex(Index))
        return;
    view.frmPlayer.showButton(static_cast<mainwindow::Button>(Index), ButtonLook::Hover);
    view.state.hoveredButton = Index;
}

void imgButtons_MouseUp(PlayerView& view, std::int16_t Index, std::int16_t Button, std::int16_t,
                        float, float) {
    auto& state = view.state;
    // A release without an armed press does nothing but end the hold, so one press gives at most
    // one command.
    if (Button == platform::LeftButton && state.clickArmed == platform::True &&
        isButtonIndex(Index)) {
        const auto pressed = static_cast<mainwindow::Button>(Index);
        view.frmPlayer.showButton(pressed, ButtonLook::Normal);
        // The display mark follows the command the player takes.
        runCommand(view, pressed);
        state.clickArmed = platform::False;
    }
    // Outside the condition, so a release of another button also ends the hold; clickArmed then
    // stays set for the left release.
    state.buttonHeld = platform::False;
}

void clickButton(PlayerView& view, Button which) {
    // The handlers below don't look at Enabled, so a disabled button has to be stopped here.
    if (!view.frmPlayer.controls().button(which).Enabled())
        return;
    imgButtons_MouseDown(view, indexOf(which), platform::LeftButton, 0, 0, 0);
    imgButtons_MouseUp(view, indexOf(which), platform::LeftButton, 0, 0, 0);
}

}  // namespace mainwindow
