#pragma once

#include <QCollator>
#include <Qt>

#include <functional>
#include <vector>

#include "platform/filedialog/ListedEntry.h"

namespace platform {

// The columns of the dialog's list, in their order.
enum class EntryColumn { Name, Size, Type, Modified };
constexpr int kEntryColumns = 4;

// The type shown for an entry: its kind, for a file by its suffix; a link to nothing says so.
QString entryType(const ListedEntry& entry);

// The collator the names are sorted by: as people read them (letter case aside, "track 2"
// before "track 10"), in the user's language, or without one (the C locale, which compares
// code points) in the program's own. A collator is used on one thread only.
QCollator makeNameCollator();

// Sorts the entries as the list shows them: folders first, then files, each group by the
// column in the order given; equal values by name. When `stop` says so while the names are
// collated, the entries are left as they are.
void sortEntries(std::vector<ListedEntry>& entries, EntryColumn column, Qt::SortOrder order,
                 const QCollator& collator, const std::function<bool()>& stop = {});

}  // namespace platform
