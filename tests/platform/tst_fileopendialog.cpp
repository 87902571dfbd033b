// The program's open dialog as the user sees and uses it: what it lists, in what order, what
// a typed name opens, names that are not UTF-8, and listings that come too late.
#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/filedialog/FileOpenDialog.h"
#include "platform/filedialog/FolderLister.h"
#include "platform/filedialog/OpenDialog.h"
#include "platform/filedialog/Places.h"
#include "platform/filedialog/StartFolder.h"
#include "platform/media/NativePath.h"

namespace {

using platform::nativePath;
using platform::OpenDialog;
using platform::pathFromNative;

// Pairs of a label and a pattern, divided by bars. Index 0 in the type combo is then *.mp3 and
// index 1 is *.*, which the tests rely on when they pick a filter by number.
const QString kFilter = QStringLiteral("MP3 soubory (*.mp3)|*.mp3|Všechny soubory (*.*)|*.*|");
// Milliseconds, and a limit rather than a delay: the waits below end as soon as their condition
// holds.
constexpr int kWait = 30000;

// Makes an empty file, or a folder where the name ends in a slash; the name is bytes.
void make(const QString& folder, const QByteArray& name) {
    // The name goes to the system as bytes, with no conversion from text that could change one
    // that is not UTF-8.
    const QByteArray path = nativePath(folder) + '/' + name;
    if (name.endsWith('/')) {
        // Parents are not made, so callers list "in/" before "in/song.mp3". A failed QVERIFY here
        // returns from make() alone: the test is marked as failed, but its function goes on.
        QVERIFY(::mkdir(path.chopped(1).constData(), 0755) == 0);
        return;
    }
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
}

// A temporary folder that also removes what Qt cannot name (names that are not UTF-8).
struct ByteNamedDir : QTemporaryDir {
    // This body runs before the destructor of QTemporaryDir, which then has no byte-named entries
    // left to deal with. The overload with an error code reports a failed removal there instead of
    // throwing from a destructor.
    ~ByteNamedDir() {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(nativePath(path()).toStdString()),
                                    ignored);
    }
};

// Finds the view by its object name, and gives null if the dialog has no such child.
QTreeView* listOf(QDialog& dialog) {
    return dialog.findChild<QTreeView*>(QStringLiteral("fileList"));
}

// The names the dialog's list shows now, in its order.
QStringList listedNames(QDialog& dialog) {
    // Reads the model's first column, so rows scrolled out of view count too. Without a view the
    // result is empty.
    QStringList names;
    if (QTreeView* view = listOf(dialog)) {
        for (int row = 0; row < view->model()->rowCount(); ++row)
            names << view->model()->index(row, 0).data().toString();
    }
    return names;
}

// Rows reach the dialog through the event loop, which qWait() keeps running between looks. The
// list is compared once more at the end, so a match that comes just as the time runs out still
// counts. A list that already matches returns at once.
bool waitForListing(QDialog& dialog, const QStringList& expected) {
    const QDeadlineTimer deadline(kWait);
    while (listedNames(dialog) != expected && !deadline.hasExpired())
        QTest::qWait(10);
    return listedNames(dialog) == expected;
}

// For tests that need some listing before they act but do not yet know its order. On an empty
// folder it would wait the whole time and return false.
bool waitForRows(QDialog& dialog) {
    const QDeadlineTimer deadline(kWait);
    while (listedNames(dialog).isEmpty() && !deadline.hasExpired())
        QTest::qWait(10);
    return !listedNames(dialog).isEmpty();
}

QString noteOf(QDialog& dialog) {
    auto* note = dialog.findChild<QLabel*>(QStringLiteral("noteLabel"));
    // isVisible() is also false when the dialog around the label is hidden, so a closed dialog
    // reads as having no note.
    return note && note->isVisible() ? note->text() : QString();
}

// The dialog once it is open and modal, or null when the deadline has passed.
OpenDialog* waitForOpenDialog(const QDeadlineTimer& deadline) {
    OpenDialog* open = nullptr;
    // The cast gives null both when no modal widget is there and when it is of another class, so
    // the loop waits on in either case.
    while (!(open = qobject_cast<OpenDialog*>(QApplication::activeModalWidget())) &&
           !deadline.hasExpired())
        QTest::qWait(20);
    return open;
}

// Latin-1 and Windows-1250 names, as copied from old disks.
const QByteArray kLatin1Name = "d\xe9j\xe0 vu.mp3";
// The bytes 8E, 9D, E8 and FD each break UTF-8 where they stand, so the shown name has four
// replacement characters.
const QByteArray kCp1250Name = "\x8elu\x9dou\xe8k\xfd.mp3";
const QByteArray kLatin1Folder = "Caf\xe9";

}  // namespace

