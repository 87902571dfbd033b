#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "platform/media/MediaFile.h"

namespace platform {

class MediaEngine;

// The media player component: opens one MP3 file at a time, plays it through the audio
// device and answers for its length and tag attributes. Driven from the UI thread only;
// its notifications arrive as queued signals on the UI thread.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    enum PlayState { Stopped = 1, Paused = 2, Playing = 3 };

    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // What the sound server's mixer shows of the program beyond its name (its icon, the
    // streams' role) goes through the process's environment. Call it at the start of the
    // process, before any other thread runs: setenv() frees the array that getenv() in another
    // thread may be reading (fontconfig's, SDL's and Qt's threads all read it).
    static void describeProcess();

    // settings
    void setAutoStart(bool on);
    bool autoStart() const;
    void setVolume(int percent);  // clamped to 0..100
    int volume() const;
    // While on, the end of the media goes on from its start without a gap and without a
    // Stopped notification: each turn is a Looped notification instead. Off by default;
    // off, the end is the end (Stopped, position 0).
    void setLoop(bool on);
    bool loop() const;

    // Stored-only settings: kept and answered as set, with no effect. The component has no
    // user interface of its own, so it shows no context menu and no error dialogs and has one
    // look, and it plays each file once at normal speed; a caller that sets them (as the
    // player does at load) changes nothing but what they read back.
    void setEnableContextMenu(bool on);
    bool enableContextMenu() const;
    void setEnableErrorDialogs(bool on);
    bool enableErrorDialogs() const;
    void setUiMode(const QString& mode);
    QString uiMode() const;
    void setPlayCount(int count);
    int playCount() const;
    void setRate(double rate);
    double rate() const;  // only a finite rate above 0 is kept

    // the open file; "" closes it. `opened` is the file at `path` when the caller has it open
    // already (it read the file's type), so the file is not opened twice.
    void setUrl(const QString& path, MediaFile opened = {});
    QString url() const;

    // controls
    void play();
    void pause();
    void stop();
    double currentPosition() const;
    void setCurrentPosition(double seconds);
    QString currentPositionString() const;
    int playState() const;
    // False from the moment the audio device could not be opened or went away until one
    // opens again (retried every 1.5 s while a file is open). Meanwhile the file stays open
    // and keeps its position, a playing file is Paused, and play() is kept for when the
    // output is back. Not an error of the file: no MediaError.
    bool outputAvailable() const;

    // Current media. At once after setUrl of a decodable file, the tags, "Bitrate" and
    // "Filetype" are readable and isReadOnlyItem() is true for the last two. "Duration" is
    // read-only exactly when duration() is final (a Xing/Info frame, a constant bitrate
    // computed from the sizes, or the scan over the whole file back); until then duration()
    // is the best estimate, and a DurationChange follows once the length is known.
    double duration() const;
    QString durationString() const;
    QString getItemInfo(const QString& name) const;
    bool isReadOnlyItem(const QString& name) const;

signals:
    void PlayStateChange(int newState);
    void MediaError();
    // Once after an open: the length became final after the open, or the scan over the
    // whole file changed the length or the bitrate answered before. Show the length again.
    void DurationChange();
    // Once per loss of the audio output, and once when a device opened again; a file that
    // was playing when the output went (or was asked to play since) then plays on.
    void OutputUnavailable();
    void OutputAvailable();
    // With the loop on, the media started over from its start (the position is near 0).
    void Looped();

private:
    struct StoredOnlySettings {
        bool enableContextMenu = true;
        bool enableErrorDialogs = true;
        QString uiMode = QStringLiteral("full");
        int playCount = 1;  // at least 1
        double rate = 1.0;
    };

    std::unique_ptr<MediaEngine> engine_;
    StoredOnlySettings stored_;
    // The clock asks for the position text ten times a second; it changes once a second.
    mutable qint64 positionTextSeconds_ = -1;
    mutable QString positionText_;
};

}  // namespace platform
