// The player model on its own: no window, the real media component on SDL's dummy driver.
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "ModelTestAccess.h"
#include "player/PlayerModel.h"

using player::OpenResult;
using player::PlayerModel;
using player::Switch;
using player::Transport;

namespace {

// Milliseconds, and only an upper limit: the QTRY macros go on as soon as their condition holds.
constexpr int kWait = 30000;
// The numbers playState() and playStateChanged report; kStopped is also the state of a model that
// has no file yet.
constexpr int kStopped = 1;
constexpr int kPaused = 2;
constexpr int kPlaying = 3;

QString fixture(const QString& name) {
    return QDir(QStringLiteral(MELODECK_FIXTURES_DIR)).filePath(name);
}

}  // namespace

// Lets an OpenResult be a test data column, which QTest stores by meta-type. The macro must stand
// outside any namespace.
Q_DECLARE_METATYPE(OpenResult)

class PlayerModelTest : public QObject {
    Q_OBJECT
private slots:
    void openResults_data();
    void openResults();
    void outsideFileLeavesTheSongAlone_data();
    void outsideFileLeavesTheSongAlone();
    void transportStates();
    void commandsNeedAFile();
    void volumeSteps();
    void volumeLevels_data();
    void volumeLevels();
    void endOfFile_data();
    void endOfFile();
    void nothingAfterTheEnd();
    void restsWhileNobodyWatches();
};

// These rows also feed outsideFileLeavesTheSongAlone(), so a row added here has to hold for a
// model that is already playing as well.
void PlayerModelTest::openResults_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<OpenResult>("result");
    QTest::newRow("mp3") << fixture(QStringLiteral("tone-3s.mp3")) << OpenResult::Played;
    // The .mp3 ending does not make it an MP3: the refusal has to come from more than the name.
    QTest::newRow("text") << fixture(QStringLiteral("text.mp3")) << OpenResult::NotMp3;
    QTest::newRow("wave") << fixture(QStringLiteral("wave.wav")) << OpenResult::NotMp3;
    QTest::newRow("missing") << fixture(QStringLiteral("no such file.mp3"))
                             << OpenResult::Unreadable;
    QTest::newRow("folder") << QStringLiteral(MELODECK_FIXTURES_DIR) << OpenResult::Unreadable;
}

void PlayerModelTest::openResults() {
    QFETCH(QString, path);
    QFETCH(OpenResult, result);
    PlayerModel model;
    // Made before open(), since the signal is expected by the time open() returns; a later spy
    // would miss it.
    QSignalSpy fileStates(&model, &PlayerModel::fileStateChanged);
    QCOMPARE(model.open(path), result);
    const bool played = result == OpenResult::Played;
    QCOMPARE(model.fileLoaded(), played);
    // The window shows its time labels from start-up on: a first refusal, too, switches the
    // player to its no-file state.
    QCOMPARE(fileStates.size(), 1);
    QCOMPARE(fileStates.at(0).at(0).toBool(), played);
    QCOMPARE(model.track().path, played ? path : QString());
    QCOMPARE(mediaOf(model).url(), played ? path : QString());
    if (played) {
        QCOMPARE(model.track().fileType, QStringLiteral("mp3"));
        // The file counts as loaded at once, but playing is reached only while the event loop
        // runs, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(model.playState(), kPlaying, kWait);
    }
    // The static check needs no model and must give the same verdict as open() for the same path.
    QCOMPARE(PlayerModel::checkFile(path), result);
}

void PlayerModelTest::outsideFileLeavesTheSongAlone_data() {
    openResults_data();
}