// Most tests build an OpenDialog, call start() and show(), wait for the listing and then act
// through keys, typed names or calls. Two go through ShowOpen() and its callback, and two use
// FolderLister directly as well. Listings come later through the event loop, so a test must wait
// before it reads rows. Widgets are found by object names such as fileList and fileNameEdit;
// renaming one in the dialog makes findChild() return null here.
class TestFileOpenDialog : public QObject {
    Q_OBJECT
private slots:
    void filtersListWhatTheyName();
    void orderByColumn_data();
    void orderByColumn();
    void typedNames_data();
    void typedNames();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void startFolder_data();
    void startFolder();
    void keysMoveBetweenFolders();
    void folderThatCannotBeReadListsNothing();
    void staleListingIsDropped();
    void returnInTheCompletionListLeavesNoPopupOpen();
    void firstFolderIsTheWorkingFolder_data();
    void firstFolderIsTheWorkingFolder();
    void hiddenEntriesWithCtrlH();
    void linksAreListedAsWhatTheyAre();
    void bigFolderShowsItsFirstRowsWhileItIsRead();
    void placesOfTheUser();
    void removableMediaFromTheMountsTable();
    void comboBoxesAreNamedByTheirLabels();
    void centredOverItsOwnerOnTheScreen();
};

// Through the program's dialog settings, as the player uses them.
void TestFileOpenDialog::filtersListWhatTheyName() {
    QTemporaryDir folder;
    // README has no ending and LOUD.MP3 has its ending in capitals, so the first filter must drop
    // the one and keep the other.
    for (const char* name : {"README", "song.mp3", "LOUD.MP3", "notes.txt", "album/"})
        make(folder.path(), name);
    platform::FileOpenDialog dialog(nullptr);
    dialog.Filter = kFilter;
    dialog.DialogTitle = QStringLiteral("Otevřít soubor MP3");
    dialog.Flags = platform::FileOpenDialog::FileMustExist;
    dialog.InitDir = folder.path();

    // Tells three states apart: no answer yet, cancelled (false) and chosen (true).
    std::optional<bool> answer;
    dialog.ShowOpen([&](bool chosen) { answer = chosen; });
    QVERIFY(dialog.isOpen());
    OpenDialog* open = waitForOpenDialog(QDeadlineTimer(kWait));
    QVERIFY(open);
    QVERIFY(!answer);  // nothing answers before the user does
    // What is gathered from here on is compared after the dialog has closed, since a failed
    // QCOMPARE leaves the function on the spot.
    const QString title = open->windowTitle();
    QCOMPARE(open->windowModality(), Qt::WindowModal);
    QStringList shownFilters;
    QList<QStringList> listed;  // per filter, once the list holds what that filter lets through
    // The folder is listed under both filters. The files are ordered without regard to letter
    // case: LOUD, notes, README, song.
    const QList<QStringList> expected{{"album", "LOUD.MP3", "song.mp3"},
                                      {"album", "LOUD.MP3", "notes.txt", "README", "song.mp3"}};
    auto* combo = open->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; combo && i < combo->count(); ++i) {
        shownFilters << combo->itemText(i);
        combo->setCurrentIndex(i);
        // The result is not checked here: on a timeout the rows are recorded as they are, and the
        // comparison at the end shows the difference.
        waitForListing(*open, expected.value(i));
        listed << listedNames(*open);
    }
    open->reject();
    // The event loop runs while this waits, so the answer need not arrive within reject() itself.
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), kWait);
    QCOMPARE(*answer, false);
    QVERIFY(!dialog.isOpen());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(title, QStringLiteral("Otevřít soubor MP3"));
    QCOMPARE(shownFilters,
             (QStringList{"MP3 soubory (*.mp3)", QString::fromUtf8("Všechny soubory (*.*)")}));
    QCOMPARE(listed, expected);
}

void TestFileOpenDialog::orderByColumn_data() {
    // 0 is the name, 1 the size and 2 the type, as numbered in the list's model.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");
    // Sizes: b.mp3 3 bytes, a10.mp3 1, a2.mp3 2; c.txt 0.
    QTest::newRow("name, numbers as numbers")
        << 0 << int(Qt::AscendingOrder)
        << QStringList{"beta", "Zeta", "a2.mp3", "a10.mp3", "b.mp3", "c.txt"};
    // Turning the order turns it inside each group: Zeta comes before beta, yet both stay above
    // the files.
    QTest::newRow("name descending, folders still first")
        << 0 << int(Qt::DescendingOrder)
        << QStringList{"Zeta", "beta", "c.txt", "b.mp3", "a10.mp3", "a2.mp3"};
    // Folders are ordered by name here, then the files by their 0, 1, 2 and 3 bytes.
    QTest::newRow("size") << 1 << int(Qt::AscendingOrder)
                          << QStringList{"beta", "Zeta", "c.txt", "a10.mp3", "a2.mp3", "b.mp3"};
    // Both folders share a type and so do the three songs, so the name settles the order within
    // each, with a2 before a10.
    QTest::newRow("type, then name")
        << 2 << int(Qt::AscendingOrder)
        << QStringList{"beta", "Zeta", "a2.mp3", "a10.mp3", "b.mp3", "c.txt"};
}

