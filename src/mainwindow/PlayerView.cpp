/*
 * Wires the player's window to its model in both directions and then lets events drive everything.
 * Mouse, key, wheel and accessibility callbacks on the controls end in handler procedures or model
 * commands, and the model's signals come back as calls that repaint the window. The input side
 * mostly leaves the display alone and waits for the model to announce the change, so clicks, keys
 * and assistive technology show the same result. Nothing is connected until bind() runs. The
 * always-on-top state is worked out in one place from the model's switch and a local suspension
 * flag.
 */
#include "mainwindow/PlayerView.h"

#include <QTimer>
#include <cmath>

#include "mainwindow/FileStateLook.h"
#include "mainwindow/FormMouse.h"
#include "mainwindow/Keyboard.h"
#include "mainwindow/OpenFile.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/PositionBar.h"
#include "mainwindow/TransportButtons.h"
#include "mainwindow/VolumeControl.h"
#include "platform/controls/MessageBox.h"
#include "player/AppTitle.h"
#include "player/PlayerModel.h"

namespace mainwindow {

namespace {

using Procedure = void (*)(PlayerView&, std::int16_t, std::int16_t, float, float);
using IndexedProcedure = void (*)(PlayerView&, std::int16_t, std::int16_t, std::int16_t, float,
                                  float);

// A mouse handler that runs one of the view's procedures with the event's arguments.
template <Procedure procedure>
platform::MouseHandler run(PlayerView& view) {
    // The handler keeps a reference to the view, not a copy, so it may run only while the view
    // exists.
    return [&view](std::int16_t Button, std::int16_t Shift, float X, float Y) {
        procedure(view, Button, Shift, X, Y);
    };
}

// The same for an element of a control array, with its index in front.
template <IndexedProcedure procedure>
platform::MouseHandler run(PlayerView& view, std::int16_t Index) {
    // Index is captured by value because the caller passes a loop variable that is gone by the
    // time the event arrives.
    return [&view, Index](std::int16_t Button, std::int16_t Shift, float X, float Y) {
        procedure(view, Index, Button, Shift, X, Y);
    };
}

// Converts by number alone, so each Transport value must equal the Button value of the same
// command. Reordering either enum would make the wrong button or display mark change, with no
// compile error.
Button buttonOf(player::Transport command) {
    return static_cast<Button>(static_cast<std::int16_t>(command));
}

// The way the strip moves left per clock tick. A strip 2020 twips wide restarts at 2455 + 100 =
// 2555, so one pass covers 4575 twips, some 153 ticks.
constexpr platform::Twips kScrollStep = 30;

}  // namespace

// Only stores the references; the window and the model must both outlive the view.
PlayerView::PlayerView(PlayerWindow& window, player::PlayerModel& playerModel)
    : frmPlayer(window), model(playerModel) {}

// Must run once: a second call would connect each signal again, and the strip, for one, would then
// move two steps per tick. The volume is pushed by hand at the end because volumeChanged reports
// only later changes, and until then the status line shows the window's built-in level.
void PlayerView::bind() {
    bindControls();
    bindAccessibility();
    bindModel();
    frmPlayer.showVolumeLevel(model.volume());
}

void PlayerView::bindControls() {
    auto& player = frmPlayer;
    const auto& controls = player.controls();
    player.CloseRequested = [this] { model.end(); };
    player.KeyDown = [this](std::int16_t KeyCode, std::int16_t Shift) {
        Form_KeyDown(*this, KeyCode, Shift);
    };

    // The skin, the display and its labels move the window and open the menu.
    player.handlers = {run<Form_MouseDown>(*this), run<Form_MouseMove>(*this),
                       run<Form_MouseUp>(*this)};
    // The list type is spelled out because the elements are pointers to different control classes,
    // from which no common type would be deduced.
    for (platform::Control* surface : std::initializer_list<platform::Control*>{
             controls.picBGround, controls.picDisplay, controls.lbl_Info, controls.lbl_Info_SH}) {
        surface->handlers.MouseDown = run<Form_MouseDown>(*this);
        surface->handlers.MouseUp = run<Form_MouseUp>(*this);
    }
    // The array index doubles as the Button value, so the handlers learn from it which button was
    // hit.
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(controls.imgButtons.size()); ++i) {
        controls.imgButtons[static_cast<size_t>(i)]->handlers = {
            run<imgButtons_MouseDown>(*this, i), run<imgButtons_MouseMove>(*this, i),
            run<imgButtons_MouseUp>(*this, i)};
    }
    // Both halves are needed: the press arms the click, and the release opens the file dialog only
    // if it finds it armed.
    controls.imgLogo->handlers.MouseDown = run<imgLogo_MouseDown>(*this);
    controls.imgLogo->handlers.MouseUp = run<imgLogo_MouseUp>(*this);
    controls.imgVolume->handlers.MouseUp = run<imgVolume_MouseUp>(*this);
    controls.lblStatus->handlers.MouseUp = run<lblStatus_MouseUp>(*this);
    // The wheel does what the keys do: over the speaker, its status line and the display it
    // steps the volume, over the seek bar it winds.
    const auto stepVolume = [this](int notches) { model.stepVolume(notches); };
    for (platform::Control* volume : std::initializer_list<platform::Control*>{
             controls.imgVolume, controls.lblStatus, controls.picBGround, controls.picDisplay})
        volume->MouseWheel = stepVolume;
    // Notches are signed: 3 wind forward 15 seconds, -2 wind back 10.
    controls.PB->MouseWheel = [this](int notches) { model.seekBy(notches * kSeekStepSeconds); };
    controls.PB->handlers.MouseMove = run<PB_MouseMove>(*this);
    controls.PB->handlers.MouseUp = run<PB_MouseUp>(*this);
}

