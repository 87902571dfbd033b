#include "platform/media/PulseOutput.h"

#include "platform/media/ChunkRing.h"
#include "platform/media/PulseLibrary.h"
#include "platform/media/Renderer.h"

#include <algorithm>
#include <chrono>

#include <sys/time.h>

namespace platform {
namespace {

// The history holds what was written, up to this many frames back (about 3 s): more than
// the queue and a request.
constexpr int64_t kHistoryFrames = int64_t(1) << 17;
constexpr int kFrameBytes = kOutputChannels * sizeof(float);
// A rewrite starts this far past what the server has taken to mix: its way to the server.
constexpr int64_t kLeadFrames = 441;  // 10 ms
// Fewer frames than this wanted are left for the next request.
constexpr int64_t kSmallestWrite = 1024;
// The first frames of every write, sent on their own ahead of the rest (23 ms).
constexpr int64_t kHeadFrames = 1024;
constexpr float kRampStep = 1.0f / Renderer::kRampFrames;

float stepToward(float value, float target) {
    return value + std::clamp(target - value, -kRampStep, kRampStep);
}

// How old the server's timing may grow while playing, in microseconds.
constexpr int64_t kTimingAge = 3 * 1000000;

int64_t usecSince(const struct timeval& then) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    return (now.tv_sec - then.tv_sec) * int64_t(1000000) + (now.tv_usec - then.tv_usec);
}

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PulseOutput::PulseOutput()
    : samples_(kHistoryFrames * kOutputChannels),
      gains_(kHistoryFrames),
      scratch_(kHistoryFrames * kOutputChannels) {}

PulseOutput::~PulseOutput() {
    close();
}

float& PulseOutput::sample(int64_t frame, int channel) {
    return samples_[static_cast<size_t>(frame % kHistoryFrames) * kOutputChannels +
                    static_cast<size_t>(channel)];
}

void PulseOutput::contextStateChanged(pa_context* context, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    const pa_context_state_t state = output->pa_->context_get_state(context);
    output->noteState(state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED);
}

void PulseOutput::streamStateChanged(pa_stream* stream, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    const pa_stream_state_t state = output->pa_->stream_get_state(stream);
    output->noteState(state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED);
}

// On the client library's thread: the connection or the stream changed state; once the
// stream was ready, its end is a loss, told once.
void PulseOutput::noteState(bool ended) {
    if (ended && ready_ && !lost_.exchange(true, std::memory_order_acq_rel)) {
        wake_->notify_one();
    }
    pa_->threaded_mainloop_signal(loop_, 0);
}

void PulseOutput::operationDone(pa_stream*, int, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    output->pa_->threaded_mainloop_signal(output->loop_, 0);
}

// On the client library's thread, which holds the loop's lock.
void PulseOutput::writeRequested(pa_stream*, size_t, void* self) {
    static_cast<PulseOutput*>(self)->fill(false);
}

void PulseOutput::corkDue(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                          void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    api->time_free(event);
    output->corkTimer_ = nullptr;
    if (output->paused_ && output->stream_ && !output->corked_) {
        output->release(output->pa_->stream_cork(output->stream_, 1, nullptr, nullptr));
        output->corked_ = true;
    }
}

bool PulseOutput::open(Renderer& renderer, const OutputRequest& request, OutputReport& report,
                       std::condition_variable& wake, const std::string& streamName) {
    if (stream_) {
        return true;
    }
    pa_ = pulseLibrary();
    if (!pa_) {
        return false;
    }
    renderer_ = &renderer;
    request_ = &request;
    report_ = &report;
    wake_ = &wake;
    loop_ = pa_->threaded_mainloop_new();
    if (!loop_) {
        return false;
    }
    pa_->threaded_mainloop_set_name(loop_, "pulse-output");
    if (pa_->threaded_mainloop_start(loop_) < 0) {
        pa_->threaded_mainloop_free(loop_);
        loop_ = nullptr;
        return false;
    }
    pa_->threaded_mainloop_lock(loop_);
    const bool connected = connect(streamName);
    pa_->threaded_mainloop_unlock(loop_);
    if (!connected) {
        close();
        return false;
    }
    return true;
}

// Under the loop's lock: waits until `readiness` says ready (true) or failed (false).
bool PulseOutput::waitUntilReady(const std::function<Readiness()>& readiness) {
    for (;;) {
        switch (readiness()) {
            case Readiness::Ready:
                return true;
            case Readiness::Failed:
                return false;
            case Readiness::Waiting:
                pa_->threaded_mainloop_wait(loop_);
        }
    }
}

// Under the loop's lock.
bool PulseOutput::connect(const std::string& streamName) {
    pa_proplist* client = pa_->proplist_new();
    pa_->proplist_sets(client, PA_PROP_APPLICATION_NAME, "Melodeck");
    pa_->proplist_sets(client, PA_PROP_APPLICATION_ICON_NAME, "melodeck");
    context_ =
        pa_->context_new_with_proplist(pa_->threaded_mainloop_get_api(loop_), "Melodeck", client);
    pa_->proplist_free(client);
    if (!context_) {
        return false;
    }
    pa_->context_set_state_callback(context_, contextStateChanged, this);
    // Never start a server: where none runs, SDL plays.
    if (pa_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    const bool contextReady = waitUntilReady([this] {
        const pa_context_state_t state = pa_->context_get_state(context_);
        return state == PA_CONTEXT_READY   ? Readiness::Ready
               : PA_CONTEXT_IS_GOOD(state) ? Readiness::Waiting
                                           : Readiness::Failed;
    });
    if (!contextReady) {
        return false;
    }
    pa_proplist* props = pa_->proplist_new();
    pa_->proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    pa_->proplist_sets(props, PA_PROP_MEDIA_NAME, streamName.c_str());
    pa_->proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "melodeck");
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kOutputRate, kOutputChannels};
    stream_ = pa_->stream_new_with_proplist(context_, streamName.c_str(), &format, nullptr, props);
    pa_->proplist_free(props);
    if (!stream_) {
        return false;
    }
    pa_->stream_set_state_callback(stream_, streamStateChanged, this);
    pa_->stream_set_write_callback(stream_, writeRequested, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = kQueuedFrames * kFrameBytes;
    // A stream that runs dry waits for a chunk before it plays on.
    attr.prebuf = kChunkFrames * kFrameBytes;
    attr.minreq = kRequestFrames * kFrameBytes;
    attr.fragsize = static_cast<uint32_t>(-1);
    // The timing is asked for when a change needs it and every few seconds while playing
    // (the library's own updates would wake the loop a dozen times a second).
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED);
    if (pa_->stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        return false;
    }
    const bool streamReady = waitUntilReady([this] {
        const pa_stream_state_t state = pa_->stream_get_state(stream_);
        return state == PA_STREAM_READY   ? Readiness::Ready
               : PA_STREAM_IS_GOOD(state) ? Readiness::Waiting
                                          : Readiness::Failed;
    });
    if (!streamReady) {
        return false;
    }
    renderer_->setApplyGain(false);
    written_ = 0;
    const float gain = request_->gain.load(std::memory_order_relaxed);
    std::fill(gains_.begin(), gains_.end(), gain);
    paused_ = true;
    corked_ = true;
    ready_ = true;
    return true;
}

