// The artwork compiled into the resources: every picture loads, has its size, and the
// skin's transparency matches the window outline.
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtTest>

namespace {

QString assetPath(const QString& name) {
    return QStringLiteral(":/assets/") + name;
}

// Entries count from 1 and are padded to two digits, so entry 7 gives list-07.svg and entry 22
// gives list-22.svg.
QString listName(int entry) {
    return QStringLiteral("list-%1.svg").arg(entry, 2, 10, QLatin1Char('0'));
}

// Draws the whole picture at its own size times `scale`: the skin comes out as 337x336 at 1.0 and
// as 674x672 at 2.0. Pixels the SVG does not paint read back with alpha 0, which the transparency
// checks rely on.
QImage renderAsset(const QString& name, qreal scale = 1.0) {
    QSvgRenderer renderer(assetPath(name));
    const QSize size = renderer.defaultSize() * scale;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without this the unpainted pixels would have
    // random alpha.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

}  // namespace

// Most tests render a picture with renderAsset and read single pixels, where alpha 255 means
// artwork and 0 means see-through. loadsWithSize asks the SVG renderer itself, as the view box
// cannot be read from a finished image.
class TestAssets : public QObject {
    Q_OBJECT

private slots:
    void init();
    void loadsWithSize_data();
    void loadsWithSize();
    void skinFollowsOutline_data();
    void skinFollowsOutline();
    void skinIsSharpWhenScaled();
    void buttonCornersShowTheSkin_data();
    void buttonCornersShowTheSkin();
    void displayMarks();
};

// QtTest calls this before each test function and again before each data row. That is needed
// because failOnWarning holds only for the test that is running. The pattern matches any text, so
// a single warning fails the row that caused it.
void TestAssets::init() {
    // Qt SVG warns about every element or attribute it cannot draw.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void TestAssets::loadsWithSize_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("skin") << QStringLiteral("skin.svg") << QSize(337, 336);
    QTest::newRow("speaker") << QStringLiteral("speaker.svg") << QSize(10, 8);
    QTest::newRow("badge") << QStringLiteral("badge.svg") << QSize(32, 32);
    QTest::newRow("hand") << QStringLiteral("hand.svg") << QSize(32, 32);
    const QSize button(31, 31), small(14, 14), wide(12, 6), mark(8, 8);
    const QList<QSize> sizes = {
        button, button, button, button, button, small, small,  // 1-7 normal
        button, button, button, button, button, small, small,  // 8-14 hover
        button, button, button, button, button, small, small,  // 15-21 pressed
        wide,   mark,   mark,   mark,   wide,                  // 22-26 display marks
        button, button, button, button, button};               // 27-31 no file
    // The sizes are matched to entries by position alone, so one item too many or too few would
    // shift all that follow. The count is checked before the loop reads up to sizes[30].
    QCOMPARE(sizes.size(), 31);
    for (int entry = 1; entry <= 31; ++entry) {
        QTest::addRow("list %d", entry) << listName(entry) << sizes[entry - 1];
    }
}

void TestAssets::loadsWithSize() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QSvgRenderer renderer(assetPath(name));
    QVERIFY2(renderer.isValid(), qPrintable(name));
    QCOMPARE(renderer.defaultSize(), size);
    // A picture can have the right default size and still shift or scale its drawing through the
    // view box. Starting at 0,0 with the same size makes one SVG unit one pixel at scale 1.
    QCOMPARE(renderer.viewBoxF(), QRectF(QPointF(0, 0), size));
}

// Positions are skin pixels at scale 1, with x from 0 to 336 and y from 0 to 335. Several rows sit
// close together on both sides of the outline, such as (20, 3) on the left tab and (36, 3) beside
// it, so a changed outline needs its rows changed too.
void TestAssets::skinFollowsOutline_data() {
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("opaque");
    QTest::newRow("left tab") << QPoint(20, 3) << true;
    QTest::newRow("right tab") << QPoint(313, 3) << true;
    QTest::newRow("left edge") << QPoint(0, 200) << true;
    QTest::newRow("right edge") << QPoint(336, 150) << true;
    QTest::newRow("top edge") << QPoint(168, 9) << true;
    QTest::newRow("bottom edge") << QPoint(168, 335) << true;
    QTest::newRow("face") << QPoint(168, 200) << true;
    QTest::newRow("between the tabs") << QPoint(100, 3) << false;
    QTest::newRow("beside the left tab") << QPoint(36, 3) << false;
    QTest::newRow("beside the right tab") << QPoint(302, 1) << false;
    QTest::newRow("top left corner") << QPoint(0, 0) << false;
    QTest::newRow("top right corner") << QPoint(336, 0) << false;
    QTest::newRow("bottom left corner") << QPoint(0, 335) << false;
    QTest::newRow("bottom right corner") << QPoint(336, 335) << false;
    QTest::newRow("inside the top left cut") << QPoint(3, 5) << false;
    QTest::newRow("inside the bottom right cut") << QPoint(330, 331) << false;
}

