// The main window as start-up leaves it: layout, pictures, the text strip, the shape, and
// the order of the start-up steps.
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include <csignal>

#include "ProgramFixture.h"
#include "mainwindow/WindowShape.h"
#include "platform/desktop/Desktop.h"

using platform::Control;

// Each test that is not a data slot builds its own program, so no window or settings carry over
// from one to the next. Most go through ProgramFixture and inspect the window afterwards. The last
// but two and the last build core::Program themselves, because they must act between construction
// and Form_Load(): one installs a ShowWatcher there, the other raises a signal. The data slots
// only fill tables, and Qt Test runs the slot of the matching name once for each row.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void startupPictures();
    void textStripPlacement();
    void colours();
    void outline_data();
    void outline();
    void shapedAndSetUpBeforeShown();
    void closeRequestEndsProgramOnce();
    void endRequestDuringStartup();
};

using ControlOf = std::function<Control*(mainwindow::PlayerWindow&)>;
// Lets a std::function travel through a test-data column, which stores its values by meta-type. It
// has to stand before the first addColumn<ControlOf>() and QFETCH of that type.
Q_DECLARE_METATYPE(ControlOf)

void StartupTest::layout_data() {
    QTest::addColumn<ControlOf>("control");
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("top");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<bool>("enabled");

    // Rows hold a getter instead of a Control pointer, because the table is filled before layout()
    // has built the program whose control is meant.
    const auto row = [](const char* name, ControlOf of, float l, float t, float w, float h,
                        const char* tip, bool enabled = true) {
        QTest::newRow(name) << of << l << t << w << h << QString::fromUtf8(tip) << enabled;
    };
    using W = mainwindow::PlayerWindow;
    row(
        "picBGround", [](W& p) { return p.controls().picBGround; }, 1290, 860, 2455, 220, "");
    // Zero width and height tell layout() to leave out the size check for this row; position,
    // tooltip and enabled state are still compared.
    row(
        "lblStatus", [](W& p) { return p.controls().lblStatus; }, 1665, 1110, 0, 0, "");
    row(
        "imgVolume", [](W& p) { return p.controls().imgVolume; }, 1440, 1155, 150, 120, "");
    row(
        "imgDisplay_Mark", [](W& p) { return p.controls().imgDisplay_Mark; }, 3480, 1155, 120, 120,
        "Zastavit");
    row(
        "imgLogo", [](W& p) { return p.controls().imgLogo; }, 2295, 1845, 480, 480,
        "Otevřít soubor MP3");
    // The position in this table is the index into imgButtons, so the order matters. The buttons
    // are square: size serves as both width and height.
    const struct {
        float left, top, size;
        const char* tip;
    } buttons[] = {{885, 2160, 465, "Přetočit dozadu"},
                   {1590, 2640, 465, "Pozastavit"},
                   {2295, 3120, 465, "Přehrát"},
                   {3000, 2640, 465, "Zastavit"},
                   {3705, 2160, 465, "Přetočit dopředu"},
                   {4140, 510, 210, "Minimalizovat"},
                   {4380, 510, 210, "Zavřít"}};
    // The last argument, i >= 5, expects buttons 0 to 4 to be disabled after start-up and only 5
    // and 6, minimise and close, to be enabled. The getter captures i by value since it is called
    // long after the loop has ended.
    for (size_t i = 0; i < 7; ++i) {
        const QByteArray name = "imgButtons " + QByteArray::number(static_cast<int>(i));
        row(
            name.constData(), [i](W& p) { return p.controls().imgButtons[i]; }, buttons[i].left,
            buttons[i].top, buttons[i].size, buttons[i].size, buttons[i].tip, i >= 5);
    }
    row(
        "lblTime 0", [](W& p) { return p.controls().lblTime[0]; }, 600, 3960, 45, 195,
        "Aktuální pozice přehrávání");
    row(
        "lblTime 1", [](W& p) { return p.controls().lblTime[1]; }, 4425, 3960, 45, 195,
        "Délka skladby");
    row(
        "PB", [](W& p) { return p.controls().PB; }, 600, 4320, 3855, 150, "");
}

void StartupTest::layout() {
    // The fetched names must match the column titles in layout_data(), and the types must match
    // too, or the fetch fails at run time.
    QFETCH(ControlOf, control);
    QFETCH(float, left);
    QFETCH(float, top);
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(QString, tooltip);
    QFETCH(bool, enabled);
    ProgramFixture program;
    Control* c = control(program.player());
    QCOMPARE(c->Left(), left);
    QCOMPARE(c->Top(), top);
    // Labels that size themselves to their text have the width of that text.
    if (width > 0) {
        QCOMPARE(c->Width(), width);
        QCOMPARE(c->Height(), height);
    }
    // An empty expected text is checked as well: such a row fails if the control has a tooltip at
    // all.
    QCOMPARE(c->ToolTipText(), tooltip);
    QCOMPARE(c->Enabled(), enabled);
}

