// The audio output against a real sound server: a private PulseAudio with a null sink,
// reached through libpulse (no SDL driver is named), which the test ends and starts again
// under the player; the stream as the server's mixer shows it; and what the sink plays,
// recorded from its monitor.
#include "MediaTestSupport.h"
#include "PulseServer.h"
#include "platform/media/MediaPlayer.h"

#include <unistd.h>
#include <QSignalSpy>

using platform::MediaPlayer;
using namespace mediatest;

namespace {

constexpr int kDeadline = 20000;
constexpr qsizetype kSecond = 44100;
constexpr qsizetype kWindow = 441;  // 10 ms

// How often the left channel crosses zero upwards over the 50 ms from `from`, a second.
int crossingsPerSecond(const PulseServer::Recording& rec, qsizetype from) {
    int crossings = 0;
    for (qsizetype f = from + 1; f < from + kSecond / 20 && f < rec.frames(); ++f) {
        crossings += rec.at(f - 1, 0) < 0 && rec.at(f, 0) >= 0;
    }
    return crossings * 20;
}
// The old output kept a paused stream for ten seconds; it should be gone in about one.
constexpr int kQuietDeadline = 6000;

// A player with a spy on each signal the tests count. Auto start is turned off in the constructor,
// so playback begins with a test's own play() and the list of states starts from there.
struct WatchedPlayer {
    WatchedPlayer() { player.setAutoStart(false); }
    // Takes the first argument of each PlayStateChange in the order it came. The tests compare the
    // result with literal numbers: 3 is playing, 2 paused and 1 stopped, so {3, 2, 3} means
    // played, paused, played on.
    QList<int> stateList() const {
        QList<int> list;
        for (const auto& args : states) {
            list << args.at(0).toInt();
        }
        return list;
    }
    // Polls every 10 ms with qWait, which also runs the event loop, so the player's notifications
    // reach the spies meanwhile. The position is read once more after the loop, and the result is
    // false only if it still falls short then.
    bool waitForPosition(double seconds) {
        QElapsedTimer timer;
        timer.start();
        while (player.currentPosition() < seconds && timer.elapsed() < kDeadline) {
            QTest::qWait(10);
        }
        return player.currentPosition() >= seconds;
    }

    // Must stay declared before the spies: they take its address when they are built, and members
    // are destroyed in reverse order, so the player outlives them.
    MediaPlayer player;
    QSignalSpy states{&player, &MediaPlayer::PlayStateChange};
    QSignalSpy errors{&player, &MediaPlayer::MediaError};
    QSignalSpy unavailable{&player, &MediaPlayer::OutputUnavailable};
    QSignalSpy available{&player, &MediaPlayer::OutputAvailable};
};

}  // namespace

class MediaOutputTest : public QObject {
    Q_OBJECT

