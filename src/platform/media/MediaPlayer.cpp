/*
 * Passes playback calls on to a MediaEngine and turns its times into clock text. Setting the url
 * opens the file and, with auto start on, plays it at once. Position, duration, state and
 * attributes are asked of the engine on each call, so this object holds no playback state of its
 * own. What it does keep is the settings that are only read back and the last position text built.
 */
#include "platform/media/MediaPlayer.h"

#include "platform/media/MediaEngine.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// "mm:ss", and "h:mm:ss" from one hour on.
QString clockText(qint64 seconds) {
    seconds = std::max<qint64>(seconds, 0);
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds / 60) % 60;
    const qint64 s = seconds % 60;
    const QLatin1Char zero('0');
    // Hours are not padded, minutes and seconds are: 3725 gives "1:02:05", while 65 gives "01:05".
    if (h > 0) {
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, zero).arg(s, 2, 10, zero);
    }
    return QStringLiteral("%1:%2").arg(m, 2, 10, zero).arg(s, 2, 10, zero);
}

}  // namespace

MediaPlayer::MediaPlayer(QObject* parent)
    : QObject(parent), engine_(std::make_unique<MediaEngine>(this)) {}

// Defined here, where MediaEngine is a complete type: the unique_ptr cannot delete it from the
// header, which only declares it.
MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::describeProcess() {
    AudioOutput::describeClient();
}

void MediaPlayer::setAutoStart(bool on) {
    engine_->settings.autoStart = on;
}
bool MediaPlayer::autoStart() const {
    return engine_->settings.autoStart;
}
void MediaPlayer::setVolume(int percent) {
    engine_->setVolume(percent);
}
int MediaPlayer::volume() const {
    return engine_->volume();
}
void MediaPlayer::setLoop(bool on) {
    engine_->setLoop(on);
}
bool MediaPlayer::loop() const {
    return engine_->loop();
}

void MediaPlayer::setEnableContextMenu(bool on) {
    stored_.enableContextMenu = on;
}
bool MediaPlayer::enableContextMenu() const {
    return stored_.enableContextMenu;
}
void MediaPlayer::setEnableErrorDialogs(bool on) {
    stored_.enableErrorDialogs = on;
}
bool MediaPlayer::enableErrorDialogs() const {
    return stored_.enableErrorDialogs;
}
void MediaPlayer::setUiMode(const QString& mode) {
    stored_.uiMode = mode;
}
QString MediaPlayer::uiMode() const {
    return stored_.uiMode;
}
void MediaPlayer::setPlayCount(int count) {
    // Zero and negative counts become 1.
    stored_.playCount = std::max(count, 1);
}
int MediaPlayer::playCount() const {
    return stored_.playCount;
}
void MediaPlayer::setRate(double rate) {
    // NaN, infinity, zero and negative rates are ignored, and the earlier rate stays.
    if (std::isfinite(rate) && rate > 0.0) {
        stored_.rate = rate;
    }
}
double MediaPlayer::rate() const {
    return stored_.rate;
}

void MediaPlayer::setUrl(const QString& path, MediaFile opened) {
    engine_->open(path, std::move(opened));
    // This has to follow open(), so that play() acts on the new file. An empty path has just
    // closed the file, so there is nothing to start.
    if (engine_->settings.autoStart && !path.isEmpty()) {
        engine_->play();
    }
}
QString MediaPlayer::url() const {
    return engine_->url();
}

void MediaPlayer::play() {
    engine_->play();
}
void MediaPlayer::pause() {
    engine_->pause();
}
void MediaPlayer::stop() {
    engine_->stop();
}
double MediaPlayer::currentPosition() const {
    return engine_->positionOrZero();
}
void MediaPlayer::setCurrentPosition(double seconds) {
    engine_->setPosition(seconds);
}
QString MediaPlayer::currentPositionString() const {
    if (engine_->url().isEmpty()) {
        return {};
    }
    // Rounded down, so a second shows only once it is reached: 59.9 still reads "00:59".
    const auto seconds = static_cast<qint64>(std::floor(currentPosition()));
    // The cached second starts at -1, which makes the first request at position 0 build "00:00"
    // instead of returning the still empty text.
    if (seconds != positionTextSeconds_) {
        positionText_ = clockText(seconds);
        positionTextSeconds_ = seconds;
    }
    return positionText_;
}
int MediaPlayer::playState() const {
    return engine_->state();
}
bool MediaPlayer::outputAvailable() const {
    return engine_->outputAvailable();
}

double MediaPlayer::duration() const {
    return engine_->duration();
}
QString MediaPlayer::durationString() const {
    if (engine_->url().isEmpty()) {
        return {};
    }
    // Rounded to the nearest second, unlike the position: a length of 59.6 reads "01:00".
    return clockText(std::llround(duration()));
}
QString MediaPlayer::getItemInfo(const QString& name) const {
    return engine_->attribute(name);
}
bool MediaPlayer::isReadOnlyItem(const QString& name) const {
    return engine_->isReadOnlyAttribute(name);
}

}  // namespace platform