void TestFileOpenDialog::orderByColumn() {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    for (const char* name : {"Zeta/", "beta/", "c.txt"})
        make(folder.path(), name);
    // The first element gives the pair type, which the bare braces after it take on. The file is
    // closed at the end of each turn, so its size is on disk before the dialog reads the folder.
    for (const auto& [name, size] : {std::pair{"a10.mp3", 1}, {"a2.mp3", 2}, {"b.mp3", 3}}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    // Picks the filter for all files; with the first one c.txt would not be listed.
    dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->setCurrentIndex(1);
    dialog.start(folder.path());
    dialog.show();
    // Any rows will do here, as the expected order is reached only after the clicks below.
    QVERIFY(waitForRows(dialog));
    // Clicked on the column's header: once ascending, once more descending (the name column
    // starts ascending, so its first click turns it).
    QHeaderView* header = listOf(dialog)->header();
    const bool nameColumn = column == 0;
    // By name, ascending needs 0 clicks and descending 1. By size or type, ascending needs 1 and
    // descending would need 2.
    const int clicks =
        nameColumn ? (order == Qt::AscendingOrder ? 0 : 1) : (order == Qt::AscendingOrder ? 1 : 2);
    for (int i = 0; i < clicks; ++i) {
        // The click goes to the viewport, because that is the widget in which a header view
        // receives its mouse events.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    QCOMPARE(header->sortIndicatorSection(), nameColumn && clicks == 0 ? 0 : column);
    QCOMPARE(int(header->sortIndicatorOrder()), order);
    QVERIFY2(waitForListing(dialog, expected), qPrintable(listedNames(dialog).join(u',')));
}

void TestFileOpenDialog::typedNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("opened");   // relative to the test folder; empty: none
    // Tells entering a folder from failing to open: both leave "opened" empty, but only entering
    // changes this folder.
    QTest::addColumn<QString>("entered");  // the folder shown after, relative to the test folder
    QTest::newRow("a name") << "song.mp3"
                            << "/in/song.mp3"
                            << "/in";
    QTest::newRow("a name in another letter case is another file")
        << "SONG.mp3" << QString() << "/in";
    QTest::newRow("a relative path") << "deeper/inner.mp3"
                                     << "/in/deeper/inner.mp3"
                                     << "/in";
    QTest::newRow("a path up") << "../up.mp3"
                               << "/up.mp3"
                               << "/in";
    // The test replaces @ with the path of its temporary folder, which is not known when the rows
    // are written.
    QTest::newRow("a full path") << "@/up.mp3"
                                 << "/up.mp3"
                                 << "/in";
    QTest::newRow("a folder is entered") << "deeper" << QString() << "/in/deeper";
    QTest::newRow("a full folder path") << "@/in/deeper/" << QString() << "/in/deeper";
    QTest::newRow("home") << "~/up.mp3"
                          << "/up.mp3"
                          << "/in";
    QTest::newRow("a missing file") << "gone.mp3" << QString() << "/in";
}

void TestFileOpenDialog::typedNames() {
    QFETCH(QString, typed);
    QFETCH(QString, opened);
    QFETCH(QString, entered);
    QTemporaryDir root;
    const QString base = root.path();
    for (const char* name : {"in/", "in/deeper/", "in/song.mp3", "in/deeper/inner.mp3", "up.mp3"})
        make(base, name);
    const QByteArray home = qgetenv("HOME");
    // HOME points to the test folder only while the dialog is constructed. "~/up.mp3", typed
    // later, therefore opens the test's file only if the dialog has kept the home folder it saw
    // then.
    qputenv("HOME", nativePath(base));
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    qputenv("HOME", home);
    dialog.start(base + QStringLiteral("/in"));
    dialog.show();
    QVERIFY(waitForRows(dialog));
    typed.replace(QLatin1Char('@'), base);

    dialog.openTyped(typed);
    // Choosing a file closes the dialog, while entering a folder or failing leaves it open.
    QCOMPARE(dialog.isVisible(), opened.isEmpty());
    // The chosen path has no ".." left in it: "../up.mp3" typed in /in must give the test folder's
    // own /up.mp3.
    QCOMPARE(dialog.chosenPath(), opened.isEmpty() ? QString() : base + opened);
    QCOMPARE(dialog.folder(), base + entered);
    // A file that is not there is told in the dialog, which stays.
    const bool missing = opened.isEmpty() && entered == QLatin1String("/in");
    QCOMPARE(noteOf(dialog).contains(typed), missing);
}

void TestFileOpenDialog::namesThatAreNotUtf8_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    // Each byte that cannot be decoded becomes one replacement character, here E9 and E0.
    QTest::newRow("latin-1") << kLatin1Name << QString::fromUtf8("d\uFFFDj\uFFFD vu.mp3");
    QTest::newRow("windows-1250") << kCp1250Name
                                  << QString::fromUtf8("\uFFFDlu\uFFFDou\uFFFDk\uFFFD.mp3");
}

