// What assistive technology reads of the two windows through QAccessible, and what its
// actions do.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <map>

#include "ProgramFixture.h"
#include "mainwindow/TrackInfo.h"
#include "menu/PopupMenu.h"
#include "platform/filedialog/OpenDialog.h"

using mainwindow::Button;
using menu::MenuItem;
using menu::MenuSwitch;

namespace {

// Qt creates the interface on the first query and keeps it in its own cache, so callers must not
// delete it and a later query for the same widget gives the same pointer.
QAccessibleInterface* accessible(platform::Control* control) {
    return QAccessible::queryAccessibleInterface(widgetOf(control));
}
QAccessibleInterface* accessible(platform::Window* window) {
    return QAccessible::queryAccessibleInterface(widgetOf(window));
}

// Every interface below root, depth first.
QList<QAccessibleInterface*> descendants(QAccessibleInterface* root) {
    // A parent comes before its own children in the list, and root itself is not in it.
    QList<QAccessibleInterface*> found;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        // child() may give null for an index it has no interface for; the recursion below would
        // dereference it.
        if (!child)
            continue;
        found << child;
        found << descendants(child);
    }
    return found;
}

// An object without an action interface gives an empty list, just like one that offers no action
// at the moment, so the tests can compare both with QStringList().
QStringList actions(QAccessibleInterface* iface) {
    QAccessibleActionInterface* action = iface->actionInterface();
    return action ? action->actionNames() : QStringList();
}

void act(QAccessibleInterface* iface, const QString& name) {
    // A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
    // runs on after the call.
    QVERIFY(iface->actionInterface());
    iface->actionInterface()->doAction(name);
}

// The names are Qt's untranslated keys, so they can be compared even though the interface speaks
// Czech.
const QString kPress = QAccessibleActionInterface::pressAction();
const QString kIncrease = QAccessibleActionInterface::increaseAction();
const QString kDecrease = QAccessibleActionInterface::decreaseAction();

}  // namespace

// Checks the accessible tree against a real program. Qt Test runs the private slots as tests, and
// the one ending in _data supplies the rows for its namesake. Each test builds its own
// ProgramFixture, so volume, switches and the loaded file start afresh and no test depends on
// another. Most actions take effect from the event loop, so their results are awaited with QTRY_
// macros before the next step relies on them.
class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void controlsOfTheMainWindow_data();
    void controlsOfTheMainWindow();
    void everyShownObjectIsNamed();
    void buttonsFollowTheFileState();
    void pressingAButtonRunsItsCommand();
    void logoOpensTheDialog();
    void speaker();
    void positionBarIsASlider();
    void displayLineIsReadWhole();
    void menuItems();
    void menuActionsAndCurrentItem();
};

void AccessibilityTest::controlsOfTheMainWindow_data() {
    // Either a key of the map in the test below or, for a button, its index in imgButtons written
    // as digits.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("actions");  // with no file loaded

    // Kept as an int because Qt Test checks each streamed value against the column's type, and the
    // column is an int; the roles further down are cast for the same reason.
    const int button = QAccessible::Button;
    // The five transport buttons need a file, so here they offer no action, while minimize, close,
    // the logo and the speaker work without one.
    QTest::newRow("rewind") << "0" << button << "Přetočit dozadu" << QStringList();
    QTest::newRow("pause") << "1" << button << "Pozastavit" << QStringList();
    QTest::newRow("play") << "2" << button << "Přehrát" << QStringList();
    QTest::newRow("stop") << "3" << button << "Zastavit" << QStringList();
    QTest::newRow("fast forward") << "4" << button << "Přetočit dopředu" << QStringList();
    QTest::newRow("minimize") << "5" << button << "Minimalizovat" << QStringList{kPress};
    QTest::newRow("close") << "6" << button << "Zavřít" << QStringList{kPress};
    QTest::newRow("logo") << "logo" << button << "Otevřít soubor MP3" << QStringList{kPress};
    QTest::newRow("speaker") << "speaker" << button << "Hlasitost"
                             << QStringList{kPress, kIncrease, kDecrease};
    // The bar is a slider even with nothing to seek in; its actions come with a loaded file, which
    // positionBarIsASlider() checks.
    QTest::newRow("position bar") << "bar" << int(QAccessible::Slider) << "Pozice přehrávání"
                                  << QStringList();
    QTest::newRow("display line") << "line" << int(QAccessible::StaticText)
                                  << "Vítejte v programu Melodeck MP3 Player 0.0.7"
                                  << QStringList();
    // A new program starts at volume 50, and the status line says so.
    QTest::newRow("status") << "status" << int(QAccessible::StaticText) << "50% hlasitost"
                            << QStringList();
}

