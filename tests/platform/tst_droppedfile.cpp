// Which drops name a file the player can be given, and which the window refuses.
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/DroppedFile.h"
#include "platform/media/NativePath.h"

namespace {

// The names are kept as bytes, since a lone E9, ED or F2 before an ASCII character is not valid
// UTF-8. A hex escape runs on over every hex digit after it, so the character that follows one
// here must not be such a digit.
const QByteArray kLatin1Name("caf\xE9.mp3");
const QByteArray kWindows1250Name("p\xEDse\xF2.mp3");

}  // namespace

// initTestCase() makes the files once, before uriList_data() builds its rows from song_ and
// folder_. The tests read the folder and leave it as it is.
class DroppedFileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void uriList_data();
    void uriList();
    void plainText();

private:
    QTemporaryDir folder_;
    QString song_;
};

void DroppedFileTest::initTestCase() {
    QVERIFY(folder_.isValid());
    // The space, the accented letter and the percent sign must all be escaped in a URI: "100%"
    // becomes "100%25". Decoding twice, or not at all, would give another name.
    song_ = folder_.filePath(QStringLiteral("píseň 100%.mp3"));
    QFile file(song_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A folder named like a song shows that the ending of a name does not decide.
    QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("album.mp3")));
    // A fifo exists and has a song's name too, but opening one to read can block until something
    // writes to it.
    QCOMPARE(
        mkfifo(QFile::encodeName(folder_.filePath(QStringLiteral("pipe.mp3"))).constData(), 0600),
        0);
    QVERIFY(QFile::link(song_, folder_.filePath(QStringLiteral("link.mp3"))));
    // Names in Latin-1 and in Windows-1250, as files copied from old disks have them.
    for (const QByteArray& name : {kLatin1Name, kWindows1250Name}) {
        // Joined as bytes and opened with the system call, so that the name reaches the disk
        // unchanged.
        const QByteArray path = QFile::encodeName(folder_.path()) + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
}

void DroppedFileTest::uriList_data() {
    QTest::addColumn<QByteArray>("uris");
    QTest::addColumn<QString>("file");
    const QByteArray song = QUrl::fromLocalFile(song_).toEncoded();
    const QByteArray folder = QUrl::fromLocalFile(folder_.path()).toEncoded();
    const QString link = folder_.filePath(QStringLiteral("link.mp3"));

    QTest::newRow("file, percent-escaped") << song + "\r\n" << song_;
    QTest::newRow("localhost") << QByteArray(song).replace("file://", "file://localhost") + "\r\n"
                               << song_;
    // The link's own path is expected, not that of the song it points to.
    QTest::newRow("a link to a file") << QUrl::fromLocalFile(link).toEncoded() + "\r\n" << link;
    QTest::newRow("first of two") << song + "\r\n" + folder + "/pipe.mp3\r\n" << song_;
    QTest::newRow("comment first") << "# from a file manager\r\n" + song + "\r\n" << song_;
    QTest::newRow("remote") << QByteArray("http://example.com/song.mp3\r\n") << QString();
    // The first address decides: a local file after a remote one is not picked instead.
    QTest::newRow("remote first") << "http://example.com/a.mp3\r\n" + song + "\r\n" << QString();
    QTest::newRow("another host") << QByteArray("file://elsewhere.invalid/etc/hostname\r\n")
                                  << QString();
    QTest::newRow("folder") << folder + "/album.mp3\r\n" << QString();
    QTest::newRow("fifo") << folder + "/pipe.mp3\r\n" << QString();
    QTest::newRow("missing") << folder + "/none.mp3\r\n" << QString();
    QTest::newRow("relative") << QByteArray("file:song.mp3\r\n") << QString();
    QTest::newRow("empty list") << QByteArray() << QString();
    const QByteArray native = QFile::encodeName(folder_.path());
    // %E9 stands for one byte, so the expected path is built from the same bytes with
    // pathFromNative().
    QTest::newRow("latin-1 name") << folder + "/caf%E9.mp3\r\n"
                                  << platform::pathFromNative(native + '/' + kLatin1Name);
    QTest::newRow("windows-1250 name") << folder + "/p%EDse%F2.mp3\r\n"
                                       << platform::pathFromNative(native + '/' + kWindows1250Name);
}

void DroppedFileTest::uriList() {
    QFETCH(QByteArray, uris);
    QFETCH(QString, file);
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uris);
    const QString dropped = platform::droppedLocalFile(data);
    QCOMPARE(dropped, file);
    // Compares the bytes that name the file on disk as well as the text.
    QCOMPARE(platform::nativePath(dropped), platform::nativePath(file));
}

void DroppedFileTest::plainText() {
    QMimeData data;
    // The text is the path of a song that exists, so the refusal comes from the kind of data and
    // not from a missing file.
    data.setText(song_);
    QCOMPARE(platform::droppedLocalFile(data), QString());
}

QTEST_GUILESS_MAIN(DroppedFileTest)
#include "tst_droppedfile.moc"
