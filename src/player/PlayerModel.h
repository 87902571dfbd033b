#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/MediaPlayer.h"
#include "player/TrackRecord.h"

namespace player {

// The commands that act on the loaded file, in the order of the transport buttons.
enum class Transport : std::int16_t { Rewind, Pause, Play, Stop, FastForward };

// The two switches of the player. A switch holds 0 (clear), 1 (ticked) or 2 (greyed, which
// only a settings file can ask for); only 1 is on.
enum class Switch : std::int16_t { OnTop, Repeat };

// What opening a file gave.
enum class OpenResult {
    Played,      // the file is loaded and plays
    NotMp3,      // read, and not an MP3 file
    Unreadable,  // missing, not a regular file, or not readable
    Refused,     // the player is ending: nothing was done
};

// The player: the one owner of its state (the media component, the 100 ms clock, whether a
// file is loaded, the stops asked for, the volume, the two switches) and of the commands
// that change it. Every way in (the windows, the keys, the menu, the media controls,
// assistive technology, drops and the command line) calls these commands; the windows only
// show what the model announces.
//
// Announcements are Qt signals, emitted synchronously from inside the command or the
// notification that caused them, on the UI thread (the only thread of the model), so a view
// connected directly has shown the change when the command returns. No command processes
// events or waits, and none runs another command's announcement twice: a command never
// re-enters the model. After end() every command does nothing and nothing more is announced.
//
// A command that needs a loaded file (the transport commands, seekBy) does nothing without
// one, as the greyed buttons do nothing.
class PlayerModel : public QObject {
    Q_OBJECT
public:
    PlayerModel();
    ~PlayerModel() override;
    PlayerModel(const PlayerModel&) = delete;
    PlayerModel& operator=(const PlayerModel&) = delete;

    // Start-up: the component's start settings (the design settings are made with the
    // model), and later, with the window shown, the clock.
    void applyStartSettings();
    void startClock();
    // Whether anyone sees what the clock drives. Unwatched (the window minimised or covered)
    // the clock rests: the position is read from the component whenever it is asked for, the
    // end of the file comes as a notification, and when watched again the ticks that were
    // not run are caught up at once (clockCaughtUp) and the position is shown.
    void setWatched(bool watched);

    // Opening. open() takes a file chosen in the dialog: an MP3 file is loaded (announced as
    // fileStateChanged(true) with its track) and plays; a file that is not one closes what was
    // loaded, if the window showed it, and is not loaded.
    OpenResult open(const QString& path);
    // Played when the file would play.
    static OpenResult checkFile(const QString& path);
    // The same check for a file named from outside (the command line, a drop, a later launch,
    // the media controls) and opened a moment later, from the event loop: the file stays open,
    // so what is played is what was checked and the file is opened once for both.
    struct CheckedFile {
        OpenResult result = OpenResult::Unreadable;
        std::shared_ptr<platform::MediaFile> file;
    };
    static CheckedFile checkAndHold(const QString& path);
    // Opens a file checkAndHold() checked. One that would not play leaves what is loaded as it
    // is; nothing changes before the check.
    OpenResult openChecked(const QString& path, const CheckedFile& checked);

    // Switches to the file-loaded state (the open media's track is loaded) or to no file
    // (which also closes the media).
    void ApplyFileState(bool loaded);

    // The transport commands.
    void play();
    void pause();
    void stop();
    void playOrPause();  // pause while playing, play otherwise
    void rewind();       // back to the start, stopped
    void toEnd();        // to the end, stopped
    void seekTo(double seconds);
    void seekBy(double seconds);  // not before the start

    // The volume moves in steps of kVolumeStep within 0..100. setVolumeLevel() goes to the
    // level of those steps from the current volume that is nearest to `percent`; restoreVolume()
    // takes a stored volume as it is.
    static constexpr int kVolumeStep = 10;
    void stepVolume(int steps);
    void setVolumeLevel(int percent);
    void restoreVolume(int percent);
    int volume() const;

    // Returns false (and changes nothing) for a value a switch does not take.
    bool setSwitchValue(Switch which, std::int16_t value);
    std::int16_t switchValue(Switch which) const;
    bool isOn(Switch which) const { return switchValue(which) == 1; }
    void setRepeat(bool on) { setSwitchValue(Switch::Repeat, on ? 1 : 0); }
    void setOnTop(bool on) { setSwitchValue(Switch::OnTop, on ? 1 : 0); }