// Runs the same paths as openResults(), but through openChecked() and over a song that is playing.
// A refusal must then leave everything as it was, without even a fileStateChanged, unlike the
// first refusal of an empty model.
void PlayerModelTest::outsideFileLeavesTheSongAlone() {
    QFETCH(QString, path);
    QFETCH(OpenResult, result);
    PlayerModel model;
    const QString song = fixture(QStringLiteral("long-200s.mp3"));
    QCOMPARE(model.open(song), OpenResult::Played);
    QTRY_COMPARE_WITH_TIMEOUT(model.playState(), kPlaying, kWait);
    // Made after the song has started, so that its own opening is not counted.
    QSignalSpy fileStates(&model, &PlayerModel::fileStateChanged);
    QCOMPARE(model.openChecked(path, PlayerModel::checkAndHold(path)), result);
    if (result == OpenResult::Played) {
        QCOMPARE(fileStates.size(), 1);
        QCOMPARE(model.track().path, path);
    } else {
        QVERIFY(fileStates.isEmpty());
        QCOMPARE(model.track().path, song);
        QCOMPARE(mediaOf(model).url(), song);
        QCOMPARE(model.playState(), kPlaying);
    }
}

// Walks one song through the transport commands in a fixed order; each step starts from the state
// the one before left, and the marks collected on the way are compared at the end. Moving a step
// means changing the expected list too.
void PlayerModelTest::transportStates() {
    PlayerModel model;
    QCOMPARE(model.open(fixture(QStringLiteral("long-200s.mp3"))), OpenResult::Played);
    QTRY_COMPARE_WITH_TIMEOUT(model.playState(), kPlaying, kWait);
    // Opening a file shows a mark of its own, so the spy starts only after playback has begun.
    QSignalSpy marks(&model, &PlayerModel::transportShown);

    model.playOrPause();
    QTRY_COMPARE_WITH_TIMEOUT(model.playState(), kPaused, kWait);
    model.playOrPause();
    QTRY_COMPARE_WITH_TIMEOUT(model.playState(), kPlaying, kWait);
    model.seekTo(20.0);
    // The song plays on after the seek, so the position gets half a second of tolerance; the text
    // shows whole seconds.
    QVERIFY(qAbs(model.position() - 20.0) < 0.5);
    QCOMPARE(model.positionText(), QStringLiteral("00:20"));

    // A stop is the user's: it is neither the end of the file nor repeated.
    model.setRepeat(true);
    model.stop();
    // The display returns to zero at once, while the stop itself is still pending. The count of
    // pending user stops has to reach 0 before the state is compared.
    QCOMPARE(model.shownPosition(), 0.0f);
    QTRY_COMPARE_WITH_TIMEOUT(model.pendingUserStops(), 0, kWait);
    QCOMPARE(model.playState(), kStopped);

    // To the end: stopped, the bar full, the clock at the length.
    model.toEnd();
    QCOMPARE(model.shownPosition(), model.shownLength());
    // Going to the end counts as a user stop as well, so the song stays stopped although repeat is
    // still on.
    QTRY_COMPARE_WITH_TIMEOUT(model.pendingUserStops(), 0, kWait);
    QCOMPARE(model.playState(), kStopped);
    // Play from a full bar starts at the beginning.
    model.play();
    QCOMPARE(model.shownPosition(), 0.0f);
    QTRY_COMPARE_WITH_TIMEOUT(model.playState(), kPlaying, kWait);

    // Two playOrPause() calls, stop(), toEnd() and play() give these five marks; seekTo() and
    // setRepeat() add none.
    const QList<Transport> expected{Transport::Pause, Transport::Play, Transport::Stop,
                                    Transport::FastForward, Transport::Play};
    QList<Transport> shown;
    for (const QList<QVariant>& mark : marks)
        shown << mark.at(0).value<Transport>();
    QCOMPARE(shown, expected);
}

// Without a file the commands are dropped whole: no mark is shown, and neither stop() nor toEnd()
// leaves a user stop pending.
void PlayerModelTest::commandsNeedAFile() {
    PlayerModel model;
    QSignalSpy marks(&model, &PlayerModel::transportShown);
    model.play();
    model.pause();
    model.stop();
    model.rewind();
    model.toEnd();
    model.seekBy(5.0);
    QVERIFY(marks.isEmpty());
    QCOMPARE(model.playState(), kStopped);
    QCOMPARE(model.pendingUserStops(), 0);
}

