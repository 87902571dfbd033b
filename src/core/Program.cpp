#include "core/Program.h"

#include <QCoreApplication>
#include <QStorageInfo>

#include "core/AppTitle.h"
#include "core/Settings.h"
#include "mainwindow/Dragging.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/PositionBar.h"
#include "mainwindow/TransportButtons.h"
#include "mainwindow/VolumeControl.h"
#include "mainwindow/WindowShape.h"
#include "menu/PopupMenu.h"
#include "menu/PopupWindow.h"
#include "platform/Desktop.h"
#include "platform/ProcessMarker.h"
#include "playback/ClockTick.h"
#include "playback/Notifications.h"
#include "playback/OpenFile.h"

namespace core {

Program::Program() : player_(std::make_unique<mainwindow::PlayerWindow>()) {}

Program::~Program() = default;

void Program::Form_Load() {
    auto& player = *player_;
    platform::holdProcessMarker(kAppTitle);
    loadPopup();
    LoadSettings(*this);

    state.hoveredButton = PlayerState::kNoButton;
    state.clickArmed = platform::False;

    for (mainwindow::Button button : mainwindow::kTransportButtons)
        player.showButton(button, mainwindow::ButtonLook::NoFile);
    player.showButton(mainwindow::Button::Minimize, mainwindow::ButtonLook::Normal);
    player.showButton(mainwindow::Button::Close, mainwindow::ButtonLook::Normal);

    player.WMP.setAutoStart(false);
    player.WMP.setEnableContextMenu(false);

    // The first folder of the file dialog: the root of the file system holding the program.
    player.CD.InitDir = QStorageInfo(platform::programFolder()).rootPath();

    player.restartStrip();
    player.fitStripToInfo();

    mainwindow::applyWindowShape(player);
    platform::processEvents();
    if (shutDown_)
        return;  // asked to end while starting up
    player.show();
    player.Timer1.setEnabled(true);
}

void Program::loadPopup() {
    popup_ = std::make_unique<menu::PopupWindow>();
    popup_->QueryUnload = [this] { SaveSettings(*this); };
    connectHandlers();
    menu::connectPopupHandlers(*this);
}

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

}  // namespace

void Program::connectHandlers() {
    auto& player = *player_;
    player.CloseRequested = [this] { Shutdown(); };

    // The skin, the display and its labels move the window and open the menu.
    player.handlers = {run<mainwindow::Form_MouseDown>(*this),
                       run<mainwindow::Form_MouseMove>(*this),
                       run<mainwindow::Form_MouseUp>(*this)};
    for (platform::Control* surface : std::initializer_list<platform::Control*>{
             player.picBGround, player.picDisplay, player.lbl_Info, player.lbl_Info_SH}) {
        surface->handlers.MouseDown = run<mainwindow::Form_MouseDown>(*this);
        surface->handlers.MouseUp = run<mainwindow::Form_MouseUp>(*this);
    }
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(player.imgButtons.size()); ++i) {
        player.imgButtons[static_cast<size_t>(i)]->handlers = {
            run<mainwindow::imgButtons_MouseDown>(*this, i),
            run<mainwindow::imgButtons_MouseMove>(*this, i),
            run<mainwindow::imgButtons_MouseUp>(*this, i)};
    }
    player.imgLogo->handlers.MouseDown = run<playback::imgLogo_MouseDown>(*this);
    player.imgLogo->handlers.MouseUp = run<playback::imgLogo_MouseUp>(*this);
    player.imgVolume->handlers.MouseUp = run<mainwindow::imgVolume_MouseUp>(*this);
    player.lblStatus->handlers.MouseUp = run<mainwindow::lblStatus_MouseUp>(*this);
    player.PB->handlers.MouseMove = run<mainwindow::PB_MouseMove>(*this);
    player.PB->handlers.MouseUp = run<mainwindow::PB_MouseUp>(*this);

    player.Timer1.Tick = [this] { playback::Timer1_Timer(*this); };
    QObject::connect(&player.WMP, &platform::MediaPlayer::PlayStateChange, &player,
                     [this](int newState) { playback::WMP_PlayStateChange(*this, newState); });
    QObject::connect(&player.WMP, &platform::MediaPlayer::MediaError, &player,
                     [this] { playback::WMP_MediaError(*this); });
}

void Program::Shutdown() {
    if (!shutDown_) {
        shutDown_ = true;
        if (popup_)
            popup_->unload();
        player_->Timer1.setEnabled(false);
        player_->unload();
        // The windows are destroyed once the event loop has returned; the sound stops now.
        player_->WMP.setUrl(QString());
    }
    // quit() ends a running event loop; the queued one also ends a loop that has not
    // started yet (a request that arrives during start-up).
    QCoreApplication::quit();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace core
