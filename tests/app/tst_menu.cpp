// The context menu window: its items, the hover highlight, opening at the pointer, the
// closing steps, and the commands behind the items and the two switches.
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "ProgramFixture.h"
#include "menu/AboutBox.h"
#include "menu/PopupMenu.h"
#include "menu/PropertiesBox.h"
#include "platform/desktop/Desktop.h"
#include "player/PlayerModel.h"

using menu::kDisabledColour;
using menu::kEnabledColour;
using menu::kHighlightColour;
using menu::kRestColour;

namespace {

// A pointer move with no button held, as the window system delivers it.
template <typename ControlOrWindow>
void hover(ControlOrWindow* target, QPoint at = {}) {
    QWidget* widget = widgetOf(target);
    // A null point stands for the centre of the widget. QPoint(0, 0) is null as well, so the
    // top-left pixel cannot be asked for; the nearest usable points are ones like (1, 1).
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(widget->mapToGlobal(local)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers straight to this widget and returns after the handlers have run. The real
    // pointer stays where it is, no hit test takes place, and even a hidden widget gets the move.
    QApplication::sendEvent(widget, &move);
}

void click(platform::Control* control) {
    QTest::mouseClick(widgetOf(control), Qt::LeftButton);
}

// The one highlighted item, as "lbl N" or "chk N"; "" when none is.
QString highlighted(menu::PopupWindow& popup) {
    // Works from the back colours alone and collects every match. If two items were highlighted at
    // once the result would be "lbl 0,chk 1", which fails a comparison with a single name.
    QStringList found;
    for (size_t i = 0; i < popup.controls().lblPopup.size(); ++i) {
        if (popup.controls().lblPopup[i]->BackColor() == kHighlightColour) {
            found << QStringLiteral("lbl %1").arg(i);
        }
    }
    for (size_t i = 0; i < popup.controls().chkPopup.size(); ++i) {
        if (popup.controls().chkPopup[i]->BackColor() == kHighlightColour) {
            found << QStringLiteral("chk %1").arg(i);
        }
    }
    return found.join(u',');
}

// ShowPopupMenu takes no position, so the pointer has to be in place before the call. The wait for
// activation matters to the tests that follow with a deactivation or a key press. A failed QVERIFY
// here returns from this helper only, and the calling test runs on.
void openMenuAt(core::Program& program, QPoint globalPixels) {
    QCursor::setPos(globalPixels);
    menu::ShowPopupMenu(program.menuView());
    QVERIFY(QTest::qWaitForWindowActive(widgetOf(&program.frmPopup()), kWaitLimit));
}

// What a message box looked like while it was open. popupHidden starts as false and is filled
// together with the other fields, so a test can wait for it and then read the rest.
struct BoxSeen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    bool popupHidden = false;
};

// Answers the next modal message box with OK and records what it showed.
void answerNextBox(BoxSeen& seen, QWidget* popup) {
    // Call this before the click that opens the box, because a modal box holds up the code after
    // the click. The callback keeps a reference to seen and the popup pointer, so both must
    // outlive the box.
    withNextMessageBox([&seen, popup](QMessageBox& box) {
        seen = {box.windowTitle(), box.text(), box.icon(), box.parentWidget(), !popup->isVisible()};
    });
}

}  // namespace

// Qt Test runs the private slots in the order of declaration, and a slot ending in _data supplies
// the rows for the slot it is named after. Every test builds its own ProgramFixture, so no menu
// state passes from one test or row to the next.
class MenuTest : public QObject {
    Q_OBJECT
private slots:
    void items_data();
    void items();
    void windowAndPanel();
    void opensAtPointer_data();
    void opensAtPointer();
    void hoverHighlight();
    void hoverIgnoresSeparatorsDisabledItemsAndMargin();
    void hoverMovesBetweenItemsAndSwitches();
    void reopenedMenuShowsNoHighlight();
    void closesWhenMainWindowIsActivated();
    void closesOnEscape();
    void rightClickOnMainWindowReopensAtPointer();
    void rightReleaseBeforeDeactivationReopensAtPointer();
    void refusedClicks_data();
    void refusedClicks();
    void playItemActsLikeArmedPlayRelease();
    void transportItems_data();
    void transportItems();
    void volumeItems_data();
    void volumeItems();
    void minimize();
    void exitWritesSettingsAndUnloads();
    void alwaysOnTopSwitch();
    void alwaysOnTopLeavesTopBandWhileOpen();
    void alwaysOnTopStoredTickedAppliesAtStartUp();
    void repeatSwitchOnlyClosesMenu();
    void switchHandlerRunsWhenProgramSetsState();
    void propertiesItemShowsBox();
    void aboutItemShowsBox();
};

