// Threads of the media player component, and their rules:
//
// - The UI thread owns everything of the open media except the decoder: the path, the probe,
//   the tags (TagLib runs on this thread only), the play state, the serials and the scan's
//   future. Its calls return within a few milliseconds: they set atomics and post commands,
//   and never wait for the decoder.
// - The decode thread (DecodeThread, started at the first play) owns the decoder and the
//   output (a sound server's stream, else SDL's device; AudioOutput): it opens, pauses and
//   closes the device, decodes into the chunk ring and reports
//   the end of the media, failures and the loss and return of the device to the UI thread
//   as queued calls. The device is open while media plays, paused whenever nothing plays,
//   and closed when no media is loaded or it has been idle for a while (a second where a
//   mixer shows it). Without a device it tries another every 1.5 s while media is loaded.
// - The output's thread runs Renderer::render() only: SDL's audio callback, or libpulse's
//   loop when the server asks for audio. It copies from the ring, never reads a file or
//   allocates; it wakes the decode thread with notify_one(). SDL's callback takes no lock;
//   libpulse's loop holds its own lock, which the decode thread takes only for the moments
//   it rewrites the server's queue, never the commands' mutex; where it lets the lock go
//   in a rewrite (to decode the start of a new command, to prepare the bulk of the queue),
//   the loop holds back the server's requests and leaves the renderer alone. Renderer::
//   restart() runs on the decode thread, only while the device is paused; Renderer::
//   skipToWanted() and a rewrite's render() during a rewrite.
// - The length scan (LengthScan) walks the frame headers of each opened file on its own
//   thread and its own copy of the file; it shares nothing with the engine but its own
//   state and reports its end to the UI thread as a queued call. Closing the file cancels
//   it and waits for it a moment at most.
// - Every play, stop and seek gets a new serial number. Audio, end-of-media and failure
//   reports carry the serial they belong to; the callback drops chunks of older serials and
//   the UI thread ignores reports of older ones, so late results of a command are harmless.
// - Shared fields: commands_ (UI thread to decode thread) only under commands_.mutex, which
//   the decode thread never holds while decoding or calling SDL; request_ and report_
//   atomics only; the ring is single-producer (decode thread), single-consumer (callback).
//   ring_, renderer_ and decodeThread_ are made on the UI thread at the first play and
//   live until the engine goes; the decode thread is joined before the others go.
// - Wake-ups: every command, the play request included, is changed under commands_.mutex
//   and then notified, so the decode thread never misses one and waits for commands
//   without a timeout. The audio callback must not take the lock, so its notifications
//   (audio taken, faded out, end reached) can fall between the decode thread's check and
//   its wait and be missed; those waits rely on their timeouts: while playing, a quarter
//   of a second past the time the ring is due to reach its refill point or play out (an
//   end is then reported late by that much at most), and 20 ms while fading out. The
//   waits of a paused device are the idle close itself, and the wait without a device is
//   the retry interval, not backstops. A lost device's callback notifies on every buffer.
//   A turn of the loop is reported the same way as an end, and late by as much at most.
#include "platform/media/MediaEngine.h"

#include "platform/media/Mp3Decoder.h"
#include "platform/media/NativePath.h"
#include "platform/media/PulseOutput.h"
#include "platform/media/StreamSample.h"
#include "platform/media/TagCompactor.h"

#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace platform {
namespace {

// About 7.4 s of audio: the decode thread wakes when 1.1 s are left and decodes the rest in
// one go. Every wake-up of the decoder costs about as much as decoding 0.4 s of audio, since
// a decoder that slept starts cold (caches, clock); runs of 6 s keep that small.
constexpr size_t kRingChunks = 320;
constexpr size_t kRefillChunks = 48;
// Between two writes to a server's queue the position runs on in real time, as far as the
// queue reaches at most: the output holds the position just as far on when it stops.
constexpr int64_t kMaxRunOnFrames = PulseOutput::kQueuedFrames;

// Perceived loudness follows the cube of the amplitude factor closely enough: the volume
// scale sounds even, and 100 is exactly unity gain.
float gainForVolume(int percent) {
    const double v = percent / 100.0;
    return static_cast<float>(v * v * v);
}

// What the sound server's mixer calls the stream: the title, else the file's name.
std::string streamNameFor(const QString& path, const TrackTags& tags) {
    return (tags.title.isEmpty() ? displayPath(QFileInfo(path).completeBaseName()) : tags.title)
        .toStdString();
}

}  // namespace