void StartupTest::startupPictures() {
    ProgramFixture program;
    auto& player = program.player();
    const int entries[] = {27, 28, 29, 30, 31, 6, 7};
    for (size_t i = 0; i < 7; ++i) {
        QCOMPARE(player.controls().imgButtons[i]->picture().name(),
                 player.imgList.ListImages(entries[i]).name());
    }
    QCOMPARE(player.controls().imgDisplay_Mark->picture(), player.imgList.ListImages(25));
    QCOMPARE(program->playerView().state.hoveredButton, std::int16_t{10});
    QCOMPARE(program->playerView().state.clickArmed, platform::False);
    QCOMPARE(player.Caption(), QStringLiteral("Melodeck MP3 Player 0.0.7"));
    QCOMPARE(player.Width(), 5055.0f);
    QCOMPARE(player.Height(), 5040.0f);
    QCOMPARE(widgetOf(&player)->size(), QSize(337, 336));
    QVERIFY(clockOf(program.model()).isActive());
    QCOMPARE(clockOf(program.model()).interval(), 100);
    QVERIFY(!program.popup().Visible());
}

void StartupTest::textStripPlacement() {
    ProgramFixture program;
    auto& player = program.player();
    QCOMPARE(player.controls().picDisplay->Left(), 2555.0f);
    // The strip's width depends on the font through the label, so the relation between the two is
    // checked rather than a fixed number.
    QCOMPARE(player.controls().picDisplay->Width(), player.controls().lbl_Info->Width() + 20);
    QCOMPARE(player.controls().lbl_Info->Caption(),
             QStringLiteral("Vítejte v programu Melodeck MP3 Player 0.0.7"));
    QCOMPARE(player.controls().lbl_Info_SH->Caption(), player.controls().lbl_Info->Caption());
    // The welcome text is about as wide as the original font made it (3855 twips).
    QVERIFY2(qAbs(player.controls().lbl_Info->Width() - 3855) < 600,
             qPrintable(QString::number(player.controls().lbl_Info->Width())));
}

void StartupTest::colours() {
    ProgramFixture program;
    auto& player = program.player();
    QCOMPARE(player.controls().picBGround->BackColor(), 0x00C0A000u);
    QCOMPARE(player.controls().picDisplay->BackColor(), 0x00C0A000u);
    QCOMPARE(player.controls().lbl_Info->ForeColor(), 0x0000FFFFu);
    QCOMPARE(player.controls().lbl_Info_SH->ForeColor(), 0x00E0E0E0u);
    QCOMPARE(player.controls().lblStatus->ForeColor(), 0x0080FFFFu);
    QCOMPARE(player.controls().positionTime().ForeColor(), 0x00C0FFC0u);
    QCOMPARE(player.controls().lengthTime().ForeColor(), 0x00C0FFFFu);
    for (auto* label :
         {player.controls().lbl_Info, player.controls().lbl_Info_SH, player.controls().lblStatus,
          player.controls().lblTime[0], player.controls().lblTime[1]}) {
        // The text lies over its shadow, so an opaque background on lbl_Info would cover the
        // shadow. QCOMPARE leaves the test at the first label that differs.
        QCOMPARE(label->BackStyleValue(), int(platform::Label::Transparent));
    }
    // The shadow lies one pixel right of and below the text, beneath it.
    QCOMPARE(player.controls().lbl_Info_SH->Left(), 15.0f);
    QCOMPARE(player.controls().lbl_Info_SH->Top(), 15.0f);
    // Qt stacks sibling widgets in the order of the parent's child list, later ones on top, so the
    // shadow's smaller index means it is drawn beneath the text.
    QVERIFY(widgetOf(player.controls().lbl_Info)
                ->parentWidget()
                ->children()
                .indexOf(widgetOf(player.controls().lbl_Info_SH)) <
            widgetOf(player.controls().lbl_Info)
                ->parentWidget()
                ->children()
                .indexOf(widgetOf(player.controls().lbl_Info)));
}

void StartupTest::outline_data() {
    // Points are in pixels of the 337 by 336 window, which makes x = 336 the last column and y =
    // 335 the last row.
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");
    QTest::newRow("left tab") << QPoint(20, 3) << true;
    QTest::newRow("between the tabs") << QPoint(100, 3) << false;
    QTest::newRow("top left corner") << QPoint(0, 0) << false;
    QTest::newRow("top right corner") << QPoint(336, 0) << false;
    QTest::newRow("bottom left corner") << QPoint(0, 335) << false;
    QTest::newRow("bottom right corner") << QPoint(336, 335) << false;
    QTest::newRow("face") << QPoint(168, 168) << true;
    QTest::newRow("left edge") << QPoint(0, 100) << true;
    QTest::newRow("right edge") << QPoint(336, 100) << true;
    QTest::newRow("bottom edge") << QPoint(100, 335) << true;
}