// Rows stand in the order seen on screen, which is not index order: labels 13 and 14 sit between
// the switches and separator 3. Tops go up in steps of 240 units, or 16 pixels, from 120 to 3960,
// giving 17 rows. A new item therefore moves everything below it.
void MenuTest::items_data() {
    QTest::addColumn<bool>("isSwitch");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<float>("top");
    QTest::addColumn<platform::Colour>("foreColour");
    QTest::addColumn<bool>("transparent");

    // A separator is an ordinary label whose caption is 36 hyphens.
    const QString rule(36, u'-');
    const auto label = [](int index, const QString& caption, float top, platform::Colour fore,
                          bool transparent = false) {
        QTest::addRow("lbl %d at %g", index, double(top))
            << false << index << caption << top << fore << transparent;
    };
    const auto box = [](int index, const QString& caption, float top) {
        QTest::addRow("chk %d at %g", index, double(top))
            << true << index << caption << top << kEnabledColour << false;
    };
    label(0, QStringLiteral(" Otevřít..."), 120, kEnabledColour);
    // The disabled colours here and on labels 4 to 8 hold for a program with no file loaded, which
    // is how items() creates it.
    label(1, QStringLiteral(" Vlastnosti"), 360, kDisabledColour);
    label(2, rule, 600, kEnabledColour, true);
    box(0, QStringLiteral("Vždy navrchu"), 840);
    box(1, QStringLiteral("Přehrávat opakovaně"), 1080);
    label(13, QStringLiteral(" Zesílit hlasitost o 10%"), 1320, kEnabledColour);
    label(14, QStringLiteral(" Zeslabit hlasitost o 10%"), 1560, kEnabledColour);
    label(3, rule, 1800, kEnabledColour, true);
    label(4, QStringLiteral(" Přetočit dozadu"), 2040, kDisabledColour);
    label(5, QStringLiteral(" Pozastavit"), 2280, kDisabledColour);
    label(6, QStringLiteral(" Přehrát"), 2520, kDisabledColour);
    label(7, QStringLiteral(" Zastavit"), 2760, kDisabledColour);
    label(8, QStringLiteral(" Přetočit dopředu"), 3000, kDisabledColour);
    // Separator 9 is expected not to be transparent, unlike separators 2 and 3.
    label(9, rule, 3240, kEnabledColour);
    label(10, QStringLiteral(" O programu"), 3480, kEnabledColour);
    label(11, QStringLiteral(" Minimalizovat"), 3720, kEnabledColour);
    label(12, QStringLiteral(" Konec"), 3960, kEnabledColour);
}