void PlayerModelTest::volumeSteps() {
    PlayerModel model;
    QSignalSpy volumes(&model, &PlayerModel::volumeChanged);
    QCOMPARE(model.volume(), 50);
    model.stepVolume(1);
    QCOMPARE(model.volume(), 60);
    // From 60 the six steps give 70, 80, 90 and 100, then stay at 100 twice.
    for (int i = 0; i < 6; ++i)
        model.stepVolume(1);
    QCOMPARE(model.volume(), 100);
    model.restoreVolume(55);
    model.stepVolume(-1);
    QCOMPARE(model.volume(), 45);
    // One step, six steps, one restore and one step down make 9: the two steps that stayed at 100
    // signal too, and so does restoreVolume().
    QCOMPARE(volumes.size(), 9);
    QCOMPARE(volumes.constLast().at(0).toInt(), 45);
}

// The level is reached in steps of 10 from the current volume and ends on the step nearest to the
// wanted one. From 50, 33 gives 30. From 55 the steps are 45, 35 and 25; 35 and 25 are equally far
// from 30, so the one nearer the start, 35, is kept. Upwards from 55 the step after 95 is cut to
// 100.
void PlayerModelTest::volumeLevels_data() {
    QTest::addColumn<int>("now");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("level");
    QTest::newRow("a step's level") << 50 << 30 << 30;
    QTest::newRow("between two steps") << 50 << 33 << 30;
    QTest::newRow("half way keeps the nearer start") << 50 << 45 << 50;
    QTest::newRow("off the steps, down") << 55 << 30 << 35;
    QTest::newRow("off the steps, to the top") << 55 << 100 << 100;
    QTest::newRow("to silence") << 100 << 0 << 0;
    QTest::newRow("from silence to full") << 0 << 100 << 100;
    QTest::newRow("out of range") << 50 << 150 << 100;
}

void PlayerModelTest::volumeLevels() {
    QFETCH(int, now);
    QFETCH(int, wanted);
    QFETCH(int, level);
    PlayerModel model;
    model.restoreVolume(now);
    // restoreVolume() signals as well, so the spy has to come after it for the count of one to
    // hold.
    QSignalSpy volumes(&model, &PlayerModel::volumeChanged);
    model.setVolumeLevel(wanted);
    QCOMPARE(model.volume(), level);
    QCOMPARE(volumes.size(), 1);  // one change, not one per step
}

void PlayerModelTest::endOfFile_data() {
    QTest::addColumn<bool>("repeat");
    QTest::newRow("repeat") << true;
    QTest::newRow("no repeat") << false;
}

void PlayerModelTest::endOfFile() {
    QFETCH(bool, repeat);
    PlayerModel model;
    model.setRepeat(repeat);
    // All three spies exist before open(), because the file lasts about a second and its first
    // signals must not be lost.
    QSignalSpy states(&model, &PlayerModel::playStateChanged);
    QSignalSpy marks(&model, &PlayerModel::transportShown);
    QSignalSpy seeks(&model, &PlayerModel::seeked);
    QCOMPARE(model.open(fixture(QStringLiteral("short-1s.mp3"))), OpenResult::Played);
    // Searches every state reported so far, not just the current one, so that a short stop between
    // the end and a restart is noticed too.
    const auto ended = [&states] {
        for (const QList<QVariant>& state : states) {
            if (state.at(0).toInt() == kStopped)
                return true;
        }
        return false;
    };
    if (repeat) {
        // Run on into the start without stopping: a jump of the position, the display left as
        // it is.
        QTRY_VERIFY_WITH_TIMEOUT(!seeks.isEmpty(), kWait);
        // The signal carries the new position in seconds; a value near zero shows that the jump
        // went to the start.
        QVERIFY(seeks.constFirst().at(0).toDouble() < 0.5);
        QVERIFY(!ended());
        QTRY_COMPARE_WITH_TIMEOUT(model.playState(), kPlaying, kWait);
        QCOMPARE(marks.size(), 1);  // the file-loaded look's mark only
        QVERIFY(model.fileLoaded());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(ended(), kWait);
        QCOMPARE(model.playState(), kStopped);
        QCOMPARE(marks.constLast().at(0).value<Transport>(), Transport::Stop);
        QCOMPARE(model.shownPosition(), 0.0f);
        // The shown position falls back to 0 without being reported as a seek.
        QVERIFY(seeks.isEmpty());
        QVERIFY(model.fileLoaded());
    }
}

