// What the program asks the desktop's dialog for and how it takes its answer: the filter list
// in the portal's terms, and the chosen URI turned into the path's exact bytes.
#include <QTest>

#include "platform/filedialog/PortalFileChooser.h"
#include "platform/media/NativePath.h"

// Checks both directions of the exchange with the portal's file dialog: platform::portalFilters
// turns a "name|patterns|..." list into named globs, and platform::portalChosenPath turns the
// answered URI into a path. Each expected path is given as bytes and compared through
// platform::nativePath, so names in old encodings must survive the round trip through QString.
class TestPortalFileChooser : public QObject {
    Q_OBJECT
private slots:
    void filters();
    void chosenPath_data();
    void chosenPath();
};

void TestPortalFileChooser::filters() {
    // The closing "|" adds no fourth filter, and the blank after ";" does not become part of the
    // *.md pattern.
    const QList<platform::PortalFilter> filters = platform::portalFilters(
        QStringLiteral("MP3 soubory (*.mp3)|*.mp3|Všechny soubory (*.*)|*.*|Texty|*.txt; *.md|"));
    QCOMPARE(filters.size(), 3);
    QCOMPARE(filters[0].name, QStringLiteral("MP3 soubory (*.mp3)"));
    // Each letter becomes a class of both cases and the digit stays, so "song.MP3" matches as well
    // as "song.mp3".
    QCOMPARE(filters[0].globs, QStringList{QStringLiteral("*.[mM][pP]3")});
    QCOMPARE(filters[1].name, QStringLiteral("Všechny soubory (*.*)"));
    // "*.*" becomes "*", so names without a dot match too.
    QCOMPARE(filters[1].globs, QStringList{QStringLiteral("*")});
    QCOMPARE(filters[2].globs,
             (QStringList{QStringLiteral("*.[tT][xX][tT]"), QStringLiteral("*.[mM][dD]")}));
    QVERIFY(platform::portalFilters(QString()).isEmpty());
}

void TestPortalFileChooser::chosenPath_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QByteArray>("path");  // the name's bytes; empty: nothing chosen
    QTest::newRow("utf-8") << "file:///home/eva/Hudba/p%C3%ADse%C5%88.mp3"
                           << QByteArray("/home/eva/Hudba/p\xc3\xadse\xc5\x88.mp3");
    QTest::newRow("latin-1") << "file:///tmp/d%E9j%E0%20vu.mp3"
                             << QByteArray("/tmp/d\xe9j\xe0 vu.mp3");
    QTest::newRow("windows-1250") << "file:///tmp/%8Elu%9Dou%E8k%FD.mp3"
                                  << QByteArray("/tmp/\x8elu\x9dou\xe8k\xfd.mp3");
    // Escapes are decoded once: %252F gives the text %2F, not a slash, and %25 gives a percent
    // sign.
    QTest::newRow("escaped slash and percent stay in the name")
        << "file:///tmp/a%252Fb%25.mp3" << QByteArray("/tmp/a%2Fb%.mp3");
    QTest::newRow("localhost") << "file://localhost/tmp/x.mp3" << QByteArray("/tmp/x.mp3");
    QTest::newRow("another machine") << "file://othermachine/tmp/x.mp3" << QByteArray();
    QTest::newRow("not a file") << "sftp://host/tmp/x.mp3" << QByteArray();
}

void TestPortalFileChooser::chosenPath() {
    QFETCH(QString, uri);
    QFETCH(QByteArray, path);
    const QString chosen = platform::portalChosenPath(uri);
    QCOMPARE(chosen.isEmpty(), path.isEmpty());
    if (!path.isEmpty())
        QCOMPARE(platform::nativePath(chosen), path);
}

QTEST_GUILESS_MAIN(TestPortalFileChooser)
#include "tst_portalfilechooser.moc"
