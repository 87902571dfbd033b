// Playback through the real component and SDL's disk driver, which writes every sample
// the device is given to a file: what a listener would hear, checked against libmpg123's
// own decode of the same file.
#include "DiskRun.h"

#include <QThread>

using platform::MediaPlayer;
using namespace mediatest;

// Each test drives a DiskRun, takes what the device was given from finish() and compares it with
// the reference decode. Samples are interleaved in pairs: frame f is at 2 * f and 2 * f + 1. Fades
// change the amplitude for kRamp frames, so exact comparisons begin that far in. Where the amount
// of output before the part of interest varies from run to run, that part is located by counting
// back from the end.
class MediaPlaybackTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useDiskDriver(); }

    void outputMatchesReferenceDecode() {
        const Samples ref = referenceDecode(fixture("sweep-4s.mp3"));
        DiskRun run;
        run.open("sweep-4s.mp3");
        run.player->play();
        QCOMPARE(run.player->playState(), int(MediaPlayer::Playing));
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QCOMPARE(run.stateList(), (QList<int>{3, 1}));
        QCOMPARE(run.errors->count(), 0);
        const Samples out = run.finish();
        // The device may be given silence before the first sound, so the comparison starts at the
        // first frame that sounds. This relies on a reference that sounds from its own first
        // frame; otherwise the two would be shifted against each other.
        const size_t start = firstNonSilentFrame(out);
        QVERIFY(start < frames(out));
        QCOMPARE(mismatchedFrames(out, start + kRamp, ref, kRamp, frames(ref) - kRamp), size_t(0));
        // The search gives frames(out) when it finds nothing, so this says that only silence
        // follows the last frame of the file.
        QCOMPARE(firstNonSilentFrame(out, start + frames(ref)), frames(out));
    }

    void pauseThenPlayHasNoGapOrRepeat() {
        const Samples ref = referenceDecode(fixture("sweep-4s.mp3"));
        DiskRun run;
        run.open("sweep-4s.mp3");
        run.player->play();
        QVERIFY(run.waitForPosition(1.0));
        run.player->pause();
        QCOMPARE(run.player->playState(), int(MediaPlayer::Paused));
        // Time for the fade out to finish. The position is read after it, and must then stay the
        // same over the next 300 ms.
        QTest::qWait(100);
        const double held = run.player->currentPosition();
        QTest::qWait(300);
        QCOMPARE(run.player->currentPosition(), held);
        QVERIFY(held > 0.9 && held < 3.0);
        run.player->play();
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QCOMPARE(run.stateList(), (QList<int>{3, 2, 3, 1}));
        // With the silence of the pause taken out, the output should be as long as the file. A
        // lost or repeated frame would show in the count.
        const Samples out = withoutSilentFrames(run.finish());
        // Every frame once, in order; only the fades (start, pause, resume) differ.
        QCOMPARE(frames(out), frames(ref));
        // Three fades of at most kRamp frames each. On a sweep, a shift of a single frame would
        // make far more frames differ than that.
        QVERIFY(mismatchedFrames(out, 0, ref, 0, frames(ref)) <= 3 * kRamp);
    }

    void stopThenPlayStartsAtTheBeginning() {
        const Samples ref = referenceDecode(fixture("sweep-4s.mp3"));
        DiskRun run;
        run.open("sweep-4s.mp3");
        run.player->play();
        QVERIFY(run.waitForPosition(1.0));
        run.player->stop();
        QCOMPARE(run.player->playState(), int(MediaPlayer::Stopped));
        QCOMPARE(run.player->currentPosition(), 0.0);
        QCOMPARE(run.player->currentPositionString(), QStringLiteral("00:00"));
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        run.player->play();
        // The first stop has already put a 1 in the list, so the end of the second playback is the
        // second 1.
        QTRY_COMPARE_WITH_TIMEOUT(run.stateList().count(1), 2, kLongWait);
        QCOMPARE(run.stateList(), (QList<int>{3, 1, 3, 1}));
        const Samples out = withoutSilentFrames(run.finish());
        QVERIFY(frames(out) > frames(ref));
        // How much the first playback put out before the stop is not known, so the second one is
        // found from the end. The last `tail` frames of the output belong to the file from frame
        // kRamp on, just after the fade in.
        const size_t tail = frames(ref) - kRamp;
        QCOMPARE(mismatchedFrames(out, frames(out) - tail, ref, kRamp, tail), size_t(0));
    }

    void seekLandsOnTheSample_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("stateBefore");
        QTest::newRow("while playing") << "sweep-4s.mp3" << int(MediaPlayer::Playing);
        QTest::newRow("while paused") << "sweep-4s.mp3" << int(MediaPlayer::Paused);
        QTest::newRow("while stopped") << "sweep-4s.mp3" << int(MediaPlayer::Stopped);
        QTest::newRow("VBR with Xing") << "vbr-xing.mp3" << int(MediaPlayer::Playing);
        QTest::newRow("VBR without Xing") << "vbr-noxing.mp3" << int(MediaPlayer::Playing);
    }
    void seekLandsOnTheSample() {
        QFETCH(QString, name);
        QFETCH(int, stateBefore);
        const Samples ref = referenceDecode(fixture(name));
        DiskRun run;
        run.open(name);
        // The stopped row seeks in a file that has not been played at all; the other rows first
        // get half a second into it.
        if (stateBefore != MediaPlayer::Stopped) {
            run.player->play();
            QVERIFY(run.waitForPosition(0.5));
        }
        if (stateBefore == MediaPlayer::Paused) {
            run.player->pause();
        }
        const double target = 2.5;
        run.player->setCurrentPosition(target);
        // Exact and without a wait: the new position must be reported before the device has asked
        // for a sample from there. The text shows whole seconds rounded down, so 2.5 becomes
        // 00:02.
        QCOMPARE(run.player->currentPosition(), target);
        QCOMPARE(run.player->currentPositionString(), QStringLiteral("00:02"));
        QCOMPARE(run.player->playState(), stateBefore);
        // The seek itself must not start playback, so the paused and stopped rows start it here to
        // have something to compare.
        if (stateBefore != MediaPlayer::Playing) {
            run.player->play();
        }
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        const Samples out = withoutSilentFrames(run.finish());
        // Stripping the silence also strips a file's own silent end (the padding of a
        // file without a LAME frame): compare up to the last sound.
        const size_t from = size_t(target * 44100) + kRamp;
        // At 44100 frames a second, 2.5 s is frame 110250, and `from` lies kRamp beyond it, after
        // the fade in. The tail runs from there to the last sound, and the same number of frames
        // is counted back from the end of the output.
        const size_t tail = endOfSound(ref) - from;
        QCOMPARE(mismatchedFrames(out, frames(out) - tail, ref, from, tail), size_t(0));
    }

    // Pause, resume, seek, a volume change and stop all ramp: on a low tone, no two
    // neighbouring output samples differ by more than the tone itself makes them.
    void transportIsClickFree() {
        const Samples ref = referenceDecode(fixture("tone-3s.mp3"));
        float naturalStep = 0;
        // The largest step between neighbouring frames in the file itself. Only the first sample
        // of each frame is used, here and for the output below, so the two figures can be
        // compared.
        for (size_t f = 1; f < frames(ref); ++f) {
            naturalStep = std::max(naturalStep, std::fabs(ref[2 * f] - ref[2 * f - 2]));
        }
        DiskRun run;
        run.open("tone-3s.mp3");
        run.player->play();
        QVERIFY(run.waitForPosition(0.5));
        run.player->pause();
        QTest::qWait(100);
        run.player->play();
        QVERIFY(run.waitForPosition(1.0));
        // Backwards, from about 1.0 to 0.3, so the waveform is cut at one place and taken up at
        // another with no relation between the two.
        run.player->setCurrentPosition(0.3);
        QVERIFY(run.waitForPosition(0.8));
        run.player->setVolume(20);
        QVERIFY(run.waitForPosition(1.2));
        run.player->setVolume(100);
        QVERIFY(run.waitForPosition(1.5));
        run.player->stop();
        // Lets the fade out of the stop get into the output before the run is finished.
        QTest::qWait(200);
        const Samples out = run.finish();
        float largestStep = 0;
        for (size_t f = 1; f < frames(out); ++f) {
            largestStep = std::max(largestStep, std::fabs(out[2 * f] - out[2 * f - 2]));
        }
        // A fifth more than the tone's own step is allowed, so a step of 0.05 in the file would
        // let 0.06 pass. A cut without a fade could jump by as much as the tone's amplitude.
        QVERIFY2(largestStep < naturalStep * 1.2f,
                 qPrintable(QStringLiteral("%1 against %2").arg(largestStep).arg(naturalStep)));
    }

    void seekOutsideIsClamped() {
        DiskRun run;
        run.open("sweep-4s.mp3");
        run.player->setCurrentPosition(-5);
        QCOMPARE(run.player->currentPosition(), 0.0);
        run.player->play();
        QVERIFY(run.waitForPosition(0.2));
        // At or past the end: ends as if played there.
        run.player->setCurrentPosition(run.player->duration() + 10);
        // The state is stopped as soon as the call returns, while the notification comes later
        // through the event loop. That is why the list of states is compared only after the wait.
        QCOMPARE(run.player->playState(), int(MediaPlayer::Stopped));
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QCOMPARE(run.stateList(), (QList<int>{3, 1}));
        QCOMPARE(run.player->currentPosition(), 0.0);
    }

    void endOfMediaIsNotifiedOnTheUiThread() {
        DiskRun run;
        run.open("short-1s.mp3");
        QList<bool> onUiThread;
        // A direct connection runs the lambda in the thread that emits the signal, so it records
        // that thread. A queued one would move the call to this object's thread and the test could
        // not fail.
        connect(
            run.player.get(), &MediaPlayer::PlayStateChange, this,
            [&](int) {
                onUiThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
            },
            Qt::DirectConnection);
        run.player->play();
        QCOMPARE(run.states->count(), 0);  // only when events are processed
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QCOMPARE(run.stateList(), (QList<int>{3, 1}));
        QCOMPARE(onUiThread, (QList<bool>{true, true}));
        QCOMPARE(run.player->playState(), int(MediaPlayer::Stopped));
        QCOMPARE(run.player->currentPosition(), 0.0);
    }

    // Restarting from the stopped notification, as the repeat switch does, plays it all again.
    void playAgainFromTheStoppedNotification() {
        const Samples ref = referenceDecode(fixture("short-1s.mp3"));
        DiskRun run;
        run.open("short-1s.mp3");
        int restarts = 0;
        // The counter goes up only on stopped, since && does not reach it for other states, and
        // only the first stop restarts. Without that limit the file would play over and over.
        connect(run.player.get(), &MediaPlayer::PlayStateChange, this, [&](int state) {
            if (state == MediaPlayer::Stopped && restarts++ == 0) {
                run.player->play();
            }
        });
        run.player->play();
        QTRY_COMPARE_WITH_TIMEOUT(run.stateList().count(1), 2, kLongWait);
        const Samples out = withoutSilentFrames(run.finish());
        // Exactly twice the file: nothing of the first end is lost to the restart and nothing is
        // played double. The second turn starts at frame frames(ref), and its fade in is left out
        // of the comparison below.
        QCOMPARE(frames(out), 2 * frames(ref));
        QCOMPARE(mismatchedFrames(out, frames(ref) + kRamp, ref, kRamp, frames(ref) - kRamp),
                 size_t(0));
    }

    void stopWhileStoppedNotifiesAgain() {
        DiskRun run;
        run.open("short-1s.mp3");
        run.player->stop();
        run.player->stop();
        // No state has changed, yet each stop() is notified, and two that wait together are not
        // merged into one.
        QTRY_COMPARE(run.states->count(), 2);
        QCOMPARE(run.stateList(), (QList<int>{1, 1}));
        run.player->pause();  // nothing to pause
        QCoreApplication::processEvents();
        QCOMPARE(run.states->count(), 2);
    }

    // The cube law: 50 % is an eighth of the amplitude, ramped in without a jump.
    void volumeFollowsTheCurve() {
        const Samples ref = referenceDecode(fixture("sweep-4s.mp3"));
        DiskRun run;
        run.open("sweep-4s.mp3");
        run.player->play();
        QVERIFY(run.waitForPosition(1.0));
        run.player->setVolume(50);
        QCOMPARE(run.player->volume(), 50);
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        const Samples out = withoutSilentFrames(run.finish());
        QCOMPARE(frames(out), frames(ref));
        // The last second of the file, long after the change of volume at about 1 s, so the ramp
        // is over and the ratio is that of the steady volume: 0.5 cubed is 0.125.
        const size_t tail = 44100;
        const size_t from = frames(ref) - tail;
        const double ratio = rms(out, from, tail) / rms(ref, from, tail);
        QVERIFY2(std::fabs(ratio - 0.125) < 0.001, qPrintable(QString::number(ratio)));
        // Frames 22050 to 26459 are the tenth of a second from 0.5 s on, before the volume was
        // changed. They must still have the file's own level.
        QVERIFY(std::fabs(rms(out, 22050, 4410) / rms(ref, 22050, 4410) - 1.0) < 0.001);
        float largestStep = 0;
        for (size_t f = 1; f < frames(out); ++f) {
            largestStep = std::max(largestStep, std::fabs(out[2 * f] - out[2 * f - 2]));
        }
        QVERIFY(largestStep < 0.5f);
    }
};

QTEST_GUILESS_MAIN(MediaPlaybackTest)
#include "tst_mediaplayback.moc"