void AccessibilityTest::controlsOfTheMainWindow() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QStringList, actions);
    // Made anew for every row, so each control is read in the start-up state with no file loaded.
    ProgramFixture f;
    const auto& c = f.player().controls();
    const std::map<QString, platform::Control*> named{{QStringLiteral("logo"), c.imgLogo},
                                                      {QStringLiteral("speaker"), c.imgVolume},
                                                      {QStringLiteral("bar"), c.PB},
                                                      {QStringLiteral("line"), c.lbl_Info},
                                                      {QStringLiteral("status"), c.lblStatus}};
    // "4" is not in the map and so picks imgButtons[4], fast forward. A row's key has to be in the
    // map or a number, since toUInt() gives 0 for other text, which would pick rewind.
    platform::Control* widget =
        named.count(control) ? named.at(control) : c.imgButtons[control.toUInt()];
    QAccessibleInterface* iface = accessible(widget);
    QVERIFY(iface);
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    // The qualified name is needed because the fetched column "actions" hides the helper function
    // of that name.
    QCOMPARE(::actions(iface), actions);

    // It is reached from the window, as a screen reader walks the tree.
    QAccessibleInterface* window = accessible(&f.player());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Melodeck MP3 Player 0.0.7"));
    // Comparing pointers is enough, because walking the tree and querying the widget lead to the
    // same cached interface.
    QVERIFY(descendants(window).contains(iface));
}

void AccessibilityTest::everyShownObjectIsNamed() {
    ProgramFixture f;
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    // The casts give both windows one pointer type, without which the braced list would have no
    // common element type.
    for (platform::Window* window : {static_cast<platform::Window*>(&f.player()),
                                     static_cast<platform::Window*>(&f.popup())}) {
        for (QAccessibleInterface* iface : descendants(accessible(window))) {
            const QAccessible::Role role = iface->role();
            // Panes and separators only group or divide, and invisible objects are not read out,
            // so none of these needs a name.
            if (role == QAccessible::Pane || role == QAccessible::Separator ||
                iface->state().invisible) {
                continue;
            }
            QVERIFY2(!iface->text(QAccessible::Name).isEmpty(),
                     qPrintable(QStringLiteral("%1 of role %2 has no name")
                                    .arg(iface->object()->metaObject()->className())
                                    .arg(int(role))));
        }
    }
    // The display line's shadow is drawn only: it is not read a second time.
    QVERIFY(accessible(f.player().controls().lbl_Info_SH)->state().invisible);
}

// The interface is fetched once and asked again after each change: a screen reader holding on to
// it must see the button greyed and its action withdrawn without a new query.
void AccessibilityTest::buttonsFollowTheFileState() {
    ProgramFixture f;
    const auto& c = f.player().controls();
    QAccessibleInterface* play = accessible(&c.button(Button::Play));
    QVERIFY(play->state().disabled);
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    QVERIFY(!play->state().disabled);
    QCOMPARE(actions(play), QStringList{kPress});
    f->model().ApplyFileState(false);
    QVERIFY(play->state().disabled);
    QCOMPARE(actions(play), QStringList());
}

void AccessibilityTest::pressingAButtonRunsItsCommand() {
    ProgramFixture f;
    auto& player = f.player();
    const auto& c = player.controls();
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    QAccessibleInterface* play = accessible(&c.button(Button::Play));
    QAccessibleInterface* pause = accessible(&c.button(Button::Pause));
    QVERIFY(play->state().checkable && pause->state().checkable);
    // Loading through the fixture does not start playback, so neither toggle is in effect yet.
    QVERIFY(!play->state().checked && !pause->state().checked);
    act(play, kPress);
    // The press only queues the command, so the state is awaited; the mark and the ticks below are
    // then read without a further wait.
    QTRY_COMPARE(f.model().playState(), 3);
    QCOMPARE(c.imgDisplay_Mark->ToolTipText(), QStringLiteral("Přehrát"));
    // Play and pause are toggles that show which one is in effect.
    QVERIFY(play->state().checked && !pause->state().checked);
    act(pause, kPress);
    QTRY_COMPARE(f.model().playState(), 2);
    QCOMPARE(c.imgDisplay_Mark->ToolTipText(), QStringLiteral("Pozastavit"));
    QVERIFY(!play->state().checked && pause->state().checked);

    // A press that arrives after the file went away does nothing.
    act(accessible(&c.button(Button::Play)), kPress);
    // The file goes away while the press is still queued. Unloading before act() would test a
    // greyed button instead of a late press.
    f->model().ApplyFileState(false);
    // Runs the event loop so that the queued press is really delivered; without this wait the mark
    // would be compared before the press had any chance to act.
    QTest::qWait(50);
    QCOMPARE(c.imgDisplay_Mark->ToolTipText(), QStringLiteral("Zastavit"));

    act(accessible(&c.button(Button::Minimize)), kPress);
    QTRY_COMPARE(player.WindowState(), int(platform::Window::Minimized));
}

