// Tab and Shift+Tab over a window's buttons and slider, the ring around the focused one, and
// Space pressing a focused button while the window's other keys still reach the window.
#include <QtTest>
#include <cmath>

#include "platform/controls/ImageControl.h"
#include "platform/controls/KeyboardFocus.h"
#include "platform/controls/Label.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/WidgetAccess.h"
#include "platform/controls/Window.h"

using platform::Accessibility;
using platform::WidgetAccess;

namespace {

// A window with three buttons (one greyed), a slider and a label, made in that order.
struct Fixture {
    platform::Window window{platform::Window::MainWindow};
    platform::ImageControl first{&window};
    platform::ImageControl greyed{&window};
    platform::ImageControl last{&window};
    platform::ProgressBar bar{&window};
    platform::Label label{&window};
    int presses[3] = {0, 0, 0};
    QList<std::int16_t> windowKeys;

    Fixture() {
        window.setClientSize(200 * 15, 100 * 15);
        platform::ImageControl* buttons[] = {&first, &greyed, &last};
        for (int i = 0; i < 3; ++i) {
            buttons[i]->Move(float(10 + 40 * i) * 15, 150, 450, 450);
            buttons[i]->accessible.role = Accessibility::Button;
            buttons[i]->accessible.press = [this, i] { ++presses[i]; };
        }
        greyed.setEnabled(false);
        bar.Move(150, 900, 2700, 150);
        bar.accessible.role = Accessibility::Slider;
        label.Move(150, 1200, 1500, 195);
        window.KeyDown = [this](std::int16_t code, std::int16_t) { windowKeys << code; };
    }

    QWidget* widget(platform::Control& c) { return WidgetAccess::of(c); }
    QWidget* top() { return WidgetAccess::of(window); }

    void showActive() {
        window.showActivated();
        QVERIFY(QTest::qWaitForWindowActive(top()));
    }
};

}  // namespace

class TestKeyboardFocus : public QObject {
    Q_OBJECT

private slots:
    void tabGoesRoundTheButtonsAndTheSlider();
    void tabOrderCanBeGiven();
    void ringSurroundsTheFocusedControl();
    void spacePressesTheFocusedButtonOnly();
};

void TestKeyboardFocus::tabGoesRoundTheButtonsAndTheSlider() {
    Fixture f;
    f.showActive();
    QCOMPARE(f.label.Visible(), true);
    QList<QWidget*> visited;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.top(),
                        Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    // The greyed button and the label are passed over; after the last the first comes again.
    QCOMPARE(visited, (QList<QWidget*>{f.widget(f.first), f.widget(f.last), f.widget(f.bar),
                                       f.widget(f.first)}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), f.widget(f.bar));
    // Tab and Shift+Tab are not the window's keys.
    QVERIFY(f.windowKeys.isEmpty());
}

void TestKeyboardFocus::tabOrderCanBeGiven() {
    Fixture f;
    platform::setTabOrder({&f.bar, &f.last, &f.first});
    f.showActive();
    // From the window itself the first Tab goes to the first of the order.
    QTest::keyClick(f.top(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.widget(f.bar));
    QTest::keyClick(f.widget(f.bar), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.widget(f.last));
    QTest::keyClick(f.widget(f.last), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.widget(f.first));
}

void TestKeyboardFocus::ringSurroundsTheFocusedControl() {
    Fixture f;
    f.showActive();
    const QImage before = f.top()->grab().toImage();
    QTest::keyClick(f.top(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.widget(f.first));
    const QImage after = f.top()->grab().toImage();
    const QRect button = f.widget(f.first)->geometry();
    const QRect around = button.adjusted(-3, -3, 3, 3);
    // A thin ring in the gap around the button: nothing over the round button itself (the
    // circle it is drawn in) and nothing beyond the gap.
    const QPointF centre = QRectF(button).center();
    const double radius = button.width() / 2.0 - 0.5;
    int ring = 0;
    int over = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            const QPointF offset = QPointF(x + 0.5, y + 0.5) - centre;
            const bool onButton = std::hypot(offset.x(), offset.y()) < radius;
            if (around.contains(x, y) && !onButton)
                ++ring;
            else
                ++over;
        }
    }
    QVERIFY2(ring > 2 * button.width(), qPrintable(QString::number(ring)));
    QCOMPARE(over, 0);
    // Away from the window's controls the ring goes.
    f.widget(f.first)->clearFocus();
    QCOMPARE(f.top()->grab().toImage(), before);
}

void TestKeyboardFocus::spacePressesTheFocusedButtonOnly() {
    Fixture f;
    f.showActive();
    // Without a focused control Space is the window's key.
    QTest::keyClick(f.top(), Qt::Key_Space);
    QCOMPARE(f.windowKeys.size(), 1);
    QTest::keyClick(f.top(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(f.presses[0], 1, 10000);
    QCOMPARE(f.windowKeys.size(), 1);
    // Other keys go on to the window, also from a focused button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QCOMPARE(f.windowKeys.size(), 2);
    // On the slider, which cannot be pressed, Space is the window's again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.widget(f.bar));
    QTest::keyClick(f.widget(f.bar), Qt::Key_Space);
    QCOMPARE(f.windowKeys.size(), 3);
    QCOMPARE(f.presses[0] + f.presses[1] + f.presses[2], 1);
}

QTEST_MAIN(TestKeyboardFocus)
#include "tst_keyboardfocus.moc"
