#include "core/Program.h"

#include <QCoreApplication>

#include "adaptors/MediaControls.h"
#include "core/Settings.h"
#include "core/Wiring.h"
#include "mainwindow/PlayerView.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/WindowShape.h"
#include "menu/MenuView.h"
#include "menu/PopupWindow.h"
#include "platform/desktop/Desktop.h"
#include "platform/filedialog/StartFolder.h"
#include "platform/session/ProcessMarker.h"
#include "platform/session/SessionBus.h"
#include "player/AppTitle.h"
#include "player/PlayerModel.h"

namespace core {

Program::Program()
    : model_(std::make_unique<player::PlayerModel>()),
      fromOutside_(std::make_unique<adaptors::FileFromOutside>(*model_)),
      player_(std::make_unique<mainwindow::PlayerWindow>()),
      playerView_(std::make_unique<mainwindow::PlayerView>(*player_, *model_)) {
    QObject::connect(model_.get(), &player::PlayerModel::endRequested, model_.get(),
                     [this] { finishShutdown(); });
}

Program::~Program() = default;

bool Program::isShutDown() const {
    return model_->ended();
}

void Program::Form_Load() {
    if (model_->ended())
        return;
    auto& player = *player_;
    platform::holdProcessMarker(player::kAppTitle);
    popup_ = std::make_unique<menu::PopupWindow>();
    popup_->attachTo(player);
    menuView_ = std::make_unique<menu::MenuView>(*popup_, *model_);
    wireEvents(*this);
    LoadSettings(*this);

    playerView_->state.hoveredButton = mainwindow::ButtonState::kNoButton;
    playerView_->state.clickArmed = platform::False;

    for (mainwindow::Button button : mainwindow::kTransportButtons)
        player.showButton(button, mainwindow::ButtonLook::NoFile);
    player.showButton(mainwindow::Button::Minimize, mainwindow::ButtonLook::Normal);
    player.showButton(mainwindow::Button::Close, mainwindow::ButtonLook::Normal);

    model_->applyStartSettings();

    // The first folder of the file dialog: where the user started the player.
    player.CD.InitDir = platform::firstDialogFolder();

    player.restartStrip();
    player.fitStripToInfo();

    mainwindow::applyWindowShape(player);
    // An end asked for while starting ends it here, with the settings loaded, so that what
    // shutdown writes is what was read; the window is never shown.
    platform::runPendingEndRequest();
    if (model_->ended())
        return;
    // Nobody sees the window while it is minimised or covered: the clock rests meanwhile.
    player.SeenChanged = [this](bool seen) { model_->setWatched(seen); };
    player.Show();
    model_->startClock();

    // Without a session bus the program runs without them, silently.
    mediaControls_ = std::make_unique<adaptors::MediaControls>(*model_, *fromOutside_);
    mediaControls_->RaiseRequested = [this] {
        player_->setWindowStateValue(platform::Window::Normal);
        player_->showActivated();
    };
    if (!sessionBus) {
        ownSessionBus_ = std::make_unique<platform::SessionConnection>();
        ownSessionBus_->open();
        sessionBus = ownSessionBus_.get();
    }
    if (sessionBus->isConnected())
        mediaControls_->offer(sessionBus->connection(), mainPlayer);

    // What the user changes is kept soon, not only at the end.
    settingsSaver_ = std::make_unique<SettingsSaver>(*this);
    const auto changed = [this] { settingsSaver_->changed(); };
    QObject::connect(model_.get(), &player::PlayerModel::volumeChanged, settingsSaver_.get(),
                     changed);
    QObject::connect(model_.get(), &player::PlayerModel::switchChanged, settingsSaver_.get(),
                     changed);
    // The window's first placement is not the user's move: a place start-up had to change
    // (a screen that is gone) is saved at the end, not now.
    player.Moved = [this, changed, left = player.Left(), top = player.Top()] {
        if (player_->Left() != left || player_->Top() != top)
            changed();
    };
}

adaptors::OutsideOutcome Program::openFromOutside(const QString& path, adaptors::Way way) {
    return fromOutside_->open(path, way);
}

void Program::Shutdown() {
    if (model_->ended()) {
        QCoreApplication::quit();
        return;
    }
    model_->end();
}

void Program::finishShutdown() {
    // The sound stops first; the device closes on the media's own thread (up to one of its
    // periods) while the rest of the end goes on, and the windows are destroyed once the
    // event loop has returned.
    model_->close();
    if (settingsSaver_)
        settingsSaver_->stop();
    if (mediaControls_)
        mediaControls_->withdraw();
    if (popup_)
        popup_->unload();
    player_->Moved = nullptr;
    player_->SeenChanged = nullptr;
    player_->unload();
    // quit() ends a running event loop; the queued one also ends the loop that starts after
    // start-up (an end asked for before the loop runs).
    QCoreApplication::quit();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace core
