// Threads of the media player component, and their rules:
//
// - The UI thread owns everything of the open media except the decoder: the path, the probe,
//   the tags (TagLib runs on this thread only) and the play state. Its calls return within
//   a few milliseconds: they set atomics and post commands, and never wait for the decoder.
// - The decode thread (started at the first play) owns the decoder and the SDL device: it
//   opens, pauses and closes the device, decodes into the chunk ring and reports the end
//   of the media and failures to the UI thread as queued calls. The device stays open
//   while media is loaded, paused whenever nothing plays, and is closed when no media is
//   loaded or it has been idle for a while.
// - SDL's audio callback runs Renderer::render() only: it copies from the ring, never reads
//   a file, allocates or takes a lock; it wakes the decode thread with notify_one().
// - A length scan (files without a LAME/Xing frame) runs on its own thread on its own
//   decoder and hands back one number.
// - Every play, stop and seek gets a new serial number. Audio, end-of-media and failure
//   reports carry the serial they belong to; the callback drops chunks of older serials and
//   the UI thread ignores reports of older ones, so late results of a command are harmless.
// - One lock, mutex_, guards the commands from the UI thread to the decode thread; the
//   decode thread never holds it while decoding or calling SDL.
#include "platform/media/MediaEngine.h"

#include "platform/media/MediaPlayer.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/media/Producer.h"

#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform {
namespace {

constexpr size_t kRingChunks = 32;  // about 0.74 s of audio
constexpr size_t kStartChunks = 4;  // decoded before the device starts
// A stream this small is scanned within the open; a larger one is worth no wait.
constexpr int64_t kScanInOpenBytes = 512 * 1024;
constexpr auto kScanWaitOnOpen = std::chrono::milliseconds(1);
constexpr auto kPlayingCheck = std::chrono::milliseconds(250);
constexpr auto kFadeCheck = std::chrono::milliseconds(20);
constexpr auto kIdleDeviceClose = std::chrono::seconds(10);

int64_t toFrames(double seconds) {
    return static_cast<int64_t>(std::llround(seconds * kOutputRate));
}

// Perceived loudness follows the cube of the amplitude factor closely enough: the volume
// scale sounds even, and 100 is exactly unity gain.
float gainForVolume(int percent) {
    const double v = percent / 100.0;
    return static_cast<float>(v * v * v);
}

}  // namespace

MediaEngine::MediaEngine(MediaPlayer* owner) : owner_(owner) {}

MediaEngine::~MediaEngine() {
    close();
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            exit_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }
}

void MediaEngine::post(std::function<void()> call) {
    QMetaObject::invokeMethod(owner_, std::move(call), Qt::QueuedConnection);
}

void MediaEngine::notifyState(int state) {
    post([owner = owner_, state] { emit owner->PlayStateChange(state); });
}

void MediaEngine::changeState(int state) {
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
        std::lock_guard lock(mutex_);
        commandSerial_ = serial_;
        commandStart_ = seconds;
    }
    wake_.notify_one();
}

void MediaEngine::startWorker() {
    if (worker_.joinable()) {
        return;
    }
    ring_ = std::make_unique<ChunkRing>(kRingChunks);
    renderer_ = std::make_unique<Renderer>(*ring_, request_, report_, wake_);
    worker_ = std::thread([this] { decodeLoop(); });
}

void MediaEngine::close() {
    cancelScan_ = true;
    if (scan_.valid()) {
        scan_.wait();
    }
    scan_ = {};
    cancelScan_ = false;
    request_.playing.store(false, std::memory_order_release);
    ++serial_;
    preparedSerial_ = 0;
    request_.serial.store(serial_, std::memory_order_release);
    {
        std::lock_guard lock(mutex_);
        pendingDecoder_.reset();
        mediaChanged_ = true;
        commandSerial_ = serial_;
        commandStart_ = 0.0;
    }
    wake_.notify_one();
    url_.clear();
    media_ = MediaInfo{};
    pendingPosition_ = 0.0;
    state_ = MediaPlayer::Stopped;
}

