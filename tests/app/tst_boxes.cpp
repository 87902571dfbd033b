// The file properties box and the about box: their texts, captions and owner, and Ctrl+C.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "ProgramFixture.h"
#include "menu/AboutBox.h"
#include "menu/PropertiesBox.h"
#include "platform/controls/MessageBox.h"
#include "platform/desktop/Desktop.h"
#include "player/PlayerModel.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Matches by displayed text, since the box's inner labels are not known here by name. Returns null
// when no child label shows exactly the box's text, so the caller has to test the result.
QLabel* textLabelOf(QMessageBox& box) {
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() == box.text())
            return label;
    }
    return nullptr;
}

}  // namespace

// Some tests compare the built texts directly; the others open a real box. For those, the code
// that inspects the box is handed to withNextMessageBox before the call that opens it, and the
// results come back through captured locals that must outlive the box.
class BoxesTest : public QObject {
    Q_OBJECT
private slots:
    void propertiesText_data();
    void propertiesText();
    void propertiesOfTaggedFile();
    void propertiesOfFileWithoutTags();
    void propertiesBoxCopiesWithCtrlC();
    void aboutTextLayout();
    void aboutBoxShowsTabsAndCopies();
    void boxAnswersFromTheEventLoop();
};

// The tags are positional: propertiesText() reads tags[0] to tags[5] without checking the size, so
// a row needs exactly six entries, empty ones included.
void BoxesTest::propertiesText_data() {
    QTest::addColumn<QString>("bitrate");
    QTest::addColumn<QStringList>("tags");  // author, title, album, description, genre, year
    QTest::addColumn<QString>("expected");

    // Begins with a line break of its own. The text before it already ends in one, so the two
    // together form the blank line above the URL.
    const QString tail = QStringLiteral("\r\nURL: /hudba/píseň.mp3");
    QTest::newRow("artist, title and year only")
        << QStringLiteral("128000")
        << QStringList{QStringLiteral("Karel"), QStringLiteral("Píseň"), {}, {}, {},
                       QStringLiteral("1999")}
        << QStringLiteral(
               "Přehrávání: 128 kb/s\r\nDélka skladby: 03:45\r\nInterpret: Karel\r\n"
               "Skladba: Píseň\r\nRok: 1999\r\n") +
               tail;
    // Six empty strings. An empty tag leaves out its whole line, label included.
    QTest::newRow("no tags") << QStringLiteral("128000") << QStringList(6)
                             << QStringLiteral("Přehrávání: 128 kb/s\r\nDélka skladby: 03:45\r\n") +
                                    tail;
    QTest::newRow("every tag, in order")
        << QStringLiteral("320000")
        << QStringList{QStringLiteral("A"), QStringLiteral("T"), QStringLiteral("B"),
                       QStringLiteral("C"), QStringLiteral("G"), QStringLiteral("2024")}
        << QStringLiteral(
               "Přehrávání: 320 kb/s\r\nDélka skladby: 03:45\r\nInterpret: A\r\n"
               "Skladba: T\r\nAlbum: B\r\nKomentář: C\r\nŽánr: G\r\nRok: 2024\r\n") +
               tail;
    // Only a value ending in three zeros is shortened: 128000 becomes "128 kb/s", while 131072 is
    // shown whole in b/s.
    QTest::newRow("bitrate not in thousands")
        << QStringLiteral("131072") << QStringList(6)
        << QStringLiteral("Přehrávání: 131072 b/s\r\nDélka skladby: 03:45\r\n") + tail;
    // The line stays even without a value. The two spaces are the one after the colon and the one
    // before the unit, with nothing between them.
    QTest::newRow("empty bitrate")
        << QString() << QStringList(6)
        << QStringLiteral("Přehrávání:  b/s\r\nDélka skladby: 03:45\r\n") + tail;
    // The bitrate is handled as text, so two zeros are too short to lose a "000" ending and are
    // shown as they are, not as a number.
    QTest::newRow("short bitrate")
        << QStringLiteral("00") << QStringList(6)
        << QStringLiteral("Přehrávání: 00 b/s\r\nDélka skladby: 03:45\r\n") + tail;
    // Presence depends on the string being empty, not blank: two spaces still give an "Interpret"
    // line, and " Alb " keeps a space at both ends.
    QTest::newRow("tags of spaces are present, untrimmed")
        << QStringLiteral("128000")
        << QStringList{QStringLiteral("  "), {}, QStringLiteral(" Alb "), {}, {}, {}}
        << QStringLiteral(
               "Přehrávání: 128 kb/s\r\nDélka skladby: 03:45\r\nInterpret:   \r\n"
               "Album:  Alb \r\n") +
               tail;
}