MediaEngine::MediaEngine(MediaPlayer* owner) : owner_(owner) {}

MediaEngine::~MediaEngine() {
    close();
    decodeThread_.reset();
}

void MediaEngine::post(std::function<void()> call) {
    QMetaObject::invokeMethod(owner_, std::move(call), Qt::QueuedConnection);
}

void MediaEngine::notifyState(MediaPlayer::PlayState state) {
    post([owner = owner_, state] { emit owner->PlayStateChange(state); });
}

void MediaEngine::changeState(MediaPlayer::PlayState state) {
    state_ = state;
    notifyState(state);
}

// Asks the decode thread for the audio from `seconds` on, under a new serial.
void MediaEngine::requestStart(double seconds) {
    ++serial_;
    preparedSerial_ = serial_;
    preparedStart_ = seconds;
    request_.serial.store(serial_, std::memory_order_release);
    {
        std::lock_guard lock(commands_.mutex);
        commands_.serial = serial_;
        commands_.start = seconds;
    }
    commands_.wake.notify_one();
}

// The callback reads the request's atomic; the decode thread's wait reads the command, so
// it is changed under the lock and no wake-up is lost.
void MediaEngine::requestPlaying(bool playing) {
    request_.playing.store(playing, std::memory_order_release);
    {
        std::lock_guard lock(commands_.mutex);
        commands_.playing = playing;
    }
    commands_.wake.notify_one();
}

void MediaEngine::startDecodeThread() {
    if (decodeThread_) {
        return;
    }
    ring_ = std::make_unique<ChunkRing>(kRingChunks, kRefillChunks);
    renderer_ = std::make_unique<Renderer>(*ring_, request_, report_, commands_.wake);
    DecodeReports reports;
    reports.ended = [this](uint64_t serial) { post([this, serial] { onEnded(serial); }); };
    reports.failed = [this](uint64_t serial) { post([this, serial] { onFailed(serial); }); };
    reports.outputLost = [this] { post([this] { onOutputLost(); }); };
    reports.outputBack = [this] { post([this] { onOutputBack(); }); };
    reports.looped = [this](uint64_t serial) { post([this, serial] { onLooped(serial); }); };
    decodeThread_ =
        std::make_unique<DecodeThread>(commands_, *ring_, *renderer_, request_, report_, reports);
}

void MediaEngine::close() {
    ++opened_;
    scan_.reset();
    request_.playing.store(false, std::memory_order_release);
    ++serial_;
    preparedSerial_ = 0;
    request_.serial.store(serial_, std::memory_order_release);
    {
        std::lock_guard lock(commands_.mutex);
        commands_.decoder.reset();
        commands_.mediaChanged = true;
        commands_.serial = serial_;
        commands_.start = 0.0;
        commands_.playing = false;
    }
    commands_.wake.notify_one();
    url_.clear();
    media_ = MediaInfo{};
    pendingPosition_ = 0.0;
    playWanted_ = false;
    state_ = MediaPlayer::Stopped;
}

