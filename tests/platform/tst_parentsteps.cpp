// A path's ".." steps taken as the kernel takes them, through the folder a link leads to.
#include <sys/stat.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QTest>

#include "platform/files/ParentSteps.h"
#include "platform/media/NativePath.h"

// Builds a small folder tree with one symbolic link and checks that
// platform::withParentStepsResolved takes ".." to the parent of the folder a link leads to, not of
// the link's own name. initTestCase runs once, before the table is built, and sets root_, from
// which resolved_data composes its paths. resolved then compares text only, so the expected paths
// must start with the same real name of the temporary folder.
class TestParentSteps : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void resolved_data();
    void resolved();

private:
    QTemporaryDir dir_;
    QString root_;
};

void TestParentSteps::initTestCase() {
    QVERIFY(dir_.isValid());
    // realpath gives the folder's own name: the temporary folder may itself be a link.
    char real[PATH_MAX];
    QVERIFY(::realpath(QFile::encodeName(dir_.path()).constData(), real));
    root_ = QString::fromLocal8Bit(real);
    QVERIFY(QDir(root_).mkpath(QStringLiteral("real/sub")));
    // The link stands one level higher than its target: link/.. is root_/real to the kernel, while
    // dropping the two names as text would give root_.
    QVERIFY(QFile::link(root_ + QStringLiteral("/real/sub"), root_ + QStringLiteral("/link")));
    QVERIFY(QDir(root_).mkpath(QStringLiteral("plain")));
    // The bytes F9 F2 are not valid UTF-8, so the folder is made with mkdir from raw bytes instead
    // of through a QString.
    const QByteArray latin1 = QFile::encodeName(root_) + "/k\xF9\xF2";
    QVERIFY(::mkdir(latin1.constData(), 0700) == 0);
}

void TestParentSteps::resolved_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString r = root_;
    QTest::newRow("through a link") << r + "/link/../target.mp3" << r + "/real/target.mp3";
    QTest::newRow("a plain folder") << r + "/plain/../target.mp3" << r + "/target.mp3";
    QTest::newRow("two steps") << r + "/link/../../x/a.mp3" << r + "/x/a.mp3";
    // Resolving stops after the last "..": link/.. becomes real, and the rest, "sub/./a.mp3",
    // keeps its dot.
    QTest::newRow("the last step only resolved")
        << r + "/link/../sub/./a.mp3" << r + "/real/sub/./a.mp3";
    QTest::newRow("a folder at the end") << r + "/link/.." << r + "/real";
    QTest::newRow("above the root") << QStringLiteral("/../../tmp") << QStringLiteral("/tmp");
    QTest::newRow("no steps: as given") << r + "/link/./a.mp3" << r + "/link/./a.mp3";
    QTest::newRow("a missing folder: as given") << r + "/none/../a.mp3" << r + "/none/../a.mp3";
    QTest::newRow("relative: as given") << QStringLiteral("a/../b") << QStringLiteral("a/../b");
    const QString latin1 = r + platform::pathFromNative("/k\xF9\xF2");
    QTest::newRow("a name that is not UTF-8")
        << latin1 + "/../" + platform::pathFromNative("\xE8.mp3")
        << r + "/" + platform::pathFromNative("\xE8.mp3");
}

void TestParentSteps::resolved() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(platform::withParentStepsResolved(path), expected);
}

QTEST_GUILESS_MAIN(TestParentSteps)
#include "tst_parentsteps.moc"
