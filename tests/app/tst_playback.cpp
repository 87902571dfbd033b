// The road of a file through the player, with the real media component (SDL's dummy
// driver) and the real dialogs answered by the test.
#include <fcntl.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "ProgramFixture.h"
#include "adaptors/FileFromOutside.h"
#include "mainwindow/FormMouse.h"
#include "mainwindow/OpenFile.h"
#include "mainwindow/PositionBar.h"
#include "mainwindow/TrackInfo.h"
#include "mainwindow/TransportButtons.h"
#include "mainwindow/VolumeControl.h"
#include "platform/controls/MessageBox.h"
#include "platform/desktop/Desktop.h"
#include "platform/filedialog/OpenDialog.h"
#include "platform/media/NativePath.h"
#include "player/PlayerModel.h"

using platform::False;
using platform::True;

namespace {

void loadAndPlay(ProgramFixture& program, const QString& fixture) {
    program.loadFile(fixture);
    mediaOf(program.model()).play();
}

// Sends only the release, so a test can choose whether a press came before it. The button is 1 for
// left and 2 for right; the default is the left one, which acts only while clickArmed is set.
void release(core::Program& program, std::int16_t index, std::int16_t button = 1) {
    mainwindow::imgButtons_MouseUp(program.playerView(), index, button, 0, 0, 0);
}

// The press has to come first, because it sets clickArmed and an unarmed release does nothing. The
// handlers are called directly, so no event loop turn lies between press and release, and several
// clicks can run before the component's notifications are handled.
void click(core::Program& program, std::int16_t index) {
    mainwindow::imgButtons_MouseDown(program.playerView(), index, 1, 0, 0, 0);
    release(program, index);
}

// Pictures are compared by name against the image list. The tests fix this numbering: button i
// shows entry i + 1 when usable and i + 27 without a file. The display mark for the command of
// button i is i + 22, so play (2) gives 24 and stop (3) gives 25.
QString pictureName(core::Program& program, int button) {
    return program.frmPlayer().controls().imgButtons[static_cast<size_t>(button)]->picture().name();
}

QString entry(core::Program& program, int index) {
    return program.frmPlayer().imgList.ListImages(index).name();
}

// Waits, within a generous deadline, until the position has not moved for `quietMs`.
bool positionComesToRest(const platform::MediaPlayer& wmp, int quietMs = 400) {
    // The deadline bounds the whole wait, while the quiet time starts again with each movement
    // seen. A position that keeps moving therefore ends in false and not in an endless loop.
    const QDeadlineTimer deadline(kWaitLimit);
    double last = wmp.currentPosition();
    QElapsedTimer still;
    still.start();
    while (!deadline.hasExpired()) {
        // qWait runs the event loop between samples, so the component's notifications are still
        // delivered while the position is watched.
        QTest::qWait(20);
        const double now = wmp.currentPosition();
        // The comparison is exact on purpose: even a tiny advance means the sound has not settled
        // and restarts the quiet time.
        if (now != last) {
            last = now;
            still.restart();
        } else if (still.elapsed() >= quietMs) {
            return true;
        }
    }
    return false;
}

// Answers the next modal window: a message box with OK (recording its text), a file
// dialog with the given file, or a cancel when the file is empty. A dialog that does not take
// the file within a generous deadline is cancelled, with a message saying so, so that the test
// fails instead of waiting for ever.
struct ModalAnswers {
    // Answers are taken from the front, one for each file dialog. An empty string is an explicit
    // cancel and is used up by it, so a test can tell from the list's size whether a dialog
    // appeared at all. An empty list cancels too.
    QStringList files;
    // Message boxes are recorded as "title|text" in the order they appear. A dialog that refused
    // its file adds a line of another form, which makes a test comparing the list fail.
    QStringList messages;
    QObject alive;  // the pending answer goes with this object

    // Must be called before the code that opens the window, since a modal window holds its caller
    // until it is answered; the timer then fires inside that window's own event loop. The shot is
    // single, so answer() decides whether polling goes on.
    void arm() {
        QTimer::singleShot(20, &alive, [this] { answer(); });
    }
    // One step of the polling chain. With no known modal window it only arms again; after a
    // message box or an accepted file it arms again too, because a refused file brings a message
    // and then the dialog once more. A cancelled dialog ends the chain, and a later window needs a
    // new arm().
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // The text is read before the click, since the click closes the box and lets the
            // blocked caller go on.
            messages << box->windowTitle() + QLatin1Char('|') + box->text();
            box->button(QMessageBox::Ok)->click();
        } else if (auto* dialog = qobject_cast<platform::OpenDialog*>(modal)) {
            if (files.isEmpty() || files.front().isEmpty()) {
                // An empty list also leads here, and removeFirst must not be called on it.
                if (!files.isEmpty())
                    files.removeFirst();
                dialog->reject();
                return;
            }
            // Typed into the name field, as a user would, and Return.
            dialog->openTyped(files.front());
            // A dialog still on screen after openTyped has not accepted the path. Only an accepted
            // file is removed, so the next dialog gets the next answer.
            if (!dialog->isVisible()) {
                files.removeFirst();
            } else {
                // The name is copied into the message before the list is cleared. Rejecting the
                // dialog then releases the blocked caller, and the extra message is what the test
                // trips over.
                messages << QStringLiteral("the dialog never took ") + files.front();
                files.clear();
                dialog->reject();
                return;
            }
        } else {
            arm();
            return;
        }
        arm();
    }
};

}  // namespace

class PlaybackTest : public QObject {
    Q_OBJECT
private slots:
    void bitrateText_data();
    void bitrateText();
    void trackLine_data();
    void trackLine();
    void tooltipTime_data();
    void tooltipTime();
    void seekPosition();
    void fileLoadedLook();
    void noFileLookTwice();
    void lateLengthUpdatesTheLabelAndTheBar();
    void coldLargeVbrShowsItsExactLength();
    void stripRestartsOnlyBelowZero();
    void hoverPressRelease();
    void releasesThatDoNotAct();
    void transportCommands();
    void pauseThenPlayResumes();
    void endOfFile_data();
    void endOfFile();
    void userStopsWithRepeatDoNotRestart_data();
    void userStopsWithRepeatDoNotRestart();
    void mediaErrorReturnsToNoFileLook();
    void volumeSteps_data();
    void volumeSteps();
    void volumeByRealClicks();
    void wheelStepsTheVolumeAndWinds();
    void stripCatchesUpAsSingleSteps_data();
    void stripCatchesUpAsSingleSteps();
    void soundOutputGoneIsSaidOnce();
    void openFileDialogLoop();
    void openFileCancelKeepsPlaying();
    void fileFromOutside_data();
    void fileFromOutside();
    void refusedFromOutsideWithNothingLoaded();
    void longNamesFromOutsideAreShortened();
    void dropsOnTheWindow();
    void seekOnRelease();
    void endOfBarKeepsState_data();
    void endOfBarKeepsState();
};

