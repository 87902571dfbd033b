#pragma once

#include "platform/media/AudioOutput.h"
#include "platform/media/ChunkRing.h"
#include "platform/media/Renderer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class Mp3Decoder;
class Producer;

// The UI thread's commands to the decode thread, all under `mutex`. `wake` is notified
// after every change, and by the audio callback when it has taken audio or reached an end.
struct DecodeCommands {
    std::mutex mutex;
    std::condition_variable wake;
    bool exit = false;
    bool mediaChanged = false;  // take `decoder` (null: nothing loaded)
    std::unique_ptr<Mp3Decoder> decoder;
    std::string streamName;      // of `decoder`'s media, for the sound server's mixer
    uint64_t serial = 0;         // the play, stop or seek command to prepare audio for
    double start = 0.0;          // where that command's audio starts, in seconds
    bool playing = false;        // the device should play (the callback has its own copy)
    uint64_t volumeChanges = 0;  // counts the volume changes (the gain is in OutputRequest)
};

// Reports of the decode thread to the UI thread; each is called on the decode thread and
// must only queue the work.
struct DecodeReports {
    std::function<void(uint64_t serial)> ended;   // the audio of `serial` was heard to its end
    std::function<void(uint64_t serial)> failed;  // no audio for `serial`: the data is bad
    std::function<void()> outputLost;  // no device could be opened, or the open one went away
    std::function<void()> outputBack;  // after a loss, a device could be opened again
    std::function<void(uint64_t serial)> looped;  // the listener heard `serial` start over
};

// The decode thread: owns the decoder and the audio device. It follows the newest command,
// decodes into the ring ahead of the audio callback (with the loop on, from the end of the
// media on into its start, as one stream), starts the device once enough is
// decoded, pauses it once the callback has faded out, and once it has been paused a while
// closes it (a mixer stops showing the stream) or, for a driver no mixer sees, holds its
// thread and closes it when it has been paused long. Closes it when nothing is loaded.
// Without a device it tries again every 1.5 s while media is loaded. A sound server's
// output (AudioOutput::rewritesQueue()) is not waited out: a pause, a new command while
// playing and a volume change rewrite what the server holds, and after a pause the renderer
// starts over where the listener is. Runs from construction to destruction.
class DecodeThread {
public:
    DecodeThread(DecodeCommands& commands, ChunkRing& ring, Renderer& renderer,
                 const OutputRequest& request, OutputReport& report, DecodeReports reports);
    ~DecodeThread();
    DecodeThread(const DecodeThread&) = delete;
    DecodeThread& operator=(const DecodeThread&) = delete;

private:
    // How far the audio of the current command has come; each stage implies the ones before.
    enum class Stage {
        Decoding,   // more audio to come
        Decoded,    // no more audio: the end marker is still to be queued
        EndQueued,  // the end marker is in the ring: the callback will report reaching it
        Done,       // the UI thread was told, or there is nothing to tell
    };

    // What one pass takes from the commands, copied under the lock.
    struct Pass {
        bool mediaChanged = false;
        std::unique_ptr<Mp3Decoder> decoder;
        std::string streamName;
        bool newSerial = false;
        uint64_t serial = 0;
        double start = 0.0;
        bool playing = false;
        bool volumeChanged = false;
    };

    void run();
    Pass takeCommands();
    void apply(Pass& pass);
    void driveDevice();
    void fill(size_t target);
    void fail();
    void openOutput();
    void restartWhereHeard();
    bool commandWaiting() const;
    bool endHeard() const;
    bool turnHeard() const;
    void waitForWork(std::unique_lock<std::mutex>& lock);

    DecodeCommands& commands_;
    ChunkRing& ring_;
    Renderer& renderer_;
    const OutputRequest& request_;
    OutputReport& report_;
    DecodeReports reports_;

    // Decode thread only.
    AudioOutput output_;
    std::unique_ptr<Producer> producer_;
    uint64_t serial_ = 0;   // the command being served
    int64_t produced_ = 0;  // output frames from the start of the media, decoded so far
    // Frames count on over the loop's turns: produced_ where the current turn started.
    int64_t turnStartFrame_ = 0;
    bool turnStartsNext_ = false;  // the next chunk of audio is the start of a turn
    uint64_t turnsReported_ = 0;
    Stage stage_ = Stage::Done;
    bool playing_ = false;      // the play request as this pass read it
    bool refillDue_ = false;    // a new command: decode for it at once
    bool switchDue_ = false;    // a new command while the queue plays: rewrite it
    int64_t commandStart_ = 0;  // where the current command's audio starts
    uint64_t volumeChanges_ = 0;
    bool outputLost_ = false;  // no device: retried at retryAt_
    std::chrono::steady_clock::time_point retryAt_;
    bool idleAWhile_ = false;   // the paused device may be held or closed
    bool idleTooLong_ = false;  // the held device waited out the rest of the idle time

    std::thread thread_;
};

}  // namespace platform