// Listed with replacement characters, and chosen by the exact bytes: from the list, by the
// shown name typed, and inside a folder whose own name is not UTF-8.
void TestFileOpenDialog::namesThatAreNotUtf8() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    // The plain QTemporaryDir is not enough here, as the folder and files made below have names Qt
    // cannot express.
    ByteNamedDir root;
    make(root.path(), kLatin1Folder + '/');
    make(root.path(), kLatin1Folder + '/' + name);
    make(root.path(), name);
    // pathFromNative() packs the bytes into a QString from which nativePath() must give the same
    // bytes back. Both expected paths rest on that round trip.
    const QString folder = pathFromNative(nativePath(root.path()) + '/' + kLatin1Folder);
    const QString file = pathFromNative(nativePath(folder) + '/' + name);

    for (const QString& way :
         {QStringLiteral("list"), QStringLiteral("typed name"), QStringLiteral("typed path")}) {
        // A new dialog for each way, because choosing a file closes it.
        OpenDialog dialog(nullptr, QString(), kFilter, true);
        dialog.start(root.path());
        dialog.show();
        // The folder comes first, which is why row 0 can be entered below.
        QVERIFY(waitForListing(dialog, {QString::fromUtf8("Caf\uFFFD"), shown}));
        if (way == QLatin1String("typed path")) {
            // Folder and file are both given by their shown names in one path, so each part has to
            // be matched back to its bytes.
            dialog.openTyped(QString::fromUtf8("Caf\uFFFD/") + shown);
        } else {
            // The folder is entered as the user enters it: Return on it, or its name typed.
            QTreeView* list = listOf(dialog);
            if (way == QLatin1String("list")) {
                list->setCurrentIndex(list->model()->index(0, 0));
                QTest::keyClick(list, Qt::Key_Return);
            } else {
                dialog.openTyped(QString::fromUtf8("Caf\uFFFD"));
            }
            QCOMPARE(dialog.folder(), folder);
            // Until this listing is in, row 0 may still be an entry of the parent folder.
            QVERIFY(waitForListing(dialog, {shown}));
            if (way == QLatin1String("list")) {
                list->setCurrentIndex(list->model()->index(0, 0));
                // The name field shows the readable form, although the row stands for the exact
                // bytes.
                QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                         shown);
                QTest::keyClick(list, Qt::Key_Return);
            } else {
                dialog.openTyped(shown);
            }
        }
        QVERIFY2(!dialog.isVisible(), qPrintable(way));
        // The bytes are compared, because two different names can look the same once shown with
        // replacement characters.
        QCOMPARE(nativePath(dialog.chosenPath()), nativePath(file));
    }
}

void TestFileOpenDialog::startFolder_data() {
    QTest::addColumn<QString>("initial");  // relative to the test folder
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("selected");  // the list's current entry and the name field
    QTest::newRow("a folder") << "/music"
                              << "/music" << QString();
    QTest::newRow("a file") << "/music/b.mp3"
                            << "/music"
                            << "b.mp3";
    // The file is missing but its folder exists: the folder opens and nothing is selected.
    QTest::newRow("a file gone") << "/music/gone.mp3"
                                 << "/music" << QString();
    // Neither "old" nor "older" exists, so the search climbs two levels to /music.
    QTest::newRow("a folder gone, and its parent") << "/music/old/older"
                                                   << "/music" << QString();
}

void TestFileOpenDialog::startFolder() {
    QFETCH(QString, initial);
    QFETCH(QString, folder);
    QFETCH(QString, selected);
    QTemporaryDir root;
    for (const char* name : {"music/", "music/a.mp3", "music/b.mp3", "music/c.mp3"})
        make(root.path(), name);
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    dialog.start(root.path() + initial);
    dialog.show();
    // The folder is known as soon as start() returns, before any of its rows have come.
    QCOMPARE(dialog.folder(), root.path() + folder);
    QVERIFY(waitForListing(dialog, {"a.mp3", "b.mp3", "c.mp3"}));
    QTreeView* list = listOf(dialog);
    // The selection may follow the rows, hence the retry. With nothing selected the index is
    // invalid and its data reads as an empty string, which matches the empty column of the row.
    QTRY_COMPARE(list->currentIndex().data().toString(), selected);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QCOMPARE(name->text(), selected);
    // When the window is not active, the application has no focus widget. The dialog's own
    // focusWidget() then tells which child would get the keys.
    QVERIFY(name->hasFocus() || QApplication::focusWidget() == nullptr ||
            dialog.focusWidget() == name);
}

// Backspace in the list and Alt+Up go to the parent, with the folder left selected; Return on
// a folder enters it; Escape cancels.
void TestFileOpenDialog::keysMoveBetweenFolders() {
    QTemporaryDir root;
    for (const char* name : {"one/", "two/", "two/x.mp3"})
        make(root.path(), name);
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    dialog.start(root.path() + QStringLiteral("/two"));
    dialog.show();
    QVERIFY(waitForListing(dialog, {"x.mp3"}));
    QTreeView* list = listOf(dialog);
    // Sent to the list, since Backspace in the name field edits the text instead.
    QTest::keyClick(list, Qt::Key_Backspace);
    QCOMPARE(dialog.folder(), root.path());
    QVERIFY(waitForListing(dialog, {"one", "two"}));
    // The folder just left is selected, so the user keeps their place when going up.
    QTRY_COMPARE(list->currentIndex().data().toString(), QStringLiteral("two"));
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(dialog.folder(), root.path() + QStringLiteral("/one"));
    // Sent from the name field, so the shortcut has to work outside the list too.
    QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Up,
                    Qt::AltModifier);
    QCOMPARE(dialog.folder(), root.path());
    // The list has to let Escape through to the dialog for this to cancel.
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestFileOpenDialog::folderThatCannotBeReadListsNothing() {
    QTemporaryDir root;
    make(root.path(), "gone/");
    make(root.path(), "here.mp3");
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    dialog.start(root.path());
    dialog.show();
    QVERIFY(waitForListing(dialog, {"gone", "here.mp3"}));
    // Removed after it was listed, before the user enters it.
    QVERIFY(QDir(root.filePath(QStringLiteral("gone"))).removeRecursively());
    dialog.enterFolder(root.filePath(QStringLiteral("gone")));
    // The failure arrives later through the event loop and shows as a note.
    QTRY_VERIFY(!noteOf(dialog).isEmpty());
    // The rows of the parent folder must not stay under the name of a folder that could not be
    // read.
    QVERIFY(listedNames(dialog).isEmpty());
    QVERIFY(dialog.isVisible());
}

