// The window's icon as the program carries it from the build: every size, pixel for pixel
// what rendering the drawing gives.
#include <QResource>
#include <QtTest>

#include "platform/desktop/AppIcon.h"

class TestWindowIcon : public QObject {
    Q_OBJECT

private slots:
    void builtPicturesAreTheDrawingsRendering();
};

void TestWindowIcon::builtPicturesAreTheDrawingsRendering() {
    // This program carries the build's pictures, as the player does.
    const QResource carried(QString::fromLatin1(platform::kWindowIconPictures));
    QVERIFY(carried.isValid());
    const uchar* carriedEnd = carried.data() + carried.size();
    platform::startRenderingAppIcon();  // nothing to start: the pictures are there
    const std::vector<QImage> built = platform::renderedAppIconSizes();
    const std::vector<QImage> rendered = platform::renderAppIconSizes();
    QCOMPARE(built.size(), platform::kAppIconSizes.size());
    for (size_t i = 0; i < built.size(); ++i) {
        const int size = platform::kAppIconSizes[i];
        QCOMPARE(built[i].size(), QSize(size, size));
        QCOMPARE(built[i].format(), rendered[i].format());
        // Taken from the carried pictures, not rendered again.
        QVERIFY(built[i].constBits() >= carried.data() && built[i].constBits() < carriedEnd);
        QVERIFY2(built[i] == rendered[i], qPrintable(QStringLiteral("size %1").arg(size)));
    }
}

QTEST_MAIN(TestWindowIcon)
#include "tst_windowicon.moc"