void PulseOutput::close() {
    if (!loop_) {
        return;
    }
    pa_->threaded_mainloop_lock(loop_);
    ready_ = false;
    cancelCork();
    if (stream_) {
        pa_->stream_set_state_callback(stream_, nullptr, nullptr);
        pa_->stream_set_write_callback(stream_, nullptr, nullptr);
        pa_->stream_disconnect(stream_);
        pa_->stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_->context_set_state_callback(context_, nullptr, nullptr);
        pa_->context_disconnect(context_);
        pa_->context_unref(context_);
        context_ = nullptr;
    }
    pa_->threaded_mainloop_unlock(loop_);
    pa_->threaded_mainloop_stop(loop_);
    pa_->threaded_mainloop_free(loop_);
    loop_ = nullptr;
    paused_ = true;
    corked_ = true;
    lost_.store(false, std::memory_order_relaxed);
    if (report_) {
        freezeHeard(0);  // a lost server: the listener heard up to about now
    }
}

// Under the loop's lock; waits for the server's answer, or for the connection to fail.
void PulseOutput::waitFor(pa_operation* operation) {
    if (!operation) {
        return;
    }
    while (pa_->operation_get_state(operation) == PA_OPERATION_RUNNING &&
           !lost_.load(std::memory_order_acquire)) {
        pa_->threaded_mainloop_wait(loop_);
    }
    pa_->operation_unref(operation);
}

