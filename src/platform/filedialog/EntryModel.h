#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QLocale>

#include "platform/filedialog/ListedEntry.h"

namespace platform {

// The open dialog's list of one folder's entries, as sorted by the lister: name, size, type
// and date modified. A new listing replaces the whole list in one reset, which costs the same
// for ten entries and for fifty thousand.
class EntryModel : public QAbstractTableModel {
public:
    explicit EntryModel(QObject* parent = nullptr);

    void setEntries(ListedEntries entries);
    const ListedEntry* entry(int row) const;
    // The row of the entry with this name (in pathFromNative's form), or -1.
    int rowOfName(const QString& name) const;
    // The row of the first entry shown with this text, or -1.
    int rowOfShown(const QString& shown) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int rowOf(QString ListedEntry::*field, const QString& text) const;

    ListedEntries entries_;
    QIcon folderIcon_;  // one icon a kind of entry, looked up once
    QIcon fileIcon_;
    QLocale locale_;
};

}  // namespace platform
