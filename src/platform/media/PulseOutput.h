#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct pa_context;
struct pa_mainloop_api;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct timeval;

namespace platform {

struct OutputReport;
struct OutputRequest;
struct PulseLibrary;
class Renderer;

// A stream on a sound server through PulseAudio's client library (PipeWire's pulse server
// speaks the same protocol). The server holds about a second of what is decoded, so a stall
// of the whole process goes unheard, and the output writes only when the server asks, about
// twice a second, from the client library's own thread. Every change of what is heard
// (pause, a seek, the next file, the volume) rewrites what is queued but not yet mixed, from
// just past what the server has taken on (its sink holds only a few hundredths of a second,
// so that is soon heard): the output keeps what it wrote before the volume
// (the renderer's fades included), and ramps the volume over the rewrite as the renderer did.
// A pause fades out there and then corks the stream.
class PulseOutput {
public:
    // From the listener to the last frame written, in steady playback.
    static constexpr int kQueuedFrames = 44100;
    // What the server mixes ahead of the listener (its sink's buffer): a change is heard
    // this much after it is written at the earliest.
    static constexpr int kServerLatencyFrames = 882;
    // The server asks for more once this much has played: in PulseAudio's terms, the queue
    // less twice this is the latency the sink is asked for.
    static constexpr int kRequestFrames = (kQueuedFrames - kServerLatencyFrames) / 2;

    PulseOutput();
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Connects to the server and opens a corked stream named `streamName`. False when no
    // server answers (or the library is missing). `wake` is notified when the server goes.
    bool open(Renderer& renderer, const OutputRequest& request, OutputReport& report,
              std::condition_variable& wake, const std::string& streamName);
    // Closes the stream and the connection: the server sees the client go.
    void close();
    bool isOpen() const { return stream_ != nullptr; }
    bool isPaused() const { return paused_; }
    // Pausing fades out what is heard now and corks the stream once that has played; from
    // then on the renderer is not asked for audio, and may start over anywhere. Playing on
    // writes from where the listener is, and uncorks.
    void setPaused(bool paused);
    bool isLost() const { return lost_.load(std::memory_order_acquire); }
    // Renames the open stream in place.
    void setStreamName(const std::string& name);

    // While playing: the renderer's wanted command replaces what is queued. Fades out what
    // is heard now, calls `decodeStart` (the new audio into the ring) and writes the new audio
    // after the fade.
    void switchAudio(const std::function<void()>& decodeStart);
    // While playing: the volume asked for now ramps in over what is queued.
    void followVolume();
    // Writes what the renderer has, up to the queue's length.
    void topUp();

private:
    static void contextStateChanged(pa_context* context, void* self);
    static void streamStateChanged(pa_stream* stream, void* self);
    static void writeRequested(pa_stream* stream, size_t bytes, void* self);
    static void operationDone(pa_stream* stream, int success, void* self);
    static void corkDue(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                        void* self);

    enum class Readiness { Waiting, Ready, Failed };
    void noteState(bool ended);
    bool waitUntilReady(const std::function<Readiness()>& readiness);
    bool connect(const std::string& streamName);
    void waitFor(pa_operation* operation);
    void release(pa_operation* operation);
    void updateTiming();
    int64_t heardIndex() const;
    int64_t readIndex() const;
    int64_t changeStart() const;
    void fadeOutFrom(int64_t from);
    void followFade();
    void rampGains(int64_t from, int64_t to);
    void stage(int64_t from, int64_t to);
    void send(int64_t from, int64_t to);
    void stageAndSend(int64_t from, int64_t to);
    void whileLoopSends(bool mayLetGo, const std::function<void()>& work);
    void rewriteFrom(int64_t from, const std::function<void(int64_t, int64_t)>& change);
    void writeRendered(int64_t frames, bool mayLetGo);
    int64_t renderInto(int64_t frames);
    void fill(bool mayLetGo);
    void scheduleCork(int64_t frames);
    void cancelCork();
    void freezeHeard(int64_t ahead);
    float& sample(int64_t frame, int channel);

    const PulseLibrary* pa_ = nullptr;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* corkTimer_ = nullptr;
    Renderer* renderer_ = nullptr;
    const OutputRequest* request_ = nullptr;
    OutputReport* report_ = nullptr;
    std::condition_variable* wake_ = nullptr;
    std::atomic<bool> lost_{false};
    bool ready_ = false;  // the stream was ready: a failure from now on is a loss
    bool paused_ = true;
    bool corked_ = true;
    // The engine's thread works on the history with the loop let go: the server's requests
    // wait.
    bool heldBack_ = false;
    // What was written, before the volume, and the volume each frame was written with, by
    // the stream's frame index; written_ is the index of the next frame to write.
    std::vector<float> samples_;
    std::vector<float> gains_;
    std::vector<float> scratch_;
    int64_t written_ = 0;
    int64_t fadedAt_ = 0;  // where the last pause's fade ends
};

}  // namespace platform