void AccessibilityTest::logoOpensTheDialog() {
    ProgramFixture f;
    // The dialog runs its own loop; a timer inside it answers it.
    QString title;
    // Declared after the title its handler writes to, so it is destroyed first and cannot fire
    // into a dead variable.
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&title] {
        if (auto* dialog = qobject_cast<platform::OpenDialog*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            dialog->reject();
        }
    });
    // Has to run before the dialog opens: the dialog's loop blocks the code below until this timer
    // rejects it.
    watcher.start(20);
    act(accessible(f.player().controls().imgLogo), kPress);
    // The press runs from the event loop: the call above has returned before the dialog.
    QCOMPARE(title, QString());
    QTRY_COMPARE(title, QStringLiteral("Otevřít soubor MP3"));
    // Lets the dialog's own loop finish before the fixture, and the window the dialog was opened
    // from, are destroyed.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

// The level is read from the description, while the name stays the same. A press raises the volume
// one step, as increase does: 50 to 60, then 70, then back down to 60. Each change is awaited
// before the next action.
void AccessibilityTest::speaker() {
    ProgramFixture f;
    auto& player = f.player();
    QAccessibleInterface* speaker = accessible(player.controls().imgVolume);
    QCOMPARE(speaker->text(QAccessible::Description), QStringLiteral("50% hlasitost"));
    act(speaker, kPress);
    QTRY_COMPARE(f.model().volume(), 60);
    act(speaker, kIncrease);
    QTRY_COMPARE(f.model().volume(), 70);
    act(speaker, kDecrease);
    QTRY_COMPARE(f.model().volume(), 60);
    QCOMPARE(speaker->text(QAccessible::Description), QStringLiteral("60% hlasitost"));
}

void AccessibilityTest::positionBarIsASlider() {
    ProgramFixture f;
    auto& player = f.player();
    QAccessibleInterface* bar = accessible(player.controls().PB);
    // Without a file there is no position to tell, so the bar is disabled and its description is
    // empty.
    QVERIFY(bar->state().disabled);
    QCOMPARE(bar->text(QAccessible::Description), QString());

    f.loadFile(QStringLiteral("long-200s.mp3"));
    QAccessibleValueInterface* value = bar->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toDouble(), 0.0);
    QCOMPARE(value->maximumValue().toDouble(), double(player.controls().PB->Max()));
    // The maximum is the length in seconds as the player measures it, which need not be exactly
    // 200, hence the tolerance of one second.
    QVERIFY(qAbs(value->maximumValue().toDouble() - 200) < 1);
    QCOMPARE(value->currentValue().toDouble(), 0.0);
    // The description gives position and length as times: 200 seconds read as 03:20.
    QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("00:00 / 03:20"));
    QCOMPARE(actions(bar), (QStringList{kIncrease, kDecrease}));

    // Stopped, the seeks move the position as the arrow keys do.
    act(bar, kIncrease);
    // Sent without waiting for the first one, so both queued seeks have to count: 0 + 5 + 5 gives
    // the 10 awaited below.
    act(bar, kIncrease);
    QTRY_COMPARE(value->currentValue().toDouble(), 10.0);
    QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("00:10 / 03:20"));
    act(bar, kDecrease);
    QTRY_COMPARE(value->currentValue().toDouble(), 5.0);

    // A value set on the slider seeks there, as a click on the bar does; a value that is no
    // number is refused.
    value->setCurrentValue(42.0);
    QTRY_COMPARE(value->currentValue().toDouble(), 42.0);
    QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("00:42 / 03:20"));
    value->setCurrentValue(QStringLiteral("soon"));
    // A number before the start is taken, unlike the text above, but the seek stops at the start:
    // from 42 the bar goes to 0.
    value->setCurrentValue(-10.0);
    QTRY_COMPARE(value->currentValue().toDouble(), 0.0);
    // None of the seeks may start playback; the state is still the stopped one.
    QCOMPARE(f.model().playState(), 1);
}

