// Keeping the main window and the menu where the user can reach them, over one or two
// screens (in twips, 15 to the pixel).
#include <QTest>

#include "platform/desktop/ScreenFit.h"

using platform::ScreenArea;
using platform::ScreenPoint;

Q_DECLARE_METATYPE(std::vector<platform::ScreenArea>)

namespace {

constexpr float px = 15;
// The player's window, 337 x 336 pixels.
constexpr float kWidth = 337 * px;
constexpr float kHeight = 336 * px;
// The menu, 168 x 289 pixels.
constexpr float kMenuWidth = 168 * px;
constexpr float kMenuHeight = 289 * px;

ScreenArea pixels(int x, int y, int w, int h) {
    return {x * px, y * px, w * px, h * px};
}

// A 1280 x 1024 screen, and a 1920 x 1080 one to its right, 200 pixels lower.
const std::vector<ScreenArea> kOne{pixels(0, 0, 1280, 1024)};
const std::vector<ScreenArea> kTwo{pixels(0, 0, 1280, 1024), pixels(1280, 200, 1920, 1080)};

}  // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT
private slots:
    void window_data();
    void window();
    void menu_data();
    void menu();
};

void ScreenFitTest::window_data() {
    QTest::addColumn<std::vector<ScreenArea>>("screens");
    QTest::addColumn<QPointF>("stored");  // pixels
    QTest::addColumn<QPointF>("placed");

    QTest::newRow("on the screen") << kOne << QPointF(100, 100) << QPointF(100, 100);
    QTest::newRow("in the bottom-right corner")
        << kOne << QPointF(1280 - 337, 1024 - 336) << QPointF(1280 - 337, 1024 - 336);
    QTest::newRow("one pixel over the right edge")
        << kOne << QPointF(1280 - 336, 500) << QPointF(1280 - 337, 500);
    QTest::newRow("one pixel over the bottom edge")
        << kOne << QPointF(100, 1024 - 335) << QPointF(100, 1024 - 336);
    QTest::newRow("mostly off the bottom-right corner")
        << kOne << QPointF(1280 - 48, 1024 - 48) << QPointF(1280 - 337, 1024 - 336);
    QTest::newRow("above the top") << kOne << QPointF(500, 47 - 336) << QPointF(500, 0);
    // Stored at scale 1 for the middle of a 1280 x 1024 screen, shown at scale 2.
    QTest::newRow("half the screen's size") << std::vector<ScreenArea>{pixels(0, 0, 640, 512)}
                                            << QPointF(471.5, 344) << QPointF(640 - 337, 512 - 336);
    QTest::newRow("larger than the screen")
        << std::vector<ScreenArea>{pixels(0, 0, 300, 200)} << QPointF(50, -20) << QPointF(0, 0);
    QTest::newRow("far away") << kOne << QPointF(100000, 90000) << QPointF(1280 - 337, 1024 - 336);
    QTest::newRow("far before") << kOne << QPointF(-100000, -5) << QPointF(0, 0);
    // Two screens: what shows on either counts; out of reach goes to the nearest one.
    QTest::newRow("across both screens") << kTwo << QPointF(1100, 300) << QPointF(1100, 300);
    // Its top-right corner in the gap above the second screen: the shorter move is left.
    QTest::newRow("across both, partly on neither")
        << kTwo << QPointF(1100, 100) << QPointF(1280 - 337, 100);
    QTest::newRow("second screen") << kTwo << QPointF(2000, 900) << QPointF(2000, 900);
    QTest::newRow("below the first") << kTwo << QPointF(600, 1200) << QPointF(600, 1024 - 336);
    QTest::newRow("below the first, nearer the second")
        << kTwo << QPointF(900, 1200) << QPointF(1280, 1280 - 336);
    QTest::newRow("beyond the second")
        << kTwo << QPointF(5000, 2000) << QPointF(3200 - 337, 1280 - 336);
    QTest::newRow("above the second, off the first")
        << kTwo << QPointF(1500, -400) << QPointF(1500, 200);
    QTest::newRow("no screen reported")
        << std::vector<ScreenArea>{} << QPointF(99999, 99999) << QPointF(99999, 99999);
}

void ScreenFitTest::window() {
    QFETCH(std::vector<ScreenArea>, screens);
    QFETCH(QPointF, stored);
    QFETCH(QPointF, placed);
    const ScreenPoint got = platform::reachablePosition(
        {float(stored.x()) * px, float(stored.y()) * px, kWidth, kHeight}, screens);
    QCOMPARE(QPointF(got.Left / px, got.Top / px), placed);
}

void ScreenFitTest::menu_data() {
    QTest::addColumn<std::vector<ScreenArea>>("screens");
    QTest::addColumn<QPointF>("pointer");  // pixels
    QTest::addColumn<QPointF>("corner");

    QTest::newRow("room to the right and below") << kOne << QPointF(300, 200) << QPointF(300, 200);
    QTest::newRow("bottom-right corner")
        << kOne << QPointF(1270, 1015) << QPointF(1270 - 168, 1015 - 289);
    QTest::newRow("exactly fits") << kOne << QPointF(1280 - 168, 1024 - 289)
                                  << QPointF(1280 - 168, 1024 - 289);
    QTest::newRow("one pixel too far")
        << kOne << QPointF(1280 - 167, 0) << QPointF(1280 - 167 - 168, 0);
    // On the first of two screens the menu flips at the first screen's edge, not the desktop's.
    QTest::newRow("right edge of the first screen")
        << kTwo << QPointF(1275, 500) << QPointF(1275 - 168, 500);
    QTest::newRow("bottom of the first screen")
        << kTwo << QPointF(600, 1020) << QPointF(600, 1020 - 289);
    QTest::newRow("second screen, top-left") << kTwo << QPointF(1280, 200) << QPointF(1280, 200);
    QTest::newRow("second screen, bottom")
        << kTwo << QPointF(2000, 1270) << QPointF(2000, 1270 - 289);
    // A point off every screen (the keyboard's place when the window hangs over an edge).
    QTest::newRow("left of every screen") << kOne << QPointF(-50, 100) << QPointF(0, 100);
}

void ScreenFitTest::menu() {
    QFETCH(std::vector<ScreenArea>, screens);
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, corner);
    const ScreenPoint got = platform::menuPosition(
        {float(pointer.x()) * px, float(pointer.y()) * px}, kMenuWidth, kMenuHeight, screens);
    QCOMPARE(QPointF(got.Left / px, got.Top / px), corner);
}

QTEST_APPLESS_MAIN(ScreenFitTest)
#include "tst_screenfit.moc"
