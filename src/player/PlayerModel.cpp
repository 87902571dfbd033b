#include "player/PlayerModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/media/FileTypeProbe.h"
#include "player/VolumeLevels.h"

namespace player {

namespace {

constexpr int kClockInterval = 100;
constexpr int kDesignVolume = 50;

}  // namespace

PlayerModel::PlayerModel() {
    // The component's design settings; start-up changes the first and the fourth. Only
    // autoStart and the volume have an effect, the others are stored only.
    WMP.setAutoStart(true);
    WMP.setVolume(kDesignVolume);
    WMP.setUiMode(QStringLiteral("full"));
    WMP.setEnableContextMenu(true);
    WMP.setPlayCount(1);
    WMP.setRate(1.0);
    WMP.setEnableErrorDialogs(false);
    Timer1.setInterval(kClockInterval);
    Timer1.setTimerType(Qt::CoarseTimer);
    connect(&Timer1, &QTimer::timeout, this, &PlayerModel::Timer1_Timer);
    connect(&WMP, &platform::MediaPlayer::PlayStateChange, this, &PlayerModel::WMP_PlayStateChange);
    connect(&WMP, &platform::MediaPlayer::MediaError, this, &PlayerModel::WMP_MediaError);
    connect(&WMP, &platform::MediaPlayer::DurationChange, this, &PlayerModel::WMP_DurationChange);
    // With repeat on the component runs the file on into its start without a gap; a turn is
    // a jump of the position, and the display stays as it is.
    connect(&WMP, &platform::MediaPlayer::Looped, this, [this] {
        if (!ended_)
            emit seeked(WMP.currentPosition());
    });
    connect(&WMP, &platform::MediaPlayer::OutputUnavailable, this, [this] {
        if (!ended_)
            emit outputChanged(false);
    });
    connect(&WMP, &platform::MediaPlayer::OutputAvailable, this, [this] {
        if (!ended_)
            emit outputChanged(true);
    });
}

PlayerModel::~PlayerModel() = default;

void PlayerModel::applyStartSettings() {
    WMP.setAutoStart(false);
    WMP.setEnableContextMenu(false);
}

void PlayerModel::startClock() {
    clockOn_ = true;
    updateClock();
}

void PlayerModel::updateClock() {
    if (ended_ || !clockOn_ || !watched_) {
        Timer1.stop();
    } else if (!Timer1.isActive()) {
        Timer1.start();  // a running clock keeps its beat
    }
}

void PlayerModel::setWatched(bool watched) {
    if (watched == watched_)
        return;
    watched_ = watched;
    if (!watched) {
        unwatchedFor_.start();
        updateClock();
        return;
    }
    // The ticks that were not run: what they would have moved moves now, and the position is
    // taken at once.
    const qint64 missed = unwatchedFor_.isValid() ? unwatchedFor_.elapsed() / kClockInterval : 0;
    unwatchedFor_.invalidate();
    if (!ended_ && clockOn_ && missed > 0) {
        emit clockCaughtUp(missed);
        if (playing())
            showPosition(WMP.currentPositionString(), static_cast<float>(WMP.currentPosition()));
    }
    updateClock();
}

// --- opening ---------------------------------------------------------------------------

OpenResult PlayerModel::checkFile(const QString& path) {
    return resultOf(platform::probeFileType(path));
}

OpenResult PlayerModel::resultOf(const std::optional<std::string>& type) {
    if (!type)
        return OpenResult::Unreadable;
    return QString::fromStdString(*type).toLower() == QLatin1String("mp3") ? OpenResult::Played
                                                                           : OpenResult::NotMp3;
}

OpenResult PlayerModel::open(const QString& path) {
    return openOpened(path, {});
}

OpenResult PlayerModel::openOpened(const QString& path, platform::MediaFile file) {
    if (ended_)
        return OpenResult::Refused;
    WMP.setUrl(path, std::move(file));
    if (readTrackRecord(WMP).isMp3()) {
        ApplyFileState(true);
        WMP.play();
        return OpenResult::Played;
    }
    // The time labels are shown from start-up on, before any file: a first refused file
    // switches the window to its no-file look as well.
    if (timesVisible_)
        ApplyFileState(false);
    WMP.setUrl(QString());
    return platform::probeFileType(path) ? OpenResult::NotMp3 : OpenResult::Unreadable;
}

PlayerModel::CheckedFile PlayerModel::checkAndHold(const QString& path) {
    platform::ProbedFile probed = platform::probeFile(path);
    CheckedFile checked{resultOf(probed.type), {}};
    if (checked.result == OpenResult::Played)
        checked.file = std::make_shared<platform::MediaFile>(std::move(probed.file));
    return checked;
}

OpenResult PlayerModel::openChecked(const QString& path, const CheckedFile& checked) {
    if (ended_)
        return OpenResult::Refused;
    if (checked.result != OpenResult::Played)
        return checked.result;
    if (!checked.file || !checked.file->isOpen())
        return open(path);
    return openOpened(path, std::move(*checked.file));
}

void PlayerModel::ApplyFileState(bool loaded) {
    // The clock stands still while the state changes, and runs from then on.
    clockOn_ = false;
    updateClock();
    loaded_ = loaded;
    if (loaded) {
        track_ = readTrackRecord(WMP);
        emit fileStateChanged(true);
        emit transportShown(Transport::Play);
        showPositionText(startTimeText());
        // A media that went away in the meantime has no length to show: keep the old one.
        if (!WMP.url().isEmpty())
            showLength(track_.durationText, static_cast<float>(track_.duration));
    } else {
        track_ = TrackRecord{};
        WMP.setUrl(QString());
        emit fileStateChanged(false);
        emit transportShown(Transport::Stop);
        showPosition(startTimeText(), 0);
    }
    timesVisible_ = loaded;
    clockOn_ = true;
    updateClock();
}

// --- what the display shows --------------------------------------------------------------

void PlayerModel::showPositionText(const QString& text) {
    if (text == shownPositionText_)
        return;
    shownPositionText_ = text;
    emit positionTextChanged(text);
}

void PlayerModel::showPositionValue(float seconds) {
    // The bar takes a value within its range only.
    if (!(seconds >= 0 && seconds <= shownLength_) || seconds == shownPosition_)
        return;
    shownPosition_ = seconds;
    emit positionValueChanged(seconds);
}

void PlayerModel::showPosition(const QString& text, float seconds) {
    showPositionText(text);
    showPositionValue(seconds);
}

void PlayerModel::showLength(const QString& text, float seconds) {
    shownLengthText_ = text;
    if (seconds >= 0) {
        shownLength_ = seconds;
        shownPosition_ = std::min(shownPosition_, shownLength_);
    }
    emit lengthChanged(text, seconds);
}

// --- transport ---------------------------------------------------------------------------

void PlayerModel::stopByUser() {
    if (!WMP.url().isEmpty())
        ++pendingUserStops_;
    WMP.stop();
}

void PlayerModel::play() {
    if (!takesFileCommands())
        return;
    give(Transport::Play);
    if (shownPosition_ == shownLength_)
        showPositionValue(0);
    WMP.play();
}

void PlayerModel::pause() {
    if (!takesFileCommands())
        return;
    give(Transport::Pause);
    WMP.pause();
}

void PlayerModel::give(Transport command) {
    emit transportGiven(command);
    emit transportShown(command);
}

void PlayerModel::stopAtStart(Transport command) {
    give(command);
    showPositionValue(0);
    stopByUser();
    showPositionText(startTimeText());
}

void PlayerModel::stop() {
    if (takesFileCommands())
        stopAtStart(Transport::Stop);
}

void PlayerModel::rewind() {
    if (takesFileCommands())
        stopAtStart(Transport::Rewind);
}

void PlayerModel::toEnd() {
    if (!takesFileCommands())
        return;
    give(Transport::FastForward);
    showPositionValue(shownLength_);
    stopByUser();
    showPositionText(shownLengthText_);
}

void PlayerModel::playOrPause() {
    if (playing()) {
        pause();
    } else {
        play();
    }
}

void PlayerModel::seekTo(double position) {
    // The bar takes no input without a file; a seek then reaches no media and only shows
    // what the component answers.
    if (ended_ || std::isnan(position))
        return;
    // A seek to the end ends the file; only playback may end that way. Stopped or paused, the
    // last moment before the end stands for it, and the state stays.
    if (!playing() && position >= WMP.duration())
        position = std::nextafter(WMP.duration(), 0.0);
    WMP.setCurrentPosition(position);
    showPosition(WMP.currentPositionString(), static_cast<float>(WMP.currentPosition()));
    emit seeked(WMP.currentPosition());
}

void PlayerModel::seekBy(double seconds) {
    if (takesFileCommands())
        seekTo(std::max(0.0, WMP.currentPosition() + seconds));
}

// --- volume and switches -----------------------------------------------------------------

int PlayerModel::volume() const {
    return WMP.volume();
}

void PlayerModel::restoreVolume(int percent) {
    if (ended_)
        return;
    WMP.setVolume(percent);
    emit volumeChanged(WMP.volume());
}

void PlayerModel::stepVolume(int steps) {
    if (!ended_)
        restoreVolume(WMP.volume() + steps * kVolumeStep);
}

void PlayerModel::setVolumeLevel(int percent) {
    if (!ended_)
        restoreVolume(nearestVolumeLevel(WMP.volume(), percent, kVolumeStep));
}

bool PlayerModel::setSwitchValue(Switch which, std::int16_t value) {
    if (value < 0 || value > 2)
        return false;
    std::int16_t& stored = which == Switch::OnTop ? onTop_ : repeat_;
    if (stored == value || ended_)
        return true;
    stored = value;
    if (which == Switch::Repeat)
        WMP.setLoop(value == 1);
    emit switchChanged(which, value);
    return true;
}

std::int16_t PlayerModel::switchValue(Switch which) const {
    return which == Switch::OnTop ? onTop_ : repeat_;
}

// --- the end -----------------------------------------------------------------------------

void PlayerModel::end() {
    if (ended_)
        return;
    ended_ = true;
    updateClock();
    emit endRequested();
}

void PlayerModel::close() {
    clockOn_ = false;
    updateClock();
    WMP.setUrl(QString());
}

// --- the component's notifications and the clock ------------------------------------------

void PlayerModel::Timer1_Timer() {
    if (ended_)
        return;
    emit clockTicked();
    if (playing())
        showPosition(WMP.currentPositionString(), static_cast<float>(WMP.currentPosition()));
}

void PlayerModel::WMP_PlayStateChange(int newState) {
    if (ended_)
        return;
    if (newState == platform::MediaPlayer::Stopped) {
        if (pendingUserStops_ > 0) {
            --pendingUserStops_;  // the notification of a stop command
        } else if (isOn(Switch::Repeat)) {
            // The file has come to its end (the repeat came too late for the component to run
            // on into the start) and plays again; the display stays as it is.
            WMP.play();
            emit seeked(0.0);
        } else {
            emit transportShown(Transport::Stop);
            showPosition(startTimeText(), 0);
        }
    }
    emit playStateChanged(WMP.playState());
}

void PlayerModel::WMP_MediaError() {
    if (ended_)
        return;
    ApplyFileState(false);
    emit playStateChanged(WMP.playState());
    emit playbackFailed();
}

void PlayerModel::WMP_DurationChange() {
    if (ended_ || !loaded_ || WMP.url().isEmpty())
        return;
    track_ = readTrackRecord(WMP);
    emit trackChanged(track_);
    showLength(track_.durationText, static_cast<float>(track_.duration));
}

}  // namespace player