// The rows fix a rule on text, not arithmetic: a trailing "000" is cut off and the unit becomes
// kb/s; anything else is kept as it is with b/s. So 1000 gives "1 kb/s", while 1001 and 131072 are
// neither divided nor rounded.
void PlaybackTest::bitrateText_data() {
    QTest::addColumn<QString>("bitrate");
    QTest::addColumn<QString>("text");
    QTest::newRow("128000") << "128000"
                            << "128 kb/s";
    QTest::newRow("1000") << "1000"
                          << "1 kb/s";
    QTest::newRow("999") << "999"
                         << "999 b/s";
    QTest::newRow("1001") << "1001"
                          << "1001 b/s";
    QTest::newRow("empty") << ""
                           << " b/s";
    QTest::newRow("131072") << "131072"
                            << "131072 b/s";
    // Cutting the three zeros leaves nothing before the unit. A division by 1000 would have given
    // "0 kb/s", so this row tells the two ways apart.
    QTest::newRow("000") << "000"
                         << " kb/s";
}

void PlaybackTest::bitrateText() {
    QFETCH(QString, bitrate);
    QFETCH(QString, text);
    QCOMPARE(player::bitrateText(bitrate), text);
}

void PlaybackTest::trackLine_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("line");
    // Without tags the line holds only the bitrate part; no empty title or separator follows it.
    QTest::newRow("no tags") << "notags-2s.mp3"
                             << "Přehrávání: 128 kb/s";
}

// Uses a bare component without the program's window, and reads the record straight after setUrl.
// The bitrate therefore has to be known by the time setUrl returns, without playing and without an
// event loop turn.
void PlaybackTest::trackLine() {
    QFETCH(QString, fixture);
    QFETCH(QString, line);
    platform::MediaPlayer player;
    player.setUrl(ProgramFixture::fixture(fixture));
    QCOMPARE(mainwindow::TrackInfoText(player::readTrackRecord(player)), line);
}

void PlaybackTest::tooltipTime_data() {
    QTest::addColumn<float>("max");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("x");
    QTest::addColumn<QString>("text");
    // Max 100 on a 10000-twip bar: X + 40 twips is the time in hundredths of a second.
    QTest::newRow("start of a 200 s file") << 200.0f << 3855.0f << 0.0f << "00:02";
    // (5960 + 40) / 100 is 60 seconds, shown as 01:00. The next rows use an X far beyond the bar's
    // width to reach long times, so the function must not clamp X to the bar.
    QTest::newRow("60 s") << 100.0f << 10000.0f << 5960.0f << "01:00";
    QTest::newRow("3599 s") << 100.0f << 10000.0f << 359860.0f << "59:59";
    // Minutes are not carried over into hours: 6000 seconds are 100 minutes, and the field simply
    // grows to three digits.
    QTest::newRow("6000 s") << 100.0f << 10000.0f << 599960.0f << "100:00";
    // (5910 + 40) / 100 is 59.5, which lies halfway and goes to the even 60. The row below gives
    // 58.5, which goes down to 58; rounding halves upwards would show 00:59 there.
    QTest::newRow("59.5 s rounds to even 60") << 100.0f << 10000.0f << 5910.0f << "01:00";
    QTest::newRow("58.5 s rounds to even 58") << 100.0f << 10000.0f << 5810.0f << "00:58";
    // (-340 + 40) / 100 is -3 seconds. The sign lands on the seconds, before their two padded
    // digits, and the minutes stay 00.
    QTest::newRow("-3 s") << 100.0f << 10000.0f << -340.0f << "00:-03";
    QTest::newRow("0 s") << 100.0f << 10000.0f << -40.0f << "00:00";
}

void PlaybackTest::tooltipTime() {
    QFETCH(float, max);
    QFETCH(float, width);
    QFETCH(float, x);
    QFETCH(QString, text);
    QCOMPARE(mainwindow::positionTooltipText(max, width, x), text);
}

void PlaybackTest::seekPosition() {
    // The seek adds 50 twips to X, where the tooltip adds 40. With Max 200 on 3855 twips, one
    // percent is 38.55 twips, so X 0 gives 50 / 38.55 * 2, about 2.59 seconds; the tooltip at the
    // same place works out at about 2.08 and says 00:02.
    QVERIFY(qAbs(mainwindow::seekPosition(200, 3855, 0) - 50.0 / 38.55 * 2) < 1e-5);
    // -100 + 50 is still left of the bar's start, and the result stays negative: the function does
    // not clamp, so its caller has to cope with values outside the file.
    QVERIFY(mainwindow::seekPosition(200, 3855, -100) < 0);
}