void MediaEngine::open(const QString& path, MediaFile file) {
    close();
    url_ = path;
    if (path.isEmpty()) {
        return;
    }
    if (!file.isOpen()) {
        file = MediaFile::open(nativePath(path).toStdString());
    }
    if (!file.isOpen()) {
        return;
    }
    media_.readable = true;
    const ReadAt readAt = [&file](int64_t offset, void* buffer, int64_t bytes) {
        return file.readAt(offset, buffer, bytes);
    };
    media_.probe = probeMpegAudio(readAt, file.size());
    media_.tags = readTrackTags(compactTagBytes(readAt, file.size()));
    if (media_.probe.fileType.empty()) {
        return;
    }
    auto decoder =
        Mp3Decoder::open(file.duplicate(), media_.probe.audioOffset, media_.probe.audioEnd);
    if (!decoder) {
        return;
    }
    media_.decodable = true;
    media_.sampleRate = decoder->sampleRate();
    if (media_.probe.infoFrame) {
        // The Xing frame's figures are the file's when the file holds the stream it
        // describes (and tags); a file cut short, or one with more after that stream
        // (junk, another stream), is measured by the scan.
        const int64_t audioBytes = media_.probe.audioEnd - media_.probe.audioOffset;
        const int64_t said = media_.probe.infoStreamBytes;
        media_.lengthSamples = decoder->lengthSamples();
        if (said > audioBytes) {
            media_.lengthSamples =
                static_cast<int64_t>(static_cast<double>(media_.lengthSamples) * audioBytes / said);
        }
        media_.lengthFinal =
            said == 0 || (said <= file.size() && said >= audioBytes - kMaxFreeFormatFrame);
        media_.bitrateKbps = decoder->headerBitrateKbps();
        if (media_.probe.firstFrame.bitrateKbps == 0) {
            // Free format: the frames' lengths give the figure (libmpg123's is a little off).
            media_.bitrateKbps = sampleMpegStream(readAt, media_.probe).bitrateKbps;
        }
        media_.constantBitrate = decoder->declaredConstantBitrate() && media_.bitrateKbps > 0;
        media_.declaredFrames = decoder->declaredFrames();
    } else {
        const StreamSample sample = sampleMpegStream(readAt, media_.probe);
        media_.lengthSamples = sample.samples > 0 ? sample.samples : decoder->lengthSamples();
        media_.lengthFinal = sample.constantBitrate;
        media_.bitrateKbps = sample.samples > 0 ? sample.bitrateKbps : decoder->headerBitrateKbps();
        media_.constantBitrate = sample.samples > 0 ? sample.constantBitrate : true;
    }
    // Only a walk over all frames gives the length of a file without a Xing frame, or of
    // one cut short, and tells a constant bitrate from a variable one for sure: in the
    // background, reported by a queued call.
    scan_ = std::make_unique<LengthScan>(
        file.duplicate(), media_.probe, [this, owner = owner_, opened = opened_] {
            QMetaObject::invokeMethod(
                owner, [this, opened] { onScanned(opened); }, Qt::QueuedConnection);
        });
    {
        std::lock_guard lock(commands_.mutex);
        commands_.decoder = std::move(decoder);
        commands_.streamName = streamNameFor(path, media_.tags);
        commands_.mediaChanged = true;
    }
    commands_.wake.notify_one();
    requestStart(0.0);
}

// The walk over the whole stream, once it is back whole.
const StreamScan* MediaEngine::scanResult() const {
    const StreamScan* scan = scan_ ? scan_->result() : nullptr;
    return scan && scan->complete && scan->frames > 0 ? scan : nullptr;
}

// The frames counted as libmpg123 plays them: a Xing/LAME frame's delay and padding are
// trimmed, unless the stream holds fewer frames than that frame says (libmpg123 then
// trims nothing).
int64_t MediaEngine::lengthSamples() const {
    const StreamScan* scan = scanResult();
    if (!scan) {
        return media_.lengthSamples;
    }
    if (media_.declaredFrames <= 0 || scan->frames < media_.declaredFrames) {
        return scan->samples;
    }
    const int64_t declared = media_.declaredFrames * media_.probe.firstFrame.samplesPerFrame;
    return media_.lengthSamples + (scan->samples - declared);
}

