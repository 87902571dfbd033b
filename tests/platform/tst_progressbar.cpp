// The position bar as it paints itself: the track's border, and the glow filled from the
// left in proportion to the value, whatever the value was before.
#include <QtTest>

#include "platform/controls/ProgressBar.h"
#include "platform/controls/WidgetAccess.h"
#include "platform/controls/Window.h"

class TestProgressBar : public QObject {
    Q_OBJECT

private slots:
    void fillFollowsTheValue_data();
    void fillFollowsTheValue();
};

namespace {

// The glow is bright cyan; the empty track is near black.
bool glows(QRgb pixel) {
    return qBlue(pixel) > 150 && qGreen(pixel) > 120;
}

}  // namespace

void TestProgressBar::fillFollowsTheValue_data() {
    QTest::addColumn<float>("before");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("filled");  // of the 255 pixels inside the 257-pixel border
    QTest::newRow("empty") << 0.0f << 0.0f << 0;
    QTest::newRow("a pixel") << 0.0f << 0.4f << 1;
    QTest::newRow("half") << 0.0f << 50.0f << 128;
    QTest::newRow("back from full to a quarter") << 100.0f << 25.0f << 64;
    QTest::newRow("full") << 0.0f << 100.0f << 255;
}

void TestProgressBar::fillFollowsTheValue() {
    QFETCH(float, before);
    QFETCH(float, value);
    QFETCH(int, filled);
    platform::Window window(platform::Window::MainWindow);
    platform::ProgressBar bar(&window);
    bar.Move(0, 0, 257 * 15, 10 * 15);
    QVERIFY(bar.setMax(100));
    QVERIFY(bar.setValue(before));
    platform::WidgetAccess::of(bar)->grab();  // painted once at the old value
    QVERIFY(bar.setValue(value));
    const QImage shown = platform::WidgetAccess::of(bar)->grab().toImage();
    QCOMPARE(shown.size(), QSize(257, 10));
    const int middle = shown.height() / 2;
    const QRgb border = shown.pixel(0, middle);
    QCOMPARE(shown.pixel(256, middle), border);
    QCOMPARE(shown.pixel(128, 0), border);
    QCOMPARE(shown.pixel(128, 9), border);
    for (int x = 1; x <= 255; ++x) {
        QVERIFY2(glows(shown.pixel(x, middle)) == (x <= filled),
                 qPrintable(QStringLiteral("column %1").arg(x)));
    }
}

QTEST_MAIN(TestProgressBar)
#include "tst_progressbar.moc"
