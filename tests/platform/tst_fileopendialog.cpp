// The open dialog's filters as the user sees and uses them.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/FileOpenDialog.h"
#include "platform/FileOpenDialogIcons.h"

namespace {

// The names the dialog's list shows now, sorted.
QStringList listedNames(QFileDialog& dialog) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view || !view->model())
        return {};
    QStringList names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

// The dialog once it is open and modal, or null when the deadline has passed.
QFileDialog* waitForOpenDialog(const QDeadlineTimer& deadline) {
    QFileDialog* open = nullptr;
    while (!(open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) &&
           !deadline.hasExpired())
        QTest::qWait(20);
    return open;
}

}  // namespace

class TestFileOpenDialog : public QObject {
    Q_OBJECT
private slots:
    void filtersListWhatTheyName();
    void returnInTheCompletionListLeavesNoPopupOpen();
    void entriesOfOneKindShareQtsTypeName_data();
    void entriesOfOneKindShareQtsTypeName();
};

void TestFileOpenDialog::filtersListWhatTheyName() {
    QTemporaryDir folder;
    for (const char* name : {"README", "song.mp3", "LOUD.MP3", "notes.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    platform::FileOpenDialog dialog(nullptr);
    dialog.Filter = QStringLiteral("MP3 soubory (*.mp3)|*.mp3|Všechny soubory (*.*)|*.*|");
    dialog.Flags = platform::FileOpenDialog::FileMustExist;
    dialog.InitDir = folder.path();

    QStringList shownFilters;
    QList<QStringList> listed;  // per filter, once the list holds what that filter lets through
    const QList<QStringList> expected{{"LOUD.MP3", "song.mp3"},
                                      {"LOUD.MP3", "README", "notes.txt", "song.mp3"}};
    QTimer::singleShot(0, [&] {
        const QDeadlineTimer deadline(30000);
        QFileDialog* open = waitForOpenDialog(deadline);
        if (!open)
            return;
        if (auto* combo = open->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < combo->count(); ++i)
                shownFilters << combo->itemText(i);
        }
        for (int i = 0; i < open->nameFilters().size() && i < expected.size(); ++i) {
            open->selectNameFilter(open->nameFilters()[i]);
            // The folder is read by a thread of its own: wait for the list to fill.
            while (listedNames(*open) != expected[i] && !deadline.hasExpired())
                QTest::qWait(20);
            listed << listedNames(*open);
        }
        open->reject();
    });
    QVERIFY(!dialog.ShowOpen());
    QCOMPARE(shownFilters,
             (QStringList{"MP3 soubory (*.mp3)", QString::fromUtf8("Všechny soubory (*.*)")}));
    QCOMPARE(listed, expected);
}

// Return in the name completion list ends the dialog. A popup left open then keeps the pointer
// grabbed after the dialog is gone, so the next click on another window would be lost.
void TestFileOpenDialog::returnInTheCompletionListLeavesNoPopupOpen() {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("song.mp3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    platform::FileOpenDialog dialog(nullptr);
    dialog.Filter = QStringLiteral("MP3 soubory (*.mp3)|*.mp3|");
    dialog.Flags = platform::FileOpenDialog::FileMustExist;
    dialog.InitDir = folder.path();

    bool completionShown = false;
    bool popupOpenAtHide = true;
    QTimer::singleShot(0, [&] {
        const QDeadlineTimer deadline(30000);
        QFileDialog* open = waitForOpenDialog(deadline);
        if (!open)
            return;
        auto* name = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            open->reject();
            return;
        }
        // The folder is read by a thread of its own; the names complete once it is read.
        while (listedNames(*open) != QStringList{"song.mp3"} && !deadline.hasExpired())
            QTest::qWait(20);
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("song.mp3"));
        QWidget* popup = nullptr;
        while (!(popup = QApplication::activePopupWidget()) && !deadline.hasExpired())
            QTest::qWait(20);
        completionShown = popup != nullptr;
        if (!popup) {
            open->reject();
            return;
        }
        // The dialog has just hidden itself when it tells that it finished.
        QObject watch;
        QObject::connect(open, &QDialog::finished, &watch,
                         [&] { popupOpenAtHide = QApplication::activePopupWidget() != nullptr; });
        QTest::keyClick(popup, Qt::Key_Return);
        if (open->isVisible())
            open->reject();
    });
    dialog.ShowOpen();
    QVERIFY(completionShown);
    QVERIFY(!popupOpenAtHide);
    QCOMPARE(dialog.FileName, folder.filePath(QStringLiteral("song.mp3")));
}

void TestFileOpenDialog::entriesOfOneKindShareQtsTypeName_data() {
    QTest::addColumn<QStringList>("names");  // made in this order; a trailing slash: a folder
    QTest::addColumn<QString>("expected");   // empty: what Qt's own provider says of the last
    QTest::newRow("a suffix, any letter case") << QStringList{"one.mp3", "TWO.MP3"} << QString();
    QTest::newRow("folders, also one named like a file")
        << QStringList{"Music/", "album.mp3/"} << QString();
    QTest::newRow("a file named like the folder before it")
        << QStringList{"album.mp3/", "song.mp3"} << QString();
    QTest::newRow("no suffix") << QStringList{"README", "LICENSE"}
                               << QCoreApplication::translate("QAbstractFileIconProvider", "File");
}

// The open dialog's list names each entry's type once per kind of entry: every entry gets
// what Qt's own provider says of its kind.
void TestFileOpenDialog::entriesOfOneKindShareQtsTypeName() {
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    const platform::FileOpenDialogIcons icons;
    QString last;
    for (const QString& name : names) {
        if (name.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir(folder.path()).mkdir(name.chopped(1)));
        } else {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        last = icons.type(QFileInfo(folder.filePath(name)));
    }
    if (expected.isEmpty())
        expected = QFileIconProvider().type(QFileInfo(folder.filePath(names.back())));
    QCOMPARE(last, expected);
    QVERIFY(!icons.icon(QFileInfo(folder.filePath(names.back()))).isNull());
}

QTEST_MAIN(TestFileOpenDialog)
#include "tst_fileopendialog.moc"