void MenuTest::items() {
    QFETCH(bool, isSwitch);
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(float, top);
    QFETCH(platform::Colour, foreColour);
    QFETCH(bool, transparent);

    ProgramFixture f;
    auto& popup = f.popup();
    const auto i = static_cast<size_t>(index);
    // Labels and switches are checked through their own types first; control then carries either
    // one into the shared checks on position, size and font.
    platform::Control* control = nullptr;
    if (isSwitch) {
        auto* box = popup.controls().chkPopup[i];
        control = box;
        QCOMPARE(box->Caption(), caption);
        QCOMPARE(box->ForeColor(), foreColour);
        QCOMPARE(box->BackColor(), kRestColour);
        QCOMPARE(box->Left(), 160.0f);
        QCOMPARE(box->Width(), 2180.0f);
    } else {
        auto* label = popup.controls().lblPopup[i];
        control = label;
        QCOMPARE(label->Caption(), caption);
        QCOMPARE(label->ForeColor(), foreColour);
        QCOMPARE(label->BackColor(), kRestColour);
        QCOMPARE(label->BackStyleValue() == platform::Label::Transparent, transparent);
        QCOMPARE(label->Left(), 120.0f);
        QCOMPARE(label->Width(), 2220.0f);
    }
    QCOMPARE(control->Top(), top);
    QCOMPARE(control->Height(), 195.0f);
    // The items are children of the panel, so their coordinates count from the panel's corner and
    // not from the window's.
    QCOMPARE(widgetOf(control)->parentWidget(), widgetOf(popup.controls().picPopup));
    // Positions are in units of 15 to the pixel. The left and right edges are rounded separately
    // and the width is their difference: a label runs from 120 / 15 = 8 to 2340 / 15 = 156, so 148
    // wide; a switch starts at 160 / 15 = 10.67, rounded to 11, so 145 wide. The height is 195 /
    // 15 = 13.
    const int left = qRound(control->Left() / 15);
    QCOMPARE(widgetOf(control)->geometry(),
             QRect(left, qRound(top / 15), qRound((control->Left() + control->Width()) / 15) - left,
                   13));
    const QFont font = widgetOf(control)->font();
    QVERIFY(font.bold());
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
    QCOMPARE(font.pixelSize(), 11);  // 8.25 points at 96 dpi
}

// Checks the menu before it is first shown: loaded, hidden, already at its full size, and with the
// panel covering the whole window.
void MenuTest::windowAndPanel() {
    ProgramFixture f;
    auto& popup = f.popup();
    QVERIFY(!popup.Visible());
    QCOMPARE(widgetOf(&popup)->size(), QSize(168, 289));
    QVERIFY(widgetOf(&popup)->windowFlags().testFlag(Qt::FramelessWindowHint));
    // A tool window has no taskbar entry.
    QCOMPARE(widgetOf(&popup)->windowType(), Qt::Tool);
    QVERIFY(!widgetOf(&popup)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(widgetOf(popup.controls().picPopup)->geometry(), QRect(0, 0, 168, 289));
    QCOMPARE(popup.controls().picPopup->BackColor(), kRestColour);
    QCOMPARE(popup.controls().switchBox(menu::MenuSwitch::OnTop).Value(), std::int16_t{0});
}

// The expected corners are worked out from the primary screen's available area, so the rows fit
// whatever screen the tests run on. The size here repeats the one checked in windowAndPanel() and
// has to change with it.
void MenuTest::opensAtPointer_data() {
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("corner");  // the menu's top-left corner
    const QSize menu(168, 289);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("middle of the screen") << QPoint(200, 150) << QPoint(200, 150);
    // Near an edge the menu opens on the other side of the pointer, as native menus do.
    const QPoint nearCorner(screen.right() - 10, screen.bottom() - 10);
    // Too close to both edges, so the menu flips on both axes and its corner lies a full width and
    // height up and left of the pointer.
    QTest::newRow("bottom-right corner")
        << nearCorner << nearCorner - QPoint(menu.width(), menu.height());
    // Each axis flips by itself: here only the horizontal position changes and the top stays at
    // 100. The next row does the same for the vertical one.
    QTest::newRow("right edge") << QPoint(screen.right() - 5, 100)
                                << QPoint(screen.right() - 5 - menu.width(), 100);
    QTest::newRow("bottom edge") << QPoint(100, screen.bottom())
                                 << QPoint(100, screen.bottom() - menu.height());
    // The last position that needs no flip. QRect::right() is the last column inside the area,
    // hence the + 1: on an area 1920 wide starting at 0, right() is 1919 and the menu opens at
    // 1752, covering 1752 to 1919 exactly.
    QTest::newRow("just fits") << QPoint(screen.right() + 1 - menu.width(), 0)
                               << QPoint(screen.right() + 1 - menu.width(), 0);
}

void MenuTest::opensAtPointer() {
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, corner);
    ProgramFixture f;
    openMenuAt(*f, pointer);
    auto& popup = f.popup();
    QVERIFY(popup.Visible());
    QVERIFY(widgetOf(&popup)->isActiveWindow());
    // The position is checked twice, in the window's own units (200 pixels are 3000) and in the
    // widget's pixels, so the two cannot drift apart.
    QCOMPARE(popup.Left(), corner.x() * 15.0f);
    QCOMPARE(popup.Top(), corner.y() * 15.0f);
    QCOMPARE(widgetOf(&popup)->pos(), corner);
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(
        widgetOf(&popup)->frameGeometry()));
    // Opening under the pointer must not highlight anything by itself; that takes a move over an
    // item.
    QCOMPARE(highlighted(popup), QString());
}

