// Playback of damaged and unusual files, files that change under the player, a device
// that goes idle and a machine without audio: each has a clear outcome.
#include "DiskRun.h"

using platform::MediaPlayer;
using namespace mediatest;

class MediaRobustnessTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useDiskDriver(); }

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

    void badInput_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plays");
        QTest::addColumn<double>("seconds");  // of output, roughly, when it plays
        QTest::newRow("truncated: to where it ends") << "truncated.mp3" << true << 1.18;
        QTest::newRow("junk in the middle: through it") << "junk-middle.mp3" << true << 2.0;
        // Long random junk holds a few chance frame headers, decoded as short noise.
        QTest::newRow("400 KB of junk: through it") << "junk-400k.mp3" << true << 2.0;
        QTest::newRow("CRC-broken region: through it") << "crc-broken.mp3" << true << 2.0;
        QTest::newRow("Layer II") << "layer2.mp2" << true << 1.0;
        QTest::newRow("free format") << "freeformat.mp3" << true << 2.0;
        QTest::newRow("MPEG-2.5 8 kHz mono, resampled") << "mpeg25-8k.mp3" << true << 2.16;
        QTest::newRow("48 kHz, resampled") << "tone48k-2s.mp3" << true << 2.0;
        QTest::newRow("rate changes on the way") << "ratechange.mp3" << true << 4.1;
        QTest::newRow("tag size beyond the file") << "huge-tag.mp3" << true << 2.0;
        QTest::newRow("8 MB picture") << "big-picture.mp3" << true << 1.0;
        QTest::newRow("zeros after the audio") << "zeros-900k.mp3" << true << 3.0;
        QTest::newRow("6 MB of zeros after the audio, no LAME frame")
            << "zeros-6m-noxing.mp3" << true << 3.05;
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
        const double tolerance = name == "junk-400k.mp3" ? 1.0 : 0.1;
        QVERIFY2(std::fabs(played - seconds) < tolerance, qPrintable(QString::number(played)));
    }

    // 200 s of audio followed by sparse zeros up to 8 GB: the scan is back with the audio's
    // length, and opening another file or ending the player waits for no scan. The bounds
    // are generous: the fault they catch took about a minute.
    void sparseEightGigabyteTail() {
        QTemporaryDir dir;
        const QString path = dir.filePath("sparse.mp3");
        QVERIFY(QFile::copy(fixture("long-200s.mp3"), path));
        QVERIFY(QFile::resize(path, qint64(8) << 30));
        DiskRun run;
        run.open(path);
        QTRY_VERIFY_WITH_TIMEOUT(run.player->isReadOnlyItem("Duration"), kLongWait);
        QCOMPARE(run.player->durationString(), QStringLiteral("03:20"));
        run.player->play();
        QVERIFY(run.waitForPosition(0.2));

        QElapsedTimer timer;
        timer.start();
        run.open("short-1s.mp3");
        QVERIFY(timer.elapsed() < 10000);
        run.open(path);
        timer.restart();
        run.player.reset();
        QVERIFY(timer.elapsed() < 10000);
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

    // Cut short in place (the same file, not a new one) or emptied: a media error, with the
    // loop on as well as off.
    void unplayableWhilePlaying_data() {
        QTest::addColumn<qint64>("size");  // what the file is cut to
        QTest::addColumn<bool>("loop");
        QTest::newRow("cut") << qint64(20000) << false;
        QTest::newRow("cut, looping") << qint64(20000) << true;
        QTest::newRow("emptied") << qint64(0) << false;
        QTest::newRow("emptied, looping") << qint64(0) << true;
    }

    void unplayableWhilePlaying() {
        QFETCH(qint64, size);
        QFETCH(bool, loop);
        QTemporaryDir dir;
        const QString path = dir.filePath("shrinking.mp3");
        // Short, so that with the loop on the next turn comes soon.
        QVERIFY(QFile::copy(fixture(loop ? "tone-3s.mp3" : "long-200s.mp3"), path));
        DiskRun run;
        run.player->setLoop(loop);
        run.open(path);
        run.player->play();
        QVERIFY(run.waitForPosition(0.3));
        QVERIFY(QFile::resize(path, size));
        QTRY_COMPARE_WITH_TIMEOUT(run.errors->count(), 1, kLongWait);
        QVERIFY(run.player->playState() != int(MediaPlayer::Playing));
    }

    // No device is not an error of the file: it stays loaded, paused, until one opens.
    void noAudioDeviceIsNoMediaError() {
        const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
        qputenv("SDL_AUDIODRIVER", "no-such-driver");
        {
            MediaPlayer player;
            player.setAutoStart(false);
            QSignalSpy errors(&player, &MediaPlayer::MediaError);
            QSignalSpy unavailable(&player, &MediaPlayer::OutputUnavailable);
            player.setUrl(fixture("short-1s.mp3"));
            player.play();
            QTRY_COMPARE(unavailable.count(), 1);
            QCOMPARE(player.playState(), int(MediaPlayer::Paused));
            QCOMPARE(player.url(), fixture("short-1s.mp3"));
            QCOMPARE(errors.count(), 0);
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

QTEST_GUILESS_MAIN(MediaRobustnessTest)
#include "tst_mediarobustness.moc"
