// The keys of the main window and of the context menu, as real key events reach the windows,
// with the real media component (SDL's dummy driver).
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ProgramFixture.h"
#include "mainwindow/PositionBar.h"
#include "mainwindow/TransportButtons.h"
#include "menu/PopupMenu.h"
#include "platform/filedialog/OpenDialog.h"

using menu::kHighlightColour;

namespace {

constexpr int kStopped = 1;
constexpr int kPaused = 2;
constexpr int kPlaying = 3;
const double kAny = qQNaN();

// Brings the program into one of the states the table names.
void enterState(ProgramFixture& f, const QString& state) {
    if (state == QLatin1String("no file"))
        return;
    f.loadFile(QStringLiteral("long-200s.mp3"));
    mediaOf(f.model()).play();
    QTRY_COMPARE(f.model().playState(), kPlaying);
    if (state == QLatin1String("stopped")) {
        mainwindow::clickButton(f->playerView(), mainwindow::Button::Stop);
        QTRY_COMPARE(f.model().playState(), kStopped);
        return;
    }
    const bool nearTheEnd = state.endsWith(QLatin1String("near the end"));
    f->model().seekTo(nearTheEnd ? 197.0 : 20.0);
    if (state.startsWith(QLatin1String("paused"))) {
        mediaOf(f.model()).pause();
        QTRY_COMPARE(f.model().playState(), kPaused);
    }
}

// The one highlighted item of the menu, as "lbl N" or "chk N"; "" when none is.
QString highlighted(menu::PopupWindow& popup) {
    QStringList found;
    for (size_t i = 0; i < popup.controls().lblPopup.size(); ++i) {
        if (popup.controls().lblPopup[i]->BackColor() == kHighlightColour)
            found << QStringLiteral("lbl %1").arg(i);
    }
    for (size_t i = 0; i < popup.controls().chkPopup.size(); ++i) {
        if (popup.controls().chkPopup[i]->BackColor() == kHighlightColour)
            found << QStringLiteral("chk %1").arg(i);
    }
    return found.join(u',');
}

// The items the highlight visits when Down is pressed again and again.
QStringList walkDown(menu::PopupWindow& popup, int presses) {
    QStringList seen;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(widgetOf(&popup), Qt::Key_Down);
        seen << highlighted(popup);
    }
    return seen;
}

void openMenuByKey(ProgramFixture& f) {
    QTest::keyClick(widgetOf(&f.player()), Qt::Key_Menu);
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(&f.popup()), kWaitLimit));
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void mainWindowKeys_data();
    void mainWindowKeys();
    void ctrlOOpensTheFileDialog();
    void menuKeysOpenTheMenuAtTheDisplay_data();
    void menuKeysOpenTheMenuAtTheDisplay();
    void menuNavigationSkipsDisabledItems();
    void menuNavigationWithAFile();
    void menuKeysRunTheHighlightedItem();
    void altF4Closes();
    void noControlTakesTheFocus();
};