bool MediaEngine::constantBitrate() const {
    const StreamScan* scan = scanResult();
    return scan ? scan->constantBitrate && scan->bitrateKbps > 0 : media_.constantBitrate;
}

int MediaEngine::bitrateKbps() const {
    const StreamScan* scan = scanResult();
    return scan ? scan->bitrateKbps : media_.bitrateKbps;
}

bool MediaEngine::lengthFinal() const {
    return !media_.decodable || media_.lengthFinal || (scan_ && scan_->result());
}

void MediaEngine::onScanned(uint64_t opened) {
    if (opened != opened_ || !media_.decodable) {
        return;
    }
    if (!media_.lengthFinal || lengthSamples() != media_.lengthSamples ||
        bitrateKbps() != media_.bitrateKbps || constantBitrate() != media_.constantBitrate) {
        emit owner_->DurationChange();
    }
}

double MediaEngine::duration() const {
    if (!media_.decodable || media_.sampleRate <= 0) {
        return 0.0;
    }
    return static_cast<double>(lengthSamples()) / media_.sampleRate;
}

void MediaEngine::play() {
    if (url_.isEmpty()) {
        return;
    }
    if (!media_.decodable) {
        post([owner = owner_] { emit owner->MediaError(); });
        return;
    }
    if (state_ == MediaPlayer::Playing) {
        return;
    }
    if (!outputAvailable_) {
        playWanted_ = true;
        return;
    }
    if (state_ == MediaPlayer::Stopped &&
        !(preparedSerial_ == serial_ && preparedStart_ == pendingPosition_)) {
        requestStart(pendingPosition_);
    }
    preparedSerial_ = 0;
    requestPlaying(true);
    startDecodeThread();
    changeState(MediaPlayer::Playing);
}

void MediaEngine::pause() {
    playWanted_ = false;
    if (state_ != MediaPlayer::Playing) {
        return;
    }
    pendingPosition_ = position();
    requestPlaying(false);
    changeState(MediaPlayer::Paused);
}

void MediaEngine::stop() {
    if (url_.isEmpty()) {
        return;
    }
    playWanted_ = false;
    requestPlaying(false);
    pendingPosition_ = 0.0;
    requestStart(0.0);
    changeState(MediaPlayer::Stopped);
}

// Played to the end, or sought there: stopped, and the next play starts at the beginning.
// With the loop on, a turn instead; the decoder makes the turns of a media played through,
// this one is for a seek to the end and for a loop turned on once the end was queued.
void MediaEngine::endOfMedia() {
    if (loop_ && state_ != MediaPlayer::Stopped) {
        pendingPosition_ = 0.0;
        requestStart(0.0);
        post([owner = owner_] { emit owner->Looped(); });
        return;
    }
    stop();
}

void MediaEngine::onLooped(uint64_t serial) {
    if (serial == serial_ && state_ != MediaPlayer::Stopped) {
        emit owner_->Looped();
    }
}

void MediaEngine::setLoop(bool on) {
    loop_ = on;
    request_.loop.store(on, std::memory_order_relaxed);
}

void MediaEngine::onEnded(uint64_t serial) {
    if (serial == serial_ && state_ == MediaPlayer::Playing) {
        endOfMedia();
    }
}

void MediaEngine::onFailed(uint64_t serial) {
    if (serial != serial_ || state_ == MediaPlayer::Stopped) {
        return;
    }
    requestPlaying(false);
    pendingPosition_ = 0.0;
    requestStart(0.0);
    state_ = MediaPlayer::Stopped;
    emit owner_->MediaError();
}

// Paused where the listener last heard it; the audio is asked for again from there, since
// what the lost device was given but did not play is gone.
void MediaEngine::onOutputLost() {
    if (state_ == MediaPlayer::Playing) {
        playWanted_ = true;
        pendingPosition_ = position();
        requestPlaying(false);
        requestStart(pendingPosition_);
        changeState(MediaPlayer::Paused);
    }
    if (std::exchange(outputAvailable_, false)) {
        post([owner = owner_] { emit owner->OutputUnavailable(); });
    }
}

