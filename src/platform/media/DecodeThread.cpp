#include "platform/media/DecodeThread.h"

#include "platform/media/Mp3Decoder.h"
#include "platform/media/Producer.h"

#include <pthread.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace platform {
namespace {

constexpr size_t kStartChunks = 4;  // decoded before the device starts
// A sound server takes what it is given at once, as far as its own latency goes: it is
// given its whole queue's worth from the start (about 1.1 s, a few milliseconds to decode)
// when it starts or plays on, and when a new command replaces what it holds.
constexpr size_t kServerStartChunks = 48;
// While playing, the callback wakes the decode thread when the ring is down to its refill
// point or the end has been heard. The wait's timeout is set a little past the moment that
// is due, in case the notification fell just before the wait; it is also the longest time
// a lost device goes unnoticed.
constexpr auto kWakeMargin = std::chrono::milliseconds(250);
constexpr auto kDeviceCheck = std::chrono::seconds(2);
constexpr auto kFadeCheck = std::chrono::milliseconds(20);
// A paused or stopped device is closed after a second, so the mixer shows the stream gone;
// for a driver no mixer sees, it is held after a few seconds and closed after a while.
constexpr auto kIdleStreamClose = std::chrono::seconds(1);
constexpr auto kIdleDeviceHold = std::chrono::seconds(4);
constexpr auto kIdleDeviceClose = std::chrono::seconds(10);
// Without a device, another is tried this often while media is loaded.
constexpr auto kOutputRetry = std::chrono::milliseconds(1500);

int64_t toFrames(double seconds) {
    return static_cast<int64_t>(std::llround(seconds * kOutputRate));
}

std::chrono::milliseconds playTime(size_t chunks) {
    return std::chrono::milliseconds(static_cast<int64_t>(chunks) * kChunkFrames * 1000 /
                                     kOutputRate);
}

}  // namespace

DecodeThread::DecodeThread(DecodeCommands& commands, ChunkRing& ring, Renderer& renderer,
                           const OutputRequest& request, OutputReport& report,
                           DecodeReports reports)
    : commands_(commands),
      ring_(ring),
      renderer_(renderer),
      request_(request),
      report_(report),
      reports_(std::move(reports)),
      thread_([this] { run(); }) {}

DecodeThread::~DecodeThread() {
    {
        std::lock_guard lock(commands_.mutex);
        commands_.exit = true;
    }
    commands_.wake.notify_one();
    thread_.join();
}

void DecodeThread::run() {
    pthread_setname_np(pthread_self(), "decode");
    std::unique_lock lock(commands_.mutex);
    while (!commands_.exit) {
        Pass pass = takeCommands();
        lock.unlock();
        apply(pass);
        driveDevice();
        lock.lock();
        if (!commandWaiting() && !turnHeard()) {
            waitForWork(lock);
        }
    }
    lock.unlock();
    output_.close();
}

// Under the lock.
DecodeThread::Pass DecodeThread::takeCommands() {
    Pass pass;
    pass.mediaChanged = std::exchange(commands_.mediaChanged, false);
    if (pass.mediaChanged) {
        pass.decoder = std::move(commands_.decoder);
        pass.streamName = std::move(commands_.streamName);
    }
    pass.newSerial = commands_.serial != serial_;
    pass.serial = commands_.serial;
    pass.start = commands_.start;
    pass.playing = commands_.playing;
    pass.volumeChanged = commands_.volumeChanges != volumeChanges_;
    volumeChanges_ = commands_.volumeChanges;
    return pass;
}

void DecodeThread::apply(Pass& pass) {
    if (std::exchange(idleTooLong_, false) && output_.isPaused()) {
        output_.close();
    }
    if (std::exchange(idleAWhile_, false) && output_.isPaused()) {
        if (output_.seenByMixer()) {
            output_.close();
        } else {
            output_.holdPaused();
        }
    }
    if (pass.mediaChanged) {
        producer_ = pass.decoder ? std::make_unique<Producer>(std::move(pass.decoder)) : nullptr;
        stage_ = Stage::Done;
        // Nothing loaded: no device, no wake-ups. A new track: a stream of its own name. A
        // server's stream fades out and is closed once idle, as after a pause: closed at once,
        // the server would cut off what it holds.
        if (!producer_ || output_.setStreamName(pass.streamName)) {
            if (output_.rewritesQueue()) {
                output_.setPaused(true);
            } else {
                output_.close();
            }
        }
    }
    if (pass.newSerial) {
        serial_ = pass.serial;
        refillDue_ = true;
        produced_ = toFrames(pass.start);
        commandStart_ = produced_;
        turnStartFrame_ = produced_;
        turnStartsNext_ = false;
        stage_ = producer_ ? Stage::Decoding : Stage::Done;
        if (producer_) {
            producer_->seek(pass.start);
        }
        if (!output_.isOpen() || output_.isPaused()) {
            renderer_.restart(serial_, produced_);
        } else {
            switchDue_ = output_.rewritesQueue();
        }
    }
    playing_ = pass.playing;
    if (pass.volumeChanged) {
        output_.followVolume();
    }
}