// Only the answer to the latest request comes; what was asked before it never shows, however
// the two listings end.
void TestFileOpenDialog::staleListingIsDropped() {
    QTemporaryDir root;
    for (const char* name : {"big/", "small/", "small/only.mp3"})
        make(root.path(), name);
    // 3000 files make "big" slower to list than "small", and the loop below asks in both orders.
    // So a slow listing is once the one replaced and once the one wanted.
    for (int i = 0; i < 3000; ++i)
        make(root.path(), "big/" + QByteArray::number(i) + ".mp3");
    platform::FolderLister lister;
    QSignalSpy listed(&lister, &platform::FolderLister::listed);
    for (const char* last : {"small", "big"}) {
        const QByteArray other = QByteArray(last) == "small" ? "big" : "small";
        lister.list({nativePath(root.path()) + '/' + other, {}, {}, Qt::AscendingOrder, true});
        // Asked at once, with no event loop run in between, so the first request has not been
        // answered yet.
        lister.list({nativePath(root.path()) + '/' + last, {}, {}, Qt::AscendingOrder, true});
        // Runs the event loop until the signal comes, and returns at the first one.
        QVERIFY(listed.wait(kWait));
        // A later answer to the first request would have been posted before the second's.
        QCoreApplication::processEvents();
        // A second entry here would be the answer to the replaced request.
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.front().front().toByteArray(), nativePath(root.path()) + '/' + last);
        // Starts the second round with an empty count.
        listed.clear();
    }
    // In the dialog: a folder entered while the last one is still being listed.
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    dialog.start(root.filePath(QStringLiteral("big")));
    // Called before any events have run, so "big" has shown no rows at this point.
    dialog.enterFolder(root.filePath(QStringLiteral("small")));
    dialog.show();
    QVERIFY(waitForListing(dialog, {"only.mp3"}));
    // Gives a late answer for "big" time to arrive and show itself.
    QTest::qWait(100);
    QCOMPARE(listedNames(dialog), QStringList{"only.mp3"});
}

// Return in the name completion list ends the dialog. A popup left open then keeps the pointer
// grabbed after the dialog is gone, so the next click on another window would be lost.
void TestFileOpenDialog::returnInTheCompletionListLeavesNoPopupOpen() {
    QTemporaryDir folder;
    make(folder.path(), "song.mp3");
    platform::FileOpenDialog dialog(nullptr);
    dialog.Filter = QStringLiteral("MP3 soubory (*.mp3)|*.mp3|");
    dialog.Flags = platform::FileOpenDialog::FileMustExist;
    dialog.InitDir = folder.path();

    std::optional<bool> answer;
    dialog.ShowOpen([&](bool chosen) { answer = chosen; });
    // One deadline covers both the opening of the dialog and the popup further down.
    const QDeadlineTimer deadline(kWait);
    OpenDialog* open = waitForOpenDialog(deadline);
    QVERIFY(open);
    auto* name = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The folder is read by a thread of its own; the names complete once it is read.
    QVERIFY(waitForListing(*open, {"song.mp3"}));
    name->setFocus();
    // Two letters of "song.mp3" are typed, as completion needs a beginning to match.
    QTest::keyClicks(name, QStringLiteral("so"));
    QWidget* popup = nullptr;
    while (!(popup = QApplication::activePopupWidget()) && !deadline.hasExpired())
        QTest::qWait(20);
    const bool completionShown = popup != nullptr;
    // Starts as true, so the test also fails if the popup never appears or the dialog never
    // finishes.
    bool popupOpenAtHide = true;
    if (popup) {
        // The dialog has just hidden itself when it tells that it finished.
        QObject watch;
        // The object "watch" ends the connection when this block ends. A reject() further down can
        // then no longer change the flag.
        QObject::connect(open, &QDialog::finished, &watch,
                         [&] { popupOpenAtHide = QApplication::activePopupWidget() != nullptr; });
        // Down moves to the first completion and Return accepts it.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    }
    // If Return did not close the dialog, it is cancelled here, so the callback still comes and
    // the checks below can tell what failed.
    if (open->isVisible())
        open->reject();
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), kWait);
    QVERIFY(completionShown);
    QVERIFY(!popupOpenAtHide);
    // True means that a file was chosen, so the dialog was not merely closed by the reject()
    // above.
    QVERIFY(*answer);
    QCOMPARE(dialog.FileName, folder.filePath(QStringLiteral("song.mp3")));
}

void TestFileOpenDialog::firstFolderIsTheWorkingFolder_data() {
    QTest::addColumn<QString>("working");  // relative to the test folder; "/" the root
    QTest::addColumn<QString>("first");    // "~" the home folder
    QTest::newRow("started in a folder") << "/music"
                                         << "/music";
    // The root is readable, yet it counts as no useful place to begin, so the home folder is
    // expected.
    QTest::newRow("started at the root, as from a desktop's menu") << "/"
                                                                   << "~";
    QTest::newRow("started in the home folder") << "/home"
                                                << "~";
    QTest::newRow("the working folder is gone") << "/gone"
                                                << "~";
    QTest::newRow("the working folder cannot be read") << "/locked"
                                                       << "~";
}

