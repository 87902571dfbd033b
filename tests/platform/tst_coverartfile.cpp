// The embedded picture written for the media controls: private, once per track, and gone
// with its track and at the end.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

#include "platform/files/CoverArtFile.h"

namespace {

// Builds the path without checking that the file exists, which lets a data row name a missing
// track.
QString fixture(const char* name) {
    return QDir(QStringLiteral(MELODECK_FIXTURES_DIR)).filePath(QString::fromLatin1(name));
}

}  // namespace

// Qt Test calls init() before each test function and each data row, so every case starts with its
// own empty runtime folder. covers() looks in that folder and nowhere else.
class CoverArtFileTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writtenOncePrivateAndRemovedWithItsTrack();
    void noFileForTheseTracks_data();
    void noFileForTheseTracks();

private:
    QStringList covers() const {
        return QDir(runtime_->path()).entryList({QStringLiteral("melodeck-cover-*")}, QDir::Files);
    }

    std::unique_ptr<QTemporaryDir> runtime_;
};

void CoverArtFileTest::init() {
    // Assigning the new folder deletes the one before it. The variable is set again each time
    // because a data row may have unset or replaced it.
    runtime_ = std::make_unique<QTemporaryDir>();
    QVERIFY(runtime_->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_->path()));
}

void CoverArtFileTest::writtenOncePrivateAndRemovedWithItsTrack() {
    const QString cover = fixture("cover-30s.mp3");
    QString path;
    {
        // Lives in an inner block so that its destructor has run before the last check looks for
        // leftovers.
        platform::CoverArtFile art;
        const QString url = art.urlFor(QStringLiteral("/t/1"), cover);
        path = QUrl(url).toLocalFile();
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(runtime_->path()).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(3000, '\x5a'));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type bits, leaving the permissions: read and write for the
        // owner, nothing for anyone else.
        QCOMPARE(info.st_mode & 0777, 0600u);

        // Asked again for the same track: the same file, not written again.
        QVERIFY(QFile::remove(path));
        QCOMPARE(art.urlFor(QStringLiteral("/t/1"), cover), url);
        // Puts an empty file back under the old name, so that the check after the change of track
        // has something to see removed.
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));

        // The same file opened again is another track, with a picture of another name.
        const QString again = art.urlFor(QStringLiteral("/t/2"), cover);
        QVERIFY(again != url);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(covers().size(), 1);

        // A track without a picture takes the file away.
        QCOMPARE(art.urlFor(QStringLiteral("/t/3"), fixture("czech-30s.mp3")), QString());
        QVERIFY(covers().isEmpty());
        // Writes a picture once more, because the end of the block needs a file to take away.
        path = QUrl(art.urlFor(QStringLiteral("/t/4"), cover)).toLocalFile();
        QVERIFY(QFile::exists(path));
    }
    QVERIFY2(covers().isEmpty(), "the picture outlived its owner");
}

void CoverArtFileTest::noFileForTheseTracks_data() {
    QTest::addColumn<QString>("track");
    QTest::addColumn<QByteArray>("runtime");
    QTest::newRow("a picture of 8 MiB") << fixture("big-picture.mp3") << QByteArray("private");
    QTest::newRow("a tag claiming 256 MiB") << fixture("huge-tag.mp3") << QByteArray("private");
    QTest::newRow("no tag") << fixture("notags-2s.mp3") << QByteArray("private");
    QTest::newRow("a missing file") << fixture("missing.mp3") << QByteArray("private");
    QTest::newRow("no runtime folder") << fixture("cover-30s.mp3") << QByteArray();
    QTest::newRow("a relative runtime folder") << fixture("cover-30s.mp3") << QByteArray("run");
}

void CoverArtFileTest::noFileForTheseTracks() {
    QFETCH(QString, track);
    QFETCH(QByteArray, runtime);
    // An empty value stands for an unset variable, "private" keeps the folder from init(), and any
    // other text becomes the variable's value as it is.
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else if (runtime != "private")
        qputenv("XDG_RUNTIME_DIR", runtime);
    platform::CoverArtFile art;
    QCOMPARE(art.urlFor(QStringLiteral("/t/1"), track), QString());
    QVERIFY(covers().isEmpty());
}

QTEST_GUILESS_MAIN(CoverArtFileTest)
#include "tst_coverartfile.moc"