void MediaEngine::onOutputBack() {
    if (outputAvailable_) {
        return;
    }
    outputAvailable_ = true;
    post([owner = owner_] { emit owner->OutputAvailable(); });
    if (std::exchange(playWanted_, false)) {
        play();
    }
}

double MediaEngine::position() const {
    if (state_ == MediaPlayer::Stopped ||
        report_.serial.load(std::memory_order_acquire) != serial_) {
        return pendingPosition_;
    }
    const int64_t heardAt = report_.heardAtNs.load(std::memory_order_acquire);
    int64_t frame = report_.heardFrame.load(std::memory_order_relaxed);
    if (heardAt != 0) {
        if (state_ != MediaPlayer::Playing) {
            return pendingPosition_;  // the output has not yet held where it was paused
        }
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        frame += std::min<int64_t>((now - heardAt) * kOutputRate / 1000000000, kMaxRunOnFrames);
    }
    return std::min(static_cast<double>(frame) / kOutputRate, duration());
}

void MediaEngine::setPosition(double seconds) {
    if (!media_.decodable) {
        return;
    }
    const double length = duration();
    if (!(seconds > 0.0)) {
        seconds = 0.0;  // also NaN
    }
    if (seconds >= length) {
        endOfMedia();
        return;
    }
    pendingPosition_ = seconds;
    if (state_ != MediaPlayer::Stopped) {
        requestStart(seconds);
    }
}

void MediaEngine::setVolume(int percent) {
    volume_ = std::clamp(percent, 0, 100);
    request_.gain.store(gainForVolume(volume_), std::memory_order_relaxed);
    // A server's queue is rewritten with the new volume.
    {
        std::lock_guard lock(commands_.mutex);
        ++commands_.volumeChanges;
    }
    commands_.wake.notify_one();
}

QString MediaEngine::bitrateText() const {
    if (!media_.decodable) {
        return {};
    }
    const double seconds = duration();
    // The bytes of the stream alone: junk after it is no part of its bitrate.
    int64_t audioBytes = media_.probe.audioEnd - media_.probe.audioOffset;
    if (const StreamScan* scan = scanResult()) {
        audioBytes = scan->bytes;
    } else if (media_.probe.infoStreamBytes > 0) {
        audioBytes = std::min(audioBytes, media_.probe.infoStreamBytes);
    }
    if (constantBitrate() || seconds <= 0.0 || audioBytes <= 0) {
        return QString::number(int64_t(bitrateKbps()) * 1000);
    }
    const double kbps = static_cast<double>(audioBytes) * 8.0 / seconds / 1000.0;
    return QString::number(std::llround(kbps) * 1000);
}

QString MediaEngine::attribute(const QString& name) const {
    if (name == QLatin1String("Filetype")) {
        return QString::fromStdString(media_.probe.fileType);
    }
    if (name == QLatin1String("Bitrate")) {
        return bitrateText();
    }
    const TrackTags& t = media_.tags;
    if (name == QLatin1String("Album")) {
        return t.album;
    }
    if (name == QLatin1String("Title")) {
        return t.title;
    }
    if (name == QLatin1String("Author")) {
        return t.artist;
    }
    if (name == QLatin1String("Description")) {
        return t.comment;
    }
    if (name == QLatin1String("Genre")) {
        return t.genre;
    }
    if (name == QLatin1String("WM/Year")) {
        return t.year;
    }
    return {};
}

bool MediaEngine::isReadOnlyAttribute(const QString& name) const {
    if (!media_.readable) {
        return false;
    }
    if (name == QLatin1String("Duration")) {
        return lengthFinal();
    }
    return name == QLatin1String("Bitrate") || name == QLatin1String("Filetype");
}

}  // namespace platform
