// The open dialog's filters as the user sees and uses them.
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/FileOpenDialog.h"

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

}  // namespace

class TestFileOpenDialog : public QObject {
    Q_OBJECT
private slots:
    void filtersListWhatTheyName();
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
        QFileDialog* open = nullptr;
        const QDeadlineTimer deadline(30000);
        while (!(open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) &&
               !deadline.hasExpired())
            QTest::qWait(20);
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

QTEST_MAIN(TestFileOpenDialog)
#include "tst_fileopendialog.moc"