void MenuTest::hoverHighlight() {
    ProgramFixture f;
    auto& popup = f.popup();
    openMenuAt(*f, {100, 100});
    hover(popup.controls().lblPopup[0]);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 0"));
    QCOMPARE(popup.controls().lblPopup[0]->ForeColor(), kEnabledColour);
    // A second move inside the same item must leave its highlight on, not switch it off again.
    hover(popup.controls().lblPopup[0], {3, 3});
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 0"));
    hover(popup.controls().lblPopup[12]);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 12"));
}

void MenuTest::hoverIgnoresSeparatorsDisabledItemsAndMargin() {
    ProgramFixture f;
    auto& popup = f.popup();
    openMenuAt(*f, {100, 100});
    // Highlights one item first, so that each ignored move below has something it could wrongly
    // clear or take over.
    hover(popup.controls().lblPopup[0]);
    // Separators carry the same text colour as enabled items (see items_data), so the text colour
    // alone cannot tell the hover code to skip them.
    for (int separator : {2, 3, 9})
        hover(popup.controls().lblPopup[static_cast<size_t>(separator)]);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 0"));
    // No file: " Vlastnosti" and the transport items are disabled.
    for (int disabled : {1, 4, 5, 6, 7, 8})
        hover(popup.controls().lblPopup[static_cast<size_t>(disabled)]);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 0"));
    // Two points on the panel outside all items: the first item starts at pixel 8, and the last
    // one ends at 264 + 13 = 277, above 285. The moves after these go to the menu window itself
    // and to the main window.
    hover(popup.controls().picPopup, {2, 2});
    hover(popup.controls().picPopup, {84, 285});
    hover(&popup, {1, 1});
    hover(&f.player());
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 0"));
    // Hovering may change back colours only, so every label must still have one of the two text
    // colours.
    for (auto* label : popup.controls().lblPopup) {
        const bool enabled = label->ForeColor() == kEnabledColour;
        QVERIFY(enabled || label->ForeColor() == kDisabledColour);
    }
}

// Labels and switches share one highlight: moving from either kind to the other must clear the
// item left behind, in both directions.
void MenuTest::hoverMovesBetweenItemsAndSwitches() {
    ProgramFixture f;
    auto& popup = f.popup();
    openMenuAt(*f, {100, 100});
    hover(popup.controls().lblPopup[13]);
    hover(popup.controls().chkPopup[0]);
    QCOMPARE(highlighted(popup), QStringLiteral("chk 0"));
    hover(popup.controls().chkPopup[0], {2, 2});
    QCOMPARE(highlighted(popup), QStringLiteral("chk 0"));
    hover(popup.controls().chkPopup[1]);
    QCOMPARE(highlighted(popup), QStringLiteral("chk 1"));
    hover(popup.controls().lblPopup[14]);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 14"));
    QCOMPARE(popup.controls().switchBox(menu::MenuSwitch::Repeat).ForeColor(), kEnabledColour);
}

void MenuTest::reopenedMenuShowsNoHighlight() {
    ProgramFixture f;
    auto& popup = f.popup();
    openMenuAt(*f, {100, 100});
    hover(popup.controls().chkPopup[1]);
    // Calls the deactivation handler directly, so the menu is closed when it returns and no wait
    // is needed. The highlight is checked while the menu is still hidden, which shows that closing
    // clears it and not the next opening.
    menu::Form_Deactivate(f->menuView());
    QVERIFY(!popup.Visible());
    QCOMPARE(highlighted(popup), QString());
    openMenuAt(*f, {120, 90});
    QCOMPARE(highlighted(popup), QString());
}

