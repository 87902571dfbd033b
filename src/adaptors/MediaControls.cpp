#include "adaptors/MediaControls.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "adaptors/FileFromOutside.h"
#include "platform/files/LocalFileUrl.h"
#include "platform/media/NativePath.h"
#include "player/PlayerModel.h"

namespace adaptors {

namespace {

using Status = platform::MediaControlsState::Status;

constexpr double kMicroseconds = 1e6;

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

MediaControls::MediaControls(player::PlayerModel& model, FileFromOutside& fromOutside)
    : model_(model), fromOutside_(fromOutside) {
    using player::PlayerModel;
    const auto changed = [this] {
        rebuild();
        publish();
    };
    // Connected after the views, so the state is what the window shows.
    QObject::connect(&model_, &PlayerModel::fileStateChanged, &context_, [this, changed](bool) {
        ++trackNumber_;
        changed();
    });
    QObject::connect(&model_, &PlayerModel::trackChanged, &context_, changed);
    QObject::connect(&model_, &PlayerModel::lengthChanged, &context_, changed);
    QObject::connect(&model_, &PlayerModel::playStateChanged, &context_, changed);
    QObject::connect(&model_, &PlayerModel::volumeChanged, &context_, changed);
    QObject::connect(&model_, &PlayerModel::switchChanged, &context_, changed);
    QObject::connect(&model_, &PlayerModel::seeked, &context_, [this](double seconds) {
        if (bus_ && takesRequests() && !state_.trackId.isEmpty())
            bus_->announceSeek(toMicroseconds(seconds));
    });
    rebuild();
}

MediaControls::~MediaControls() = default;

bool MediaControls::offer(QDBusConnection connection, bool main) {
    if (withdrawn_)
        return false;
    bus_.reset();
    bus_ = platform::MediaControlsBus::offer(*this, std::move(connection), main);
    return bus_ != nullptr;
}

void MediaControls::useMainName(bool main) {
    if (bus_ && !withdrawn_)
        bus_->useMainName(main);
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
    return !withdrawn_ && !model_.ended();
}

void MediaControls::rebuild() {
    platform::MediaControlsState state;
    state.volume = model_.volume() / 100.0;
    // Clients take a player that cannot be controlled for one that never can, and would
    // neither open a file in it nor set its volume.
    state.canControl = true;
    state.repeat = model_.isOn(player::Switch::Repeat);
    const player::TrackRecord& track = model_.track();
    if (model_.fileLoaded() && !track.path.isEmpty()) {
        state.canPlay = state.canPause = state.canSeek = true;
        state.status = statusOf(model_.playState());
        state.trackId = QStringLiteral("/org/mpris/MediaPlayer2/Track/%1").arg(trackNumber_);
        state.lengthMicroseconds = toMicroseconds(model_.duration());
        state.title = track.title;
        // The desktop shows a track by its title: one without a title tag is named by its file.
        if (state.title.isEmpty())
            state.title = platform::displayPath(QFileInfo(track.path).completeBaseName());
        state.artist = track.author;
        state.album = track.album;
        state.genre = track.genre;
        state.year = track.year;
        // Only an absolute path makes a file: URL (a relative one would name a host).
        if (track.path.startsWith(u'/'))
            state.url = QString::fromLatin1(platform::localFileUrl(track.path));
    }
    state_ = state;
}

void MediaControls::publish() {
    if (bus_ && takesRequests())
        bus_->publish(state_);
}

platform::MediaControlsState MediaControls::currentState() {
    return state_;
}

qint64 MediaControls::positionMicroseconds() {
    return toMicroseconds(model_.position());
}

void MediaControls::raise() {
    if (takesRequests() && RaiseRequested)
        RaiseRequested();
}

void MediaControls::quit() {
    if (!takesRequests())
        return;
    // After the answer to the request has gone out.
    QMetaObject::invokeMethod(
        &context_, [this] { model_.end(); }, Qt::QueuedConnection);
}

void MediaControls::play() {
    if (takesRequests())
        model_.play();
}

void MediaControls::pause() {
    if (takesRequests())
        model_.pause();
}

void MediaControls::playPause() {
    if (takesRequests())
        model_.playOrPause();
}

void MediaControls::stop() {
    if (takesRequests())
        model_.stop();
}

void MediaControls::seek(qint64 offsetMicroseconds) {
    if (!takesRequests() || !model_.fileLoaded())
        return;
    // Before the start is the start; past the end is the end, where the file ends as it
    // does when the bar is clicked there.
    const double target =
        model_.position() + static_cast<double>(offsetMicroseconds) / kMicroseconds;
    model_.seekTo(std::clamp(target, 0.0, model_.duration()));
}

void MediaControls::setPosition(const QString& id, qint64 positionMicroseconds) {
    if (!takesRequests() || !model_.fileLoaded())
        return;
    // A request for another track than the loaded one, or for a place outside it, is
    // ignored.
    if (id != state_.trackId || positionMicroseconds < 0 ||
        positionMicroseconds > toMicroseconds(model_.duration())) {
        return;
    }
    model_.seekTo(static_cast<double>(positionMicroseconds) / kMicroseconds);
}

void MediaControls::setRepeat(bool repeat) {
    if (takesRequests())
        model_.setRepeat(repeat);
}

void MediaControls::setVolume(double volume) {
    if (!takesRequests() || std::isnan(volume))
        return;
    model_.setVolumeLevel(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0)));
}

QString MediaControls::openUri(const QString& uri) {
    if (!takesRequests())
        return FileFromOutside::refused(player::Refusal::Ending).reason;
    if (uri.size() > platform::kMaxFileUriLength)
        return FileFromOutside::refused(player::Refusal::TooLong).reason;
    const QString path = platform::localPathOf(QUrl(uri, QUrl::StrictMode));
    if (path.isEmpty())
        return FileFromOutside::refused(player::Refusal::NotLocal).reason;
    return fromOutside_.open(path, Way::MediaControls).reason;
}

}  // namespace adaptors
