#include "core/Wiring.h"

#include "core/Program.h"
#include "core/Settings.h"
#include "mainwindow/FormMouse.h"
#include "mainwindow/Keyboard.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/PositionBar.h"
#include "mainwindow/TransportButtons.h"
#include "mainwindow/VolumeControl.h"
#include "menu/PopupMenu.h"
#include "menu/PopupWindow.h"
#include "playback/ClockTick.h"
#include "playback/FileState.h"
#include "playback/Notifications.h"
#include "playback/OpenFile.h"

namespace core {

namespace {

using Procedure = void (*)(Program&, std::int16_t, std::int16_t, float, float);
using IndexedProcedure = void (*)(Program&, std::int16_t, std::int16_t, std::int16_t, float, float);

// A mouse handler that runs one of the program's procedures with the event's arguments.
template <Procedure procedure>
platform::MouseHandler run(Program& program) {
    return [&program](std::int16_t Button, std::int16_t Shift, float X, float Y) {
        procedure(program, Button, Shift, X, Y);
    };
}

// The same for an element of a control array, with its index in front.
template <IndexedProcedure procedure>
platform::MouseHandler run(Program& program, std::int16_t Index) {
    return [&program, Index](std::int16_t Button, std::int16_t Shift, float X, float Y) {
        procedure(program, Index, Button, Shift, X, Y);
    };
}

bool isInside(const platform::Control& control, float X, float Y) {
    return X >= 0 && Y >= 0 && X < control.Width() && Y < control.Height();
}

void wirePlayer(Program& program) {
    auto& player = program.frmPlayer();
    const auto& controls = player.controls();
    player.CloseRequested = [&program] { program.Shutdown(); };
    player.FileDropped = [&program](const QString& path) { playback::OpenPath(program, path); };
    player.KeyDown = [&program](std::int16_t KeyCode, std::int16_t Shift) {
        mainwindow::Form_KeyDown(program, KeyCode, Shift);
    };

    // The skin, the display and its labels move the window and open the menu.
    player.handlers = {run<mainwindow::Form_MouseDown>(program),
                       run<mainwindow::Form_MouseMove>(program),
                       run<mainwindow::Form_MouseUp>(program)};
    for (platform::Control* surface : std::initializer_list<platform::Control*>{
             controls.picBGround, controls.picDisplay, controls.lbl_Info, controls.lbl_Info_SH}) {
        surface->handlers.MouseDown = run<mainwindow::Form_MouseDown>(program);
        surface->handlers.MouseUp = run<mainwindow::Form_MouseUp>(program);
    }
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(controls.imgButtons.size()); ++i) {
        controls.imgButtons[static_cast<size_t>(i)]->handlers = {
            run<mainwindow::imgButtons_MouseDown>(program, i),
            run<mainwindow::imgButtons_MouseMove>(program, i),
            run<mainwindow::imgButtons_MouseUp>(program, i)};
    }
    controls.imgLogo->handlers.MouseDown = run<playback::imgLogo_MouseDown>(program);
    controls.imgLogo->handlers.MouseUp = run<playback::imgLogo_MouseUp>(program);
    controls.imgVolume->handlers.MouseUp = run<mainwindow::imgVolume_MouseUp>(program);
    controls.lblStatus->handlers.MouseUp = run<mainwindow::lblStatus_MouseUp>(program);
    controls.PB->handlers.MouseMove = run<mainwindow::PB_MouseMove>(program);
    controls.PB->handlers.MouseUp = run<mainwindow::PB_MouseUp>(program);