void MenuTest::closesWhenMainWindowIsActivated() {
    ProgramFixture f;
    auto& popup = f.popup();
    openMenuAt(*f, {100, 100});
    hover(popup.controls().lblPopup[10]);
    widgetOf(&f.player())->activateWindow();
    // Activation goes through the window system and may arrive late, so this polls. The Escape
    // test can check at once, because keyClick handles the key before it returns.
    QTRY_VERIFY(!popup.Visible());
    QCOMPARE(highlighted(popup), QString());
    QVERIFY(f.player().Visible());
}

void MenuTest::closesOnEscape() {
    ProgramFixture f;
    auto& popup = f.popup();
    openMenuAt(*f, {100, 100});
    hover(popup.controls().lblPopup[0]);
    QTest::keyClick(widgetOf(&popup), Qt::Key_Escape);
    QVERIFY(!popup.Visible());
    QCOMPARE(highlighted(popup), QString());
}

void MenuTest::rightClickOnMainWindowReopensAtPointer() {
    ProgramFixture f;
    auto& popup = f.popup();
    auto& player = f.player();
    openMenuAt(*f, {300, 300});
    hover(popup.controls().lblPopup[0]);
    // The press on the main window makes it the active window, which closes the menu...
    const QPoint onSkin(40, 200);
    // The menu opens at the pointer, so the cursor is moved to the same spot that the release
    // event will name.
    QCursor::setPos(widgetOf(&player)->mapToGlobal(onSkin));
    widgetOf(&player)->activateWindow();
    QTRY_VERIFY(!popup.Visible());
    // ... and the right release there opens it again at the pointer.
    QTest::mouseRelease(widgetOf(&player), Qt::RightButton, {}, onSkin);
    QVERIFY(popup.Visible());
    QCOMPARE(widgetOf(&popup)->pos(), widgetOf(&player)->mapToGlobal(onSkin));
    QCOMPARE(highlighted(popup), QString());
}

// The opposite order to the test above: the release reaches the main window while the menu is
// still open at (300, 300). The menu has to move to the new pointer position and drop its
// highlight.
void MenuTest::rightReleaseBeforeDeactivationReopensAtPointer() {
    ProgramFixture f;
    auto& popup = f.popup();
    auto& player = f.player();
    openMenuAt(*f, {300, 300});
    hover(popup.controls().lblPopup[11]);
    const QPoint onDisplay(10, 5);
    const QPoint pointer = widgetOf(player.controls().picBGround)->mapToGlobal(onDisplay);
    QCursor::setPos(pointer);
    QTest::mouseRelease(widgetOf(player.controls().picBGround), Qt::RightButton, {}, onDisplay);
    QVERIFY(popup.Visible());
    QCOMPARE(widgetOf(&popup)->pos(), pointer);
    QCOMPARE(highlighted(popup), QString());
    // The main window's activation by the press arrives only now: it is no longer news to
    // the reopened menu.
    QTest::qWait(0);
    widgetOf(&player)->activateWindow();
    QTRY_VERIFY(widgetOf(&player)->isActiveWindow());
    // Runs whatever the activation left in the queue, so a late close would show up in the checks
    // below. In closesWhenMainWindowIsActivated() the same activation closes the menu; after this
    // reopening it must not.
    QCoreApplication::processEvents();
    QVERIFY(popup.Visible());
    QCOMPARE(widgetOf(&popup)->pos(), pointer);
}

void MenuTest::refusedClicks_data() {
    QTest::addColumn<int>("index");
    for (int i : {2, 3, 9})
        QTest::addRow("separator %d", i) << i;
    for (int i : {1, 4, 5, 6, 7, 8})
        QTest::addRow("disabled %d", i) << i;
}

// A refused click must change nothing: the menu stays open, the highlight stays on label 13, and
// the display mark, the armed state and the media address keep their values.
void MenuTest::refusedClicks() {
    QFETCH(int, index);
    ProgramFixture f;
    auto& popup = f.popup();
    auto& player = f.player();
    openMenuAt(*f, {100, 100});
    hover(popup.controls().lblPopup[13]);
    const platform::Picture mark = player.controls().imgDisplay_Mark->picture();
    click(popup.controls().lblPopup[static_cast<size_t>(index)]);
    // The click above goes through the widget, while this calls the handler itself, so the refusal
    // has to hold for a direct call too.
    menu::lblPopup_Click(f->menuView(), static_cast<std::int16_t>(index));
    QVERIFY(popup.Visible());
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 13"));
    QCOMPARE(player.controls().imgDisplay_Mark->picture(), mark);
    QCOMPARE(f->playerView().state.clickArmed, platform::False);
    QCOMPARE(mediaOf(f.model()).url(), QString());
}

