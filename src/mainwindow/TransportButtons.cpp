#include "mainwindow/TransportButtons.h"

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"

namespace mainwindow {

namespace {

// Stops the player for a transport command, so that its stopped notification is known as the
// user's. With no media open the player stops nothing and reports nothing.
void stopByUser(core::Program& program) {
    auto& player = program.frmPlayer();
    if (!player.WMP.url().isEmpty())
        ++program.state.pendingUserStops;
    player.WMP.stop();
}

// Rewind and stop: back to the beginning, stopped by the user.
void stopAtStart(core::Program& program) {
    auto& player = program.frmPlayer();
    auto* bar = player.controls().PB;
    bar->setValue(bar->Min());
    stopByUser(program);
    player.showPositionTime(PlayerWindow::startTimeText());
}

void runCommand(core::Program& program, Button button) {
    auto& player = program.frmPlayer();
    auto* bar = player.controls().PB;
    switch (button) {
        case Button::Rewind:
        case Button::Stop:
            stopAtStart(program);
            break;
        case Button::Pause:
            player.WMP.pause();
            break;
        case Button::Play:
            if (bar->Value() == bar->Max())
                bar->setValue(bar->Min());
            player.WMP.play();
            break;
        case Button::FastForward:
            bar->setValue(bar->Max());
            stopByUser(program);
            player.showPositionTime(player.controls().lengthTime().Caption());
            break;
        case Button::Minimize:
            player.setWindowStateValue(platform::Window::Minimized);
            break;
        case Button::Close:
            program.Shutdown();
            break;
    }
}

}  // namespace

void imgButtons_MouseDown(core::Program& program, std::int16_t Index, std::int16_t Button,
                          std::int16_t, float, float) {
    if (Button != platform::LeftButton || !isButtonIndex(Index))
        return;
    program.frmPlayer().showButton(static_cast<mainwindow::Button>(Index), ButtonLook::Pressed);
    program.state.buttonHeld = platform::True;
    program.state.clickArmed = platform::True;
}

void imgButtons_MouseMove(core::Program& program, std::int16_t Index, std::int16_t, std::int16_t,
                          float, float) {
    if (program.state.buttonHeld != platform::False || !isButtonIndex(Index))
        return;
    program.frmPlayer().showButton(static_cast<mainwindow::Button>(Index), ButtonLook::Hover);
    program.state.hoveredButton = Index;
}

void imgButtons_MouseUp(core::Program& program, std::int16_t Index, std::int16_t Button,
                        std::int16_t, float, float) {
    auto& state = program.state;
    if (Button == platform::LeftButton && state.clickArmed == platform::True &&
        isButtonIndex(Index)) {
        auto& player = program.frmPlayer();
        const auto pressed = static_cast<mainwindow::Button>(Index);
        player.showButton(pressed, ButtonLook::Normal);
        if (isTransport(pressed))
            player.showDisplayMark(pressed);
        runCommand(program, pressed);
        state.clickArmed = platform::False;
    }
    state.buttonHeld = platform::False;
}

void clickButton(core::Program& program, Button which) {
    if (!program.frmPlayer().controls().button(which).Enabled())
        return;
    imgButtons_MouseDown(program, indexOf(which), platform::LeftButton, 0, 0, 0);
    imgButtons_MouseUp(program, indexOf(which), platform::LeftButton, 0, 0, 0);
}

void clickPlayOrPause(core::Program& program) {
    const bool playing = program.frmPlayer().WMP.playState() == platform::MediaPlayer::Playing;
    clickButton(program, playing ? Button::Pause : Button::Play);
}

}  // namespace mainwindow