void KeyboardTest::mainWindowKeys_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("mark");   // the display mark's tooltip after; "" unchanged
    QTest::addColumn<int>("playState");  // 0: unchanged
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("volume");

    const int none = Qt::NoModifier;
    const auto row = [](const char* name, const char* state, int key, int modifiers,
                        const char* mark, int playState, double position, int volume) {
        QTest::newRow(name) << QString::fromUtf8(state) << key << modifiers
                            << QString::fromUtf8(mark) << playState << position << volume;
    };
    // Without a file only the volume answers.
    row("no file: Space", "no file", Qt::Key_Space, none, "", 0, 0.0, 50);
    row("no file: S", "no file", Qt::Key_S, none, "", 0, 0.0, 50);
    row("no file: Left", "no file", Qt::Key_Left, none, "", 0, 0.0, 50);
    row("no file: Right", "no file", Qt::Key_Right, none, "", 0, 0.0, 50);
    row("no file: Up", "no file", Qt::Key_Up, none, "", 0, kAny, 60);
    row("no file: Down", "no file", Qt::Key_Down, none, "", 0, kAny, 40);

    row("playing: Space pauses", "playing", Qt::Key_Space, none, "Pozastavit", kPaused, kAny, 50);
    row("playing: S stops", "playing", Qt::Key_S, none, "Zastavit", kStopped, 0.0, 50);
    row("playing: X stops", "playing", Qt::Key_X, none, "Zastavit", kStopped, 0.0, 50);
    row("playing: Left", "playing", Qt::Key_Left, none, "", kPlaying, 15.0, 50);
    row("playing: Right", "playing", Qt::Key_Right, none, "", kPlaying, 25.0, 50);
    row("playing: Up", "playing", Qt::Key_Up, none, "", kPlaying, kAny, 60);
    row("playing: Down", "playing", Qt::Key_Down, none, "", kPlaying, kAny, 40);
    row("playing: keypad Right", "playing", Qt::Key_Right, int(Qt::KeypadModifier), "", kPlaying,
        25.0, 50);
    row("playing: Shift+Space", "playing", Qt::Key_Space, int(Qt::ShiftModifier), "", kPlaying,
        kAny, 50);
    row("playing: Ctrl+S", "playing", Qt::Key_S, int(Qt::ControlModifier), "", kPlaying, kAny, 50);

    row("paused: Space plays", "paused", Qt::Key_Space, none, "Přehrát", kPlaying, kAny, 50);
    row("paused: S stops", "paused", Qt::Key_S, none, "Zastavit", kStopped, 0.0, 50);
    row("paused: Left", "paused", Qt::Key_Left, none, "", kPaused, 15.0, 50);
    row("paused: Right", "paused", Qt::Key_Right, none, "", kPaused, 25.0, 50);
    // Past the end, as a click at the bar's end: paused, the file stays at its last moment.
    row("paused near the end: Right", "paused near the end", Qt::Key_Right, none, "", kPaused,
        199.0, 50);
    // Playing, it ends, and plays again from the start (repeat on).
    row("playing near the end: Right", "playing near the end", Qt::Key_Right, none, "", kPlaying,
        0.0, 50);

    row("stopped: Space plays", "stopped", Qt::Key_Space, none, "Přehrát", kPlaying, kAny, 50);
    row("stopped: X", "stopped", Qt::Key_X, none, "Zastavit", kStopped, 0.0, 50);
    row("stopped: Left stays at 0", "stopped", Qt::Key_Left, none, "", kStopped, 0.0, 50);
    row("stopped: Up", "stopped", Qt::Key_Up, none, "", kStopped, kAny, 60);
}

void KeyboardTest::mainWindowKeys() {
    QFETCH(QString, state);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, mark);
    QFETCH(int, playState);
    QFETCH(double, position);
    QFETCH(int, volume);

    ProgramFixture f;
    auto& player = f.player();
    enterState(f, state);
    if (QTest::currentTestFailed())
        return;
    const int stateBefore = f.model().playState();
    const QString markBefore = player.controls().imgDisplay_Mark->ToolTipText();

    QTest::keyClick(widgetOf(&player), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QTRY_COMPARE(f.model().playState(), playState == 0 ? stateBefore : playState);
    QCOMPARE(player.controls().imgDisplay_Mark->ToolTipText(), mark.isEmpty() ? markBefore : mark);
    if (!qIsNaN(position)) {
        // The bar shows where the seek went; a playing file may have moved on a little since.
        QTRY_VERIFY2(player.controls().PB->Value() >= position - 0.1 &&
                         player.controls().PB->Value() <= position + 1.5,
                     qPrintable(QString::number(player.controls().PB->Value())));
    }
    QCOMPARE(f.model().volume(), volume);
    QCOMPARE(player.controls().lblStatus->Caption(), QStringLiteral("%1% hlasitost").arg(volume));
    QVERIFY(!f.popup().Visible());
    QVERIFY(!f->isShutDown());
}

void KeyboardTest::ctrlOOpensTheFileDialog() {
    ProgramFixture f;
    QString title;
    // Asks again until the dialog is up, however long that takes on a busy machine.
    QObject context;
    std::function<void()> cancelWhenUp = [&] {
        if (auto* dialog = qobject_cast<platform::OpenDialog*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            dialog->reject();
        } else {
            QTimer::singleShot(10, &context, cancelWhenUp);
        }
    };
    QTimer::singleShot(0, &context, cancelWhenUp);
    QTest::keyClick(widgetOf(&f.player()), Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(title, QStringLiteral("Otevřít soubor MP3"));
    QTRY_VERIFY(!f.player().CD.isOpen());
    QCOMPARE(f->playerView().state.clickArmed, platform::False);
    // O alone opens nothing.
    QTest::keyClick(widgetOf(&f.player()), Qt::Key_O);
    QVERIFY(!QApplication::activeModalWidget());
}

void KeyboardTest::menuKeysOpenTheMenuAtTheDisplay_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void KeyboardTest::menuKeysOpenTheMenuAtTheDisplay() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ProgramFixture f;
    auto& player = f.player();
    QTest::keyClick(widgetOf(&player), Qt::Key_F10);
    QVERIFY(!f.popup().Visible());
    QTest::keyClick(widgetOf(&player), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(&f.popup()), kWaitLimit));
    // Below the left end of the display window.
    QCOMPARE(f.popup().Left(), player.Left() + 1290);
    QCOMPARE(f.popup().Top(), player.Top() + 860 + 220);
    QCOMPARE(highlighted(f.popup()), QString());
}