// A paused server's queue was taken back from the listener on: the renderer starts over
// there (or at the start of a command given since), for the next play.
void DecodeThread::restartWhereHeard() {
    const bool same = report_.serial.load(std::memory_order_acquire) == serial_;
    const int64_t frame = same ? report_.heardFrame.load(std::memory_order_relaxed) : commandStart_;
    if (producer_) {
        producer_->seek(static_cast<double>(frame) / kOutputRate);
        stage_ = Stage::Decoding;
    }
    produced_ = frame;
    turnStartFrame_ = frame;
    turnStartsNext_ = false;
    renderer_.restart(serial_, frame);
}

void DecodeThread::driveDevice() {
    if (output_.isLost()) {
        // The UI thread pauses at what was heard, and asks for the audio from there.
        output_.close();
        // One try at once: a sound server that restarts is back within it.
        outputLost_ = true;
        retryAt_ = std::chrono::steady_clock::now();
        reports_.outputLost();
    }
    // A new command while a server's queue plays: the queue goes over to it at once.
    if (std::exchange(switchDue_, false) && producer_ && playing_ && output_.rewritesQueue() &&
        !output_.isPaused()) {
        output_.switchAudio([this] { fill(kServerStartChunks); });
        refillDue_ = true;
    }
    // A running device is refilled from its refill point on, in one long run, and at once
    // for a new command; a wake-up on the way (the device check) decodes nothing. A paused
    // server's queue is decoded for only once it plays: the renderer then starts over.
    const bool serverPaused = output_.rewritesQueue() && !playing_;
    if (producer_ && !serverPaused &&
        (output_.isPaused() || refillDue_ || ring_.filled() <= ring_.refillAt())) {
        fill(playing_ && output_.isPaused() ? kStartChunks : ring_.capacity());
        refillDue_ = false;
        output_.topUp();
    }
    // Opened only now, with the start decoded, and unpaused at once below: the device's
    // thread starts on a buffer as it opens, and one it finds paused is a device period of
    // silence (93 ms) before the first sound.
    openOutput();
    const size_t startChunks = output_.rewritesQueue() ? kServerStartChunks : kStartChunks;
    if (producer_ && playing_ && output_.isOpen() && output_.isPaused()) {
        fill(startChunks);
    }
    if (output_.isOpen()) {
        if (playing_ && output_.isPaused() &&
            (ring_.filled() >= startChunks || stage_ >= Stage::EndQueued)) {
            output_.setPaused(false);
            if (producer_) {
                fill(ring_.capacity());
                output_.topUp();
            }
        } else if (!playing_ && !output_.isPaused() &&
                   (output_.rewritesQueue() || report_.silent.load(std::memory_order_acquire))) {
            output_.setPaused(true);
            if (output_.rewritesQueue()) {
                restartWhereHeard();
            }
        }
    }
    if (turnHeard()) {
        turnsReported_ = report_.turnsHeard.load(std::memory_order_acquire);
        reports_.looped(report_.turnSerial.load(std::memory_order_relaxed));
    }
    if (endHeard()) {
        stage_ = Stage::Done;
        reports_.ended(serial_);
    }
}