    // Asks for the end of the program (announced once by endRequested). From then on the
    // model takes no command; the sound stops with close().
    void end();
    bool ended() const { return ended_; }
    // The last step of the end: the open file is closed and the clock stops.
    void close();

    // What the model knows.
    bool fileLoaded() const { return loaded_; }
    const TrackRecord& track() const { return track_; }
    int playState() const { return WMP.playState(); }
    bool playing() const { return playState() == platform::MediaPlayer::Playing; }
    double position() const { return WMP.currentPosition(); }
    double duration() const { return WMP.duration(); }
    QString positionText() const { return WMP.currentPositionString(); }
    // What the position bar shows: its value and its maximum, in seconds.
    float shownPosition() const { return shownPosition_; }
    float shownLength() const { return shownLength_; }
    // The position time while the display shows a position that is not the player's (the
    // start, or the length after a wind to the end).
    static QString startTimeText() { return QStringLiteral("00:00"); }

    // The clock's handler, every 100 ms: the display's line scrolls and, while playing, the
    // position follows.
    void Timer1_Timer();
    // Stops asked for whose stopped notification has not come yet.
    int pendingUserStops() const { return pendingUserStops_; }

signals:
    // The file state: loaded (with track()) or not. The views switch their looks.
    void fileStateChanged(bool loaded);
    // The track's attributes changed after it was loaded (its exact length came).
    void trackChanged(const player::TrackRecord& track);
    void lengthChanged(const QString& text, float seconds);
    // The position time and the bar's value; either may come alone.
    void positionTextChanged(const QString& text);
    void positionValueChanged(float seconds);
    // A transport command was given (before it acts), or the display's mark changes by
    // itself (the end of the file).
    void transportShown(player::Transport command);
    // A transport command is carried out, by whichever way it came; transportShown follows.
    void transportGiven(player::Transport command);
    void playStateChanged(int state);
    void volumeChanged(int percent);
    void switchChanged(player::Switch which, std::int16_t value);
    // The position jumped (a seek, a turn of the repeat loop).
    void seeked(double seconds);
    // Every clock tick, before the position follows.
    void clockTicked();
    // The clock rested for this many ticks while nobody watched.
    void clockCaughtUp(qint64 ticks);
    // The file could not be played: the model is back to no file.
    void playbackFailed();
    // The sound output went away (the file stays loaded and paused where it was) or came back
    // (and what was playing plays on); once for each change, not for each retry.
    void outputChanged(bool available);
    void endRequested();

private:
    // The tests' one way past the commands (tests/support/ModelTestAccess.h).
    friend struct ModelTestAccess;

    void showPosition(const QString& text, float seconds);
    void showPositionText(const QString& text);
    void showPositionValue(float seconds);
    void showLength(const QString& text, float seconds);
    void stopByUser();
    void stopAtStart(Transport command);
    void give(Transport command);
    bool takesFileCommands() const { return !ended_ && loaded_; }
    void WMP_PlayStateChange(int newState);
    void WMP_MediaError();
    void WMP_DurationChange();

    void updateClock();
    static OpenResult resultOf(const std::optional<std::string>& fileType);
    OpenResult openOpened(const QString& path, platform::MediaFile file);

    // The media component and the 100 ms clock.
    platform::MediaPlayer WMP;
    QTimer Timer1;

    bool ended_ = false;
    bool clockOn_ = false;
    bool watched_ = true;
    QElapsedTimer unwatchedFor_;
    bool loaded_ = false;
    TrackRecord track_;
    std::int16_t onTop_ = 0;
    std::int16_t repeat_ = 0;
    // Stops asked for by a command whose stopped notification has not come yet; each such
    // notification takes one, so two quick stops are never taken for the end of the file.
    int pendingUserStops_ = 0;
    float shownPosition_ = 0.0f;
    float shownLength_ = 100.0f;
    QString shownPositionText_;
    QString shownLengthText_;
    // The time labels are shown from start-up until a file state is applied.
    bool timesVisible_ = true;
};

}  // namespace player
