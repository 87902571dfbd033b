/*
 * Serves one folder listing to a view as a table whose texts are made only when the view asks for
 * them. The list is shared and read-only, so taking a new one in setEntries copies no entries. Row
 * access goes through entry(), which turns a missing list or a row outside it into null, and
 * data() answers that with an empty variant.
 */
#include "platform/filedialog/EntryModel.h"

#include <QDateTime>
#include <QFileIconProvider>

#include "platform/filedialog/EntryOrder.h"

namespace platform {

EntryModel::EntryModel(QObject* parent)
    : QAbstractTableModel(parent), locale_(QLocale::Czech, QLocale::CzechRepublic) {
    // The icons are looked up here because data() runs again for each cell a view paints.
    const QFileIconProvider icons;
    folderIcon_ = icons.icon(QAbstractFileIconProvider::Folder);
    fileIcon_ = icons.icon(QAbstractFileIconProvider::File);
}

void EntryModel::setEntries(ListedEntries entries) {
    // Views drop their indexes and selection between these two calls. A pointer got from entry()
    // points into the old list and must not be used after a reset.
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

const ListedEntry* EntryModel::entry(int row) const {
    // An invalid index has row -1, so the sign is tested before the cast to an unsigned type.
    if (!entries_ || row < 0 || static_cast<std::size_t>(row) >= entries_->size())
        return nullptr;
    return &(*entries_)[static_cast<std::size_t>(row)];
}

// Walks the rows from the top, so the first match wins and an empty model gives -1. The entry
// needs no null test, since each row is below rowCount().
int EntryModel::rowOf(QString ListedEntry::*field, const QString& text) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (entry(row)->*field == text)
            return row;
    }
    return -1;
}

int EntryModel::rowOfName(const QString& name) const {
    return rowOf(&ListedEntry::name, name);
}

int EntryModel::rowOfShown(const QString& shown) const {
    return rowOf(&ListedEntry::shown, shown);
}

int EntryModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no children.
    if (parent.isValid() || !entries_)
        return 0;
    return static_cast<int>(entries_->size());
}

int EntryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kEntryColumns;
}

QVariant EntryModel::data(const QModelIndex& index, int role) const {
    const ListedEntry* shown = entry(index.row());
    if (!shown)
        return {};
    const auto column = static_cast<EntryColumn>(index.column());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (column) {
            case EntryColumn::Name:
                return shown->shown;
            case EntryColumn::Size:
                if (shown->folder || shown->brokenLink)
                    return QString();
                // One decimal, in steps of 1024: 1536 bytes are shown as 1,5 of the next unit,
                // with the Czech comma.
                return locale_.formattedDataSize(shown->size, 1,
                                                 QLocale::DataSizeTraditionalFormat);
            case EntryColumn::Type:
                return entryType(*shown);
            case EntryColumn::Modified:
                return locale_.toString(QDateTime::fromSecsSinceEpoch(shown->modified),
                                        QLocale::ShortFormat);
        }
    }
    if (role == Qt::DecorationRole && column == EntryColumn::Name)
        return shown->folder ? folderIcon_ : fileIcon_;
    if (role == Qt::TextAlignmentRole && column == EntryColumn::Size)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant EntryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (static_cast<EntryColumn>(section)) {
        case EntryColumn::Name:
            return QStringLiteral("Název");
        case EntryColumn::Size:
            return QStringLiteral("Velikost");
        case EntryColumn::Type:
            return QStringLiteral("Typ");
        case EntryColumn::Modified:
            return QStringLiteral("Datum změny");
    }
    // Reached for a section beyond the four columns.
    return {};
}

}  // namespace platform