void BoxesTest::propertiesText() {
    QFETCH(QString, bitrate);
    QFETCH(QStringList, tags);
    QFETCH(QString, expected);
    // Filled by position: bitrate, length, the six tags, then the path. A member moved within
    // FileProperties would silently shift these values.
    const menu::FileProperties properties{
        bitrate, QStringLiteral("03:45"),           tags[0], tags[1], tags[2], tags[3], tags[4],
        tags[5], QStringLiteral("/hudba/píseň.mp3")};
    const QString text = menu::propertiesText(properties);
    QCOMPARE(text, expected);
    // The URL line comes last and has no line break after it.
    QVERIFY(!text.endsWith(kCrLf));
    // Every line break is CR LF.
    QCOMPARE(text.count(u'\n'), text.count(kCrLf));
}

// Follows the whole path from the loaded file through its track record to the text. The "&" in the
// title has to come out single, and the URL line holds the plain local path.
void BoxesTest::propertiesOfTaggedFile() {
    ProgramFixture f;
    f.loadFile(QStringLiteral("tone-3s.mp3"));
    QCOMPARE(
        menu::FilePropertiesText(player::readTrackRecord(mediaOf(f.model()))),
        QStringLiteral("Přehrávání: 128 kb/s\r\nDélka skladby: 00:03\r\n"
                       "Interpret: Some Artist\r\nSkladba: Title & More\r\nAlbum: Album One\r\n"
                       "Komentář: A comment\r\nŽánr: Rock\r\nRok: 2021\r\n\r\nURL: ") +
            ProgramFixture::fixture(QStringLiteral("tone-3s.mp3")));
    mediaOf(f.model()).stop();
}

void BoxesTest::propertiesOfFileWithoutTags() {
    ProgramFixture f;
    f.loadFile(QStringLiteral("notags-2s.mp3"));
    QCOMPARE(menu::FilePropertiesText(player::readTrackRecord(mediaOf(f.model()))),
             QStringLiteral("Přehrávání: 128 kb/s\r\nDélka skladby: 00:02\r\n\r\nURL: ") +
                 ProgramFixture::fixture(QStringLiteral("notags-2s.mp3")));
    mediaOf(f.model()).stop();
}

// Takes the expected text from the same track record first, then presses Ctrl+C in the open box
// and compares the complete clipboard content.
void BoxesTest::propertiesBoxCopiesWithCtrlC() {
    ProgramFixture f;
    f.loadFile(QStringLiteral("notags-2s.mp3"));
    const QString text = menu::FilePropertiesText(player::readTrackRecord(mediaOf(f.model())));
    QString copied;
    bool ownedByMain = false;
    withNextMessageBox([&](QMessageBox& box) {
        ownedByMain = box.parentWidget() == widgetOf(&f.player());
        // Emptied first, so that text found afterwards can only come from this key press.
        QApplication::clipboard()->clear();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->text();
    });
    menu::showFileProperties(f->menuView());
    // The handler may run after the showing call has returned, so the test waits for its result
    // before checking the owner.
    QTRY_VERIFY(!copied.isEmpty());
    QVERIFY(ownedByMain);
    const QString rule = QStringLiteral("---------------------------\n");
    // Caption, text and button row are each framed by the dashed rule. The frame uses bare LF,
    // while the breaks inside the text remain CR LF.
    QCOMPARE(copied, rule + menu::filePropertiesCaption() + u'\n' + rule + text + u'\n' + rule +
                         QStringLiteral("OK   \n") + rule);
    mediaOf(f.model()).stop();
}