void TestAssets::skinFollowsOutline() {
    QFETCH(QPoint, pixel);
    QFETCH(bool, opaque);
    // Static, because the function runs once per data row and the skin needs rendering only once.
    static const QImage skin = renderAsset(QStringLiteral("skin.svg"));
    // The alpha must be exactly 255 or 0, so a half-covered, smoothed edge pixel fails whichever
    // is expected.
    QCOMPARE(qAlpha(skin.pixel(pixel)), opaque ? 255 : 0);
}

void TestAssets::skinIsSharpWhenScaled() {
    // At twice the size the straight outline edges still end on whole pixels.
    const QImage skin = renderAsset(QStringLiteral("skin.svg"), 2.0);
    QCOMPARE(skin.size(), QSize(674, 672));
    QCOMPARE(qAlpha(skin.pixel(0, 400)), 255);
    QCOMPARE(qAlpha(skin.pixel(673, 400)), 255);
    // The top edge lies at y = 9 in skin units, so at twice the size it falls between rows 17 and
    // 18. An edge off the pixel grid would leave a row partly covered and fail one of these two
    // checks.
    QCOMPARE(qAlpha(skin.pixel(300, 18)), 255);
    QCOMPARE(qAlpha(skin.pixel(300, 17)), 0);
    QCOMPARE(qAlpha(skin.pixel(300, 671)), 255);
}

void TestAssets::buttonCornersShowTheSkin_data() {
    QTest::addColumn<int>("entry");
    // These are the starts of the four groups of 31x31 buttons: 1-5, 8-12, 15-19 and 27-31. The
    // 14x14 buttons and the display marks are left out because the pixel positions in the test fit
    // only the large size.
    for (int first : {1, 8, 15, 27}) {
        for (int entry = first; entry < first + 5; ++entry) {
            QTest::addRow("list %d", entry) << entry;
        }
    }
}

void TestAssets::buttonCornersShowTheSkin() {
    QFETCH(int, entry);
    const QImage button = renderAsset(listName(entry));
    for (const QPoint corner : {QPoint(0, 0), QPoint(30, 0), QPoint(0, 30), QPoint(30, 30)}) {
        QCOMPARE(qAlpha(button.pixel(corner)), 0);
    }
    QCOMPARE(qAlpha(button.pixel(15, 15)), 255);
    // One pixel below the top edge, halfway across: a button drawn too small would have clear
    // corners but fail here.
    QCOMPARE(qAlpha(button.pixel(15, 1)), 255);
}

void TestAssets::displayMarks() {
    // The stop mark is opaque and stands on the display glass: its background must be
    // the glass colour exactly, or it shows as a patch.
    const QImage skin = renderAsset(QStringLiteral("skin.svg"));
    const QImage stop = renderAsset(listName(25));
    for (int y = 0; y < stop.height(); ++y) {
        for (int x = 0; x < stop.width(); ++x) {
            QCOMPARE(qAlpha(stop.pixel(x, y)), 255);
        }
    }
    // Both pairs of pixels differ by (232, 77), the place of the mark on the skin. QColor ignores
    // the alpha of a QRgb, so only the colours are compared.
    QCOMPARE(QColor(stop.pixel(0, 0)), QColor(skin.pixel(232, 77)));
    QCOMPARE(QColor(stop.pixel(7, 7)), QColor(skin.pixel(239, 84)));
    // The mark covers x from 232 to 239, so this skin pixel lies four to its right and shows that
    // the glass goes on in the same colour.
    QCOMPARE(QColor(stop.pixel(7, 7)), QColor(skin.pixel(243, 84)));
    QVERIFY(qRed(stop.pixel(4, 4)) > 200 && qBlue(stop.pixel(4, 4)) < 128);

    // The other marks are transparent around their yellow symbol.
    for (int entry : {22, 23, 24, 26}) {
        const QImage mark = renderAsset(listName(entry));
        int clear = 0, yellow = 0;
        for (int y = 0; y < mark.height(); ++y) {
            for (int x = 0; x < mark.width(); ++x) {
                const QRgb rgb = mark.pixel(x, y);
                // Each comparison adds 0 or 1. Partly transparent pixels count for neither total,
                // so smoothed edges cannot make a mark pass.
                clear += qAlpha(rgb) == 0;
                yellow +=
                    qAlpha(rgb) == 255 && qRed(rgb) > 200 && qGreen(rgb) > 200 && qBlue(rgb) < 128;
            }
        }
        // A mark that drew nothing has no yellow pixel, and one with a filled background has no
        // clear one.
        QVERIFY2(clear > 0 && yellow > 0, qPrintable(listName(entry)));
    }
}

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