void PulseOutput::release(pa_operation* operation) {
    if (operation) {
        pa_->operation_unref(operation);
    }
}

// The server's read position and latency as of now, not as of the last update.
void PulseOutput::updateTiming() {
    waitFor(pa_->stream_update_timing_info(stream_, operationDone, this));
}

// The frame the listener hears now: the server's read position as last reported, less what
// the sink had mixed ahead, and what has played since while the stream runs.
int64_t PulseOutput::heardIndex() const {
    const pa_timing_info* timing = pa_->stream_get_timing_info(stream_);
    if (!timing || timing->read_index_corrupt) {
        return std::max<int64_t>(0, written_ - kQueuedFrames);
    }
    int64_t usec = -static_cast<int64_t>(timing->sink_usec);
    if (timing->playing && !corked_) {
        usec += usecSince(timing->timestamp);
    }
    const int64_t heard =
        timing->read_index / kFrameBytes + usec * kOutputRate / int64_t(PA_USEC_PER_SEC);
    return std::clamp<int64_t>(heard, 0, written_);
}

// The next frame the server mixes.
int64_t PulseOutput::readIndex() const {
    const pa_timing_info* timing = pa_->stream_get_timing_info(stream_);
    if (!timing || timing->read_index_corrupt) {
        return heardIndex();
    }
    return timing->read_index / kFrameBytes;
}

// Where a change of what is heard starts: past what the server has taken from the stream to
// mix by now. PulseAudio could take back more of it (it rewinds), but PipeWire does not, nor
// does a monitor of the sink: a change written before that point is heard from where the
// server took it, in the middle of its ramp, as a click.
int64_t PulseOutput::changeStart() const {
    const pa_timing_info* timing = pa_->stream_get_timing_info(stream_);
    int64_t taken = readIndex();
    if (timing && !timing->read_index_corrupt && timing->playing && !corked_) {
        taken += usecSince(timing->timestamp) * kOutputRate / int64_t(PA_USEC_PER_SEC);
    }
    return std::clamp(std::max(heardIndex(), taken) + kLeadFrames, int64_t(0), written_);
}

void PulseOutput::rampGains(int64_t from, int64_t to) {
    const float target = request_->gain.load(std::memory_order_relaxed);
    float gain = gains_[static_cast<size_t>((from + kHistoryFrames - 1) % kHistoryFrames)];
    for (int64_t f = from; f < to; ++f) {
        gain = stepToward(gain, target);
        gains_[static_cast<size_t>(f % kHistoryFrames)] = gain;
    }
}

// Prepares frames [from, to) of the history, with their volume, for send().
void PulseOutput::stage(int64_t from, int64_t to) {
    float* out = scratch_.data();
    for (int64_t f = from; f < to; ++f) {
        const float gain = gains_[static_cast<size_t>(f % kHistoryFrames)];
        *out++ = sample(f, 0) * gain;
        *out++ = sample(f, 1) * gain;
    }
}

// Writes the staged frames [from, to) at their place in the stream.
void PulseOutput::send(int64_t from, int64_t to) {
    if (to <= from) {
        return;
    }
    pa_->stream_write(stream_, scratch_.data(), static_cast<size_t>(to - from) * kFrameBytes,
                      nullptr, from * kFrameBytes, PA_SEEK_ABSOLUTE);
}

void PulseOutput::stageAndSend(int64_t from, int64_t to) {
    stage(from, to);
    send(from, to);
}

// Under the loop's lock, from the engine's thread: the loop sends what was written so far
// while `work` runs on the history, and the server's requests wait until it is done.
void PulseOutput::whileLoopSends(bool mayLetGo, const std::function<void()>& work) {
    if (!mayLetGo) {
        work();
        return;
    }
    heldBack_ = true;
    pa_->threaded_mainloop_unlock(loop_);
    work();
    pa_->threaded_mainloop_lock(loop_);
    heldBack_ = false;
}