void PlaybackTest::fileLoadedLook() {
    ProgramFixture program;
    auto& player = program.player();
    loadAndPlay(program, QStringLiteral("tone-3s.mp3"));
    for (int i = 0; i <= 4; ++i) {
        QCOMPARE(pictureName(*program, i), entry(*program, i + 1));
        QVERIFY(player.controls().imgButtons[static_cast<size_t>(i)]->Enabled());
    }
    QCOMPARE(player.controls().imgDisplay_Mark->picture().name(), entry(*program, 24));
    QCOMPARE(player.controls().imgDisplay_Mark->ToolTipText(), QStringLiteral("Přehrát"));
    // "Title & More" shows its "&" once in both labels.
    QVERIFY2(
        player.controls().lbl_Info->Caption().contains(QStringLiteral("Skladba: Title && More")),
        qPrintable(player.controls().lbl_Info->Caption()));
    QVERIFY(player.controls().lbl_Info->displayText().contains(
        QStringLiteral("Skladba: Title & More")));
    QCOMPARE(player.controls().lbl_Info_SH->Caption(), player.controls().lbl_Info->Caption());
    QVERIFY(player.controls().lbl_Info->Caption().startsWith(
        QStringLiteral("Přehrávání: 128 kb/s        ")));
    QCOMPARE(player.controls().picDisplay->Left(), 2555.0f);
    QCOMPARE(player.controls().picDisplay->Width(), player.controls().lbl_Info->Width() + 20);
    QCOMPARE(player.controls().positionTime().Caption(), QStringLiteral("00:00"));
    QCOMPARE(player.controls().lengthTime().Caption(), mediaOf(program.model()).durationString());
    QVERIFY(player.controls().positionTime().Visible() && player.controls().lengthTime().Visible());
    QCOMPARE(player.controls().PB->Max(), static_cast<float>(program.model().duration()));
    QVERIFY(player.controls().PB->Enabled());
    for (int i : {1, 4, 5, 6, 7, 8}) {
        QCOMPARE(program.popup().controls().lblPopup[static_cast<size_t>(i)]->ForeColor(),
                 menu::kEnabledColour);
    }
    QVERIFY(clockOf(program.model()).isActive());
    QTRY_COMPARE(program.model().playState(), 3);
}

// The media component announces a length that became exact only after the file state was
// shown (a large file without a Xing frame); with no file loaded nothing changes.
void PlaybackTest::lateLengthUpdatesTheLabelAndTheBar() {
    ProgramFixture program;
    auto& player = program.player();
    loadAndPlay(program, QStringLiteral("tone-3s.mp3"));
    player.showLength(QStringLiteral("05:08"), 308.0f);
    emit mediaOf(program.model()).DurationChange();
    QCOMPARE(player.controls().lengthTime().Caption(), QStringLiteral("00:03"));
    QCOMPARE(player.controls().PB->Max(), static_cast<float>(program.model().duration()));

    program->model().ApplyFileState(false);
    player.showLength(QStringLiteral("05:08"), 308.0f);
    emit mediaOf(program.model()).DurationChange();
    QCOMPARE(player.controls().lengthTime().Caption(), QStringLiteral("05:08"));
    QCOMPARE(player.controls().PB->Max(), 308.0f);
}

// Ten minutes of VBR without a Xing frame, read cold from the disk: the length label and the
// bar's end are the exact ones, and a click far past the first frame's estimate of the
// length (about five minutes) seeks there.
void PlaybackTest::coldLargeVbrShowsItsExactLength() {
    const QByteArray path = QFile::encodeName(ProgramFixture::fixture("long-vbr-noxing.mp3"));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::fdatasync(fd), 0);
    QCOMPARE(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
    ::close(fd);
    ProgramFixture program;
    auto& player = program.player();
    loadAndPlay(program, QStringLiteral("long-vbr-noxing.mp3"));
    QTRY_COMPARE(player.controls().lengthTime().Caption(), QStringLiteral("10:07"));
    QCOMPARE(player.controls().PB->Max(), static_cast<float>(program.model().duration()));
    QTRY_COMPARE(program.model().playState(), 3);
    const float x = player.controls().PB->Width() * 0.9f;
    mainwindow::PB_MouseUp(program->playerView(), 1, 0, x, 0);
    const double expected =
        mainwindow::seekPosition(player.controls().PB->Max(), player.controls().PB->Width(), x);
    QVERIFY(expected > 540.0);
    QVERIFY2(qAbs(program.model().position() - expected) < 0.5,
             qPrintable(QString::number(program.model().position())));
    QCOMPARE(program.model().playState(), 3);
}

void PlaybackTest::noFileLookTwice() {
    ProgramFixture program;
    auto& player = program.player();
    loadAndPlay(program, QStringLiteral("tone-3s.mp3"));
    const QString length = player.controls().lengthTime().Caption();
    const float max = player.controls().PB->Max();
    for (int round = 0; round < 2; ++round) {
        program->model().ApplyFileState(false);
        QCOMPARE(mediaOf(program.model()).url(), QString());
        for (int i = 0; i <= 4; ++i) {
            QCOMPARE(pictureName(*program, i), entry(*program, i + 27));
            QVERIFY(!player.controls().imgButtons[static_cast<size_t>(i)]->Enabled());
        }
        QCOMPARE(player.controls().imgDisplay_Mark->picture().name(), entry(*program, 25));
        QCOMPARE(player.controls().lbl_Info->Caption(),
                 QStringLiteral("Vítejte v programu Melodeck MP3 Player 0.0.7"));
        QCOMPARE(player.controls().picDisplay->Left(), 2555.0f);
        QVERIFY(!player.controls().positionTime().Visible() &&
                !player.controls().lengthTime().Visible());
        QCOMPARE(player.controls().lengthTime().Caption(), length);
        QCOMPARE(player.controls().PB->Max(), max);
        QCOMPARE(player.controls().PB->Value(), 0.0f);
        QVERIFY(!player.controls().PB->Enabled());
        QCOMPARE(program.popup().controls().lblPopup[1]->ForeColor(), menu::kDisabledColour);
    }
    // Without a file the bar shows no time under the pointer.
    player.controls().PB->setToolTipText(QStringLiteral("unchanged"));
    mainwindow::PB_MouseMove(program->playerView(), 0, 0, 100, 0);
    QCOMPARE(player.controls().PB->ToolTipText(), QStringLiteral("unchanged"));
}

void PlaybackTest::stripRestartsOnlyBelowZero() {
    ProgramFixture program;
    auto& player = program.player();
    clockOf(program.model()).stop();
    program->model().Timer1_Timer();
    QCOMPARE(player.controls().picDisplay->Left(), 2525.0f);
    player.controls().picDisplay->setLeft(30 - player.controls().picDisplay->Width());
    program->model().Timer1_Timer();
    QCOMPARE(player.controls().picDisplay->Left() + player.controls().picDisplay->Width(), 0.0f);
    program->model().Timer1_Timer();
    QCOMPARE(player.controls().picDisplay->Left(), 2555.0f);
}

void PlaybackTest::stripCatchesUpAsSingleSteps_data() {
    QTest::addColumn<int>("steps");
    // From a left edge of 1000 the small counts end within or near the first passage, while 100000
    // steps of 30 cover 3,000,000 twips and so take in a great many restarts.
    for (int steps : {1, 80, 81, 82, 250, 1234, 100000})
        QTest::newRow(qPrintable(QString::number(steps))) << steps;
}

