#include "mainwindow/TransportButtons.h"

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"

namespace mainwindow {

namespace {

constexpr int kNormal = 1;
constexpr int kHover = 8;
constexpr int kPressed = 15;
constexpr int kDisplayMark = 22;

bool isButton(std::int16_t index) {
    return index >= 0 && index <= 6;
}

void showPicture(PlayerWindow& player, std::int16_t index, int offset) {
    player.imgButtons[static_cast<size_t>(index)]->setPicture(
        player.imgList.ListImages(index + offset));
}

// Rewind and stop: back to the beginning, stopped by the user.
void stopAtStart(core::Program& program) {
    auto& player = program.frmPlayer();
    player.PB->setValue(player.PB->Min());
    program.state.userStop = platform::True;
    player.WMP.stop();
    player.lblTime[0]->setCaption(QStringLiteral("00:00"));
}

void runCommand(core::Program& program, std::int16_t index) {
    auto& player = program.frmPlayer();
    switch (index) {
        case 0:
        case 3:
            stopAtStart(program);
            break;
        case 1:
            player.WMP.pause();
            break;
        case 2:
            if (player.PB->Value() == player.PB->Max())
                player.PB->setValue(player.PB->Min());
            player.WMP.play();
            break;
        case 4:
            player.PB->setValue(player.PB->Max());
            program.state.userStop = platform::True;
            player.WMP.stop();
            player.lblTime[0]->setCaption(player.lblTime[1]->Caption());
            break;
        case 5:
            player.setWindowStateValue(platform::Window::Minimized);
            break;
        case 6:
            program.Shutdown();
            break;
        default:
            break;
    }
}

}  // namespace

void imgButtons_MouseDown(core::Program& program, std::int16_t Index, std::int16_t Button,
                          std::int16_t, float, float) {
    if (Button != platform::LeftButton || !isButton(Index))
        return;
    showPicture(program.frmPlayer(), Index, kPressed);
    program.state.buttonHeld = platform::True;
    program.state.clickArmed = platform::True;
}

void imgButtons_MouseMove(core::Program& program, std::int16_t Index, std::int16_t, std::int16_t,
                          float, float) {
    if (program.state.buttonHeld != platform::False || !isButton(Index))
        return;
    showPicture(program.frmPlayer(), Index, kHover);
    program.state.hoveredButton = Index;
}

void imgButtons_MouseUp(core::Program& program, std::int16_t Index, std::int16_t Button,
                        std::int16_t, float, float) {
    auto& state = program.state;
    if (Button == platform::LeftButton && state.clickArmed == platform::True && isButton(Index)) {
        auto& player = program.frmPlayer();
        showPicture(player, Index, kNormal);
        if (Index <= 4) {
            player.imgDisplay_Mark->setPicture(player.imgList.ListImages(Index + kDisplayMark));
            player.imgDisplay_Mark->setToolTipText(
                player.imgButtons[static_cast<size_t>(Index)]->ToolTipText());
        }
        runCommand(program, Index);
        state.clickArmed = platform::False;
    }
    state.buttonHeld = platform::False;
}

void Form_MouseMove(core::Program& program, std::int16_t, std::int16_t, float, float) {
    auto& state = program.state;
    if (state.hoveredButton == core::PlayerState::kNoButton ||
        state.buttonHeld != platform::False || !isButton(state.hoveredButton)) {
        return;
    }
    auto& player = program.frmPlayer();
    // A button that lost its file in the meantime keeps its no-file picture.
    if (player.imgButtons[static_cast<size_t>(state.hoveredButton)]->Enabled()) {
        showPicture(player, state.hoveredButton, kNormal);
    }
    state.hoveredButton = core::PlayerState::kNoButton;
}

}  // namespace mainwindow