void BoxesTest::aboutTextLayout() {
    const QString text = menu::aboutText();
    const QStringList lines = text.split(kCrLf);
    // Five breaks make six lines: credit, empty, text, empty, e-mail, home page.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[1], QString());
    QCOMPARE(lines[3], QString());
    QVERIFY2(lines[4].startsWith(QStringLiteral("E-mail:\t\t")) && lines[4].contains(u'@'),
             qPrintable(lines[4]));
    QVERIFY2(lines[5].startsWith(QStringLiteral("Home page:\thttp")), qPrintable(lines[5]));
    // Exactly two empty lines, no stray breaks, and nothing after the home page.
    QCOMPARE(text.count(kCrLf), 5);
    QCOMPARE(text.count(u'\n'), 5);
    QCOMPARE(text.count(u'\r'), 5);
    // Two tabs follow "E-mail:" and one follows "Home page:", which leaves none for the other
    // lines.
    QCOMPARE(text.count(u'\t'), 3);
    QVERIFY(!lines[0].isEmpty() && !lines[2].isEmpty());
    // The tools credit ends with the installer tool's web address in parentheses.
    QVERIFY2(lines[0].contains(QStringLiteral("(http")) && lines[0].contains(u')'),
             qPrintable(lines[0]));
    QCOMPARE(menu::aboutCaption(), QStringLiteral("O programu Melodeck MP3 Player 0.0.7"));
}

void BoxesTest::aboutBoxShowsTabsAndCopies() {
    ProgramFixture f;
    QString shown;
    QString copied;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    withNextMessageBox([&](QMessageBox& box) {
        icon = box.icon();
        if (QLabel* label = textLabelOf(box))
            shown = label->text();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->text();
    });
    menu::showAbout(f->menuView());
    QTRY_VERIFY(!copied.isEmpty());
    QCOMPARE(icon, QMessageBox::Information);
    // Shown with its line breaks and tabs; the copy keeps the text as built.
    QCOMPARE(shown, QString(menu::aboutText()).replace(kCrLf, QStringLiteral("\n")));
    // Only the caption and the text are looked for; the exact frame is compared in the properties
    // box test.
    QVERIFY(copied.contains(menu::aboutCaption() + u'\n'));
    QVERIFY(copied.contains(menu::aboutText() + u'\n'));
}

QTEST_MAIN(BoxesTest)
// The box is modal to its window and runs no loop of its own: the call returns with the box
// open, and what comes after OK runs from the application's loop, unless its context is gone.
void BoxesTest::boxAnswersFromTheEventLoop() {
    ProgramFixture f;
    for (const bool contextKept : {true, false}) {
        // Held by pointer so that the second pass can destroy it while the box is still open.
        auto context = std::make_unique<QObject>();
        int closed = 0;
        platform::messageBox(&f.player(), QStringLiteral("text"), platform::MbCritical,
                             QStringLiteral("caption"), context.get(), [&closed] { ++closed; });
        // The guarded pointer turns null when the box is deleted, which is what the wait after the
        // click relies on.
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->parentWidget(), widgetOf(&f.player()));
        QVERIFY(platform::modalWindowOpen());
        QCOMPARE(closed, 0);
        if (!contextKept)
            context.reset();
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!box);  // closed and deleted
        // With the context kept, the callback runs once. With it destroyed, the box closes just
        // the same but the count stays 0.
        QCOMPARE(closed, contextKept ? 1 : 0);
        QVERIFY(!platform::modalWindowOpen());
    }
}

#include "tst_boxes.moc"