// The first dialog of a run opens where the player was started; later ones where the last
// file was (the player's InitDir, tested with the player).
void TestFileOpenDialog::firstFolderIsTheWorkingFolder() {
    QFETCH(QString, working);
    QFETCH(QString, first);
    QTemporaryDir root;
    for (const char* name : {"music/", "home/", "gone/", "locked/"})
        make(root.path(), name);
    const QString before = QDir::currentPath();
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", nativePath(root.path() + QStringLiteral("/home")));
    const QString folder = working == QLatin1String("/") ? working : root.path() + working;
    // The folder is entered while it still exists and can be read. Only then is it removed or
    // locked, as it could not be entered afterwards.
    QVERIFY(QDir::setCurrent(folder));
    if (working == QLatin1String("/gone"))
        QVERIFY(QDir(folder).removeRecursively());
    if (working == QLatin1String("/locked"))
        QVERIFY(::chmod(nativePath(folder).constData(), 0) == 0);
    // Asked while the folder has no permissions at all. If it can still be read, the locked case
    // cannot be produced for this user, and the row is skipped below.
    const bool unreadable = working == QLatin1String("/locked") &&
                            ::access(nativePath(folder).constData(), R_OK) == 0;  // root reads all
    const QString found = platform::firstDialogFolder();
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    // An empty path makes the dialog choose its own first folder, which must be the one
    // firstDialogFolder() names.
    dialog.start(QString());
    const QString opened = dialog.folder();
    // The working folder, the permissions and HOME are put back before the first check, because a
    // failed QCOMPARE or a QSKIP leaves the function. Later tests use the folder and HOME, and the
    // removal of the test folder needs "locked" to be readable again.
    QDir::setCurrent(before);
    ::chmod(nativePath(root.path() + QStringLiteral("/locked")).constData(), 0755);
    qputenv("HOME", home);
    if (unreadable)
        QSKIP("this user reads any folder");
    const QString expected =
        first == QLatin1String("~") ? root.path() + QStringLiteral("/home") : root.path() + first;
    QCOMPARE(found, expected);
    QCOMPARE(opened, expected);
}

