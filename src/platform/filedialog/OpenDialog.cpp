/*
 * Runs the modal file-open dialog: it turns what the user does into a current folder, asks the
 * lister for that folder's entries and ends with one chosen path. Each change of folder goes
 * through enterFolder, which empties the list and requests a listing with read set; a change of
 * order, type or hidden entries requests one without it. Answers come back by signal to
 * takeProgress and takeListing, which drop those for a folder no longer shown. Nothing is listed
 * until start or enterFolder is called. An activated row or a typed name leads into a folder, to a
 * note, or to chosen_ and QDialog::accept.
 */
#include "platform/filedialog/OpenDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/filedialog/EntryModel.h"
#include "platform/filedialog/FolderLister.h"
#include "platform/filedialog/NamedComboBox.h"
#include "platform/filedialog/Places.h"
#include "platform/filedialog/StartFolder.h"
#include "platform/filedialog/TypedPath.h"
#include "platform/files/FileStatus.h"
#include "platform/media/NativePath.h"

namespace platform {

namespace {

// The size where the screen has room for it; placeOverOwner cuts it down where it has not.
constexpr QSize kPreferredSize(760, 480);

// The root is its own parent: "/a/b" gives "/a", while "/a" and "/" both give "/". The path must
// not end in a slash, or only that slash would be cut off.
QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The root already ends in a slash, so "/" and "tmp" give "/tmp" and not "//tmp".
QString childOf(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}  // namespace

// buildWidgets fills the type box from filters_, the places from home_ and the tree from model_,
// so all three have to be set before it runs.
OpenDialog::OpenDialog(QWidget* parent, const QString& title, const QString& filter, bool mustExist)
    : QDialog(parent),
      filters_(parseNameFilters(filter)),
      mustExist_(mustExist),
      home_(homeFolder()),
      model_(new EntryModel(this)),
      lister_(new FolderLister(this)) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    buildWidgets();
    connect(lister_, &FolderLister::listed, this, &OpenDialog::takeListing);
    connect(lister_, &FolderLister::progressed, this, &OpenDialog::takeProgress);
}

// The model and the lister are children of the dialog, deleted only after this body has run, so
// both are still alive here.
OpenDialog::~OpenDialog() {
    // The listing goes before the lister's thread ends, which gives back the memory it took.
    model_->setEntries({});
}

void OpenDialog::buildWidgets() {
    auto* parentButton = new QToolButton(this);
    parentButton->setObjectName(QStringLiteral("parentButton"));
    parentButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    parentButton->setToolTip(QStringLiteral("Nadřazená složka (Alt+šipka nahoru)"));
    parentButton->setAccessibleName(QStringLiteral("Nadřazená složka"));
    connect(parentButton, &QToolButton::clicked, this, &OpenDialog::goToParent);
    auto* homeButton = new QToolButton(this);
    homeButton->setObjectName(QStringLiteral("homeButton"));
    homeButton->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    homeButton->setToolTip(QStringLiteral("Domovská složka"));
    homeButton->setAccessibleName(QStringLiteral("Domovská složka"));
    connect(homeButton, &QToolButton::clicked, this, [this] { enterFolder(home_); });

    location_ = new NamedComboBox(this);
    location_->setObjectName(QStringLiteral("locationCombo"));
    location_->setAccessibleName(QStringLiteral("Umístění"));
    location_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // activated comes only from the user's own choice, so showLocation can refill the box without
    // entering a folder again. The path is taken from the item's data, as its text is only the
    // form for display.
    connect(location_, &QComboBox::activated, this,
            [this](int index) { enterFolder(location_->itemData(index).toString()); });
    auto* locationLabel = new QLabel(QStringLiteral("&Umístění:"), this);
    locationLabel->setBuddy(location_);

    places_ = new QListWidget(this);
    places_->setObjectName(QStringLiteral("placesList"));
    places_->setAccessibleName(QStringLiteral("Místa"));
    for (const Place& place : dialogPlaces(home_)) {
        auto* item = new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon), place.name);
        // The exact path travels with the item, since its text may be a bookmark's label.
        item->setData(Qt::UserRole, place.path);
        item->setToolTip(displayPath(place.path));
        places_->addItem(item);
    }
    connect(places_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { enterFolder(item->data(Qt::UserRole).toString()); });
    // A single click enters a place too, not only Return on it.
    connect(places_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { enterFolder(item->data(Qt::UserRole).toString()); });

    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("fileList"));
    list_->setAccessibleName(QStringLiteral("Obsah složky"));
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);  // the view never measures every row
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setModel(model_);
    // The filter sees the tree's keys before the tree does, so that eventFilter can take
    // Backspace.
    list_->installEventFilter(this);
    QHeaderView* header = list_->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Set before the signal is connected: requestListing reads types_, which does not exist yet at
    // this point.
    header->setSortIndicator(0, Qt::AscendingOrder);
    header->resizeSection(0, 250);
    header->resizeSection(1, 80);
    header->resizeSection(2, 90);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                // The header's column number is taken as an EntryColumn as it is, so the enum has
                // to number the columns as the model does. The tree sorts nothing itself; the
                // entries come back from the lister in the new order.
                column_ = static_cast<EntryColumn>(column);
                order_ = order;
                requestListing(false);
            });
    connect(list_, &QTreeView::activated, this,
            [this](const QModelIndex& index) { activateRow(index.row()); });
    // setModel gives the tree a new selection model, so this connection has to come after it.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { selectionToName(); });

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("noteLabel"));
    note_->setWordWrap(true);
    note_->hide();

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("fileNameEdit"));
    name_->setAccessibleName(QStringLiteral("Název souboru"));
    connect(name_, &QLineEdit::returnPressed, this, [this] { openTyped(name_->text()); });
    // The completion list holds the few names that start as typed, found anew at each edit:
    // Qt's completer on the whole list would filter every entry, which takes a second on a
    // big folder.
    completions_ = new QStringListModel(this);
    completer_ = new QCompleter(completions_, this);
    // Agrees with offerCompletions, which ignores case as well; a completer that minded case would
    // drop names found there.
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    name_->setCompleter(completer_);
    connect(name_, &QLineEdit::textEdited, this, &OpenDialog::offerCompletions);
    // Only the note on a missing file goes at an edit. The texts are compared so that a note about
    // reading the folder, which may have replaced it, stays.
    connect(name_, &QLineEdit::textEdited, this, [this] {
        if (!missingNote_.isEmpty() && note_->text() == missingNote_)
            tell(QString());
    });
    auto* nameLabel = new QLabel(QStringLiteral("&Název souboru:"), this);
    nameLabel->setBuddy(name_);

    types_ = new NamedComboBox(this);
    types_->setObjectName(QStringLiteral("fileTypeCombo"));
    types_->setAccessibleName(QStringLiteral("Soubory typu"));
    for (const NameFilter& choice : filters_)
        types_->addItem(choice.description);
    // Connected after the types are added: the first item moves the index from -1 to 0, which
    // would ask for a listing before there is a folder.
    connect(types_, &QComboBox::currentIndexChanged, this, [this] { requestListing(false); });
    auto* typesLabel = new QLabel(QStringLiteral("Soubory &typu:"), this);
    typesLabel->setBuddy(types_);

    // Return is the name field's and the list's own; no button takes it from them.
    auto* openButton = new QPushButton(QStringLiteral("&Otevřít"), this);
    openButton->setObjectName(QStringLiteral("openButton"));
    openButton->setAutoDefault(false);
    connect(openButton, &QPushButton::clicked, this, &OpenDialog::accept);
    auto* cancelButton = new QPushButton(QStringLiteral("Zrušit"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &OpenDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(locationLabel);
    top->addWidget(location_, 1);
    top->addWidget(parentButton);
    top->addWidget(homeButton);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(places_);
    splitter->addWidget(list_);
    // Extra width goes to the file list; the places keep theirs.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 570});

    auto* bottom = new QGridLayout;
    bottom->addWidget(nameLabel, 0, 0);
    bottom->addWidget(name_, 0, 1);
    bottom->addWidget(openButton, 0, 2);
    bottom->addWidget(typesLabel, 1, 0);
    bottom->addWidget(types_, 1, 1);
    bottom->addWidget(cancelButton, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addWidget(note_);
    layout->addLayout(bottom);

    auto* up = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
    connect(up, &QShortcut::activated, this, &OpenDialog::goToParent);
    auto* hidden = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(hidden, &QShortcut::activated, this, [this] { setHiddenShown(!hiddenShown_); });

    setTabOrder(name_, types_);
    resize(kPreferredSize);
    name_->setFocus();
}

// The folder is entered first because enterFolder clears toSelect_. The row itself is selected
// later, when the entries arrive.
void OpenDialog::start(const QString& initial) {
    const DialogStart start = dialogStart(initial);
    enterFolder(start.folder);
    if (!start.selected.isEmpty()) {
        name_->setText(displayPath(start.selected));
        name_->selectAll();  // typing replaces it
        toSelect_ = start.selected;
    }
}

// The one place where folder_ changes. A trailing slash is cut, so "/a/" becomes "/a" while "/"
// stays, as parentOf and goToParent need a path without one.
void OpenDialog::enterFolder(const QString& folder) {
    folder_ = folder.size() > 1 && folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    toSelect_.clear();
    tell(QString());
    loadingTold_ = false;
    // Emptied at once: activateRow joins a row's name to folder_, so an old row activated now
    // would give a path in the wrong folder.
    model_->setEntries({});
    showLocation();
    requestListing(true);
}

void OpenDialog::setHiddenShown(bool shown) {
    if (shown == hiddenShown_)
        return;
    hiddenShown_ = shown;
    requestListing(false);
}

// Gathers everything that decides a listing from the dialog's present state, so a caller changes
// its field first and calls this after. read is true only for a folder just entered.
void OpenDialog::requestListing(bool read) {
    FolderLister::Request request;
    request.folder = nativePath(folder_);
    // The index is -1 when the filter text gave no types; the request then keeps its default
    // filter.
    const int type = types_->currentIndex();
    if (type >= 0 && type < filters_.size())
        request.filter = filters_[type];
    request.column = column_;
    request.order = order_;
    request.read = read;
    request.hidden = hiddenShown_;
    lister_->list(std::move(request));
}

void OpenDialog::takeProgress(const QByteArray& folder, ListedEntries first, qsizetype read) {
    // The user may have moved on since the request was sent. The comparison uses native bytes, the
    // form in which requestListing named the folder.
    if (folder != nativePath(folder_))
        return;
    // Only a report that brings entries fills the list; the others just move the count. toSelect_
    // is kept here, since the name may not be among these first entries and takeListing has to
    // look for it again.
    if (first) {
        model_->setEntries(std::move(first));
        if (!toSelect_.isEmpty())
            selectRow(model_->rowOfName(toSelect_));
    }
    // The count is for the eye; a screen reader hears only that the folder is being read.
    const QString reading = QStringLiteral("Načítá se obsah složky…");
    if (!loadingTold_)
        tell(reading);
    // Changes the visible text alone and leaves the accessible name that tell has set. A count of
    // 12000 is written the Czech way, as "12 000".
    note_->setText(QStringLiteral("%1 (%2 položek)")
                       .arg(reading, QLocale(QLocale::Czech).toString(qint64(read))));
    loadingTold_ = true;
}

void OpenDialog::takeListing(const QByteArray& folder, ListedEntries entries, bool readable) {
    if (folder != nativePath(folder_))
        return;
    // Another order or filter of the same folder keeps the entry the user is on.
    QString keep = toSelect_;
    // Read before setEntries replaces the entries that the current row points to. With no current
    // row the index is invalid and its row is -1, hence the test of the pointer.
    if (keep.isEmpty()) {
        if (const ListedEntry* current = model_->entry(list_->currentIndex().row()))
            keep = current->name;
    }
    model_->setEntries(std::move(entries));
    // A folder that cannot be read gets its own note. Otherwise the note is emptied only if
    // takeProgress has told of the reading, so a quick change of order does not wipe a note on a
    // missing file.
    if (!readable)
        tell(QStringLiteral("Obsah této složky nelze přečíst."));
    else if (loadingTold_)
        tell(QString());
    loadingTold_ = false;
    if (!keep.isEmpty())
        selectRow(model_->rowOfName(keep));
    // The wish holds for one full listing; later ones of this folder follow the user's current row
    // instead.
    toSelect_.clear();
}

// A negative row means the name is not listed, and the selection then stays as it is.
void OpenDialog::selectRow(int row) {
    if (row < 0)
        return;
    const QModelIndex index = model_->index(row, 0);
    // The selection model signals the change from within setCurrentIndex, so the flag covers just
    // that call. Without it selectionToName would overwrite the name the user is typing.
    selecting_ = true;
    list_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selecting_ = false;
    list_->scrollTo(index);
}

// A folder leaves the field alone, so a typed name survives moving over folders. The field gets
// the shown form, which shownNameIn turns back into the exact name.
void OpenDialog::selectionToName() {
    if (selecting_)
        return;
    const ListedEntry* current = model_->entry(list_->currentIndex().row());
    if (current && !current->folder)
        name_->setText(current->shown);
}

// Enters a folder, or ends the dialog with a file. A row without an entry, such as -1 when nothing
// is current, does nothing.
void OpenDialog::activateRow(int row) {
    const ListedEntry* entry = model_->entry(row);
    if (!entry)
        return;
    // Built from the exact name, not the shown one, and before enterFolder empties the model that
    // entry points into.
    const QString path = childOf(folder_, entry->name);
    if (entry->folder) {
        name_->clear();
        enterFolder(path);
        return;
    }
    if (entry->brokenLink) {
        tell(QStringLiteral("Odkaz „%1“ vede na soubor, který neexistuje.").arg(entry->shown));
        return;
    }
    // The path is set before the dialog ends, for the caller to read. The base class's accept is
    // named outright because the dialog's own would go back to openTyped; the base's still ends in
    // done below.
    chosen_ = path;
    QDialog::accept();
}

void OpenDialog::goToParent() {
    if (folder_ == QLatin1String("/"))
        return;
    // Taken before enterFolder changes folder_ and stored after it has cleared toSelect_. From
    // "/home/a" the name is "a", so "/home" opens with that row selected.
    const QString left = folder_.mid(folder_.lastIndexOf(QLatin1Char('/')) + 1);
    enterFolder(parentOf(folder_));
    toSelect_ = left;  // back where the user came from
}

// Looks through the rows from the top and stops at 100 matches. Empty text would match every name,
// and text with a slash is a path rather than a name in this folder, so both leave the list empty.
void OpenDialog::offerCompletions(const QString& typed) {
    constexpr int kMostOffered = 100;
    QStringList names;
    if (!typed.isEmpty() && !typed.contains(QLatin1Char('/'))) {
        for (int row = 0; row < model_->rowCount() && names.size() < kMostOffered; ++row) {
            const QString& shown = model_->entry(row)->shown;
            if (shown.startsWith(typed, Qt::CaseInsensitive))
                names.append(shown);
        }
    }
    completions_->setStringList(names);
}

// Lists the folder and all its parents, nearest first: "/home/a" gives "/home/a", "/home" and "/".
// Each step shortens the path until parentOf yields the root, which ends the loop.
void OpenDialog::showLocation() {
    location_->clear();
    for (QString path = folder_;; path = parentOf(path)) {
        location_->addItem(style()->standardIcon(QStyle::SP_DirIcon), displayPath(path), path);
        if (path == QLatin1String("/"))
            break;
    }
    location_->setCurrentIndex(0);
}

// Finds the exact name behind a shown one, or none.
std::optional<QString> OpenDialog::shownNameIn(const QString& folder, const QString& shown) const {
    // The folder on show is known without reading it again.
    if (folder == folder_) {
        // An exact name goes before one that only looks the same, as different names may be shown
        // alike. A miss is not final: the list may still be loading, or the type or the hidden
        // setting may keep the entry out, so the folder itself is asked next.
        int row = model_->rowOfName(shown);
        if (row < 0)
            row = model_->rowOfShown(shown);
        if (row >= 0)
            return model_->entry(row)->name;
    }
    return findShownName(folder, shown);
}

// The common way to open for Return in the name field and for the button. It may leave the dialog
// open, when the text names a folder or a file that is not there.
void OpenDialog::openTyped(const QString& text) {
    if (name_->text() != text)
        name_->setText(text);
    // An empty field acts on the list's current row. This lets the button enter a selected folder,
    // whose name selectionToName does not put in the field.
    if (text.isEmpty()) {
        activateRow(list_->currentIndex().row());
        return;
    }
    // The lookup is handed over so that a name typed as it is shown can be resolved to its exact
    // bytes.
    const QString path = typedPath(
        text, folder_, home_,
        [this](const QString& folder, const QString& shown) { return shownNameIn(folder, shown); });
    if (isFolder(path)) {
        name_->clear();
        enterFolder(path);
        return;
    }
    // Without mustExist_ a path that is not there is accepted and chosen like any other.
    if (mustExist_ && !pathExists(path)) {
        missingNote_ = QStringLiteral("Soubor „%1“ neexistuje. Zkontrolujte název souboru.")
                           .arg(displayPath(text));
        tell(missingNote_);
        name_->setFocus();
        name_->selectAll();
        return;
    }
    chosen_ = path;
    QDialog::accept();
}

void OpenDialog::accept() {
    openTyped(name_->text());
}

// The accessible name changes along with the text, so that a screen reader gets the same note. An
// empty note hides the label and gives its room to the list.
void OpenDialog::tell(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    note_->setAccessibleName(note);
}

// The popup already open is noted before the dialog can open its own, for done to leave it alone.
// A spontaneous event comes from the window system, as on restoring a minimized window, and must
// not move a dialog the user has placed.
void OpenDialog::showEvent(QShowEvent* event) {
    popupBefore_ = QApplication::activePopupWidget();
    if (!event->spontaneous())
        placeOverOwner();
    QDialog::showEvent(event);
}

// Centred over the owner's window and wholly on its screen, frame included: at a large scale
// the dialog shrinks to the screen rather than reaching past it, its buttons out of reach.
void OpenDialog::placeOverOwner() {
    // The window manager's frame is not known before the dialog is mapped; this much is kept
    // for a title bar and borders.
    const QMargins frame(6, 30, 6, 6);
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize room = available.size().shrunkBy(frame);
    // An area of 640 by 400 leaves room for 628 by 364, and the dialog shrinks to that. The
    // minimum hint may raise the size again, but the last bound lets the room win.
    const QSize size = kPreferredSize.boundedTo(room).expandedTo(minimumSizeHint()).boundedTo(room);
    resize(size);
    // The frame is counted in for the placing: 760 by 480 becomes 772 by 516.
    QRect outer(QPoint(), size.grownBy(frame));
    outer.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center()
                                                 : available.center());
    // right() is the last column inside, hence the 1: on a screen from 0 to 1919 a width of 772
    // allows a left edge from 0 to 1148. The max keeps the upper bound from falling below the
    // lower, which std::clamp does not allow.
    outer.moveLeft(std::clamp(outer.left(), available.left(),
                              std::max(available.left(), available.right() + 1 - outer.width())));
    outer.moveTop(std::clamp(outer.top(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - outer.height())));
    // move places a window by its frame's corner, so the outer rectangle's corner is the right
    // one.
    move(outer.topLeft());
}

// Return on a name while the name completion list is open ends the dialog with the list
// still open. The list holds the pointer grab until the dialog is destroyed, and the window
// system only hears of its end when the program is back in its event loop: a click on
// another window until then is lost. So the dialog hides the popups opened while it ran
// (every popup then is its own, as it is modal) before it hides itself.
void OpenDialog::done(int result) {
    // With each popup hidden the one beneath it becomes the active one, so the loop works down to
    // popupBefore_ or to none.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (popup == popupBefore_)
            break;
        popup->hide();
    }
    QDialog::done(result);
}

// Plain Backspace in the list goes to the parent folder; in the name field it still deletes, as
// only the list is watched. Returning true keeps the key from the tree, at the root too, where
// goToParent does nothing.
bool OpenDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
            goToParent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace platform