// The ticks a window nobody saw did not run leave the line where as many ticks would.
void PlaybackTest::stripCatchesUpAsSingleSteps() {
    QFETCH(int, steps);
    ProgramFixture one;
    ProgramFixture many;
    for (ProgramFixture* f : {&one, &many}) {
        clockOf(f->model()).stop();
        f->player().controls().picDisplay->setLeft(1000);
    }
    for (int i = 0; i < steps; ++i)
        one.player().scrollStrip(30);
    many.player().scrollStripBy(steps, 30);
    QCOMPARE(many.player().controls().picDisplay->Left(),
             one.player().controls().picDisplay->Left());
}

void PlaybackTest::hoverPressRelease() {
    ProgramFixture program;
    auto& state = program.view().state;
    loadAndPlay(program, QStringLiteral("tone-3s.mp3"));

    mainwindow::imgButtons_MouseMove(program->playerView(), 1, 0, 0, 0, 0);
    QCOMPARE(pictureName(*program, 1), entry(*program, 9));
    QCOMPARE(state.hoveredButton, std::int16_t{1});
    mainwindow::Form_MouseMove(program->playerView(), 0, 0, 0, 0);
    QCOMPARE(pictureName(*program, 1), entry(*program, 2));
    QCOMPARE(state.hoveredButton, std::int16_t{10});
    mainwindow::Form_MouseMove(program->playerView(), 0, 0, 0, 0);
    QCOMPARE(state.hoveredButton, std::int16_t{10});

    // Held: other buttons and the skin change nothing.
    mainwindow::imgButtons_MouseDown(program->playerView(), 3, 1, 0, 0, 0);
    QCOMPARE(pictureName(*program, 3), entry(*program, 18));
    QCOMPARE(state.buttonHeld, True);
    QCOMPARE(state.clickArmed, True);
    mainwindow::imgButtons_MouseMove(program->playerView(), 4, 1, 0, 0, 0);
    QCOMPARE(pictureName(*program, 4), entry(*program, 5));
    QCOMPARE(state.hoveredButton, std::int16_t{10});
    mainwindow::Form_MouseMove(program->playerView(), 1, 0, 0, 0);
    QCOMPARE(pictureName(*program, 3), entry(*program, 18));

    // A release off the button still acts: stop, with its mark and tooltip.
    mainwindow::imgButtons_MouseUp(program->playerView(), 3, 1, 0, 9999, 9999);
    QCOMPARE(pictureName(*program, 3), entry(*program, 4));
    QCOMPARE(program.player().controls().imgDisplay_Mark->picture().name(), entry(*program, 25));
    QCOMPARE(program.player().controls().imgDisplay_Mark->ToolTipText(),
             QStringLiteral("Zastavit"));
    QCOMPARE(state.buttonHeld, False);
    QCOMPARE(state.clickArmed, False);
    QTRY_COMPARE(program.model().playState(), 1);
}

void PlaybackTest::releasesThatDoNotAct() {
    ProgramFixture program;
    auto& state = program.view().state;
    loadAndPlay(program, QStringLiteral("tone-3s.mp3"));
    QTRY_COMPARE(program.model().playState(), 3);

    // A right press and release: nothing but the held flag.
    mainwindow::imgButtons_MouseDown(program->playerView(), 1, 2, 0, 0, 0);
    QCOMPARE(pictureName(*program, 1), entry(*program, 2));
    state.buttonHeld = True;
    state.clickArmed = True;
    release(*program, 1, 2);
    QCOMPARE(state.buttonHeld, False);
    QCOMPARE(state.clickArmed, True);

    // An unarmed left release changes nothing, not even the picture.
    state.clickArmed = False;
    mainwindow::imgButtons_MouseMove(program->playerView(), 1, 0, 0, 0, 0);
    release(*program, 1);
    QCOMPARE(pictureName(*program, 1), entry(*program, 9));
    QCOMPARE(program.model().playState(), 3);

    // A left release after a right click on the logo acts: the logo armed it.
    mainwindow::imgLogo_MouseDown(program->playerView(), 2, 0, 0, 0);
    mainwindow::imgLogo_MouseUp(program->playerView(), 2, 0, 0, 0);
    QCOMPARE(state.clickArmed, True);
    release(*program, 1);
    QCOMPARE(state.clickArmed, False);
    QTRY_COMPARE(program.model().playState(), 2);
}

void PlaybackTest::transportCommands() {
    ProgramFixture program;
    auto& player = program.player();
    loadAndPlay(program, QStringLiteral("tone-3s.mp3"));
    QTRY_COMPARE(program.model().playState(), 3);

    click(*program, 0);  // rewind
    QCOMPARE(player.controls().PB->Value(), player.controls().PB->Min());
    QCOMPARE(player.controls().positionTime().Caption(), QStringLiteral("00:00"));
    QCOMPARE(player.controls().imgDisplay_Mark->picture().name(), entry(*program, 22));
    QCOMPARE(widgetOf(player.controls().imgDisplay_Mark)->size(), QSize(12, 6));
    QCOMPARE(player.controls().imgDisplay_Mark->Left(), 3480.0f);
    QCOMPARE(player.controls().imgDisplay_Mark->Top(), 1155.0f);
    QCOMPARE(player.controls().imgDisplay_Mark->ToolTipText(), QStringLiteral("Přetočit dozadu"));
    QTRY_COMPARE(program.model().playState(), 1);
    QTRY_COMPARE(program->model().pendingUserStops(), std::int16_t{0});

    click(*program, 2);
    QTRY_COMPARE(program.model().playState(), 3);
    QCOMPARE(widgetOf(player.controls().imgDisplay_Mark)->size(), QSize(8, 8));

    click(*program, 4);  // fast forward
    QCOMPARE(player.controls().PB->Value(), player.controls().PB->Max());
    QCOMPARE(player.controls().positionTime().Caption(), player.controls().lengthTime().Caption());
    QCOMPARE(player.controls().imgDisplay_Mark->picture().name(), entry(*program, 26));
    QTRY_COMPARE(program.model().playState(), 1);

    // Play after fast forward starts from the beginning with an empty bar.
    click(*program, 2);
    QCOMPARE(player.controls().PB->Value(), player.controls().PB->Min());
    QTRY_COMPARE(program.model().playState(), 3);
    QVERIFY(program.model().position() < 1.0);

    const QString markBefore = player.controls().imgDisplay_Mark->picture().name();
    click(*program, 5);  // minimize leaves the mark as it was
    QCOMPARE(player.WindowState(), int(platform::Window::Minimized));
    QCOMPARE(player.controls().imgDisplay_Mark->picture().name(), markBefore);
}

