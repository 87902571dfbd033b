/*
 * Copies queued audio chunks into the device's buffer, scaled by a fade and a gain that move in
 * small steps, and reports how far the listener has got. Each render() call reads the requested
 * command once; while serial_ differs from it, old audio fades out before takeWantedSerial() drops
 * what is left. noteHanded() and noteSilenceAfterEnd() set positions back by the latency before
 * publishHeard() stores them.
 */
#include "platform/media/Renderer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {
namespace {

constexpr float kRampStep = 1.0f / Renderer::kRampFrames;

// Moves by one ramp step at most, so a gain going from 1.0 to 0.5 takes 128 frames.
float stepToward(float value, float target) {
    return value + std::clamp(target - value, -kRampStep, kRampStep);
}

}  // namespace

void Renderer::fillSilence(float* out, int frames) {
    std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * kOutputChannels);
}

void Renderer::notify() {
    wake_.notify_one();
}

void Renderer::restart(uint64_t serial, int64_t startFrame) {
    ring_.clear();
    serial_ = serial;
    offset_ = 0;
    fade_ = 0.0f;
    floor_ = startFrame;
    started_ = false;
    turnBase_ = 0;
    nextTurn_ = -1;
    endHanded_ = false;
    endReported_ = false;
    // The position goes out before the serial's release store, so a reader that acquires the new
    // serial does not see the old command's frame.
    report_.heardFrame.store(startFrame, std::memory_order_relaxed);
    report_.serial.store(serial, std::memory_order_release);
}

void Renderer::takeWantedSerial(uint64_t wanted) {
    // A chunk newer than wanted stays: the request may have moved on since this render read it,
    // and a later render needs that chunk.
    while (const AudioChunk* chunk = ring_.readSlot()) {
        if (chunk->serial >= wanted) {
            break;
        }
        ring_.release();
    }
    if (report_.producerWaiting.exchange(false, std::memory_order_acq_rel)) {
        notify();
    }
    serial_ = wanted;
    offset_ = 0;
    fade_ = 0.0f;
    started_ = false;
    turnBase_ = 0;
    nextTurn_ = -1;
    endHanded_ = false;
    endReported_ = false;
}

void Renderer::skipToWanted() {
    takeWantedSerial(request_.serial.load(std::memory_order_acquire));
}

void Renderer::noteSilenceAfterEnd(int frames) {
    if (!endHanded_ || endReported_) {
        return;
    }
    silenceSinceEnd_ += frames;
    // With a latency of 4096 and the end at 10000, 1000 frames of silence put the listener at
    // 6904; the end counts as heard once 4096 are handed over.
    const int64_t heard = endFrame_ + silenceSinceEnd_ - latency_;
    if (heard < endFrame_) {
        publishHeard(std::max(floor_, heard));
        return;
    }
    endReported_ = true;
    publishHeard(endFrame_);
    if (report_.endedSerial.exchange(serial_, std::memory_order_acq_rel) != serial_) {
        notify();
    }
}

void Renderer::noteHanded(int64_t handedFrame) {
    publishHeard(std::max(floor_, handedFrame - latency_));
}

void Renderer::publishHeard(int64_t frame) {
    // Frames count on across turns: with a turn starting at 100000, frame 100300 is published as
    // 300, while frames before it still use the old base.
    if (nextTurn_ >= 0 && frame >= nextTurn_) {
        turnBase_ = std::exchange(nextTurn_, -1);
        report_.turnSerial.store(serial_, std::memory_order_relaxed);
        report_.turnsHeard.fetch_add(1, std::memory_order_release);
        notify();
    }
    report_.heardFrame.store(frame - turnBase_, std::memory_order_relaxed);
}