// Assistive technology gives the same commands as the controls it acts on.
void PlayerView::bindAccessibility() {
    const auto& controls = frmPlayer.controls();
    // Covers the minimize and close buttons as well as the five transport ones.
    for (std::int16_t i = 0; i < kButtonCount; ++i) {
        const auto button = static_cast<Button>(i);
        controls.button(button).accessible.press = [this, button] { clickButton(*this, button); };
    }
    // Play and pause tell whether they are in effect, as toggle buttons do.
    controls.button(Button::Play).accessible.pressed = [this] { return model.playing(); };
    controls.button(Button::Pause).accessible.pressed = [this] {
        return model.playState() == platform::MediaPlayer::Paused;
    };
    controls.imgLogo->accessible.press = [this] { clickLogo(*this); };
    controls.imgVolume->accessible.press = [this] { model.stepVolume(1); };
    controls.imgVolume->accessible.increase = [this] { model.stepVolume(1); };
    controls.imgVolume->accessible.decrease = [this] { model.stepVolume(-1); };
    controls.PB->accessible.enabled = [this] { return model.fileLoaded(); };
    // Capturing the local reference is sound after this function returns, since it refers to the
    // window's own member, not to a local object. The text is built anew at each request from the
    // two time labels.
    controls.PB->accessible.description = [this, &controls] {
        return model.fileLoaded() ? controls.positionTime().displayText() + QStringLiteral(" / ") +
                                        controls.lengthTime().displayText()
                                  : QString();
    };
    controls.PB->accessible.increase = [this] { model.seekBy(kSeekStepSeconds); };
    controls.PB->accessible.decrease = [this] { model.seekBy(-kSeekStepSeconds); };
    controls.PB->accessible.setValue = [this](double seconds) {
        // A value that is no number names no place to go.
        if (!std::isnan(seconds))
            model.seekTo(seconds);
    };
}

