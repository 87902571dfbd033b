// Playback through the real component and SDL's disk driver, which writes every sample
// the device is given to a file: what a listener would hear, checked against libmpg123's
// own decode of the same file.
#include "MediaTestSupport.h"
#include "platform/media/MediaPlayer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

using platform::MediaPlayer;
using namespace mediatest;

namespace {

constexpr size_t kRamp = 256;  // the component's fade length, in frames
constexpr int kLongWait = 20000;

// One player whose output goes to its own file; finish() closes the device and reads it.
class DiskRun {
public:
    DiskRun() {
        output_ = dir_.filePath("out.raw");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(output_));
        player = std::make_unique<MediaPlayer>();
        player->setAutoStart(false);
        states = std::make_unique<QSignalSpy>(player.get(), &MediaPlayer::PlayStateChange);
        errors = std::make_unique<QSignalSpy>(player.get(), &MediaPlayer::MediaError);
    }
    void open(const QString& name) {
        player->setUrl(name.startsWith('/') ? name : fixture(name));
        QCoreApplication::processEvents();
    }
    bool waitForState(int state, int timeout = kLongWait) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeout) {
            for (const auto& args : *states) {
                if (args.at(0).toInt() == state) {
                    return true;
                }
            }
            QTest::qWait(10);
        }
        return false;
    }
    bool waitForPosition(double seconds) {
        QElapsedTimer timer;
        timer.start();
        while (player->currentPosition() < seconds && timer.elapsed() < kLongWait) {
            QTest::qWait(5);
        }
        return player->currentPosition() >= seconds;
    }
    QList<int> stateList() const {
        QList<int> list;
        for (const auto& args : *states) {
            list << args.at(0).toInt();
        }
        return list;
    }
    Samples finish() {
        states.reset();
        errors.reset();
        player.reset();
        return readRawFloats(output_);
    }

    std::unique_ptr<MediaPlayer> player;
    std::unique_ptr<QSignalSpy> states;
    std::unique_ptr<QSignalSpy> errors;

private:
    QTemporaryDir dir_;
    QString output_;
};

}  // namespace

class MediaPlaybackTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        qputenv("SDL_AUDIODRIVER", "disk");
        // Twice as fast as real time: the device takes a buffer every 23 ms.
        qputenv("SDL_DISKAUDIODELAY", "23");
    }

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
        const size_t start = firstNonSilentFrame(out);
        QVERIFY(start < frames(out));
        QCOMPARE(mismatchedFrames(out, start + kRamp, ref, kRamp, frames(ref) - kRamp), size_t(0));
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
        QTest::qWait(100);
        const double held = run.player->currentPosition();
        QTest::qWait(300);
        QCOMPARE(run.player->currentPosition(), held);
        QVERIFY(held > 0.9 && held < 3.0);
        run.player->play();
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QCOMPARE(run.stateList(), (QList<int>{3, 2, 3, 1}));
        const Samples out = withoutSilentFrames(run.finish());
        // Every frame once, in order; only the fades (start, pause, resume) differ.
        QCOMPARE(frames(out), frames(ref));
        QVERIFY(mismatchedFrames(out, 0, ref, 0, frames(ref)) <= 3 * kRamp);
    }

    // A device left paused for long is closed (a paused SDL device still wakes up for every
    // buffer); playing on reopens it and goes on where it was. The disk driver starts a new
    // file with the new device, so the output holds what came after the pause.
    void longPauseClosesTheDeviceAndPlayReopensIt() {
        const Samples ref = referenceDecode(fixture("sweep-4s.mp3"));
        DiskRun run;
        run.open("sweep-4s.mp3");
        run.player->play();
        QVERIFY(run.waitForPosition(1.0));
        run.player->pause();
        QTest::qWait(11000);
        const double held = run.player->currentPosition();
        run.player->play();
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QCOMPARE(run.errors->count(), 0);
        const Samples out = withoutSilentFrames(run.finish());
        const long at = alignment(out, kRamp, ref, long(held * 44100), 4096);
        QVERIFY(at > 0);
        const size_t rest = frames(ref) - size_t(at);
        QCOMPARE(frames(out), rest + kRamp);
        QCOMPARE(mismatchedFrames(out, kRamp, ref, size_t(at), rest), size_t(0));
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
        QTRY_COMPARE_WITH_TIMEOUT(run.stateList().count(1), 2, kLongWait);
        QCOMPARE(run.stateList(), (QList<int>{3, 1, 3, 1}));
        const Samples out = withoutSilentFrames(run.finish());
        QVERIFY(frames(out) > frames(ref));
        const size_t tail = frames(ref) - kRamp;
        QCOMPARE(mismatchedFrames(out, frames(out) - tail, ref, kRamp, tail), size_t(0));
    }

    void seekLandsOnTheSample_data() {
        QTest::addColumn<int>("stateBefore");
        QTest::newRow("while playing") << int(MediaPlayer::Playing);
        QTest::newRow("while paused") << int(MediaPlayer::Paused);
        QTest::newRow("while stopped") << int(MediaPlayer::Stopped);
    }
    void seekLandsOnTheSample() {
        QFETCH(int, stateBefore);
        const Samples ref = referenceDecode(fixture("sweep-4s.mp3"));
        DiskRun run;
        run.open("sweep-4s.mp3");
        if (stateBefore != MediaPlayer::Stopped) {
            run.player->play();
            QVERIFY(run.waitForPosition(0.5));
        }
        if (stateBefore == MediaPlayer::Paused) {
            run.player->pause();
        }
        const double target = 2.5;
        run.player->setCurrentPosition(target);
        QCOMPARE(run.player->currentPosition(), target);
        QCOMPARE(run.player->currentPositionString(), QStringLiteral("00:02"));
        QCOMPARE(run.player->playState(), stateBefore);
        if (stateBefore != MediaPlayer::Playing) {
            run.player->play();
        }
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        const Samples out = withoutSilentFrames(run.finish());
        const size_t from = size_t(target * 44100) + kRamp;
        const size_t tail = frames(ref) - from;
        QCOMPARE(mismatchedFrames(out, frames(out) - tail, ref, from, tail), size_t(0));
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
        QCOMPARE(run.player->playState(), int(MediaPlayer::Stopped));
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QCOMPARE(run.stateList(), (QList<int>{3, 1}));
        QCOMPARE(run.player->currentPosition(), 0.0);
    }

    void endOfMediaIsNotifiedOnTheUiThread() {
        DiskRun run;
        run.open("short-1s.mp3");
        QList<bool> onUiThread;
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
        connect(run.player.get(), &MediaPlayer::PlayStateChange, this, [&](int state) {
            if (state == MediaPlayer::Stopped && restarts++ == 0) {
                run.player->play();
            }
        });
        run.player->play();
        QTRY_COMPARE_WITH_TIMEOUT(run.stateList().count(1), 2, kLongWait);
        const Samples out = withoutSilentFrames(run.finish());
        QCOMPARE(frames(out), 2 * frames(ref));
        QCOMPARE(mismatchedFrames(out, frames(ref) + kRamp, ref, kRamp, frames(ref) - kRamp),
                 size_t(0));
    }

    void stopWhileStoppedNotifiesAgain() {
        DiskRun run;
        run.open("short-1s.mp3");
        run.player->stop();
        run.player->stop();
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
        const size_t tail = 44100;
        const size_t from = frames(ref) - tail;
        const double ratio = rms(out, from, tail) / rms(ref, from, tail);
        QVERIFY2(std::fabs(ratio - 0.125) < 0.001, qPrintable(QString::number(ratio)));
        QVERIFY(std::fabs(rms(out, 22050, 4410) / rms(ref, 22050, 4410) - 1.0) < 0.001);
        float largestStep = 0;
        for (size_t f = 1; f < frames(out); ++f) {
            largestStep = std::max(largestStep, std::fabs(out[2 * f] - out[2 * f - 2]));
        }
        QVERIFY(largestStep < 0.5f);
    }

    void badInput_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plays");
        QTest::addColumn<double>("seconds");  // of output, roughly, when it plays
        QTest::newRow("truncated: to where it ends") << "truncated.mp3" << true << 1.18;
        QTest::newRow("junk in the middle: through it") << "junk-middle.mp3" << true << 2.0;
        QTest::newRow("CRC-broken region: through it") << "crc-broken.mp3" << true << 2.0;
        QTest::newRow("Layer II") << "layer2.mp2" << true << 1.0;
        QTest::newRow("free format") << "freeformat.mp3" << true << 2.0;
        QTest::newRow("MPEG-2.5 8 kHz mono, resampled") << "mpeg25-8k.mp3" << true << 2.16;
        QTest::newRow("48 kHz, resampled") << "tone48k-2s.mp3" << true << 2.0;
        QTest::newRow("rate changes on the way") << "ratechange.mp3" << true << 4.1;
        QTest::newRow("tag size beyond the file") << "huge-tag.mp3" << true << 2.0;
        QTest::newRow("8 MB picture") << "big-picture.mp3" << true << 1.0;
        QTest::newRow("empty") << "empty.mp3" << false << 0.0;
        QTest::newRow("text") << "text.mp3" << false << 0.0;
        QTest::newRow("WAV named .mp3") << "wave.mp3" << false << 0.0;
        QTest::newRow("random bytes") << "random.mp3" << false << 0.0;
        QTest::newRow("directory") << "directory.mp3" << false << 0.0;
        QTest::newRow("missing") << "missing.mp3" << false << 0.0;
    }
    void badInput() {
        QFETCH(QString, name);
        QFETCH(bool, plays);
        QFETCH(double, seconds);
        DiskRun run;
        run.open(name);
        run.player->play();
        if (!plays) {
            QTRY_COMPARE(run.errors->count(), 1);
            QCOMPARE(run.player->playState(), int(MediaPlayer::Stopped));
            QCOMPARE(run.states->count(), 0);
            return;
        }
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QCOMPARE(run.errors->count(), 0);
        const Samples out = withoutSilentFrames(run.finish());
        const double played = frames(out) / 44100.0;
        QVERIFY2(std::fabs(played - seconds) < 0.1, qPrintable(QString::number(played)));
    }

    void deletedWhilePlayingPlaysOn() {
        QTemporaryDir dir;
        const QString path = dir.filePath("going.mp3");
        QVERIFY(QFile::copy(fixture("tone-3s.mp3"), path));
        DiskRun run;
        run.open(path);
        run.player->play();
        QVERIFY(run.waitForPosition(0.3));
        QVERIFY(QFile::remove(path));
        QFile replacement(path);
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        replacement.write("not audio any more");
        replacement.close();
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QCOMPARE(run.errors->count(), 0);
        const Samples out = withoutSilentFrames(run.finish());
        QVERIFY(std::fabs(frames(out) / 44100.0 - 3.0) < 0.01);
    }

    // Cut short in place (the same file, not a new one): plays what is left, then ends.
    void truncatedWhilePlayingEnds() {
        QTemporaryDir dir;
        const QString path = dir.filePath("shrinking.mp3");
        QVERIFY(QFile::copy(fixture("long-200s.mp3"), path));
        DiskRun run;
        run.open(path);
        run.player->play();
        QVERIFY(run.waitForPosition(0.3));
        QVERIFY(QFile::resize(path, 20000));
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QVERIFY(run.player->duration() > 100);
        QCOMPARE(run.stateList().last(), int(MediaPlayer::Stopped));
    }

    void noAudioDeviceGivesMediaError() {
        const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
        qputenv("SDL_AUDIODRIVER", "no-such-driver");
        {
            MediaPlayer player;
            player.setAutoStart(false);
            QSignalSpy errors(&player, &MediaPlayer::MediaError);
            player.setUrl(fixture("short-1s.mp3"));
            player.play();
            QTRY_COMPARE(errors.count(), 1);
            QCOMPARE(player.playState(), int(MediaPlayer::Stopped));
        }
        qputenv("SDL_AUDIODRIVER", driver);
    }

    void autoStartPlaysOnOpen() {
        DiskRun run;
        run.player->setAutoStart(true);
        run.open("short-1s.mp3");
        QCOMPARE(run.player->playState(), int(MediaPlayer::Playing));
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
    }
};

QTEST_GUILESS_MAIN(MediaPlaybackTest)
#include "tst_mediaplayback.moc"