// A change is written from `from` to the end of the queue. Its head goes to the server
// before the rest is even prepared: it must arrive before the listener does, and a second
// of audio takes a while to prepare on a busy machine.
void PulseOutput::rewriteFrom(int64_t from, const std::function<void(int64_t, int64_t)>& change) {
    const int64_t head = std::min(written_, from + kHeadFrames);
    change(from, head);
    stageAndSend(from, head);
    const int64_t end = written_;
    whileLoopSends(true, [&] {
        change(head, end);
        stage(head, end);
    });
    send(head, end);
}

// Fades the history out over a ramp from `from` on, and silences the rest of the queue.
void PulseOutput::fadeOutFrom(int64_t from) {
    const int64_t rampEnd = from + Renderer::kRampFrames;
    fadedAt_ = rampEnd;
    rewriteFrom(from, [&](int64_t begin, int64_t end) {
        for (int64_t f = begin; f < end; ++f) {
            const float fade = f < rampEnd ? static_cast<float>(rampEnd - 1 - f) * kRampStep : 0.0f;
            sample(f, 0) *= fade;
            sample(f, 1) *= fade;
        }
    });
}

// What is written next follows the last fade once it is through, from where a change starts.
void PulseOutput::followFade() {
    written_ =
        std::clamp(std::max(changeStart(), fadedAt_), written_ - kHistoryFrames / 2, written_);
}

// Asks the renderer for up to `frames` frames, into the history and on to the server: a
// short head first, so that audio that follows a change leaves at once, then the rest.
void PulseOutput::writeRendered(int64_t frames, bool mayLetGo) {
    frames = std::min(frames, kHistoryFrames / 2);
    if (frames <= 0) {
        return;
    }
    const int64_t heard = heardIndex();
    const int64_t head = std::min(frames, kHeadFrames);
    int64_t start = written_;
    renderer_->setLatencyFrames(static_cast<int>(written_ + head - heard));
    const bool whole = renderInto(head) == head;
    stageAndSend(start, written_);
    if (whole && frames > head) {
        start = written_;
        whileLoopSends(mayLetGo, [&] {
            renderer_->setLatencyFrames(static_cast<int>(written_ + frames - head - heard));
            renderInto(frames - head);
            stage(start, written_);
        });
        send(start, written_);
    }
    report_->heardAtNs.store(renderer_->sounding() ? nowNs() : 0, std::memory_order_release);
}

// Renders up to `frames` frames at the end of the history; how many it got.
int64_t PulseOutput::renderInto(int64_t frames) {
    int64_t done = 0;
    while (done < frames) {
        const int64_t at = written_ % kHistoryFrames;
        const int piece = static_cast<int>(std::min(frames - done, kHistoryFrames - at));
        const int got =
            renderer_->render(&samples_[static_cast<size_t>(at) * kOutputChannels], piece, true);
        rampGains(written_, written_ + got);
        written_ += got;
        done += got;
        if (got < piece) {
            break;
        }
    }
    return done;
}

// Under the loop's lock: keeps the queue at its length.
void PulseOutput::fill(bool mayLetGo) {
    if (!stream_ || paused_ || heldBack_) {
        return;
    }
    const int64_t wanted = heardIndex() + kQueuedFrames - written_;
    if (wanted >= kSmallestWrite) {
        writeRendered(wanted, mayLetGo);
    }
    // Between two answers the listener is taken to move on with the system's clock, which
    // drifts from the server's slowly: the timing is asked for again every few seconds, and
    // at every request until it says the stream plays.
    const pa_timing_info* timing = pa_->stream_get_timing_info(stream_);
    if (!timing || !timing->playing || usecSince(timing->timestamp) > kTimingAge) {
        release(pa_->stream_update_timing_info(stream_, nullptr, nullptr));
    }
}