// Decodes into the ring until it holds `target` chunks, the media ends or a new command
// arrives.
void DecodeThread::fill(size_t target) {
    while (stage_ < Stage::EndQueued && ring_.filled() < target &&
           request_.serial.load(std::memory_order_acquire) == serial_) {
        AudioChunk* chunk = ring_.writeSlot();
        if (!chunk) {
            return;
        }
        chunk->serial = serial_;
        chunk->startFrame = produced_;
        chunk->endOfStream = false;
        chunk->turnStart = turnStartsNext_;
        chunk->frames = 0;
        if (stage_ == Stage::Decoded) {
            chunk->turnStart = false;
            chunk->endOfStream = true;
            ring_.publish();
            stage_ = Stage::EndQueued;
            return;
        }
        size_t frames = 0;
        const auto status = producer_->produce(chunk->samples, kChunkFrames, frames);
        if (status == Producer::Status::Error) {
            fail();
            return;
        }
        if (status == Producer::Status::End) {
            // The loop goes on from the start, unless this turn gave no audio at all.
            if (request_.loop.load(std::memory_order_acquire) && produced_ > turnStartFrame_) {
                producer_->seek(0.0);
                turnStartFrame_ = produced_;
                turnStartsNext_ = true;
            } else {
                stage_ = Stage::Decoded;
            }
            continue;
        }
        chunk->frames = static_cast<uint32_t>(frames);
        produced_ += static_cast<int64_t>(frames);
        turnStartsNext_ = false;
        ring_.publish();
    }
}

// While playing, a device is opened when needed; without one, another is tried at the
// retry interval whatever the play state, so the UI thread learns when sound is back.
void DecodeThread::openOutput() {
    if (!producer_ || output_.isOpen()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (outputLost_ ? now < retryAt_ : !playing_) {
        return;
    }
    if (!output_.open(renderer_, request_, report_, commands_.wake)) {
        retryAt_ = now + kOutputRetry;
        if (!std::exchange(outputLost_, true)) {
            reports_.outputLost();
        }
        return;
    }
    if (std::exchange(outputLost_, false)) {
        reports_.outputBack();
    }
}

void DecodeThread::fail() {
    stage_ = Stage::Done;
    reports_.failed(serial_);
}

// The end marker, or with the loop turned off, the start of a turn nobody plays.
bool DecodeThread::endHeard() const {
    return stage_ != Stage::Done && report_.endedSerial.load(std::memory_order_acquire) == serial_;
}

bool DecodeThread::turnHeard() const {
    return report_.turnsHeard.load(std::memory_order_acquire) != turnsReported_;
}

// Under the lock.
bool DecodeThread::commandWaiting() const {
    return commands_.exit || commands_.mediaChanged || commands_.serial != serial_ ||
           commands_.playing != playing_ || commands_.volumeChanges != volumeChanges_;
}

// Under the lock; returns when a command may be waiting or the device needs attention.
void DecodeThread::waitForWork(std::unique_lock<std::mutex>& lock) {
    const bool running = output_.isOpen() && !output_.isPaused();
    if (running && playing_) {
        // With more to decode, the wait lasts until the ring is down to its refill point;
        // with the end queued, until the ring has played out.
        const bool moreToQueue = stage_ < Stage::EndQueued;
        const size_t filled = ring_.filled();
        const size_t untilWanted = !moreToQueue                ? filled
                                   : filled > ring_.refillAt() ? filled - ring_.refillAt()
                                                               : 0;
        report_.producerWaiting.store(moreToQueue, std::memory_order_release);
        commands_.wake.wait_for(
            lock,
            std::min<std::chrono::milliseconds>(playTime(untilWanted) + kWakeMargin, kDeviceCheck),
            [this, moreToQueue] {
                return commandWaiting() || endHeard() || turnHeard() || output_.isLost() ||
                       (moreToQueue && !report_.producerWaiting.load(std::memory_order_acquire));
            });
    } else if (running) {
        commands_.wake.wait_for(lock, kFadeCheck, [this] {
            return commandWaiting() || turnHeard() ||
                   report_.silent.load(std::memory_order_acquire);
        });
    } else if (output_.isOpen() && !output_.isHeld()) {
        // Paused or stopped: a paused SDL device still wakes its thread for every buffer,
        // and a mixer shows its stream as playing, so a device left idle a second is closed
        // (where no mixer sees it, held after a few seconds and closed after a while); the
        // next play reopens it or lets it go on.
        const auto idle = output_.seenByMixer() ? kIdleStreamClose : kIdleDeviceHold;
        idleAWhile_ = !commands_.wake.wait_for(lock, idle, [this] { return commandWaiting(); });
    } else if (output_.isOpen()) {
        idleTooLong_ = !commands_.wake.wait_for(lock, kIdleDeviceClose - kIdleDeviceHold,
                                                [this] { return commandWaiting(); });
    } else if (outputLost_ && producer_) {
        commands_.wake.wait_until(lock, retryAt_, [this] { return commandWaiting(); });
    } else {
        commands_.wake.wait(lock, [this] { return commandWaiting(); });
    }
}

}  // namespace platform