void MediaEngine::open(const QString& path) {
    close();
    url_ = path;
    if (path.isEmpty()) {
        return;
    }
    MediaFile file = MediaFile::open(QFile::encodeName(path).toStdString());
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
    media_.lengthSamples = decoder->lengthSamples();
    // Until the scan is back: a Xing frame says VBR, or the first frame tells the bitrate.
    media_.bitrateKbps = decoder->headerBitrateKbps();
    media_.constantBitrate = decoder->declaredConstantBitrate() && media_.bitrateKbps > 0;
    // Only a walk over all frames gives the length of a file without a Xing frame, or of
    // one cut short, and tells a constant bitrate from a variable one: in the background,
    // unless it is over within the few milliseconds an open may take.
    scan_ = std::async(std::launch::async, [copy = file.duplicate(), probe = media_.probe,
                                            cancel = &cancelScan_]() mutable {
        ScanResult result;
        result.survey =
            surveyMpegStream([&copy](int64_t offset, void* buffer,
                                     int64_t bytes) { return copy.readAt(offset, buffer, bytes); },
                             probe, [cancel] { return cancel->load(std::memory_order_relaxed); });
        auto scanner = Mp3Decoder::open(std::move(copy), probe.audioOffset, probe.audioEnd, cancel);
        if (scanner && scanner->scan()) {
            result.lengthSamples = scanner->lengthSamples();
        }
        return result;
    });
    if (media_.probe.audioEnd - media_.probe.audioOffset <= kScanInOpenBytes) {
        scan_.wait_for(kScanWaitOnOpen);
    }
    {
        std::lock_guard lock(mutex_);
        pendingDecoder_ = std::move(decoder);
        mediaChanged_ = true;
    }
    wake_.notify_one();
    requestStart(0.0);
}