void AccessibilityTest::displayLineIsReadWhole() {
    ProgramFixture f;
    auto& player = f.player();
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    const auto& c = player.controls();
    QAccessibleInterface* line = accessible(c.lbl_Info);
    // The line as shown, with one "&" for the label's "&&", wherever the strip has scrolled.
    const QString whole =
        mainwindow::TrackInfoText(player::readTrackRecord(mediaOf(f.model()))).trimmed();
    // Guards the comparison below: a line without "&" would pass whether or not the label's
    // doubled "&&" were undone.
    QVERIFY(whole.contains(QLatin1Char('&')));
    QCOMPARE(line->text(QAccessible::Name), whole);
    // Scrolls by the full width of the background, so the line has moved in the strip while its
    // name must stay whole.
    player.scrollStrip(c.picBGround->Width());
    QCOMPARE(line->text(QAccessible::Name), whole);
}

// The menu is never opened here: roles, names and states must be right on the hidden window too,
// and follow the model while it is hidden.
void AccessibilityTest::menuItems() {
    ProgramFixture f;
    auto& popup = f.popup();
    const auto& c = popup.controls();
    QAccessibleInterface* menu = accessible(&popup);
    QCOMPARE(menu->role(), QAccessible::PopupMenu);

    QAccessibleInterface* open = accessible(&c.item(MenuItem::Open));
    QCOMPARE(open->role(), QAccessible::MenuItem);
    QCOMPARE(open->text(QAccessible::Name), QStringLiteral("Otevřít..."));
    QVERIFY(!open->state().disabled);
    QCOMPARE(actions(open), QStringList{kPress});

    QAccessibleInterface* properties = accessible(&c.item(MenuItem::Properties));
    // Properties needs a loaded file, whereas Open above is enabled from the start.
    QVERIFY(properties->state().disabled);
    QCOMPARE(actions(properties), QStringList());
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    QVERIFY(!properties->state().disabled);

    QCOMPARE(accessible(&c.item(MenuItem::SeparatorBelowFile))->role(), QAccessible::Separator);

    QAccessibleInterface* repeat = accessible(&c.switchBox(MenuSwitch::Repeat));
    // Read as a check box, Qt having no check menu item, so its tick is spoken.
    QCOMPARE(repeat->role(), QAccessible::CheckBox);
    QCOMPARE(repeat->text(QAccessible::Name), QStringLiteral("Přehrávat opakovaně"));
    QVERIFY(repeat->state().checkable);
    QVERIFY(repeat->state().checked);  // on by default
    // The switch changes within this call, so the tick is read at once without a wait.
    popup.setSwitchValue(MenuSwitch::Repeat, 0);
    QVERIFY(!repeat->state().checked);
    QVERIFY(descendants(menu).contains(repeat));
}

void AccessibilityTest::menuActionsAndCurrentItem() {
    ProgramFixture f;
    auto& popup = f.popup();
    auto& player = f.player();
    const auto& c = popup.controls();
    QTest::keyClick(widgetOf(&player), Qt::Key_Menu);
    // The arrow keys and the focused state need the popup to be the active window, which the
    // window system grants a little later; the wait gives false if that does not happen.
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(&popup)));
    QTest::keyClick(widgetOf(&popup), Qt::Key_Down);
    QAccessibleInterface* open = accessible(&c.item(MenuItem::Open));
    QVERIFY(open->state().focused);
    // In a newly opened menu the first Down selects Open and the second the OnTop switch; the
    // focused state has to move along, leaving only the current item marked.
    QTest::keyClick(widgetOf(&popup), Qt::Key_Down);
    QVERIFY(!open->state().focused);
    QAccessibleInterface* onTop = accessible(&c.switchBox(MenuSwitch::OnTop));
    QVERIFY(onTop->state().focused);

    // Pressing a switch flips it and closes the menu, as a click does.
    act(onTop, kPress);
    QTRY_VERIFY(onTop->state().checked);
    // Not awaited: once the tick shows, the menu must already be closed and the window on top.
    QVERIFY(!popup.Visible());
    QVERIFY(player.isTopmost());

    // The menu has closed by now, yet its items still take actions: the volume goes one step down,
    // from 50 to 40.
    act(accessible(&c.item(MenuItem::VolumeDown)), kPress);
    QTRY_COMPARE(f.model().volume(), 40);
}

// Supplies main() with the application object the widgets need. The moc file is included below
// because a class with Q_OBJECT declared in a .cpp file needs its meta-object code in the same
// translation unit.
QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
