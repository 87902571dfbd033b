#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "platform/filedialog/EntryOrder.h"
#include "platform/filedialog/ListedEntry.h"
#include "platform/filedialog/NameFilters.h"

class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QListWidget;
class QStringListModel;
class QTreeView;

namespace platform {

class EntryModel;
class FolderLister;

// The program's modal file-open dialog: a folder's folders and files (those the chosen type
// lets through), listed and sorted on a thread of its own, and a name field that takes a name,
// a relative or a full path. Names that are not UTF-8 are shown with replacement characters
// and chosen by their exact bytes. All paths it takes and gives are in the lossless form of
// pathFromNative.
class OpenDialog : public QDialog {
    Q_OBJECT
public:
    OpenDialog(QWidget* parent, const QString& title, const QString& filter, bool mustExist);
    ~OpenDialog() override;

    // Opens at a folder, or at a file's folder with the file selected; a path that is not
    // there opens at its nearest existing parent, and without any at the home folder.
    void start(const QString& initial);

    QString folder() const { return folder_; }
    void enterFolder(const QString& folder);
    // Acts on the name field's text as Return in it does: opens the file it names, or enters
    // the folder it names.
    void openTyped(const QString& text);
    // Hidden entries (a leading dot) listed too; Ctrl+H switches.
    void setHiddenShown(bool shown);
    bool hiddenShown() const { return hiddenShown_; }
    // The file chosen, once the dialog was accepted.
    QString chosenPath() const { return chosen_; }

    // Opens what the name field says, as the "Otevřít" button.
    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void placeOverOwner();
    void requestListing(bool read);
    void takeListing(const QByteArray& folder, ListedEntries entries, bool readable);
    void takeProgress(const QByteArray& folder, ListedEntries first, qsizetype read);
    void activateRow(int row);
    void goToParent();
    void showLocation();
    void selectRow(int row);
    void selectionToName();
    void offerCompletions(const QString& typed);
    std::optional<QString> shownNameIn(const QString& folder, const QString& shown) const;
    void tell(const QString& note);

    QList<NameFilter> filters_;
    bool mustExist_;
    QString home_;
    QString folder_;
    QString chosen_;
    QString missingNote_;  // the note on a missing file, gone as the name is edited
    QString toSelect_;     // the name to select once the folder is listed
    EntryColumn column_ = EntryColumn::Name;
    Qt::SortOrder order_ = Qt::AscendingOrder;
    bool selecting_ = false;  // the program, not the user, moves the selection
    bool hiddenShown_ = false;
    bool loadingTold_ = false;  // the note tells how far a big folder is read

    EntryModel* model_;
    FolderLister* lister_;
    QComboBox* location_ = nullptr;
    QListWidget* places_ = nullptr;
    QTreeView* list_ = nullptr;
    QLabel* note_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* types_ = nullptr;
    QCompleter* completer_ = nullptr;
    QStringListModel* completions_ = nullptr;
    const QWidget* popupBefore_ = nullptr;
};

}  // namespace platform