void MenuTest::playItemActsLikeArmedPlayRelease() {
    ProgramFixture f;
    auto& popup = f.popup();
    auto& player = f.player();
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    mediaOf(f.model()).stop();
    // Puts in pictures that differ from the expected results, so that the checks cannot pass on
    // leftovers. The mark has to go from image 25 to 24 and button 2 from image 17 to 3.
    player.controls().imgDisplay_Mark->setPicture(player.imgList.ListImages(3 + 22));
    player.controls().imgButtons[2]->setPicture(player.imgList.ListImages(2 + 15));
    openMenuAt(*f, {100, 100});
    hover(popup.controls().lblPopup[6]);
    QCOMPARE(highlighted(popup), QStringLiteral("lbl 6"));

    click(popup.controls().lblPopup[6]);
    QVERIFY(!popup.Visible());
    QCOMPARE(highlighted(popup), QString());
    QCOMPARE(player.controls().imgButtons[2]->picture(), player.imgList.ListImages(2 + 1));
    QCOMPARE(player.controls().imgDisplay_Mark->picture(), player.imgList.ListImages(2 + 22));
    QCOMPARE(player.controls().imgDisplay_Mark->ToolTipText(), QStringLiteral("Přehrát"));
    QCOMPARE(f->playerView().state.clickArmed, platform::False);
    QCOMPARE(f->playerView().state.buttonHeld, platform::False);
    // Playback starts asynchronously, so the state is polled, whereas the pictures and flags above
    // must be right as soon as the click returns.
    QTRY_COMPARE(f.model().playState(), int(platform::MediaPlayer::Playing));
    mediaOf(f.model()).stop();
}

void MenuTest::transportItems_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("rewind") << 4 << QStringLiteral("Přetočit dozadu");
    QTest::newRow("pause") << 5 << QStringLiteral("Pozastavit");
    QTest::newRow("stop") << 7 << QStringLiteral("Zastavit");
    QTest::newRow("fast forward") << 8 << QStringLiteral("Přetočit dopředu");
}

void MenuTest::transportItems() {
    QFETCH(int, index);
    QFETCH(QString, tooltip);
    ProgramFixture f;
    auto& player = f.player();
    // Without a loaded file these items are disabled and the click would be refused, as
    // refusedClicks() shows.
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    openMenuAt(*f, {100, 100});
    click(f.popup().controls().lblPopup[static_cast<size_t>(index)]);
    QVERIFY(!f.popup().Visible());
    // Transport items 4 to 8 map to buttons 0 to 4. Pause, for example, is item 5, so button 1,
    // and its mark is image 1 + 22 = 23.
    const int button = index - 4;
    QCOMPARE(player.controls().imgDisplay_Mark->picture(), player.imgList.ListImages(button + 22));
    QCOMPARE(player.controls().imgDisplay_Mark->ToolTipText(), tooltip);
    QCOMPARE(f->playerView().state.clickArmed, platform::False);
    // Rewind, stop and fast forward each end in a stop that is counted as the user's own; pause
    // does not, so it is left out. The count is read right after the click, before QTRY_COMPARE
    // runs the event loop.
    if (index != 5) {
        QCOMPARE(f->model().pendingUserStops(), std::int16_t{1});
        QTRY_COMPARE(f.model().playState(), int(platform::MediaPlayer::Stopped));
    }
    mediaOf(f.model()).stop();
}

void MenuTest::volumeItems_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("change");
    QTest::newRow("louder, no file") << QString() << 13 << 10;
    QTest::newRow("quieter, no file") << QString() << 14 << -10;
    QTest::newRow("louder, file loaded") << QStringLiteral("tone-3s.mp3") << 13 << 10;
    QTest::newRow("quieter, file loaded") << QStringLiteral("tone-3s.mp3") << 14 << -10;
}

