#pragma once

#include "platform/media/ChunkRing.h"
#include "platform/media/DecodeThread.h"
#include "platform/media/LengthScan.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/Mp3Probe.h"
#include "platform/media/Renderer.h"
#include "platform/media/TagReader.h"

#include <QString>
#include <functional>
#include <memory>

namespace platform {

// What the UI thread knows of the open file.
struct MediaInfo {
    bool readable = false;   // a regular file that could be read
    bool decodable = false;  // libmpg123 found a stream in it
    MpegProbe probe;
    TrackTags tags;
    int sampleRate = 0;
    // As known at the open: final with lengthFinal, else an estimate the scan replaces.
    int64_t lengthSamples = 0;
    bool lengthFinal = false;    // a Xing/Info frame, or a constant bitrate and the sizes
    int64_t declaredFrames = 0;  // audio frames a Xing frame says the stream holds
    bool constantBitrate = true;
    int bitrateKbps = 0;  // the stream's own figure when constant, else an average
};

// The settings the engine acts on. (The settings MediaPlayer only stores stay there.)
struct PlayerSettings {
    bool autoStart = true;  // opening a file starts playing it
};

// The engine behind MediaPlayer: the open media, the decode thread and the audio output.
//
// What callers can rely on beyond the interface itself:
// - A new player is stopped (1) and says nothing about it. Opening or closing a file
//   notifies nothing; with nothing open, play, pause, stop and seeks do nothing.
// - Every notification is queued: it runs when the UI thread processes events, even for a
//   change made by a call on the UI thread (play() returns in state 3; the 3 comes later).
// - stop() with a file open always notifies 1, also when already stopped. The end of the
//   media, and a seek to or past the end, notify 1 and leave the position at 0.
// - A file that cannot be played (not decodable, decoding gives up) gets MediaError and
//   the stopped state without a notification of 1, so that nothing takes it for the end of
//   the file and plays it again.
// - No audio device is not an error of the file. When the device cannot be opened or goes
//   away (the sound server ended, the hardware unplugged), the file stays open at the
//   position last heard, a playing file turns Paused (notified as 2) and OutputUnavailable
//   is emitted once for the loss. While media is loaded a device is tried again every
//   1.5 s; when one opens, OutputAvailable is emitted and playback resumes if the file was
//   playing when the output went, or play() was called since (pause() and stop() cancel
//   that). play() without output only records the wish: no state changes, no notification.
// - Each file is its own stream in the sound server's mixer, named after its title tag,
//   else its file name without the extension. A paused or stopped stream leaves the mixer
//   after about a second; playing on opens it again.
// - Positions and lengths are in seconds; position texts are whole seconds rounded down,
//   the length text rounded; both "mm:ss", "h:mm:ss" from an hour on, "" with no file.
// - Opening never waits for the walk over the whole stream (the length scan), and a file
//   of any size opens in a few small reads: its first frames, a few kilobytes at a few
//   places inside and at its end.
// - Bitrate and Filetype are read-only attributes, and readable with the tags, as soon as
//   the file is open: the bitrate from a Xing frame, the stream's own figure when it is
//   constant, otherwise the average of the frames read at the open.
// - Duration is a read-only attribute exactly when duration() is final: at once for a
//   file with a Xing/Info frame whose stream size is the file's, for a constant-bitrate
//   stream (its frames sampled at the
//   open all have one bitrate and end exactly where the audio ends: the length follows
//   from the sizes) and for a file without a stream; otherwise once the scan is back.
//   Until then duration() is the best estimate from the sampled frames.
// - One queued DurationChange follows the scan when the length was not final at the open,
//   or when the scan changes the length or the bitrate answered before (a constant-bitrate
//   figure checked by the scan).
// - Junk after the audio (zeros of an interrupted copy, say) ends the stream: it plays to
//   the end of its audio and ends as at any end, with the length of its audio.
// - With the loop on, the end of the media goes on from its start with no silence of its
//   own: the decoder runs on into the next turn, delay and padding of a LAME/Xing frame
//   trimmed; each turn is one queued Looped once the listener hears it (the position is
//   then back near 0), and no notification of a state. A seek to or past the end while
//   playing or paused is a turn too (back to 0, still playing or paused). Turned off
//   before the next turn is heard, the media ends there as without it. The loop is a
//   setting of the player: it stays across files.
// - Volume: gain = (percent / 100)^3, exactly 1 at 100.
class MediaEngine {
public:
    explicit MediaEngine(MediaPlayer* owner);
    ~MediaEngine();

    // `file` is the file at `path` when it is open already; otherwise it is opened here.
    void open(const QString& path, MediaFile file = {});
    void close();
    const QString& url() const { return url_; }

    void play();
    void pause();
    void stop();
    double position() const;
    void setPosition(double seconds);
    MediaPlayer::PlayState state() const { return state_; }
    void setVolume(int percent);
    int volume() const { return volume_; }
    bool outputAvailable() const { return outputAvailable_; }
    void setLoop(bool on);
    bool loop() const { return loop_; }

    double duration() const;
    double positionOrZero() const { return url_.isEmpty() ? 0.0 : position(); }
    QString attribute(const QString& name) const;
    bool isReadOnlyAttribute(const QString& name) const;

    PlayerSettings settings;

private:
    void post(std::function<void()> call);
    void notifyState(MediaPlayer::PlayState state);
    void changeState(MediaPlayer::PlayState state);
    void requestStart(double seconds);
    void requestPlaying(bool playing);
    void endOfMedia();
    void onEnded(uint64_t serial);
    void onFailed(uint64_t serial);
    void onOutputLost();
    void onOutputBack();
    void onLooped(uint64_t serial);
    void startDecodeThread();
    const StreamScan* scanResult() const;
    bool lengthFinal() const;
    void onScanned(uint64_t opened);
    int64_t lengthSamples() const;
    bool constantBitrate() const;
    int bitrateKbps() const;
    QString bitrateText() const;

    MediaPlayer* owner_;

    // UI thread only.
    QString url_;
    MediaInfo media_;
    int volume_ = 100;
    bool loop_ = false;
    MediaPlayer::PlayState state_ = MediaPlayer::Stopped;
    double pendingPosition_ = 0.0;  // where play starts from while stopped or seeking
    bool outputAvailable_ = true;   // as far as the decode thread has reported
    bool playWanted_ = false;       // play once the output is back
    uint64_t serial_ = 0;
    uint64_t preparedSerial_ = 0;  // a command the decode thread prepares, not yet played
    double preparedStart_ = -1.0;
    uint64_t opened_ = 0;  // counts opens and closes: a late report of a scan is ignored
    std::unique_ptr<LengthScan> scan_;

    // Between the UI thread and the decode thread: under commands_.mutex.
    DecodeCommands commands_;

    // Between the UI thread, the decode thread and the audio callback: atomics only. The
    // ring and the renderer are made before the decode thread starts and outlive it.
    OutputRequest request_;
    OutputReport report_;
    std::unique_ptr<ChunkRing> ring_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<DecodeThread> decodeThread_;
};

}  // namespace platform