// After end() the model takes no more commands. The spies on marks and volume are made after it,
// so whatever they record would be a reaction to a command that came too late.
void PlayerModelTest::nothingAfterTheEnd() {
    PlayerModel model;
    QCOMPARE(model.open(fixture(QStringLiteral("long-200s.mp3"))), OpenResult::Played);
    QSignalSpy ends(&model, &PlayerModel::endRequested);
    model.end();
    model.end();
    // The second end() must not ask for the end again.
    QCOMPARE(ends.size(), 1);
    QVERIFY(!clockOf(model).isActive());
    QSignalSpy everything(&model, &PlayerModel::transportShown);
    QSignalSpy volumes(&model, &PlayerModel::volumeChanged);
    // The same file gives Played in openResults(); here the ended model is the only reason for the
    // refusal.
    QCOMPARE(model.open(fixture(QStringLiteral("tone-3s.mp3"))), OpenResult::Refused);
    const QString later = fixture(QStringLiteral("tone-3s.mp3"));
    QCOMPARE(model.openChecked(later, PlayerModel::checkAndHold(later)), OpenResult::Refused);
    model.pause();
    model.stepVolume(1);
    model.setRepeat(true);
    QVERIFY(everything.isEmpty());
    QVERIFY(volumes.isEmpty());
    QVERIFY(!model.isOn(Switch::Repeat));
    // Closing still has to work after the end, and it leaves the media component without a file.
    model.close();
    QVERIFY(mediaOf(model).url().isEmpty());
}

// While nobody watches, the clock rests but the song plays on. Watching again must restart the
// clock, report the missed time once and refresh the position text.
void PlayerModelTest::restsWhileNobodyWatches() {
    PlayerModel model;
    model.startClock();
    QCOMPARE(model.open(fixture(QStringLiteral("long-200s.mp3"))), OpenResult::Played);
    QTRY_COMPARE_WITH_TIMEOUT(model.playState(), kPlaying, kWait);
    model.setWatched(false);
    QVERIFY(!clockOf(model).isActive());
    // A state change meanwhile leaves the clock resting.
    model.ApplyFileState(true);
    QVERIFY(!clockOf(model).isActive());
    QSignalSpy caughtUp(&model, &PlayerModel::clockCaughtUp);
    QSignalSpy positions(&model, &PlayerModel::positionTextChanged);
    // The position moves on although the clock is stopped, so it cannot depend on the clock's
    // ticks.
    QTRY_VERIFY_WITH_TIMEOUT(model.position() >= 1.5, kWait);
    model.setWatched(true);
    QVERIFY(clockOf(model).isActive());
    QCOMPARE(caughtUp.size(), 1);
    // Only a lower limit, since the length of the rest differs from run to run.
    QVERIFY(caughtUp.at(0).at(0).toLongLong() >= 10);
    // The position is shown at once, not at the next tick.
    QVERIFY(!positions.isEmpty());
    // The last text sent must match what the model answers now, not the position from before the
    // rest.
    QCOMPARE(positions.constLast().at(0).toString(), model.positionText());
}

QTEST_GUILESS_MAIN(PlayerModelTest)
#include "tst_playermodel.moc"