void MenuTest::volumeItems() {
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(int, change);
    ProgramFixture f;
    auto& player = f.player();
    // The rows without a file show that the volume items work with nothing loaded, unlike the
    // transport items.
    if (!file.isEmpty())
        f.loadFile(file);
    const int before = f.model().volume();
    openMenuAt(*f, {100, 100});
    click(f.popup().controls().lblPopup[static_cast<size_t>(index)]);
    QVERIFY(!f.popup().Visible());
    // Expects the full ten points either way, so the starting volume needs that much room; a
    // clamped change would fail. From 50, item 14 must give 40 and the status text "40%
    // hlasitost".
    QCOMPARE(f.model().volume(), before + change);
    QCOMPARE(player.controls().lblStatus->Caption(),
             QStringLiteral("%1% hlasitost").arg(before + change));
    mediaOf(f.model()).stop();
}

void MenuTest::minimize() {
    ProgramFixture f;
    auto& player = f.player();
    // Taken before the click because minimising must leave both pictures alone, whereas a
    // transport item sets a new mark.
    const platform::Picture mark = player.controls().imgDisplay_Mark->picture();
    const platform::Picture button = player.controls().imgButtons[5]->picture();
    openMenuAt(*f, {100, 100});
    click(f.popup().controls().lblPopup[11]);
    QVERIFY(!f.popup().Visible());
    QCOMPARE(player.WindowState(), int(platform::Window::Minimized));
    QCOMPARE(player.controls().imgDisplay_Mark->picture(), mark);
    QCOMPARE(player.controls().imgButtons[5]->picture(), button);
}

void MenuTest::exitWritesSettingsAndUnloads() {
    ProgramFixture f;
    // Removes the settings file first, so finding it at the end proves that the exit wrote it.
    QFile::remove(f->settingsPath);
    openMenuAt(*f, {100, 100});
    click(f.popup().controls().lblPopup[12]);
    // The fixture still gives access to the program and both windows after the shutdown, which is
    // what makes these checks possible.
    QVERIFY(f->isShutDown());
    QVERIFY(!f.popup().isLoaded());
    QVERIFY(!f.player().isLoaded());
    QVERIFY(!f.popup().Visible());
    QVERIFY(!f.player().Visible());
    QVERIFY(QFile::exists(f->settingsPath));
}

// Clicks the switch twice in one program, since the second click has to undo the first. The main
// window's state is read after the menu has closed, because an open menu takes it out of the top
// band.
void MenuTest::alwaysOnTopSwitch() {
    ProgramFixture f;
    auto& popup = f.popup();
    auto& player = f.player();
    QVERIFY(!player.isTopmost());
    openMenuAt(*f, {100, 100});
    click(popup.controls().chkPopup[0]);
    QCOMPARE(popup.controls().switchBox(menu::MenuSwitch::OnTop).Value(), std::int16_t{1});
    QVERIFY(!popup.Visible());
    QVERIFY(player.isTopmost());
    QVERIFY(player.Visible());

    openMenuAt(*f, {100, 100});
    click(popup.controls().chkPopup[0]);
    QCOMPARE(popup.controls().switchBox(menu::MenuSwitch::OnTop).Value(), std::int16_t{0});
    QVERIFY(!popup.Visible());
    QVERIFY(!player.isTopmost());
    QVERIFY(player.Visible());
}

