// The loop: the end of the media goes on into its start as one stream, through SDL's disk
// driver, so the output is what a listener hears at the loop point.
#include "DiskRun.h"

using platform::MediaPlayer;
using namespace mediatest;

namespace {

// Exactly silent frames at the start and at the end of the decoded file: its own silence
// at the loop point.
size_t ownSilenceAtLoop(const Samples& ref) {
    return firstNonSilentFrame(ref) + (frames(ref) - endOfSound(ref));
}

// The longest run of exactly silent frames in [from, to).
size_t longestSilence(const Samples& s, size_t from, size_t to) {
    size_t longest = 0;
    size_t run = 0;
    for (size_t f = from; f < to && f < frames(s); ++f) {
        run = (s[2 * f] == 0.0f && s[2 * f + 1] == 0.0f) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

class MediaLoopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useDiskDriver(); }

    // Three turns, the loop turned off in the third: the output is the file three times
    // over, sample for sample, and then the end as without the loop. The 1 s files are
    // several turns ahead in the decoder's buffer when the loop goes off.
    void turnsAreSeamless_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("CBR, LAME frame") << "short-1s.mp3";
        QTest::newRow("CBR, no LAME frame") << "cbr-noxing-1s.mp3";
        QTest::newRow("VBR, Xing frame") << "vbr-xing.mp3";
        QTest::newRow("VBR, no Xing frame") << "vbr-noxing.mp3";
        QTest::newRow("zeros after the audio") << "zeros-900k.mp3";
    }
    void turnsAreSeamless() {
        QFETCH(QString, name);
        const Samples ref = referenceDecode(fixture(name));
        QVERIFY(frames(ref) > 0);
        DiskRun run;
        QSignalSpy turns(run.player.get(), &MediaPlayer::Looped);
        QList<double> positionsAtTurns;
        connect(run.player.get(), &MediaPlayer::Looped, this, [&] {
            positionsAtTurns << run.player->currentPosition();
            if (positionsAtTurns.size() == 2) {
                run.player->setLoop(false);
            }
        });
        run.open(name);
        run.player->setLoop(true);
        QVERIFY(run.player->loop());
        run.player->play();
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QCOMPARE(run.stateList(), (QList<int>{3, 1}));
        QCOMPARE(run.errors->count(), 0);
        QCOMPARE(turns.count(), 2);
        for (const double position : positionsAtTurns) {
            QVERIFY2(position < run.player->duration(), qPrintable(QString::number(position)));
        }
        QCOMPARE(run.player->currentPosition(), 0.0);

        const Samples out = run.finish();
        const size_t start = firstNonSilentFrame(out) - firstNonSilentFrame(ref);
        const size_t length = frames(ref);
        Samples three;
        for (int turn = 0; turn < 3; ++turn) {
            three.insert(three.end(), ref.begin(), ref.end());
        }
        QCOMPARE(mismatchedFrames(out, start + kRamp, three, kRamp, 3 * length - kRamp), size_t(0));
        QCOMPARE(firstNonSilentFrame(out, start + 3 * length), frames(out));
        // As a listener measures it: no more silence at the loop points than the file's own
        // (at most 1 ms more).
        const size_t allowed = ownSilenceAtLoop(ref) + 44;
        for (size_t turn = 1; turn < 3; ++turn) {
            const size_t at = start + turn * length;
            QVERIFY(longestSilence(out, at - length / 2, at + length / 2) <= allowed);
        }
    }

    // A seek to the end while looping is a turn: back to the start, still playing.
    void seekToTheEndIsATurn() {
        DiskRun run;
        QSignalSpy turns(run.player.get(), &MediaPlayer::Looped);
        run.open("sweep-4s.mp3");
        run.player->setLoop(true);
        run.player->play();
        QVERIFY(run.waitForPosition(0.5));
        run.player->setCurrentPosition(10.0);
        QVERIFY(run.player->currentPosition() < 0.5);
        QTRY_COMPARE(turns.count(), 1);
        QVERIFY(run.waitForPosition(1.0));
        QCOMPARE(run.player->playState(), int(MediaPlayer::Playing));
        QCOMPARE(run.stateList(), (QList<int>{3}));
        run.player->setLoop(false);
        QVERIFY(run.waitForState(MediaPlayer::Stopped));
        QCOMPARE(turns.count(), 1);
    }
};

QTEST_GUILESS_MAIN(MediaLoopTest)
#include "tst_medialoop.moc"