void StartupTest::outline() {
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    QCOMPARE(mainwindow::windowOutline().size(), size_t{47});
    ProgramFixture program;
    // A widget without a mask returns an empty region, which contains no point, so the rows that
    // expect true fail if the shape was not applied.
    QCOMPARE(widgetOf(&program.player())->mask().contains(point), inside);
}

// Watches the main window being shown and records what start-up had done by then.
class ShowWatcher : public QObject {
public:
    // Must be constructed before Form_Load(), or the show event passes unseen. Both references
    // have to outlive the watcher.
    ShowWatcher(mainwindow::PlayerWindow& player, player::PlayerModel& model)
        : player_(player), model_(model) {
        widgetOf(&player)->installEventFilter(this);
    }
    bool shown = false;
    bool shaped = false;
    // Starts as true, the opposite of what the test expects, so that a passing check proves the
    // value was really recorded at the show event.
    bool clockRunning = true;
    bool picturesSet = false;
    QString volumeText;
    float stripLeft = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown) {
            shown = true;
            shaped = !widgetOf(&player_)->mask().isEmpty();
            clockRunning = clockOf(model_).isActive();
            picturesSet = !player_.controls().imgButtons[0]->picture().isNull();
            volumeText = player_.controls().lblStatus->Caption();
            stripLeft = player_.controls().picDisplay->Left();
        }
        return false;
    }

private:
    mainwindow::PlayerWindow& player_;
    player::PlayerModel& model_;
};

void StartupTest::shapedAndSetUpBeforeShown() {
    QTemporaryDir folder;
    QFile settings(folder.filePath(QStringLiteral("MP3.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nVolume=70\n");
    settings.close();

    core::Program program;
    program.settingsPath = settings.fileName();
    ShowWatcher watcher(program.frmPlayer(), program.model());
    QVERIFY(!program.frmPlayer().Visible());
    program.Form_Load();
    QVERIFY(watcher.shown);
    QVERIFY(watcher.shaped);
    QVERIFY(watcher.picturesSet);
    QCOMPARE(watcher.volumeText, QStringLiteral("70% hlasitost"));
    QCOMPARE(watcher.stripLeft, 2555.0f);
    QVERIFY(!watcher.clockRunning);
    QVERIFY(clockOf(program.model()).isActive());
}

void StartupTest::closeRequestEndsProgramOnce() {
    ProgramFixture program;
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    widgetOf(&program.player())->close();  // the window manager's close
    QVERIFY(program->isShutDown());
    QVERIFY(!program.player().Visible());
    QVERIFY(!program.player().isLoaded());
    QVERIFY(!program.popup().isLoaded());
    QVERIFY(QFile::exists(program->settingsPath));
    program->Shutdown();  // a second request changes nothing
}

void StartupTest::endRequestDuringStartup() {
    QTemporaryDir folder;
    // Compared byte for byte at the end, so the keys, their order and the line ends must be
    // exactly what the program writes.
    const QByteArray stored = "[General]\nLeft=600\nTop=450\nOnTop=1\nRepeat=0\nVolume=70\n";
    QFile settings(folder.filePath(QStringLiteral("MP3.ini")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(stored);
    settings.close();

    core::Program program;
    program.settingsPath = settings.fileName();
    // The end request as SIGTERM brings it, arriving before start-up: start-up takes it once
    // the settings are loaded, before it shows the window.
    static core::Program* endTarget = nullptr;
    // Static, like endTarget, so that the callback can reach both without capturing anything.
    static QString volumeAtRequest;
    endTarget = &program;
    platform::onEndRequested([] {
        // The callback can outlast this test, while the program is a local; the null check keeps
        // it from touching a destroyed one.
        if (endTarget) {
            // Read before Shutdown(), as evidence of how far start-up had come: the volume text is
            // there only once the settings have been applied.
            volumeAtRequest = endTarget->frmPlayer().controls().lblStatus->Caption();
            endTarget->Shutdown();
        }
    });
    // raise() returns after the handler has run in this thread. With no handler in place, SIGTERM
    // would end the test process.
    QVERIFY(::raise(SIGTERM) == 0);
    program.Form_Load();
    endTarget = nullptr;
    QVERIFY2(!volumeAtRequest.isEmpty(), "not taken during start-up");

    QVERIFY(program.isShutDown());
    QVERIFY(!program.frmPlayer().Visible());
    // What was loaded is what is written.
    QFile written(settings.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), stored);
    // And the event loop that follows start-up ends at once, with status 0.
    QTimer deadline;
    deadline.setSingleShot(true);
    // If the loop does not end by itself, this ends it with status 1, so the comparison below
    // fails instead of the test hanging.
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    deadline.start(kWaitLimit);
    QCOMPARE(QCoreApplication::exec(), 0);
}

// Runs the slots in the order of their declaration within one process, so the statics and the
// callback of the last test live on until the process ends.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