void KeyboardTest::menuNavigationSkipsDisabledItems() {
    ProgramFixture f;
    auto& popup = f.popup();
    openMenuByKey(f);
    // No file: " Vlastnosti", the transport items and the separators are passed over, in
    // the order the items stand on screen, round at the ends.
    QCOMPARE(walkDown(popup, 9), QStringList({"lbl 0", "chk 0", "chk 1", "lbl 13", "lbl 14",
                                              "lbl 10", "lbl 11", "lbl 12", "lbl 0"}));
    QTest::keyClick(widgetOf(&popup), Qt::Key_Up);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 12"));
    QTest::keyClick(widgetOf(&popup), Qt::Key_Up);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 11"));

    // Up from no highlight takes the last item.
    menu::Form_Deactivate(f->menuView());
    openMenuByKey(f);
    QTest::keyClick(widgetOf(&popup), Qt::Key_Up);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 12"));
}

void KeyboardTest::menuNavigationWithAFile() {
    ProgramFixture f;
    auto& popup = f.popup();
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    openMenuByKey(f);
    QCOMPARE(walkDown(popup, 14),
             QStringList({"lbl 0", "lbl 1", "chk 0", "chk 1", "lbl 13", "lbl 14", "lbl 4", "lbl 5",
                          "lbl 6", "lbl 7", "lbl 8", "lbl 10", "lbl 11", "lbl 12"}));
    // The keys go on from an item the pointer highlighted.
    const QPoint middle = widgetOf(popup.controls().lblPopup[14])->rect().center();
    QMouseEvent move(QEvent::MouseMove, QPointF(middle),
                     QPointF(widgetOf(popup.controls().lblPopup[14])->mapToGlobal(middle)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widgetOf(popup.controls().lblPopup[14]), &move);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 14"));
    QTest::keyClick(widgetOf(&popup), Qt::Key_Down);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 4"));
}

void KeyboardTest::menuKeysRunTheHighlightedItem() {
    ProgramFixture f;
    auto& popup = f.popup();
    auto& player = f.player();

    // Nothing highlighted: Return does nothing and the menu stays open.
    openMenuByKey(f);
    QTest::keyClick(widgetOf(&popup), Qt::Key_Return);
    QVERIFY(popup.Visible());

    // Return on " Zesílit hlasitost o 10%" (the fourth stop) closes the menu and steps up.
    walkDown(popup, 4);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 13"));
    QTest::keyClick(widgetOf(&popup), Qt::Key_Return);
    QVERIFY(!popup.Visible());
    QCOMPARE(f.model().volume(), 60);
    QCOMPARE(player.controls().lblStatus->Caption(), QStringLiteral("60% hlasitost"));

    // Space on "Vždy navrchu" ticks it, as a click does.
    openMenuByKey(f);
    walkDown(popup, 2);
    QCOMPARE(highlighted(popup), QStringLiteral("chk 0"));
    QTest::keyClick(widgetOf(&popup), Qt::Key_Space);
    QVERIFY(!popup.Visible());
    QCOMPARE(popup.controls().chkPopup[0]->Value(), std::int16_t{1});
    QVERIFY(player.isTopmost());

    // With a file, Return on " Přehrát" plays it through the play button's command.
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    openMenuByKey(f);
    walkDown(popup, 9);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 6"));
    QTest::keyClick(widgetOf(&popup), Qt::Key_Enter);
    QVERIFY(!popup.Visible());
    QTRY_COMPARE(f.model().playState(), kPlaying);
    QCOMPARE(player.controls().imgDisplay_Mark->ToolTipText(), QStringLiteral("Přehrát"));

    // Shift+Escape closes like Escape.
    openMenuByKey(f);
    QTest::keyClick(widgetOf(&popup), Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(!popup.Visible());
}

void KeyboardTest::altF4Closes() {
    ProgramFixture f;
    QTest::keyClick(widgetOf(&f.player()), Qt::Key_F4, Qt::AltModifier);
    QVERIFY(f->isShutDown());
    QVERIFY(QFile::exists(f->settingsPath));
}

void KeyboardTest::noControlTakesTheFocus() {
    // Until Tab is pressed the keys go to the window itself, so no control shows a ring;
    // after Tab a control has the focus and the window's keys still answer.
    ProgramFixture f;
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    auto& player = f.player();
    widgetOf(&player)->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(&player)));
    QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget() == widgetOf(&player));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() && QApplication::focusWidget() != widgetOf(&player));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(f.model().volume(), 60);
}

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