void PlayerView::bindModel() {
    using player::PlayerModel;
    // As the receiver of every connection below, this object makes Qt drop them when the view is
    // destroyed, so no lambda runs with a dangling view pointer.
    auto* window = &context;
    QObject::connect(&model, &PlayerModel::fileStateChanged, window, [this](bool loaded) {
        if (loaded) {
            showFileLoaded(frmPlayer, model.track());
        } else {
            showNoFile(frmPlayer);
        }
    });
    QObject::connect(&model, &PlayerModel::trackChanged, window,
                     [this](const player::TrackRecord& track) { showTrack(frmPlayer, track); });
    QObject::connect(
        &model, &PlayerModel::lengthChanged, window,
        [this](const QString& text, float seconds) { frmPlayer.showLength(text, seconds); });
    QObject::connect(&model, &PlayerModel::positionTextChanged, window,
                     [this](const QString& text) { frmPlayer.showPositionTime(text); });
    QObject::connect(&model, &PlayerModel::positionValueChanged, window,
                     [this](float seconds) { frmPlayer.showPositionValue(seconds); });
    QObject::connect(&model, &PlayerModel::seeked, window,
                     [this] { frmPlayer.announcePositionJump(); });
    // The signal only prompts a fresh look: the pressed state itself comes from the callbacks set
    // in bindAccessibility.
    QObject::connect(&model, &PlayerModel::playStateChanged, window,
                     [this] { frmPlayer.announcePlayState(); });
    QObject::connect(
        &model, &PlayerModel::transportShown, window,
        [this](player::Transport command) { frmPlayer.showDisplayMark(buttonOf(command)); });
    // Whichever way a command came, its button shows as after a click.
    QObject::connect(&model, &PlayerModel::transportGiven, window,
                     [this](player::Transport command) {
                         frmPlayer.showButton(buttonOf(command), ButtonLook::Normal);
                     });
    QObject::connect(&model, &PlayerModel::volumeChanged, window,
                     [this](int percent) { frmPlayer.showVolumeLevel(percent); });
    // The new value is not taken from the signal; applyTopmost reads it from the model, together
    // with the suspension.
    QObject::connect(&model, &PlayerModel::switchChanged, window, [this](player::Switch which) {
        if (which == player::Switch::OnTop)
            applyTopmost();
    });
    // Said once in the status line; the volume shows there again when the sound is back.
    QObject::connect(&model, &PlayerModel::outputChanged, window, [this](bool available) {
        if (available) {
            frmPlayer.showVolumeLevel(model.volume());
        } else {
            // This note and the volume share one label, so whichever is written last stays.
            frmPlayer.showStatus(QStringLiteral("Zvuk nedostupný"));
        }
    });
    QObject::connect(&model, &PlayerModel::clockTicked, window,
                     [this] { frmPlayer.scrollStrip(kScrollStep); });
    // Makes up many ticks in one call, without walking whole repeated passes. With a pass of 153
    // steps, 1000 ticks become 153 + 847 % 153 = 235 steps.
    QObject::connect(&model, &PlayerModel::clockCaughtUp, window,
                     [this](qint64 ticks) { frmPlayer.scrollStripBy(ticks, kScrollStep); });
    // The no-file look is shown first; the message comes once the window has painted it.
    QObject::connect(&model, &PlayerModel::playbackFailed, window, [this] {
        // The player may end between the signal and this posted step, hence the second look at
        // ended(). Tying the timer to the context cancels it if the view goes first.
        QTimer::singleShot(0, &context, [this] {
            if (model.ended())
                return;
            platform::messageBox(
                &frmPlayer, QStringLiteral("Nastala chyba při přehrávání souboru - nelze přehrát!"),
                platform::MbCritical, player::kAppTitle);
        });
    });
}

// The flag is stored before applying, since applyTopmost reads it. The user's switch is left
// untouched, so ending the suspension brings back whatever it says by then.
void PlayerView::setTopmostSuspended(bool suspended) {
    topmostSuspended_ = suspended;
    applyTopmost();
}

// Safe to repeat, as it recomputes the result from both conditions. With the switch on, suspending
// gives false and resuming true; if the switch goes off meanwhile, resuming gives false.
void PlayerView::applyTopmost() {
    frmPlayer.setTopmost(model.isOn(player::Switch::OnTop) && !topmostSuspended_);
}

}  // namespace mainwindow