void MediaEngine::takeScanResult() const {
    if (!scan_.valid() || scan_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    const ScanResult result = scan_.get();
    auto& media = const_cast<MediaInfo&>(media_);
    media.scanned = true;
    if (result.lengthSamples > 0) {
        media.lengthSamples = result.lengthSamples;
    }
    if (result.survey.frames > 0) {
        media.constantBitrate = result.survey.constantBitrate && result.survey.bitrateKbps > 0;
        media.bitrateKbps = result.survey.bitrateKbps;
    }
}

double MediaEngine::duration() const {
    takeScanResult();
    if (!media_.decodable || media_.sampleRate <= 0) {
        return 0.0;
    }
    return static_cast<double>(media_.lengthSamples) / media_.sampleRate;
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
    if (state_ == MediaPlayer::Stopped &&
        !(preparedSerial_ == serial_ && preparedStart_ == pendingPosition_)) {
        requestStart(pendingPosition_);
    }
    preparedSerial_ = 0;
    request_.playing.store(true, std::memory_order_release);
    startWorker();
    wake_.notify_one();
    changeState(MediaPlayer::Playing);
}

void MediaEngine::pause() {
    if (state_ != MediaPlayer::Playing) {
        return;
    }
    pendingPosition_ = position();
    request_.playing.store(false, std::memory_order_release);
    wake_.notify_one();
    changeState(MediaPlayer::Paused);
}

void MediaEngine::stop() {
    if (url_.isEmpty()) {
        return;
    }
    request_.playing.store(false, std::memory_order_release);
    pendingPosition_ = 0.0;
    requestStart(0.0);
    changeState(MediaPlayer::Stopped);
}

// Played to the end, or sought there: stopped, and the next play starts at the beginning.
void MediaEngine::endOfMedia() {
    stop();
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
    request_.playing.store(false, std::memory_order_release);
    pendingPosition_ = 0.0;
    requestStart(0.0);
    state_ = MediaPlayer::Stopped;
    emit owner_->MediaError();
}

double MediaEngine::position() const {
    if (state_ == MediaPlayer::Stopped ||
        report_.serial.load(std::memory_order_acquire) != serial_) {
        return pendingPosition_;
    }
    const double heard =
        static_cast<double>(report_.heardFrame.load(std::memory_order_relaxed)) / kOutputRate;
    return std::min(heard, duration());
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
}

QString MediaEngine::bitrateText() const {
    if (!media_.decodable) {
        return {};
    }
    const double seconds = duration();
    const int64_t audioBytes = media_.probe.audioEnd - media_.probe.audioOffset;
    if (media_.constantBitrate || seconds <= 0.0 || audioBytes <= 0) {
        return QString::number(int64_t(media_.bitrateKbps) * 1000);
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
    return media_.readable &&
           (name == QLatin1String("Bitrate") || name == QLatin1String("Filetype") ||
            name == QLatin1String("Duration"));
}

// ---- decode thread ----

void MediaEngine::decodeLoop() {
    AudioOutput output;
    std::unique_ptr<Producer> producer;
    uint64_t serial = 0;
    int64_t produced = 0;
    bool finished = true;   // no more audio for this serial (ended, or failed)
    bool endQueued = true;  // the end-of-stream chunk is in the ring
    bool endPosted = true;  // the UI thread was told
    uint64_t deviceFailedSerial = 0;
    bool idleTooLong = false;

    const auto fail = [&](uint64_t which) {
        finished = endQueued = endPosted = true;
        post([this, which] { onFailed(which); });
    };

    // Decodes into the ring until it holds `target` chunks, the media ends or a new
    // command arrives.
    const auto fill = [&](size_t target) {
        while (!endQueued && ring_->filled() < target &&
               request_.serial.load(std::memory_order_acquire) == serial) {
            AudioChunk* chunk = ring_->writeSlot();
            if (!chunk) {
                return;
            }
            chunk->serial = serial;
            chunk->startFrame = produced;
            chunk->endOfStream = false;
            chunk->frames = 0;
            if (finished) {
                chunk->endOfStream = true;
                ring_->publish();
                endQueued = true;
                return;
            }
            size_t frames = 0;
            const auto status = producer->produce(chunk->samples, kChunkFrames, frames);
            if (status == Producer::Status::Error) {
                fail(serial);
                return;
            }
            if (status == Producer::Status::End) {
                finished = true;
                continue;
            }
            chunk->frames = static_cast<uint32_t>(frames);
            produced += static_cast<int64_t>(frames);
            ring_->publish();
        }
    };

    std::unique_lock lock(mutex_);
    for (;;) {
        if (exit_) {
            break;
        }
        bool changedMedia = std::exchange(mediaChanged_, false);
        std::unique_ptr<Mp3Decoder> decoder;
        if (changedMedia) {
            decoder = std::move(pendingDecoder_);
        }
        const bool newSerial = commandSerial_ != serial;
        const uint64_t wantedSerial = commandSerial_;
        const double start = commandStart_;
        lock.unlock();

        if (std::exchange(idleTooLong, false) && output.isPaused()) {
            output.close();
        }
        if (changedMedia) {
            producer = decoder ? std::make_unique<Producer>(std::move(decoder)) : nullptr;
            finished = endQueued = endPosted = true;
            if (!producer) {
                output.close();  // nothing loaded: no device, no wake-ups
            }
        }
        if (newSerial) {
            serial = wantedSerial;
            produced = toFrames(start);
            finished = endQueued = endPosted = !producer;
            if (producer) {
                producer->seek(start);
            }
            if (!output.isOpen() || output.isPaused()) {
                renderer_->restart(serial, produced);
            }
        }
        const bool playing = request_.playing.load(std::memory_order_acquire);

        if (output.isLost()) {
            // Reopened below on the default device; the ring and the renderer go on as they
            // are, since the callback cannot run between the close and the open.
            output.close();
        }
        if (playing && producer && !output.isOpen() && deviceFailedSerial != serial &&
            !output.open(*renderer_)) {
            deviceFailedSerial = serial;
            fail(serial);
        }

        if (producer) {
            fill(playing && output.isPaused() ? kStartChunks : ring_->capacity());
        }
        if (output.isOpen()) {
            if (playing && output.isPaused() && (ring_->filled() >= kStartChunks || endQueued)) {
                output.setPaused(false);
                if (producer) {
                    fill(ring_->capacity());
                }
            } else if (!playing && !output.isPaused() &&
                       report_.silent.load(std::memory_order_acquire)) {
                output.setPaused(true);
            }
        }
        if (endQueued && !endPosted &&
            report_.endedSerial.load(std::memory_order_acquire) == serial) {
            endPosted = true;
            post([this, ended = serial] { onEnded(ended); });
        }

        lock.lock();
        const auto commandWaiting = [&] {
            return exit_ || mediaChanged_ || commandSerial_ != serial ||
                   request_.playing.load(std::memory_order_acquire) != playing;
        };
        if (commandWaiting()) {
            continue;
        }
        const bool running = output.isOpen() && !output.isPaused();
        if (running && playing) {
            report_.producerWaiting.store(true, std::memory_order_release);
            wake_.wait_for(lock, kPlayingCheck, [&] {
                return commandWaiting() ||
                       !report_.producerWaiting.load(std::memory_order_acquire) ||
                       (endQueued && !endPosted &&
                        report_.endedSerial.load(std::memory_order_acquire) == serial);
            });
        } else if (running) {
            wake_.wait_for(lock, kFadeCheck, [&] {
                return commandWaiting() || report_.silent.load(std::memory_order_acquire);
            });
        } else if (output.isOpen()) {
            // Paused or stopped: a paused SDL device still wakes its thread for every
            // buffer, so a device left idle this long is closed; the next play reopens it.
            idleTooLong = !wake_.wait_for(lock, kIdleDeviceClose, commandWaiting);
        } else {
            wake_.wait(lock, commandWaiting);
        }
    }
    lock.unlock();
    output.close();
}

}  // namespace platform
