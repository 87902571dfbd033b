// File names as bytes: held in a QString without loss, shown with replacement characters,
// reached on the file system by their bytes.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "platform/files/FileStatus.h"
#include "platform/files/LocalFileUrl.h"
#include "platform/media/NativePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::displayPath;
using platform::nativePath;
using platform::pathFromNative;

namespace {

// The expected texts hold one of these for each byte that cannot be decoded, not one for a whole
// run.
const QString kReplacement(QChar(0xFFFD));

// "café" in Latin-1 and "píseň" in Windows-1250, as names copied from old disks come.
const QByteArray kLatin1Name("caf\xE9.mp3");
// The character after each escape is no hex digit, so the escape ends after two digits; a name
// with a digit or a to f there would need its literal split.
const QByteArray kWindows1250Name("p\xEDse\xF2.mp3");

// Hands the raw bytes straight to open(), so no QString conversion can alter the name. O_EXCL
// makes a name that already exists a failure, and close() runs only on a descriptor that was
// opened.
bool createFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

}  // namespace

class TestNativePath : public QObject {
    Q_OBJECT
private slots:
    void bytesKept_data();
    void bytesKept();
    void fileSystemReachedByBytes_data();
    void fileSystemReachedByBytes();
    void shortened_data();
    void shortened();
};

void TestNativePath::bytesKept_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("undecodable");
    QTest::newRow("ascii") << QByteArray("/tmp/a.mp3") << "/tmp/a.mp3" << false;
    QTest::newRow("utf-8") << QByteArray("/hudba/p\xC3\xADse\xC5\x88.mp3")
                           << QString::fromUtf8("/hudba/píseň.mp3") << false;
    // The four bytes are U+1F3B5, which a QString holds as the surrogate pair D83C DFB5.
    QTest::newRow("outside the BMP") << QByteArray("/\xF0\x9F\x8E\xB5.mp3")
                                     << QString::fromUtf8("/\xF0\x9F\x8E\xB5.mp3") << false;
    // Its low surrogate (U+DC80) is one an escaped byte would have: it stays a character.
    QTest::newRow("U+10080") << QByteArray("/\xF0\x90\x82\x80") << QString::fromUcs4(U"/\U00010080")
                             << false;
    QTest::newRow("latin-1") << "/tmp/" + kLatin1Name << "/tmp/caf" + kReplacement + ".mp3" << true;
    QTest::newRow("windows-1250") << "/tmp/" + kWindows1250Name
                                  << "/tmp/p" + kReplacement + "se" + kReplacement + ".mp3" << true;
    // C0 AF works out to U+002F by its bits, but UTF-8 forbids the overlong form. Both bytes must
    // stay undecoded, or the path would gain a separator.
    QTest::newRow("overlong slash")
        << QByteArray("/a\xC0\xAF") << "/a" + kReplacement.repeated(2) << true;
    // ED B2 80 works out to U+DC80, a lone surrogate, which UTF-8 does not allow, so all three
    // bytes count as undecodable.
    QTest::newRow("encoded surrogate")
        << QByteArray("/\xED\xB2\x80") << kReplacement.repeated(3).prepend(u'/') << true;
    QTest::newRow("cut sequence at the end") << QByteArray("/a\xC5") << "/a" + kReplacement << true;
    // F4 90 80 80 works out to U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF")
        << QByteArray("/\xF4\x90\x80\x80") << kReplacement.repeated(4).prepend(u'/') << true;
}

void TestNativePath::bytesKept() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(bool, undecodable);
    const QString path = pathFromNative(bytes);
    QCOMPARE(nativePath(path), bytes);
    QCOMPARE(displayPath(path), shown);
    QCOMPARE(platform::hasUndecodableBytes(path), undecodable);
    if (!undecodable) {
        QCOMPARE(path, QString::fromUtf8(bytes));
    }
    // A file: URL of the path names the same bytes.
    const QByteArray url = platform::localFileUrl(path);
    // StrictMode takes the URL as it stands, where the default mode would first repair mistakes
    // such as a stray percent sign.
    QVERIFY2(QUrl::fromEncoded(url, QUrl::StrictMode).isValid(), url.constData());
    QCOMPARE(nativePath(platform::localPathOf(QUrl::fromEncoded(url, QUrl::StrictMode))), bytes);
}

void TestNativePath::fileSystemReachedByBytes_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("latin-1") << kLatin1Name;
    QTest::newRow("windows-1250") << kWindows1250Name;
}

void TestNativePath::fileSystemReachedByBytes() {
    QFETCH(QByteArray, name);
    QTemporaryDir folder;
    const QByteArray bytes = QFile::encodeName(folder.path()) + '/' + name;
    QVERIFY(createFile(bytes));
    const QString path = pathFromNative(bytes);
    QVERIFY(platform::isRegularFile(path));
    QVERIFY(platform::pathExists(path));
    // What Qt's own conversion would have opened instead.
    QVERIFY(!platform::pathExists(QFile::decodeName(bytes)));
    // An existing folder must not count as a regular file.
    QVERIFY(!platform::isRegularFile(pathFromNative(QFile::encodeName(folder.path()))));

    // The working folder itself may have such a name.
    const QByteArray inner = QFile::encodeName(folder.path()) + '/' + name + ".d";
    QVERIFY(::mkdir(inner.constData(), 0700) == 0);
    const QString before = QDir::currentPath();
    QVERIFY(::chdir(inner.constData()) == 0);
    const QString current = platform::currentFolder();
    // Put back before the comparison, because a failing QCOMPARE returns at once and the working
    // folder belongs to the whole process. The next row and the removal of the temporary folder
    // would otherwise start from inside it.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(nativePath(current), inner);
}

void TestNativePath::shortened_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short enough") << "a.mp3" << 5 << "a.mp3";
    QTest::newRow("the middle goes") << "abcdefghij" << 7 << "abc…hij";
    QTest::newRow("an even length") << "abcdefghij" << 6 << "ab…hij";
    QTest::newRow("controls shown as ?") << "a\nb\x1b" << 10 << "a?b?";
    // A character outside the BMP is kept whole or dropped whole.
    QTest::newRow("no half of a pair")
        << QString::fromUtf8("ab\U0001F3B5cdefgh") << 6 << QString::fromUtf8("ab…fgh");
    QTest::newRow("a pair at the end")
        << QString::fromUtf8("abcdefg\U0001F3B5") << 6 << QString::fromUtf8("ab…g\U0001F3B5");
}

void TestNativePath::shortened() {
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QString, expected);
    const QString shortened = platform::shortenedText(text, maxLength);
    QCOMPARE(shortened, expected);
    QVERIFY(shortened.size() <= maxLength);
    // A squatter's error text of any length costs no more than its bound.
    QCOMPARE(platform::shortenedText(QString(100'000, u'x'), 300).size(), 300);
    // A file's name in a message keeps its start and its end.
    const QString name = platform::displayFileName(QStringLiteral("/music/") + QString(4000, u'a') +
                                                   QStringLiteral("z.mp3"));
    QCOMPARE(name.size(), 80);
    QVERIFY(name.startsWith(u"aaa") && name.endsWith(u"az.mp3") && name.contains(u'…'));
}

QTEST_GUILESS_MAIN(TestNativePath)
#include "tst_nativepath.moc"