void MenuTest::alwaysOnTopLeavesTopBandWhileOpen() {
    ProgramFixture f;
    auto& popup = f.popup();
    auto& player = f.player();
    popup.controls().switchBox(menu::MenuSwitch::OnTop).setValue(1);
    QVERIFY(player.isTopmost());
    openMenuAt(*f, {100, 100});
    // The switch is still ticked here; only the open menu holds the main window down. Closing the
    // menu must restore the state the switch asks for.
    QVERIFY(!player.isTopmost());
    QVERIFY(!widgetOf(&popup)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTest::keyClick(widgetOf(&popup), Qt::Key_Escape);
    QVERIFY(player.isTopmost());

    // With the switch off, closing must not raise the main window, so the closing step has to
    // follow the switch and not simply put the window on top.
    popup.controls().switchBox(menu::MenuSwitch::OnTop).setValue(0);
    openMenuAt(*f, {100, 100});
    QTest::keyClick(widgetOf(&popup), Qt::Key_Escape);
    QVERIFY(!player.isTopmost());
}

// The text passed to the fixture serves as the stored settings. The ticked switch must take effect
// without a click, and applying it must not bring the menu up.
void MenuTest::alwaysOnTopStoredTickedAppliesAtStartUp() {
    ProgramFixture f("[General]\r\nOnTop=1\r\n");
    QCOMPARE(f.popup().controls().switchBox(menu::MenuSwitch::OnTop).Value(), std::int16_t{1});
    QVERIFY(f.player().isTopmost());
    QVERIFY(f.player().Visible());
    QVERIFY(!f.popup().Visible());
}

void MenuTest::repeatSwitchOnlyClosesMenu() {
    // Starts from a stored 0, so that one click must give 1. The checks after it make sure the
    // switch has no effect on the top band, the volume or the media.
    ProgramFixture f("[General]\r\nRepeat=0\r\n");
    auto& popup = f.popup();
    auto& player = f.player();
    const int volume = f.model().volume();
    openMenuAt(*f, {100, 100});
    click(popup.controls().chkPopup[1]);
    QCOMPARE(popup.controls().switchBox(menu::MenuSwitch::Repeat).Value(), std::int16_t{1});
    QVERIFY(!popup.Visible());
    QVERIFY(!player.isTopmost());
    QCOMPARE(f.model().volume(), volume);
    QCOMPARE(mediaOf(f.model()).url(), QString());
}

void MenuTest::switchHandlerRunsWhenProgramSetsState() {
    ProgramFixture f;
    auto& popup = f.popup();
    // The menu has not been opened at this point; the move still highlights the item because it is
    // sent directly to the widget. That gives the closing steps something to clear.
    hover(popup.controls().lblPopup[0]);
    popup.controls().switchBox(menu::MenuSwitch::OnTop).setValue(1);
    QVERIFY(f.player().isTopmost());
    QVERIFY(!popup.Visible());
    // The closing steps ran, so the colours are back to rest.
    QCOMPARE(highlighted(popup), QString());
    popup.controls().switchBox(menu::MenuSwitch::OnTop).setValue(0);
    QVERIFY(!f.player().isTopmost());
}

void MenuTest::propertiesItemShowsBox() {
    ProgramFixture f;
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    // Built from the loaded file with the program's own functions, so the test checks that the box
    // shows this text and not how the text is worded.
    const QString expected = menu::FilePropertiesText(player::readTrackRecord(mediaOf(f.model())));
    openMenuAt(*f, {100, 100});
    BoxSeen seen;
    answerNextBox(seen, widgetOf(&f.popup()));
    click(f.popup().controls().lblPopup[1]);
    // Waits until the callback has recorded the box and also checks that the menu was already
    // hidden while the box was open.
    QTRY_VERIFY(seen.popupHidden);
    QCOMPARE(seen.caption, QStringLiteral("Melodeck MP3 Player 0.0.7 - vlastnosti souboru MP3"));
    // The box shows plain \n line ends, so the \r\n pairs are converted before comparing.
    // replace() changes the string it is called on, hence the copy of the const text.
    QCOMPARE(seen.text, QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(seen.icon, QMessageBox::Information);
    // The box belongs to the main window and not to the menu, which is hidden by then.
    QCOMPARE(seen.parent, widgetOf(&f.player()));
    mediaOf(f.model()).stop();
}

// Runs without a file, since this item, unlike the properties item, is enabled from the start.
void MenuTest::aboutItemShowsBox() {
    ProgramFixture f;
    openMenuAt(*f, {100, 100});
    BoxSeen seen;
    answerNextBox(seen, widgetOf(&f.popup()));
    click(f.popup().controls().lblPopup[10]);
    QTRY_VERIFY(seen.popupHidden);
    QCOMPARE(seen.caption, QStringLiteral("O programu Melodeck MP3 Player 0.0.7"));
    QCOMPARE(seen.text,
             QString(menu::aboutText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.parent, widgetOf(&f.player()));
}

// Supplies main() with the application object that widgets need. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MenuTest)
#include "tst_menu.moc"