void PlaybackTest::pauseThenPlayResumes() {
    ProgramFixture program;
    loadAndPlay(program, QStringLiteral("tone-3s.mp3"));
    QTRY_VERIFY(program.model().position() > 0.5);
    click(*program, 1);
    QTRY_COMPARE(program.model().playState(), 2);
    // The fade-out and the device's buffer are still heard: then the position holds.
    QVERIFY(positionComesToRest(mediaOf(program.model())));
    const double paused = program.model().position();
    click(*program, 2);
    QTRY_COMPARE(program.model().playState(), 3);
    QVERIFY(program.model().position() >= paused - 0.05);
    QTRY_VERIFY(program.model().position() > paused + 0.1);
}

void PlaybackTest::endOfFile_data() {
    QTest::addColumn<int>("repeat");
    QTest::newRow("repeat on") << 1;
    QTest::newRow("repeat off") << 0;
}

void PlaybackTest::endOfFile() {
    QFETCH(int, repeat);
    ProgramFixture program;
    auto& player = program.player();
    program.popup()
        .controls()
        .switchBox(menu::MenuSwitch::Repeat)
        .setValue(static_cast<std::int16_t>(repeat));
    loadAndPlay(program, QStringLiteral("short-1s.mp3"));
    QTRY_COMPARE(program.model().playState(), 3);
    QTRY_VERIFY(program.model().position() > 0.5);
    if (repeat) {
        // Played again from the beginning, the display left as it was.
        QTRY_VERIFY(program.model().position() < 0.4 && program.model().playState() == 3);
        QCOMPARE(player.controls().imgDisplay_Mark->picture().name(), entry(*program, 24));
    } else {
        QTRY_COMPARE(program.model().playState(), 1);
        QTRY_COMPARE(player.controls().imgDisplay_Mark->picture().name(), entry(*program, 25));
        QCOMPARE(player.controls().imgDisplay_Mark->ToolTipText(), QStringLiteral("Zastavit"));
        QCOMPARE(player.controls().positionTime().Caption(), QStringLiteral("00:00"));
        QCOMPARE(player.controls().PB->Value(), 0.0f);
        QVERIFY(player.controls().positionTime().Visible());
        QVERIFY(player.controls().imgButtons[2]->Enabled());
    }
}

using Buttons = QList<std::int16_t>;

void PlaybackTest::userStopsWithRepeatDoNotRestart_data() {
    QTest::addColumn<Buttons>("buttons");
    QTest::newRow("stop") << Buttons{3};
    QTest::newRow("stop, stop") << Buttons{3, 3};
    QTest::newRow("rewind, rewind") << Buttons{0, 0};
    QTest::newRow("fast forward, fast forward") << Buttons{4, 4};
    QTest::newRow("stop, rewind, fast forward") << Buttons{3, 0, 4};
}

void PlaybackTest::userStopsWithRepeatDoNotRestart() {
    QFETCH(Buttons, buttons);
    ProgramFixture program;
    auto& player = program.player();
    program.popup().controls().switchBox(menu::MenuSwitch::Repeat).setValue(1);
    loadAndPlay(program, QStringLiteral("tone-3s.mp3"));
    QTRY_COMPARE(program.model().playState(), 3);
    // All clicks before any of their notifications is handled, as in one batch of events.
    for (const std::int16_t button : buttons)
        click(*program, button);
    QTRY_COMPARE(program->model().pendingUserStops(), std::int16_t{0});
    QCoreApplication::processEvents();
    QCOMPARE(program.model().playState(), 1);
    QCOMPARE(player.controls().imgDisplay_Mark->picture().name(),
             entry(*program, buttons.back() + 22));

    // The end of the file is still told apart afterwards.
    click(*program, 2);
    QTRY_COMPARE(program.model().playState(), 3);
    mediaOf(program.model())
        .setCurrentPosition(program.model().duration());  // as if played to the end
    QTRY_COMPARE(program.model().playState(), 3);
    QVERIFY(program.model().position() < 1.0);
}

void PlaybackTest::mediaErrorReturnsToNoFileLook() {
    ProgramFixture program;
    auto& player = program.player();
    loadAndPlay(program, QStringLiteral("tone-3s.mp3"));
    ModalAnswers answers;
    answers.arm();
    QString lookWhenShown;
    QTimer::singleShot(10, qApp, [&] { lookWhenShown = player.controls().lbl_Info->Caption(); });
    emit mediaOf(program.model()).MediaError();
    QTRY_COMPARE(answers.messages.size(), 1);
    QCOMPARE(
        answers.messages.front(),
        QStringLiteral("Melodeck MP3 Player 0.0.7|Nastala chyba při přehrávání souboru - nelze "
                       "přehrát!"));
    QCOMPARE(lookWhenShown, QStringLiteral("Vítejte v programu Melodeck MP3 Player 0.0.7"));
    QCOMPARE(mediaOf(program.model()).url(), QString());
    QVERIFY(!player.controls().imgButtons[2]->Enabled());
}

// The left button adds 10 and the right and middle ones take 10 away, and the result is held
// within 0 and 100: 100 stays 100 on a left click and 0 stays 0 on a right one.
void PlaybackTest::volumeSteps_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("shown");
    QTest::newRow("50 left") << 50 << 1 << "60% hlasitost";
    QTest::newRow("50 right") << 50 << 2 << "40% hlasitost";
    QTest::newRow("50 middle") << 50 << 4 << "40% hlasitost";
    QTest::newRow("100 left") << 100 << 1 << "100% hlasitost";
    QTest::newRow("100 right") << 100 << 2 << "90% hlasitost";
    QTest::newRow("0 left") << 0 << 1 << "10% hlasitost";
    QTest::newRow("0 right") << 0 << 2 << "0% hlasitost";
}