// The position the listener holds at is the one heard `ahead` frames from now.
void PulseOutput::freezeHeard(int64_t ahead) {
    const int64_t since = report_->heardAtNs.exchange(0, std::memory_order_acq_rel);
    int64_t frame = report_->heardFrame.load(std::memory_order_relaxed);
    if (since != 0) {
        frame += std::min<int64_t>((nowNs() - since) * kOutputRate / 1000000000, kQueuedFrames);
        frame += ahead;
    }
    report_->heardFrame.store(frame, std::memory_order_relaxed);
}

void PulseOutput::scheduleCork(int64_t frames) {
    cancelCork();
    const pa_usec_t due =
        pa_->rtclock_now() + static_cast<pa_usec_t>(frames) * PA_USEC_PER_SEC / kOutputRate;
    corkTimer_ = pa_->context_rttime_new(context_, due, corkDue, this);
}

void PulseOutput::cancelCork() {
    if (corkTimer_) {
        pa_->threaded_mainloop_get_api(loop_)->time_free(corkTimer_);
        corkTimer_ = nullptr;
    }
}

void PulseOutput::setPaused(bool paused) {
    if (!stream_ || paused == paused_) {
        return;
    }
    pa_->threaded_mainloop_lock(loop_);
    if (paused) {
        paused_ = true;
        updateTiming();
        const int64_t heard = heardIndex();
        const int64_t from = changeStart();
        freezeHeard(from - heard);
        fadeOutFrom(from);
        scheduleCork(from + Renderer::kRampFrames - heard + kLeadFrames);
    } else {
        cancelCork();
        if (corked_) {
            // Corked, the server took back what it had mixed; what it still holds is the
            // fade and silence of the pause. It plays on from its read position.
            waitFor(pa_->stream_flush(stream_, operationDone, this));
            updateTiming();
            written_ = std::clamp(readIndex(), written_ - kHistoryFrames / 2, written_);
        } else {
            // Still fading out.
            updateTiming();
            followFade();
        }
        paused_ = false;
        fill(true);
        if (corked_) {
            release(pa_->stream_cork(stream_, 0, nullptr, nullptr));
            corked_ = false;
            // The timing that says the stream plays.
            release(pa_->stream_update_timing_info(stream_, nullptr, nullptr));
        }
    }
    pa_->threaded_mainloop_unlock(loop_);
}

void PulseOutput::switchAudio(const std::function<void()>& decodeStart) {
    if (!stream_ || paused_) {
        return;
    }
    pa_->threaded_mainloop_lock(loop_);
    // Faded out, and silence after it until the new audio is decoded: on a busy machine that
    // may take longer than the fade, and what was queued must not be heard again meanwhile.
    updateTiming();
    const int64_t from = changeStart();
    fadeOutFrom(from);
    // The fade goes out while the new audio is decoded; no request of the server may take
    // the new audio's start (and its fade-in) to the end of the old queue meanwhile.
    whileLoopSends(true, [&] {
        renderer_->skipToWanted();
        decodeStart();
    });
    heldBack_ = true;
    updateTiming();
    heldBack_ = false;
    followFade();
    fill(true);
    pa_->threaded_mainloop_unlock(loop_);
}

void PulseOutput::followVolume() {
    if (!stream_ || paused_) {
        return;
    }
    pa_->threaded_mainloop_lock(loop_);
    updateTiming();
    const int64_t from = changeStart();
    rewriteFrom(from, [this](int64_t begin, int64_t end) { rampGains(begin, end); });
    pa_->threaded_mainloop_unlock(loop_);
}

void PulseOutput::topUp() {
    if (!stream_ || paused_) {
        return;
    }
    pa_->threaded_mainloop_lock(loop_);
    fill(true);
    pa_->threaded_mainloop_unlock(loop_);
}

void PulseOutput::setStreamName(const std::string& name) {
    if (!stream_) {
        return;
    }
    pa_->threaded_mainloop_lock(loop_);
    pa_proplist* props = pa_->proplist_new();
    pa_->proplist_sets(props, PA_PROP_MEDIA_NAME, name.c_str());
    release(pa_->stream_proplist_update(stream_, PA_UPDATE_REPLACE, props, nullptr, nullptr));
    pa_->proplist_free(props);
    pa_->threaded_mainloop_unlock(loop_);
}

}  // namespace platform