int Renderer::render(float* out, int frames, bool untilUnderrun) {
    const uint64_t wanted = request_.serial.load(std::memory_order_acquire);
    const bool playing = request_.playing.load(std::memory_order_acquire);
    const float targetGain = applyGain_ ? request_.gain.load(std::memory_order_relaxed) : 1.0f;
    const bool loop = request_.loop.load(std::memory_order_relaxed);
    // The negative start value makes the first render adopt the gain at once instead of ramping to
    // it.
    if (gain_ < 0.0f) {
        gain_ = targetGain;
    }
    sounding_ = false;
    lastHanded_ = -1;
    int done = 0;
    while (done < frames) {
        const AudioChunk* chunk = ring_.readSlot();
        const bool switching = serial_ != wanted;
        const bool ours = chunk && chunk->serial == serial_;
        // With the loop turned off, the next turn is not played: the media ends there.
        const bool turn = ours && chunk->turnStart && offset_ == 0;
        const bool atEnd = ours && (chunk->endOfStream || (turn && !loop));
        const bool haveData = ours && !atEnd;
        // Old audio fades out first if any is left to play; taking the new serial makes switching
        // false on the next pass, so this happens once per render at most.
        if (switching && (fade_ <= 0.0f || !haveData)) {
            takeWantedSerial(wanted);
            continue;
        }
        // The end chunk is not released here, so later renders find it again; the flag keeps the
        // silence count from starting over.
        if (atEnd && !endHanded_) {
            endHanded_ = true;
            endFrame_ = chunk->startFrame;
            silenceSinceEnd_ = 0;
        }
        if (!haveData || (!playing && fade_ <= 0.0f)) {
            if (!haveData) {
                fade_ = 0.0f;  // an underrun: what comes next fades in
            }
            if (!playing && !report_.silent.exchange(true, std::memory_order_acq_rel)) {
                notify();
            }
            if (untilUnderrun && !atEnd && playing) {
                // What was handed over is heard sooner than the latency asked for says.
                latency_ -= frames - done;
                if (lastHanded_ >= 0) {
                    noteHanded(lastHanded_);
                }
                return done;
            }
            sounding_ = false;
            fillSilence(out + done * kOutputChannels, frames - done);
            if (atEnd) {
                noteSilenceAfterEnd(frames - done);
            }
            return frames;
        }
        sounding_ = true;
        report_.silent.store(false, std::memory_order_relaxed);
        if (turn && !switching && nextTurn_ != chunk->startFrame) {
            if (nextTurn_ >= 0) {
                publishHeard(nextTurn_);  // a turn shorter than the device's buffer
            }
            nextTurn_ = chunk->startFrame;
        }
        if (!started_) {
            started_ = true;
            floor_ = chunk->startFrame + offset_;
            publishHeard(floor_);
            report_.serial.store(serial_, std::memory_order_release);
        }
        const bool fadingOut = switching || !playing;
        const float fadeTarget = fadingOut ? 0.0f : 1.0f;
        const float* in = chunk->samples + offset_ * kOutputChannels;
        const int available = static_cast<int>(chunk->frames - offset_);
        const int count = std::min(frames - done, available);
        float* o = out + done * kOutputChannels;
        int used = 0;
        if (!fadingOut && fade_ >= 1.0f && gain_ == targetGain) {
            // Steady playback: one gain for the whole stretch.
            for (int k = 0; k < count * kOutputChannels; ++k) {
                o[k] = in[k] * gain_;
            }
            used = count;
        }
        for (; used < count; ++used) {
            const float fade = stepToward(fade_, fadeTarget);
            // From full volume 255 frames still sound; the 256th step reaches zero, and that frame
            // is not consumed.
            if (fade <= 0.0f) {
                break;  // faded out: this frame stays for when playback goes on
            }
            fade_ = fade;
            gain_ = stepToward(gain_, targetGain);
            const float g = fade_ * gain_;
            o[0] = in[0] * g;
            o[1] = in[1] * g;
            o += kOutputChannels;
            in += kOutputChannels;
        }
        offset_ += static_cast<uint32_t>(used);
        done += used;
        const int64_t handed = chunk->startFrame + offset_;
        if (offset_ == chunk->frames) {
            ring_.release();
            offset_ = 0;
            // The producer is woken at the refill mark, not for each chunk, and the exchange
            // clears its flag so one wait gets one wake-up.
            if (ring_.filled() <= ring_.refillAt() &&
                report_.producerWaiting.exchange(false, std::memory_order_acq_rel)) {
                notify();
            }
        }
        if (used < count) {
            fade_ = 0.0f;
            if (!switching) {
                // Playing on from 20000 with a latency of 4096, 512 more frames would give 16416;
                // the floor keeps the report at 20000.
                floor_ = handed;  // paused: everything handed over has been heard
                publishHeard(handed);
            }
            continue;
        }
        if (!switching) {
            noteHanded(handed);
            lastHanded_ = handed;
        }
    }
    return frames;
}

}  // namespace platform