void PlaybackTest::volumeSteps() {
    QFETCH(int, start);
    QFETCH(int, button);
    QFETCH(QString, shown);
    ProgramFixture program;
    auto& player = program.player();
    mediaOf(program.model()).setVolume(start);
    mainwindow::imgVolume_MouseUp(program->playerView(), static_cast<std::int16_t>(button), 0, 0,
                                  0);
    QCOMPARE(player.controls().lblStatus->Caption(), shown);
    QCOMPARE(player.controls().imgVolume->Tag(), QString::number(program.model().volume()));
}

void PlaybackTest::volumeByRealClicks() {
    ProgramFixture program;
    auto& player = program.player();
    // Real mouse events go through the widgets here, where the step test calls the handler
    // directly. From the starting volume of 50 the left click gives 60 and the right one 50 again;
    // that the right click lands on the status line without opening the popup is part of the
    // check.
    QTest::mouseClick(widgetOf(player.controls().imgVolume), Qt::LeftButton);
    QCOMPARE(player.controls().lblStatus->Caption(), QStringLiteral("60% hlasitost"));
    QTest::mouseClick(widgetOf(player.controls().lblStatus), Qt::RightButton);
    QCOMPARE(player.controls().lblStatus->Caption(), QStringLiteral("50% hlasitost"));
    QVERIFY(!program.popup().Visible());
}

