// The loop: the end of the media goes on into its start as one stream, through SDL's disk
// driver, so the output is what a listener hears at the loop point.
#include "DiskRun.h"

#include <cmath>
#include <limits>

using platform::MediaPlayer;
using namespace mediatest;

namespace {

// Frames whose two samples are both below `below` count as silent. Exactly silent: below
// the smallest float. Silent as a 16-bit device plays it: below half a step.
constexpr float kExactly = std::numeric_limits<float>::denorm_min();
constexpr float kSixteenBit = 0.5f / 32768;

bool silentFrame(const Samples& s, size_t f, float below) {
    return std::fabs(s[2 * f]) < below && std::fabs(s[2 * f + 1]) < below;
}

// Silent frames at the start and at the end of the decoded file: its own silence at the
// loop point.
size_t ownSilenceAtLoop(const Samples& ref, float below) {
    size_t start = 0;
    while (start < frames(ref) && silentFrame(ref, start, below)) {
        ++start;
    }
    size_t end = frames(ref);
    while (end > start && silentFrame(ref, end - 1, below)) {
        --end;
    }
    return start + (frames(ref) - end);
}

// The longest run of silent frames in [from, to).
size_t longestSilence(const Samples& s, size_t from, size_t to, float below) {
    size_t longest = 0;
    size_t run = 0;
    for (size_t f = from; f < to && f < frames(s); ++f) {
        run = silentFrame(s, f, below) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

Samples scaled(Samples s, float gain) {
    for (float& v : s) {
        v *= gain;
    }
    return s;
}

}  // namespace

class MediaLoopTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { useDiskDriver(); }

    // Three turns, the loop turned off in the third: the output is the file three times
    // over, sample for sample, and then the end as without the loop. The 1 s files are
    // several turns ahead in the decoder's buffer when the loop goes off. Below full volume
    // (the player's first volume is 50 %, an eighth of the amplitude) the quiet edges of a
    // file without gapless information fall under a 16-bit step: the file's own silence
    // grows with them, and the loop point's must grow no more.
    void turnsAreSeamless_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("volume");
        QTest::addColumn<float>("gain");
        QTest::newRow("CBR, LAME frame") << "short-1s.mp3" << 100 << 1.0f;
        QTest::newRow("CBR, no LAME frame") << "cbr-noxing-1s.mp3" << 100 << 1.0f;
        QTest::newRow("CBR, no LAME frame, 50 %") << "cbr-noxing-1s.mp3" << 50 << 0.125f;
        QTest::newRow("VBR, Xing frame") << "vbr-xing.mp3" << 100 << 1.0f;
        QTest::newRow("VBR, no Xing frame") << "vbr-noxing.mp3" << 100 << 1.0f;
        QTest::newRow("VBR, no Xing frame, 50 %") << "vbr-noxing.mp3" << 50 << 0.125f;
        QTest::newRow("zeros after the audio") << "zeros-900k.mp3" << 100 << 1.0f;
    }
    void turnsAreSeamless() {
        QFETCH(QString, name);
        QFETCH(int, volume);
        QFETCH(float, gain);
        const Samples ref = scaled(referenceDecode(fixture(name)), gain);
        QVERIFY(frames(ref) > 0);
        DiskRun run;
        run.player->setVolume(volume);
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
        // at the same volume (at most 1 ms more).
        for (const float below : {kExactly, kSixteenBit}) {
            const size_t allowed = ownSilenceAtLoop(ref, below) + 44;
            for (size_t turn = 1; turn < 3; ++turn) {
                const size_t at = start + turn * length;
                const size_t silence = longestSilence(out, at - length / 2, at + length / 2, below);
                QVERIFY2(silence <= allowed,
                         qPrintable(QStringLiteral("%1 silent frames at turn %2, the file's own %3")
                                        .arg(silence)
                                        .arg(turn)
                                        .arg(allowed - 44)));
            }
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