    // Assistive technology presses the controls as the keys do.
    for (std::int16_t i = 0; i < mainwindow::kButtonCount; ++i) {
        const auto button = static_cast<mainwindow::Button>(i);
        controls.button(button).accessible.press = [&program, button] {
            mainwindow::clickButton(program, button);
        };
    }
    controls.imgLogo->accessible.press = [&program] { playback::clickLogo(program); };
    const auto volumeStep = [&program](std::int16_t Button) {
        return [&program, Button] { mainwindow::imgVolume_MouseUp(program, Button, 0, 0, 0); };
    };
    controls.imgVolume->accessible.press = volumeStep(platform::LeftButton);
    controls.imgVolume->accessible.increase = volumeStep(platform::LeftButton);
    controls.imgVolume->accessible.decrease = volumeStep(platform::RightButton);
    controls.PB->accessible.enabled = [&program] { return playback::fileLoaded(program); };
    controls.PB->accessible.description = [&program, &controls] {
        return playback::fileLoaded(program)
                   ? controls.positionTime().displayText() + QStringLiteral(" / ") +
                         controls.lengthTime().displayText()
                   : QString();
    };
    controls.PB->accessible.increase = [&program] {
        mainwindow::seekBy(program, mainwindow::kSeekStepSeconds);
    };
    controls.PB->accessible.decrease = [&program] {
        mainwindow::seekBy(program, -mainwindow::kSeekStepSeconds);
    };
    controls.PB->accessible.setValue = [&program](double seconds) {
        if (playback::fileLoaded(program))
            mainwindow::seekTo(program, seconds);
    };

    player.Timer1.Tick = [&program] { playback::Timer1_Timer(program); };
    QObject::connect(
        &player.WMP, &platform::MediaPlayer::PlayStateChange, &player.WMP,
        [&program](int newState) { playback::WMP_PlayStateChange(program, newState); });
    QObject::connect(&player.WMP, &platform::MediaPlayer::MediaError, &player.WMP,
                     [&program] { playback::WMP_MediaError(program); });
    QObject::connect(&player.WMP, &platform::MediaPlayer::DurationChange, &player.WMP,
                     [&program] { playback::WMP_DurationChange(program); });
}

void wirePopup(Program& program) {
    auto& popup = program.frmPopup();
    popup.QueryUnload = [&program] { SaveSettings(program); };
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(popup.controls().lblPopup.size()); ++i) {
        platform::Label& label = *popup.controls().lblPopup[static_cast<size_t>(i)];
        label.handlers.MouseMove = [&program, i](std::int16_t, std::int16_t, float, float) {
            menu::lblPopup_MouseMove(program, i);
        };
        // A click is a left press and release on the same label; the release always reaches
        // the label that was pressed, so only its place needs checking.
        label.handlers.MouseUp = [&program, &label, i](std::int16_t Button, std::int16_t, float X,
                                                       float Y) {
            if (Button == platform::LeftButton && isInside(label, X, Y))
                menu::lblPopup_Click(program, i);
        };
        label.accessible.press = [&program, i] { menu::lblPopup_Click(program, i); };
    }
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(popup.controls().chkPopup.size()); ++i) {
        platform::CheckBox& box = *popup.controls().chkPopup[static_cast<size_t>(i)];
        box.handlers.MouseMove = [&program, i](std::int16_t, std::int16_t, float, float) {
            menu::chkPopup_MouseMove(program, i);
        };
        box.Click = [&program, i] { menu::chkPopup_Click(program, i); };
        box.accessible.press = [&program, i] {
            menu::clickSwitch(program, static_cast<menu::MenuSwitch>(i));
        };
    }
    popup.Deactivate = [&program] { menu::Form_Deactivate(program); };
    // The keys move the highlight and run the items. Escape, and a request of the window
    // system to close the menu, close it like a click elsewhere; the menu window itself is
    // unloaded only at shutdown.
    popup.KeyDown = [&program](std::int16_t KeyCode, std::int16_t Shift) {
        menu::Form_KeyDown(program, KeyCode, Shift);
    };
    popup.CloseRequested = [&program] { menu::Form_Deactivate(program); };
}

}  // namespace

void wireEvents(Program& program) {
    wirePlayer(program);
    wirePopup(program);
}

}  // namespace core