// The component tells of the lost output once; the status line says so until the sound is
// back, and no box comes up.
void PlaybackTest::soundOutputGoneIsSaidOnce() {
    ProgramFixture program;
    auto& status = *program.player().controls().lblStatus;
    emit mediaOf(program.model()).OutputUnavailable();
    QCOMPARE(status.Caption(), QStringLiteral("Zvuk nedostupný"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    emit mediaOf(program.model()).OutputAvailable();
    QCOMPARE(status.Caption(), QStringLiteral("50% hlasitost"));
}

namespace {

// Turns the wheel over a widget as the window system does: a notch is 120.
void turnWheel(QWidget* widget, int delta) {
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    // The movement is given as an angle, with the pixel delta left empty, so the receiving code
    // has to work from angleDelta. sendEvent delivers at once, and the effect can be checked right
    // after the call.
    QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

}  // namespace

void PlaybackTest::wheelStepsTheVolumeAndWinds() {
    ProgramFixture program;
    auto& controls = program.player().controls();
    turnWheel(widgetOf(controls.imgVolume), 120);
    // One notch is one step of 10, so 50 becomes 60; the two notches of 240 that follow make it
    // 80.
    QCOMPARE(program.model().volume(), 60);
    // Over the display's sliding line.
    turnWheel(widgetOf(controls.picDisplay), 240);
    QCOMPARE(program.model().volume(), 80);
    // A touchpad's parts of a notch add up.
    turnWheel(widgetOf(controls.picBGround), -60);
    // Half a notch has no effect yet but must be remembered: the second -60 completes -120 and
    // takes the volume down by one step.
    QCOMPARE(program.model().volume(), 80);
    turnWheel(widgetOf(controls.picBGround), -60);
    QCOMPARE(program.model().volume(), 70);

    loadAndPlay(program, QStringLiteral("long-200s.mp3"));
    QTRY_COMPARE(program.model().playState(), 3);
    // One notch on the bar winds by 5 seconds: 20 goes to 25 and two notches back give 15. The
    // tolerance of a second covers the sound played between the calls, and the long file keeps
    // both ends out of reach.
    program.model().seekTo(20.0);
    turnWheel(widgetOf(controls.PB), 120);
    QVERIFY(qAbs(program.model().position() - 25.0) < 1.0);
    turnWheel(widgetOf(controls.PB), -240);
    QVERIFY(qAbs(program.model().position() - 15.0) < 1.0);
}

void PlaybackTest::openFileDialogLoop() {
    ProgramFixture program;
    auto& player = program.player();
    ModalAnswers answers;
    answers.files = QStringList{ProgramFixture::fixture(QStringLiteral("text.mp3")),
                                ProgramFixture::fixture(QStringLiteral("tone-3s.mp3"))};
    answers.arm();
    mainwindow::imgLogo_MouseDown(program->playerView(), 1, 0, 0, 0);
    mainwindow::imgLogo_MouseUp(program->playerView(), 1, 0, 0, 0);
    // The message comes from the event loop, once the window shows the refusal.
    QTRY_COMPARE(mediaOf(program.model()).url(),
                 ProgramFixture::fixture(QStringLiteral("tone-3s.mp3")));
    QCOMPARE(
        answers.messages,
        QStringList{QStringLiteral("Melodeck MP3 Player 0.0.7|Tento soubor není ve formátu MP3!")});
    QCOMPARE(player.CD.InitDir, ProgramFixture::fixture(QStringLiteral("tone-3s.mp3")));
    QVERIFY(player.controls().positionTime().Visible());
    QTRY_COMPARE(program.model().playState(), 3);

    // A rejected file while one plays: the no-file look, then the dialog again; cancel.
    answers.files = QStringList{ProgramFixture::fixture(QStringLiteral("wave.mp3")), QString()};
    answers.messages.clear();
    mainwindow::OpenFile(program->playerView());
    QTRY_COMPARE(answers.messages.size(), 1);
    QTRY_VERIFY(answers.files.isEmpty());  // the dialog came back and was cancelled
    QCOMPARE(mediaOf(program.model()).url(), QString());
    QVERIFY(!player.controls().positionTime().Visible());
    QCOMPARE(player.CD.InitDir, ProgramFixture::fixture(QStringLiteral("wave.mp3")));
}

void PlaybackTest::openFileCancelKeepsPlaying() {
    ProgramFixture program;
    auto& player = program.player();
    loadAndPlay(program, QStringLiteral("tone-3s.mp3"));
    const QString line = player.controls().lbl_Info->Caption();
    ModalAnswers answers;
    answers.files = QStringList{QString()};
    answers.arm();
    mainwindow::OpenFile(program->playerView());
    // The dialog answers from the event loop: the command has returned with it open.
    QVERIFY(player.CD.isOpen());
    QTRY_VERIFY(answers.files.isEmpty());
    QTRY_VERIFY(!player.CD.isOpen());
    QVERIFY(answers.messages.isEmpty());
    QCOMPARE(mediaOf(program.model()).url(),
             ProgramFixture::fixture(QStringLiteral("tone-3s.mp3")));
    QCOMPARE(player.controls().lbl_Info->Caption(), line);
    QTRY_COMPARE(program.model().playState(), 3);
}

void PlaybackTest::fileFromOutside_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("refusal");  // the text of the refusal; empty: it plays
    const QString fixtures = QStringLiteral(MELODECK_FIXTURES_DIR);
    using player::Refusal;
    QTest::newRow("mp3") << ProgramFixture::fixture(QStringLiteral("short-1s.mp3")) << QString();
    QTest::newRow("text") << ProgramFixture::fixture(QStringLiteral("text.mp3"))
                          << player::refusalText(Refusal::NotMp3);
    QTest::newRow("wave") << ProgramFixture::fixture(QStringLiteral("wave.mp3"))
                          << player::refusalText(Refusal::NotMp3);
    QTest::newRow("missing") << fixtures + QStringLiteral("/no such file.mp3")
                             << player::refusalText(Refusal::Missing);
    QTest::newRow("folder") << fixtures << player::refusalText(Refusal::NotRegular);
}

// A file from outside the dialog, while another file plays, by each way in: an MP3 file
// replaces it; anything else is refused at once with a reason naming the whole path, and
// leaves it playing; the user is told in a box naming the file, with no dialog after, except
// over the media controls, whose caller has the answer.
void PlaybackTest::fileFromOutside() {
    QFETCH(QString, path);
    QFETCH(QString, refusal);
    for (const adaptors::Way way : {adaptors::Way::CommandLine, adaptors::Way::Launch,
                                    adaptors::Way::Drop, adaptors::Way::MediaControls}) {
        ProgramFixture program;
        auto& player = program.player();
        const QString playing = ProgramFixture::fixture(QStringLiteral("long-200s.mp3"));
        loadAndPlay(program, QStringLiteral("long-200s.mp3"));
        const QString dialogFolder = player.CD.InitDir;
        ModalAnswers answers;
        answers.files = QStringList{QString()};
        answers.arm();
        const adaptors::OutsideOutcome outcome = program->fromOutside().open(path, way);
        if (refusal.isEmpty()) {
            QVERIFY(outcome.taken());
            QVERIFY(outcome.reason.isEmpty());
            QTRY_COMPARE(mediaOf(program.model()).url(), path);
            QCOMPARE(player.CD.InitDir, path);
            QVERIFY(player.controls().positionTime().Visible());
            QTRY_COMPARE(program.model().playState(), 3);
            QVERIFY(answers.messages.isEmpty());
            QCOMPARE(answers.files.size(), 1);  // no dialog
            continue;
        }
        QVERIFY(!outcome.taken());
        QCOMPARE(outcome.reason,
                 QStringLiteral("Soubor „%1“: %2").arg(platform::displayPath(path), refusal));
        if (way == adaptors::Way::MediaControls) {
            // Past every step the request posted: no box came.
            bool past = false;
            QTimer::singleShot(0, [&past] {
                QTimer::singleShot(0, [&past] { QTimer::singleShot(0, [&past] { past = true; }); });
            });
            QTRY_VERIFY(past);
            QVERIFY(!QApplication::activeModalWidget());
            QVERIFY(answers.messages.isEmpty());
        } else {
            QTRY_COMPARE(answers.messages,
                         QStringList{QStringLiteral("Melodeck MP3 Player 0.0.7|Soubor „%1“:\n%2")
                                         .arg(QFileInfo(path).fileName(), refusal)});
        }
        QCOMPARE(answers.files.size(), 1);  // no dialog
        QCOMPARE(mediaOf(program.model()).url(), playing);
        QCOMPARE(player.CD.InitDir, dialogFolder);
        QVERIFY(player.controls().positionTime().Visible());
        QCOMPARE(program.model().playState(), 3);
    }
}

// With nothing loaded, a refused file from outside is a refused choice: the no-file look, the
// message naming it, then the dialog where the file is.
void PlaybackTest::refusedFromOutsideWithNothingLoaded() {
    ProgramFixture program;
    auto& player = program.player();
    const QString path = ProgramFixture::fixture(QStringLiteral("text.mp3"));
    ModalAnswers answers;
    answers.files = QStringList{QString()};
    answers.arm();
    const adaptors::OutsideOutcome outcome =
        program->fromOutside().open(path, adaptors::Way::CommandLine);
    QCOMPARE(outcome.refusal, player::Refusal::NotMp3);
    QTRY_VERIFY(answers.files.isEmpty());  // the dialog came and was cancelled
    QCOMPARE(answers.messages, QStringList{QStringLiteral("Melodeck MP3 Player 0.0.7|Soubor "
                                                          "„text.mp3“:\nTento soubor není ve "
                                                          "formátu MP3!")});
    QCOMPARE(player.CD.InitDir, path);
    QVERIFY(mediaOf(program.model()).url().isEmpty());
    QVERIFY(!player.controls().positionTime().Visible());

    // A file that plays, come right after the refused one: it plays, the refusal is told,
    // and no dialog follows, since a file is loaded now.
    const QString song = ProgramFixture::fixture(QStringLiteral("tone-3s.mp3"));
    answers.files = QStringList{QString()};
    answers.messages.clear();
    answers.arm();
    QVERIFY(!program->fromOutside().open(path, adaptors::Way::Drop).taken());
    QVERIFY(program->fromOutside().open(song, adaptors::Way::Drop).taken());
    QTRY_COMPARE(answers.messages.size(), 1);
    QCOMPARE(mediaOf(program.model()).url(), song);
    QTRY_COMPARE(program.model().playState(), 3);
    bool past = false;
    QTimer::singleShot(0, [&past] { QTimer::singleShot(0, [&past] { past = true; }); });
    QTRY_VERIFY(past);
    QCOMPARE(answers.files.size(), 1);  // no dialog
}

// What anyone sends costs a line: a name far longer than a user reads is shortened in its
// middle, in the box and in the answer.
void PlaybackTest::longNamesFromOutsideAreShortened() {
    ProgramFixture program;
    loadAndPlay(program, QStringLiteral("long-200s.mp3"));
    ModalAnswers answers;
    answers.arm();
    const QString name =
        QStringLiteral("začátek") + QString(100'000, u'a') + QStringLiteral("konec.mp3");
    const adaptors::OutsideOutcome outcome =
        program->fromOutside().open(QStringLiteral("/nowhere/") + name, adaptors::Way::Launch);
    QCOMPARE(outcome.refusal, player::Refusal::Missing);
    QVERIFY2(outcome.reason.size() < 1100, qPrintable(QString::number(outcome.reason.size())));
    QVERIFY(outcome.reason.contains(QStringLiteral("„/nowhere/začátekaaa")));
    QVERIFY(outcome.reason.contains(QStringLiteral("aaa…aaa")));
    QVERIFY(outcome.reason.contains(QStringLiteral("aaakonec.mp3“")));
    QTRY_COMPARE(answers.messages.size(), 1);
    const QString& text = answers.messages.front();
    QVERIFY2(text.size() < 250, qPrintable(QString::number(text.size())));
    QVERIFY(text.contains(QStringLiteral("„začátekaaa")));
    QVERIFY(text.contains(QStringLiteral("aaa…aaa")));
    QVERIFY(text.contains(QStringLiteral("aaakonec.mp3“")));
}

namespace {

// Offers a drag to the window as the window system does; true when the window takes it.
bool offer(QWidget& window, const QByteArray& uris, bool drop) {
    // The data lives on the stack and the events hold only a pointer to it. That works because
    // sendEvent returns after the handling is done.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uris);
    const QPointF at(20, 100);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // A drop follows only an accepted enter. With drop false the function stops at the offer,
    // which is enough to ask whether the window would take it.
    if (!enter.isAccepted() || !drop)
        return enter.isAccepted();
    QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &dropped);
    return dropped.isAccepted();
}

}  // namespace

// A file dropped on the window opens as the dialog's choice; a refused drop changes nothing,
// and nothing is taken while a modal box is open.
void PlaybackTest::dropsOnTheWindow() {
    ProgramFixture program;
    auto& player = program.player();
    const QString song = ProgramFixture::fixture(QStringLiteral("long-200s.mp3"));
    QVERIFY(offer(*widgetOf(&player), QUrl::fromLocalFile(song).toEncoded(), true));
    QTRY_COMPARE(program.model().playState(), 3);
    QCOMPARE(mediaOf(program.model()).url(), song);

    QVERIFY(!offer(*widgetOf(&player), "http://127.0.0.1/a.mp3\r\n", true));
    QVERIFY(!offer(*widgetOf(&player),
                   QUrl::fromLocalFile(QStringLiteral(MELODECK_FIXTURES_DIR)).toEncoded(), true));
    // While a box is open nothing from outside is taken: the drop is refused, the request is
    // answered so.
    platform::messageBox(&player, QStringLiteral("?"), platform::MbCritical, QStringLiteral("?"));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box);
    QVERIFY(!offer(*widgetOf(&player), QUrl::fromLocalFile(song).toEncoded(), false));
    const QString other = ProgramFixture::fixture(QStringLiteral("tone-3s.mp3"));
    QCOMPARE(program->fromOutside().open(other, adaptors::Way::Launch).refusal,
             player::Refusal::Busy);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(mediaOf(program.model()).url(), song);
    QCOMPARE(program.model().playState(), 3);

    // Of files that come faster than they open, the last one is opened, and only that one.
    int loaded = 0;
    QObject::connect(&program.model(), &player::PlayerModel::fileStateChanged, &program.model(),
                     [&loaded](bool fileLoaded) { loaded += fileLoaded; });
    const QString last = ProgramFixture::fixture(QStringLiteral("short-1s.mp3"));
    QVERIFY(offer(*widgetOf(&player), QUrl::fromLocalFile(other).toEncoded(), true));
    QVERIFY(offer(*widgetOf(&player), QUrl::fromLocalFile(last).toEncoded(), true));
    QTRY_COMPARE(mediaOf(program.model()).url(), last);
    QCOMPARE(loaded, 1);
}

void PlaybackTest::seekOnRelease() {
    ProgramFixture program;
    auto& player = program.player();
    loadAndPlay(program, QStringLiteral("long-200s.mp3"));
    QTRY_COMPARE(program.model().playState(), 3);
    // The middle of the bar, with the right button: it seeks like the left one.
    mainwindow::PB_MouseUp(program->playerView(), 2, 0, player.controls().PB->Width() / 2, 0);
    const double expected =
        mainwindow::seekPosition(player.controls().PB->Max(), player.controls().PB->Width(),
                                 player.controls().PB->Width() / 2);
    QVERIFY(qAbs(program.model().position() - expected) < 0.5);
    QCOMPARE(player.controls().positionTime().Caption(), program.model().positionText());
    QVERIFY(qAbs(player.controls().PB->Value() - expected) < 0.5);
    // No file: the seek still runs and shows what the player reports.
    program->model().ApplyFileState(false);
    mainwindow::PB_MouseUp(program->playerView(), 1, 0, 100, 0);
    QCOMPARE(player.controls().positionTime().Caption(), program.model().positionText());
}

void PlaybackTest::endOfBarKeepsState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<std::int16_t>("button");
    QTest::newRow("stopped") << 1 << std::int16_t{3};
    QTest::newRow("paused") << 2 << std::int16_t{1};
}