    // This process's stream in the server, if it has one.
    std::optional<QMap<QString, QString>> ownStream() const {
        // The server's properties are strings, so the process id is turned into one for the
        // comparison.
        const QString pid = QString::number(::getpid());
        for (const auto& input : server_.sinkInputs()) {
            if (input.value("application.process.id") == pid) {
                return input;
            }
        }
        return std::nullopt;
    }
    // Needs a stream that exists and is not corked. The negation is therefore true in two cases, a
    // stream that is corked and one that is gone, and false only while sound is being taken.
    bool streamPlaying() const {
        const auto stream = ownStream();
        return stream && stream->value("Corked") == "no";
    }

public:
    // Points this process at the private server. Changes the environment: called by main()
    // before any thread runs (QtTest's watchdog reads the environment as each function starts).
    void prepareEnvironment() {
        qunsetenv("SDL_AUDIODRIVER");
        server_.useForThisProcess();
    }

private slots:
    void initTestCase() {
        const QString error = server_.start();
        if (!error.isEmpty()) {
            QSKIP(qPrintable("PulseAudio cannot run on this machine: " + error));
        }
    }
    void init() {
        if (!server_.isRunning()) {
            const QString error = server_.start();
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }

    // Killed under a playing file: paused where it was heard, said once however many tries
    // go by; back: playing on from there, to the sink.
    void serverKilledAndRestartedWhilePlaying() {
        WatchedPlayer w;
        w.player.setUrl(fixture("long-200s.mp3"));
        w.player.play();
        QVERIFY(w.waitForPosition(1.0));
        QVERIFY(server_.monitorHasSound());
        // Read before the kill, so it is a lower limit for the place where the player may pause.
        const double before = w.player.currentPosition();
        server_.kill();
        QTRY_COMPARE_WITH_TIMEOUT(w.unavailable.count(), 1, kDeadline);
        QTRY_COMPARE_WITH_TIMEOUT(w.stateList(), (QList<int>{3, 2}), kDeadline);
        QCOMPARE(w.player.playState(), int(MediaPlayer::Paused));
        QVERIFY(!w.player.outputAvailable());
        QCOMPARE(w.player.url(), fixture("long-200s.mp3"));
        // The reference for the rest of the test: the position must stay exactly here while the
        // server is away, and playback must go on from here.
        const double held = w.player.currentPosition();
        // SDL goes on calling a lost device's callback: the position must not run on.
        QVERIFY2(held >= before && held < before + 1.0,
                 qPrintable(QStringLiteral("%1 after %2").arg(held).arg(before)));

        // Long enough for a few tries to open the device.
        QTest::qWait(4000);
        QCOMPARE(w.unavailable.count(), 1);
        QCOMPARE(w.available.count(), 0);
        QCOMPARE(w.player.currentPosition(), held);

        const QString error = server_.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(w.available.count(), 1, kDeadline);
        QVERIFY(w.player.outputAvailable());
        QTRY_COMPARE_WITH_TIMEOUT(w.stateList(), (QList<int>{3, 2, 3}), kDeadline);
        // Waits for a change in either direction, not for a larger value: a jump back to the start
        // then ends the wait at once and fails in the next check, which prints both positions.
        QTRY_VERIFY_WITH_TIMEOUT(w.player.currentPosition() != held, kDeadline);
        const double resumed = w.player.currentPosition();
        QVERIFY2(resumed > held && resumed < held + 1.0,
                 qPrintable(QStringLiteral("%1 after %2").arg(resumed).arg(held)));
        QVERIFY(server_.monitorHasSound());
        QCOMPARE(w.errors.count(), 0);
        QCOMPARE(w.unavailable.count(), 1);
    }

    void noServerAtStart_data() {
        QTest::addColumn<bool>("pauseMeanwhile");
        QTest::newRow("plays once the server is there") << false;
        QTest::newRow("a pause meanwhile cancels the play") << true;
    }
    void noServerAtStart() {
        QFETCH(bool, pauseMeanwhile);
        // Killed before the player is built, so its first attempt to open the device already finds
        // no server.
        server_.kill();
        WatchedPlayer w;
        w.player.setUrl(fixture("long-200s.mp3"));
        w.player.play();
        QTRY_COMPARE_WITH_TIMEOUT(w.unavailable.count(), 1, kDeadline);
        QTRY_COMPARE_WITH_TIMEOUT(w.player.playState(), int(MediaPlayer::Paused), kDeadline);
        QCOMPARE(w.errors.count(), 0);
        // Counted once the state has settled at paused. The play() and pause() that follow change
        // only what happens later, so this number must not grow.
        const int notified = w.states.count();
        w.player.play();  // kept for later, no change now
        if (pauseMeanwhile) {
            w.player.pause();
        }
        // Delivers notifications that are still queued; without it a wrong one would arrive after
        // the comparison and go unseen.
        QCoreApplication::processEvents();
        QCOMPARE(w.states.count(), notified);

        const QString error = server_.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(w.available.count(), 1, kDeadline);
        if (pauseMeanwhile) {
            QCOMPARE(w.player.playState(), int(MediaPlayer::Paused));
            QCOMPARE(w.player.currentPosition(), 0.0);
            return;
        }
        // Checked without a wait: by the time OutputAvailable has been counted, the kept play()
        // must already have taken effect.
        QCOMPARE(w.player.playState(), int(MediaPlayer::Playing));
        QVERIFY(w.waitForPosition(0.5));
        QVERIFY(server_.monitorHasSound());
        QCOMPARE(w.errors.count(), 0);
    }

    // Without output a file that cannot be decoded is still its own error.
    void undecodableFileIsStillAnError() {
        server_.kill();
        WatchedPlayer w;
        w.player.setUrl(fixture("text.mp3"));
        w.player.play();
        QTRY_COMPARE_WITH_TIMEOUT(w.errors.count(), 1, kDeadline);
        QCOMPARE(w.unavailable.count(), 0);
        QCOMPARE(w.player.playState(), int(MediaPlayer::Stopped));
    }

    void streamIsNamedForTheMixer_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("the title tag") << "czech-30s.mp3" << QStringLiteral("Žluťoučký kůň");
        QTest::newRow("no tags: the file's name") << "long-200s.mp3"
                                                  << "long-200s";
    }
    void streamIsNamedForTheMixer() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        WatchedPlayer w;
        w.player.setUrl(fixture(file));
        w.player.play();
        QTRY_VERIFY_WITH_TIMEOUT(streamPlaying(), kDeadline);
        // The optional may be empty until the stream exists, so it is dereferenced only after the
        // wait above has seen the stream.
        const auto stream = *ownStream();
        QCOMPARE(stream.value("application.name"), QStringLiteral("Melodeck"));
        QCOMPARE(stream.value("application.icon_name"), QStringLiteral("melodeck"));
        QCOMPARE(stream.value("media.role"), QStringLiteral("music"));
        QCOMPARE(stream.value("media.name"), name);
    }

    // The next track renames the stream.
    void nextTrackRenamesTheStream() {
        WatchedPlayer w;
        w.player.setUrl(fixture("long-200s.mp3"));
        w.player.play();
        QTRY_VERIFY_WITH_TIMEOUT(streamPlaying(), kDeadline);
        w.player.setUrl(fixture("tone-3s.mp3"));
        w.player.play();
        // While one stream is replaced by the other there may be none at all. The empty map then
        // gives an empty name, and the wait goes on instead of reading an empty optional.
        QTRY_COMPARE_WITH_TIMEOUT(
            ownStream().value_or(QMap<QString, QString>{}).value("media.name"),
            QStringLiteral("Title & More"), kDeadline);
        QVERIFY(streamPlaying());
    }

    void quietStreamLeavesTheMixer_data() {
        QTest::addColumn<bool>("stop");
        QTest::newRow("paused") << false;
        QTest::newRow("stopped") << true;
    }
    void quietStreamLeavesTheMixer() {
        QFETCH(bool, stop);
        WatchedPlayer w;
        w.player.setUrl(fixture("long-200s.mp3"));
        w.player.play();
        QVERIFY(w.waitForPosition(1.0));
        QTRY_VERIFY_WITH_TIMEOUT(streamPlaying(), kDeadline);
        if (stop) {
            w.player.stop();
        } else {
            w.player.pause();
        }
        // After a pause this is the place reached, after a stop the start of the file. The wait
        // for held + 0.3 below thus fits both rows.
        const double held = w.player.currentPosition();
        QTRY_VERIFY_WITH_TIMEOUT(!streamPlaying(), kQuietDeadline);
        w.player.play();
        QTRY_VERIFY_WITH_TIMEOUT(streamPlaying(), kDeadline);
        QVERIFY(w.waitForPosition(held + 0.3));
        QVERIFY(server_.monitorHasSound());
        QCOMPARE(w.errors.count(), 0);
    }

    // Each change replaces what the server has queued (about a second) from just past the
    // listener on: it is heard long before that queue would have played out, and ramps in
    // without a click.
    void changesAreHeardAtOnce_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("volume") << "volume";
        QTest::newRow("pause") << "pause";
        QTest::newRow("seek") << "seek";
        QTest::newRow("next file") << "next file";
    }
    void changesAreHeardAtOnce() {
        QFETCH(QString, change);
        WatchedPlayer w;
        PulseServer::Recording rec(server_);
        QVERIFY(rec.start());
        // A sweep from 300 Hz up: where it is heard tells the position.
        w.player.setUrl(fixture("long-200s.mp3"));
        w.player.play();
        QVERIFY(w.waitForPosition(1.0));
        QTRY_VERIFY_WITH_TIMEOUT(rec.peak(rec.frames() - kWindow, kWindow) > 5000, kDeadline);
        QVERIFY(rec.waitForFrames(rec.frames() + kSecond / 2));
        const qsizetype at = rec.frames();
        const int level = rec.peak(at - kWindow, kWindow);
        const int naturalStep = rec.largestStep(at - kSecond / 2, kSecond / 2);
        if (change == "volume") {
            w.player.setVolume(40);  // a gain of 0.064
        } else if (change == "pause") {
            w.player.pause();
        } else if (change == "seek") {
            w.player.setCurrentPosition(100.0);  // 600 Hz
        } else {
            w.player.setUrl(fixture("czech-30s.mp3"));  // 440 and 550 Hz
            w.player.play();
        }
        QVERIFY(rec.waitForFrames(at + 2 * kSecond));
        const auto heard = [&](qsizetype f) {
            if (change == "volume") {
                return rec.peak(f, kWindow) < level / 8;
            }
            if (change == "pause") {
                return rec.peak(f, kWindow) < 30;
            }
            return crossingsPerSecond(rec, f) > 400;
        };
        qsizetype changed = at;
        while (changed < at + 2 * kSecond && !heard(changed)) {
            changed += kWindow / 4;
        }
        // The queue would have taken a second; the change comes in a few milliseconds.
        QVERIFY2(changed - at < kSecond / 2,
                 qPrintable(QStringLiteral("heard %1 ms after the command")
                                .arg((changed - at) * 1000 / kSecond)));
        QVERIFY(heard(changed + kSecond / 2));
        // The ramp: no step between neighbouring samples far beyond what the sweep makes,
        // from the command until the change has come in.
        const int step = rec.largestStep(at, changed - at + 2 * kWindow);
        QVERIFY2(step < 2 * naturalStep + 200,
                 qPrintable(QStringLiteral("a step of %1 against %2").arg(step).arg(naturalStep)));
        QCOMPARE(w.errors.count(), 0);
    }

    // The loop's turns run on without a gap or a click through the server, as they do into SDL.
    void loopIsGaplessOnTheServer() {
        WatchedPlayer w;
        QSignalSpy looped(&w.player, &MediaPlayer::Looped);
        PulseServer::Recording rec(server_);
        QVERIFY(rec.start());
        w.player.setLoop(true);
        w.player.setUrl(fixture("tone-3s.mp3"));
        w.player.play();
        QTRY_VERIFY_WITH_TIMEOUT(looped.count() >= 2, kDeadline);
        QVERIFY(rec.waitForFrames(rec.frames() + kSecond / 2));
        qsizetype first = 0;
        while (first < rec.frames() && rec.peak(first, 1) < 1000) {
            ++first;
        }
        // The fade-in, then two whole turns.
        first += kSecond / 10;
        const qsizetype span = 6 * kSecond;
        QVERIFY(rec.frames() >= first + span);
        for (qsizetype f = first; f < first + span; f += kWindow / 4) {
            QVERIFY2(
                rec.peak(f, kWindow / 4) > 4000,
                qPrintable(QStringLiteral("a gap %1 ms in").arg((f - first) * 1000 / kSecond)));
        }
        // Both tones are whole periods over a turn: the turn joins them without a step.
        const int step = rec.largestStep(first, span);
        QVERIFY2(step < 2500, qPrintable(QString::number(step)));
        QCOMPARE(w.player.playState(), int(MediaPlayer::Playing));
    }

    // The end is told once the listener has heard it, not once it is queued: the file is
    // heard whole.
    void fileIsHeardToItsEnd() {
        WatchedPlayer w;
        PulseServer::Recording rec(server_);
        QVERIFY(rec.start());
        w.player.setUrl(fixture("short-1s.mp3"));
        w.player.play();
        QTRY_COMPARE_WITH_TIMEOUT(w.stateList(), (QList<int>{3, 1}), kDeadline);
        QVERIFY(rec.waitForFrames(rec.frames() + kSecond / 2));
        qsizetype first = -1;
        qsizetype last = -1;
        for (qsizetype f = 0; f < rec.frames(); ++f) {
            if (std::abs(rec.at(f, 0)) > 1000) {
                last = f;
                if (first < 0) {
                    first = f;
                }
            }
        }
        QVERIFY2(last - first > kSecond * 95 / 100,
                 qPrintable(QStringLiteral("%1 ms heard").arg((last - first) * 1000 / kSecond)));
    }

private:
    // Shared by the tests in the class, running or killed as the last one left it.
    PulseServer server_;
};

// As in the player's main(): what the mixer shows of the program is in the environment before
// any thread runs (QtTest's watchdog reads the environment as each test function starts).
int main(int argc, char** argv) {
    MediaPlayer::describeProcess();
    MediaOutputTest test;
    test.prepareEnvironment();
    QCoreApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mediaoutput.moc"
