#include "playback/MediaControls.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/PositionBar.h"
#include "mainwindow/TransportButtons.h"
#include "mainwindow/VolumeControl.h"
#include "platform/Desktop.h"
#include "platform/LocalFileUrl.h"
#include "playback/FileState.h"
#include "playback/OpenFile.h"

namespace playback {

namespace {

using mainwindow::Button;
using Status = platform::MediaControlsState::Status;

constexpr double kMicroseconds = 1e6;
constexpr int kVolumeStep = 10;
constexpr int kMostVolumeSteps = 100 / kVolumeStep;

// A position further than this from where playing on would have brought it has jumped.
constexpr double kPlayingJumpSeconds = 1.0;
constexpr double kPausedJumpSeconds = 0.05;

qint64 toMicroseconds(double seconds) {
    return std::llround(seconds * kMicroseconds);
}

Status statusOf(int playState) {
    switch (playState) {
        case platform::MediaPlayer::Playing:
            return Status::Playing;
        case platform::MediaPlayer::Paused:
            return Status::Paused;
        default:
            return Status::Stopped;
    }
}

}  // namespace

MediaControls::MediaControls(core::Program& program) : program_(program) {
    auto& player = program_.frmPlayer();
    // Connected after the window's own handlers, so these see what the window made of it.
    QObject::connect(&player.WMP, &platform::MediaPlayer::PlayStateChange, &context_,
                     [this] { refresh(); });
    QObject::connect(&player.WMP, &platform::MediaPlayer::MediaError, &context_,
                     [this] { refresh(); });
    QObject::connect(&player.Timer1, &platform::Timer::Ticked, &context_, [this] { refresh(); });
    sinceLastLook_.start();
}

MediaControls::~MediaControls() = default;

bool MediaControls::offer() {
    bus_ = platform::MediaControlsBus::offer(*this);
    return bus_ != nullptr;
}

void MediaControls::withdraw() {
    withdrawn_ = true;
    if (bus_)
        bus_->withdraw();
}

QString MediaControls::serviceName() const {
    return bus_ ? bus_->serviceName() : QString();
}

bool MediaControls::takesRequests() const {
    return !withdrawn_ && !program_.isShutDown();
}

bool MediaControls::fileLoaded() const {
    return playback::fileLoaded(program_);
}

QString MediaControls::trackId() {
    const QString url = program_.frmPlayer().WMP.url();
    if (url != trackUrl_) {
        trackUrl_ = url;
        ++trackNumber_;
    }
    return QStringLiteral("/org/mpris/MediaPlayer2/Track/%1").arg(trackNumber_);
}

platform::MediaControlsState MediaControls::currentState() {
    auto& player = program_.frmPlayer();
    platform::MediaControlsState state;
    state.volume = player.WMP.volume() / 100.0;
    // Clients take a player that cannot be controlled for one that never can, and would
    // neither open a file in it nor set its volume.
    state.canControl = true;
    if (!fileLoaded() || player.WMP.url().isEmpty())
        return state;
    state.canPlay = state.canPause = state.canSeek = true;
    state.status = statusOf(player.WMP.playState());
    state.trackId = trackId();
    state.lengthMicroseconds = toMicroseconds(player.WMP.duration());
    state.title = player.WMP.getItemInfo(QStringLiteral("Title"));
    // The desktop shows a track by its title: one without a title tag is named by its file.
    if (state.title.isEmpty())
        state.title = QFileInfo(player.WMP.url()).completeBaseName();
    state.artist = player.WMP.getItemInfo(QStringLiteral("Author"));
    state.album = player.WMP.getItemInfo(QStringLiteral("Album"));
    state.url = QString::fromLatin1(QUrl::fromLocalFile(player.WMP.url()).toEncoded());
    return state;
}

qint64 MediaControls::positionMicroseconds() {
    return toMicroseconds(program_.frmPlayer().WMP.currentPosition());
}

void MediaControls::refresh() {
    if (!bus_ || !takesRequests())
        return;
    const platform::MediaControlsState state = currentState();
    noteJump(state);
    bus_->publish(state);
}

void MediaControls::noteJump(const platform::MediaControlsState& state) {
    const double position = program_.frmPlayer().WMP.currentPosition();
    if (!state.trackId.isEmpty() && state.trackId == lastTrackId_ &&
        state.status != Status::Stopped && lastStatus_ != Status::Stopped) {
        const bool played = lastStatus_ == Status::Playing;
        const double expected =
            lastPosition_ + (played ? static_cast<double>(sinceLastLook_.elapsed()) / 1000.0 : 0.0);
        if (std::abs(position - expected) > (played ? kPlayingJumpSeconds : kPausedJumpSeconds))
            bus_->announceSeek(toMicroseconds(position));
    }
    lastTrackId_ = state.trackId;
    lastStatus_ = state.status;
    lastPosition_ = position;
    sinceLastLook_.restart();
}

void MediaControls::raise() {
    if (!takesRequests())
        return;
    auto& player = program_.frmPlayer();
    player.setWindowStateValue(platform::Window::Normal);
    player.showActivated();
}

void MediaControls::quit() {
    if (!takesRequests())
        return;
    // After the answer to the request has gone out.
    QMetaObject::invokeMethod(
        &context_, [&program = program_] { program.Shutdown(); }, Qt::QueuedConnection);
}

void MediaControls::play() {
    if (!takesRequests() || !fileLoaded())
        return;
    mainwindow::clickButton(program_, Button::Play);
    refresh();
}

void MediaControls::pause() {
    if (!takesRequests() || !fileLoaded())
        return;
    mainwindow::clickButton(program_, Button::Pause);
    refresh();
}

void MediaControls::playPause() {
    if (!takesRequests() || !fileLoaded())
        return;
    mainwindow::clickPlayOrPause(program_);
    refresh();
}

void MediaControls::stop() {
    if (!takesRequests() || !fileLoaded())
        return;
    mainwindow::clickButton(program_, Button::Stop);
    refresh();
}

void MediaControls::seekAndTell(double seconds) {
    mainwindow::seekTo(program_, seconds);
    if (!bus_ || !takesRequests())
        return;
    const platform::MediaControlsState state = currentState();
    lastTrackId_ = state.trackId;
    lastStatus_ = state.status;
    lastPosition_ = program_.frmPlayer().WMP.currentPosition();
    sinceLastLook_.restart();
    bus_->announceSeek(toMicroseconds(lastPosition_));
    bus_->publish(state);
}

void MediaControls::seek(qint64 offsetMicroseconds) {
    if (!takesRequests() || !fileLoaded())
        return;
    auto& player = program_.frmPlayer();
    // Before the start is the start; past the end is the end, where the file ends as it
    // does when the bar is clicked there.
    const double target =
        player.WMP.currentPosition() + static_cast<double>(offsetMicroseconds) / kMicroseconds;
    seekAndTell(std::clamp(target, 0.0, player.WMP.duration()));
}

void MediaControls::setPosition(const QString& id, qint64 positionMicroseconds) {
    if (!takesRequests() || !fileLoaded())
        return;
    // A request for another track than the loaded one, or for a place outside it, is
    // ignored.
    const double length = program_.frmPlayer().WMP.duration();
    if (id != trackId() || positionMicroseconds < 0 ||
        positionMicroseconds > toMicroseconds(length)) {
        return;
    }
    seekAndTell(static_cast<double>(positionMicroseconds) / kMicroseconds);
}

void MediaControls::setVolume(double volume) {
    if (!takesRequests() || std::isnan(volume))
        return;
    // The volume moves in the steps of the volume control, as far as they bring it nearer
    // to the level asked for.
    const int wanted = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0));
    auto& player = program_.frmPlayer();
    for (int steps = 0; steps < kMostVolumeSteps; ++steps) {
        const int now = player.WMP.volume();
        const int up = std::min(now + kVolumeStep, 100);
        const int down = std::max(now - kVolumeStep, 0);
        std::int16_t button = 0;
        if (wanted > now && std::abs(up - wanted) < wanted - now) {
            button = platform::LeftButton;
        } else if (wanted < now && std::abs(down - wanted) < now - wanted) {
            button = platform::RightButton;
        } else {
            break;
        }
        mainwindow::imgVolume_MouseUp(program_, button, 0, 0, 0);
        if (player.WMP.volume() == now || !takesRequests())
            break;
    }
    refresh();
}

QString MediaControls::openUri(const QString& uri) {
    if (!takesRequests())
        return QStringLiteral("The player is ending.");
    // As a drop is then: the file would play behind a dialog that stays open.
    if (platform::modalWindowOpen())
        return QStringLiteral("The player is waiting for an answer in a dialog.");
    const QString path = platform::localPathOf(QUrl(uri, QUrl::StrictMode));
    if (path.isEmpty())
        return QStringLiteral("Only local files (file:// URIs) can be opened.");
    // The file dialog offers existing files only.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("No such file: %1").arg(path);
    // After the answer has gone out: as the dialog's choice, a file that is not MP3 brings the
    // message and the dialog.
    QMetaObject::invokeMethod(
        &context_,
        [this, path] {
            if (takesRequests() && !platform::modalWindowOpen())
                OpenPath(program_, path);
            refresh();
        },
        Qt::QueuedConnection);
    return {};
}

}  // namespace playback