void TestFileOpenDialog::hiddenEntriesWithCtrlH() {
    QTemporaryDir folder;
    for (const char* name : {".config/", ".hidden.mp3", "song.mp3", "album/"})
        make(folder.path(), name);
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    dialog.start(folder.path());
    dialog.show();
    QVERIFY(waitForListing(dialog, {"album", "song.mp3"}));
    // Sent to the dialog itself, so the shortcut does not depend on which child has the focus.
    QTest::keyClick(&dialog, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(dialog.hiddenShown());
    // Hidden entries are sorted in with the others: .config leads the folders and .hidden.mp3 the
    // files.
    QVERIFY2(waitForListing(dialog, {".config", "album", ".hidden.mp3", "song.mp3"}),
             qPrintable(listedNames(dialog).join(u',')));
    // Another folder keeps the choice, as the user made it for the dialog.
    dialog.enterFolder(folder.filePath(QStringLiteral(".config")));
    dialog.enterFolder(folder.path());
    QVERIFY(waitForListing(dialog, {".config", "album", ".hidden.mp3", "song.mp3"}));
    QTest::keyClick(&dialog, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(waitForListing(dialog, {"album", "song.mp3"}));
}

// A link is listed as what it points to; one that points nowhere as a broken link, which does
// not open.
void TestFileOpenDialog::linksAreListedAsWhatTheyAre() {
    QTemporaryDir folder;
    make(folder.path(), "real/");
    QFile target(folder.filePath(QStringLiteral("song.mp3")));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write(QByteArray(2048, 'x'));
    target.close();
    const QByteArray base = nativePath(folder.path()) + '/';
    // The targets are relative, so the system resolves them from the folder that holds the link.
    QVERIFY(::symlink("song.mp3", base + "link.mp3") == 0);
    QVERIFY(::symlink("nowhere/gone.mp3", base + "dangling.mp3") == 0);
    QVERIFY(::symlink("real", base + "folder link") == 0);
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    dialog.start(folder.path());
    dialog.show();
    // The link to a folder is sorted among the folders. This order also fixes the row numbers used
    // below: 2 is the broken link, 3 the working one and 4 the song.
    QVERIFY(
        waitForListing(dialog, {"folder link", "real", "dangling.mp3", "link.mp3", "song.mp3"}));
    QAbstractItemModel* model = listOf(dialog)->model();
    const auto cell = [model](int row, int column) {
        return model->index(row, column).data().toString();
    };
    QCOMPARE(cell(0, 2), QStringLiteral("Složka"));
    QCOMPARE(cell(2, 2), QStringLiteral("Nefunkční odkaz"));
    QCOMPARE(cell(2, 1), QString());  // not the 16 bytes of the target's name
    QCOMPARE(cell(3, 2), QStringLiteral("Soubor MP3"));
    // Both rows must show the size of the same 2048 bytes.
    QCOMPARE(cell(3, 1), cell(4, 1));  // the target's size
    // Two empty cells would be equal as well, so the size must also be there.
    QVERIFY(!cell(3, 1).isEmpty());

    QTreeView* list = listOf(dialog);
    list->setCurrentIndex(model->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // The note names the entry that did not open, and the dialog stays for another choice.
    QVERIFY2(noteOf(dialog).contains(QStringLiteral("dangling.mp3")), qPrintable(noteOf(dialog)));
    QVERIFY(dialog.chosenPath().isEmpty());
}

// The first rows come while the folder is still read, with how far the reading is; the whole
// sorted list after them.
void TestFileOpenDialog::bigFolderShowsItsFirstRowsWhileItIsRead() {
    QTemporaryDir folder;
    // Large enough that the lister reports its progress before it is done.
    constexpr int kFiles = 12000;
    for (int i = 0; i < kFiles; ++i)
        make(folder.path(), "track " + QByteArray::number(i) + ".mp3");
    platform::FolderLister lister;
    QStringList order;
    int firstRows = 0;
    qsizetype lastCount = 0;
    // With "this" as the receiver, the function runs in the test's own thread while the event loop
    // turns, so the locals it changes need no lock.
    connect(&lister, &platform::FolderLister::progressed, this,
            [&](const QByteArray&, platform::ListedEntries first, qsizetype read) {
                order << QStringLiteral("progress");
                // A report may carry no rows, only the count read so far; firstRows then keeps its
                // value.
                if (first)
                    firstRows = int(first->size());
                // The count may not go back between reports, and it stays below the total until
                // the final signal.
                QVERIFY(read >= lastCount && read < kFiles);
                lastCount = read;
            });
    platform::ListedEntries all;
    connect(&lister, &platform::FolderLister::listed, this,
            [&](const QByteArray&, platform::ListedEntries entries, bool) {
                order << QStringLiteral("listed");
                all = entries;
            });
    lister.list({nativePath(folder.path()), {}, {}, Qt::AscendingOrder, true});
    // Only the final signal sets the pointer, so this waits for the whole list and not for its
    // first part.
    QTRY_VERIFY_WITH_TIMEOUT(all != nullptr, kWait);
    QVERIFY(order.size() >= 2);
    QCOMPARE(order.front(), QStringLiteral("progress"));
    QCOMPARE(order.back(), QStringLiteral("listed"));
    // The early rows must be a real part of the folder: some of it, but not all.
    QVERIFY(firstRows > 0 && firstRows < kFiles);
    QCOMPARE(int(all->size()), kFiles);
    QCOMPARE(all->front().name, QStringLiteral("track 0.mp3"));
    // As plain text "track 9999.mp3" would come last; with numbers compared as numbers it is
    // 11999.
    QCOMPARE(all->back().name, QStringLiteral("track 11999.mp3"));

    // In the dialog, the note that told of the reading is gone once all is listed.
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    dialog.start(folder.path());
    dialog.show();
    // The first rows alone are fewer than kFiles, so this cannot end on the partial list.
    QTRY_COMPARE_WITH_TIMEOUT(listOf(dialog)->model()->rowCount(), kFiles, kWait);
    QCOMPARE(noteOf(dialog), QString());
}

void TestFileOpenDialog::placesOfTheUser() {
    ByteNamedDir root;
    const QString home = root.path() + QStringLiteral("/home");
    for (const QByteArray& name :
         {QByteArray("home/"), QByteArray("home/Hudba/"), QByteArray("home/Plocha/"),
          QByteArray("home/.config/"), QByteArray("home/.config/gtk-3.0/"),
          QByteArray("home/Caf\xe9/"), QByteArray("elsewhere/"), QByteArray("elsewhere/sub dir/")})
        make(root.path(), name);
    // The file is closed when the function returns, so its text is on disk before the places are
    // read.
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile file(home + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    const QByteArray homeBytes = nativePath(home);
    // The download folder is the home folder itself and Dokumenty is never made, so neither gets a
    // place of its own in the expected list.
    write(".config/user-dirs.dirs",
          "# written by xdg-user-dirs-update\n"
          "XDG_DESKTOP_DIR=\"$HOME/Plocha\"\n"
          "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
          "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n"
          "XDG_MUSIC_DIR=\"$HOME/Hudba\"\n");
    // The first bookmark has no label and is named after its folder; the second has a label and an
    // escaped space. The third repeats Hudba, which stays listed once under its earlier name. The
    // missing folder and the sftp address are left out.
    write(".config/gtk-3.0/bookmarks", "file://" + homeBytes.toPercentEncoding("/") +
                                           "/Caf%E9\n"
                                           "file://" +
                                           nativePath(root.path()).toPercentEncoding("/") +
                                           "/elsewhere/sub%20dir Projekty\n"
                                           "file://" +
                                           homeBytes.toPercentEncoding("/") +
                                           "/Hudba Zase hudba\n"
                                           "file:///no/such/folder\n"
                                           "sftp://server/home\n");
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", homeBytes);
    // With this variable unset, the configuration is looked for in .config under the HOME just
    // set.
    qunsetenv("XDG_CONFIG_HOME");
    const QList<platform::Place> places = platform::dialogPlaces(home);
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    qputenv("HOME", oldHome);
    // Put back only if it was set before, so an unset variable stays unset for the tests that
    // follow.
    if (!oldConfig.isNull())
        qputenv("XDG_CONFIG_HOME", oldConfig);
    QStringList shown;
    for (const platform::Place& place : places) {
        // Media mounted on the machine that runs the test would appear here too, so they are left
        // out of the comparison.
        if (!place.path.startsWith(QLatin1String("/media/")) &&
            !place.path.startsWith(QLatin1String("/run/media/")))
            shown << place.name + QLatin1Char('=') + place.path;
    }
    const QString cafe = pathFromNative(homeBytes + "/Caf\xe9");
    QCOMPARE(shown, (QStringList{QStringLiteral("Domovská složka=") + home,
                                 QStringLiteral("Hudba=") + home + QStringLiteral("/Hudba"),
                                 QStringLiteral("Plocha=") + home + QStringLiteral("/Plocha"),
                                 QString::fromUtf8("Caf\uFFFD=") + cafe,
                                 QStringLiteral("Projekty=") + root.path() +
                                     QStringLiteral("/elsewhere/sub dir"),
                                 QStringLiteral("Kořenová složka /=/")}));
    // The dialog offers them, and a click enters one.
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("placesList"));
    QVERIFY(list);
    // Compared with the full list, including any mounted media filtered out above.
    QCOMPARE(list->count(), int(places.size()));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Hudba"));
    dialog.start(home);
    // The signal is sent directly, so the dialog need not be shown to receive a click.
    emit list->itemClicked(list->item(1));
    QCOMPARE(dialog.folder(), home + QStringLiteral("/Hudba"));
}

void TestFileOpenDialog::removableMediaFromTheMountsTable() {
    // The mounts table writes a space as the octal escape \040, so the expected path has a real
    // space in "USB DISK".
    const QByteArray mounts =
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sdb1 /media/eva/USB\\040DISK vfat rw,nosuid 0 0\n"
        "/dev/sdc1 /run/media/eva/Fotky exfat rw 0 0\n"
        "/dev/sdd1 /run/media/adam/Cizí ext4 rw 0 0\n"
        "/dev/sr0 /media/cdrom0 iso9660 ro 0 0\n"
        "/dev/sde1 /mnt/backup ext4 rw 0 0\n";
    // Kept are the folders of the user eva and the disc mounted directly under /media. Left out
    // are the one that belongs to adam, the system mounts and /mnt/backup.
    QCOMPARE(
        platform::removableMedia(mounts, QStringLiteral("eva")),
        (QList<QString>{QStringLiteral("/media/eva/USB DISK"),
                        QStringLiteral("/run/media/eva/Fotky"), QStringLiteral("/media/cdrom0")}));
}

// What a screen reader says of the two combo boxes: their labels, then what they hold.
void TestFileOpenDialog::comboBoxesAreNamedByTheirLabels() {
    QTemporaryDir folder;
    OpenDialog dialog(nullptr, QString(), kFilter, true);
    dialog.start(folder.path());
    dialog.show();
    for (const auto& [object, name] :
         {std::pair{"locationCombo", "Umístění"}, {"fileTypeCombo", "Soubory typu"}}) {
        auto* combo = dialog.findChild<QComboBox*>(QLatin1String(object));
        QVERIFY(combo);
        // Qt keeps this interface itself, so the test does not delete it.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(combo);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::ComboBox);
        QCOMPARE(face->text(QAccessible::Name), QString::fromUtf8(name));
        QCOMPARE(face->text(QAccessible::Value), combo->currentText());
        // Without this, an empty value would pass the comparison above.
        QVERIFY(!combo->currentText().isEmpty());
        QCOMPARE(face->childCount(), 1);
    }
}

void TestFileOpenDialog::centredOverItsOwnerOnTheScreen() {
    QTemporaryDir folder;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One owner near the middle of the screen, one in its top left corner and one at its bottom
    // right. In the corners the screen's edge may keep the dialog from being centred.
    for (const QPoint& at : {screen.center() - QPoint(170, 170), screen.topLeft(),
                             screen.bottomRight() - QPoint(340, 340)}) {
        QWidget owner;
        owner.setGeometry(QRect(at, QSize(337, 336)));
        owner.show();
        OpenDialog dialog(&owner, QString(), kFilter, true);
        dialog.start(folder.path());
        dialog.show();
        const QRect shown = dialog.frameGeometry();
        QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(shown.x())
                                                        .arg(shown.y())
                                                        .arg(shown.width())
                                                        .arg(shown.height())));
        // Over the owner's centre, as far as the screen lets it be; the room the dialog keeps
        // for a window manager's frame (a title bar above) may move it a little more.
        const QPoint centre = owner.frameGeometry().center();
        const QPoint offset = dialog.geometry().center() - centre;
        // How far a span centred on "middle" would stick out of the range, or 0 if it fits. With
        // middle 168, length 600 and a range from 0 to 1919 it would start at -132, so it has to
        // move by 132.
        const auto pushed = [](int middle, int length, int low, int high) {
            return std::max({0, low - (middle - length / 2), middle + length / 2 - high});
        };
        QVERIFY(qAbs(offset.x()) <=
                pushed(centre.x(), shown.width(), screen.left(), screen.right()) + 12);
        // The vertical allowance is the larger one, 40 against 12, because a title bar takes its
        // room above the dialog.
        QVERIFY(qAbs(offset.y()) <=
                pushed(centre.y(), shown.height(), screen.top(), screen.bottom()) + 40);
    }
}

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestFileOpenDialog)
#include "tst_fileopendialog.moc"