void PlaybackTest::endOfBarKeepsState() {
    QFETCH(int, state);
    QFETCH(std::int16_t, button);
    ProgramFixture program;
    auto& player = program.player();
    program.popup().controls().chkPopup[1]->setValue(1);  // an end would start the file again
    loadAndPlay(program, QStringLiteral("tone-3s.mp3"));
    QTRY_COMPARE(program.model().playState(), 3);
    click(*program, button);
    QTRY_COMPARE(program.model().playState(), state);
    QTRY_COMPARE(program->model().pendingUserStops(), std::int16_t{0});

    // The bar's last pixel seeks past the end.
    const float lastPixel = player.controls().PB->Width() - 15;
    QVERIFY(mainwindow::seekPosition(player.controls().PB->Max(), player.controls().PB->Width(),
                                     lastPixel) > program.model().duration());
    mainwindow::PB_MouseUp(program->playerView(), 1, 0, lastPixel, 0);
    QCoreApplication::processEvents();
    QCOMPARE(program.model().playState(), state);
    QVERIFY(program.model().position() > program.model().duration() - 0.1);
    QVERIFY(program.model().position() <= program.model().duration());
}

// Supplies a main() with a QApplication, which the widgets and dialogs need. The moc include after
// it is required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(PlaybackTest)
#include "tst_playback.moc"
