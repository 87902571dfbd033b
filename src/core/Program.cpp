#include "core/Program.h"

#include <QCoreApplication>
#include <QStorageInfo>

#include "core/AppTitle.h"
#include "core/Settings.h"
#include "mainwindow/Dragging.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/WindowShape.h"
#include "menu/PopupMenu.h"
#include "menu/PopupWindow.h"
#include "platform/Desktop.h"
#include "platform/ProcessMarker.h"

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

    for (int i = 0; i <= 4; ++i) {
        player.imgButtons[static_cast<size_t>(i)]->setPicture(player.imgList.ListImages(i + 27));
    }
    player.imgButtons[5]->setPicture(player.imgList.ListImages(6));
    player.imgButtons[6]->setPicture(player.imgList.ListImages(7));

    player.WMP.setAutoStart(false);
    player.WMP.setEnableContextMenu(false);

    // The first folder of the file dialog: the root of the file system holding the program.
    player.CD.InitDir = QStorageInfo(platform::programFolder()).rootPath();

    player.picDisplay->setLeft(player.picBGround->Width() + 100);
    player.picDisplay->setWidth(player.lbl_Info->Width() + 20);

    mainwindow::applyWindowShape(player);
    platform::processEvents();
    player.show();
    player.Timer1.setEnabled(true);
}

void Program::loadPopup() {
    popup_ = std::make_unique<menu::PopupWindow>();
    popup_->QueryUnload = [this] { SaveSettings(*this); };
    connectHandlers();
    menu::connectPopupHandlers(*this);
}

void Program::connectHandlers() {
    auto& player = *player_;
    using namespace std::placeholders;
    player.CloseRequested = [this] { Shutdown(); };

    const platform::MouseHandler press = std::bind(mainwindow::Form_MouseDown, std::ref(*this), _1,
                                                   _2, _3, _4);
    const platform::MouseHandler release = std::bind(mainwindow::Form_MouseUp, std::ref(*this),
                                                     _1, _2, _3, _4);
    player.handlers.MouseDown = press;
    player.handlers.MouseUp = release;
    for (platform::Control* surface : std::initializer_list<platform::Control*>{
             player.picBGround, player.picDisplay, player.lbl_Info, player.lbl_Info_SH}) {
        surface->handlers.MouseDown = press;
        surface->handlers.MouseUp = release;
    }
}

void Program::Shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (popup_) popup_->unload();
    player_->Timer1.setEnabled(false);
    player_->unload();
    // The windows are destroyed once the event loop has returned; the sound stops now.
    player_->WMP.setUrl(QString());
    QCoreApplication::quit();
}

}  // namespace core
