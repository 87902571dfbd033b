#pragma once

#include <Qt>

#include <vector>

#include "platform/filedialog/FolderEntry.h"

namespace platform {

// The columns of the dialog's list, in their order.
enum class EntryColumn { Name, Size, Type, Modified };
constexpr int kEntryColumns = 4;

// The type shown for an entry: its kind, for a file by its suffix.
QString entryType(const FolderEntry& entry);

// Sorts the entries as the list shows them: folders first, then files, each group by the
// column in the order given; equal values by name. Names compare as people read them (letter
// case aside, "track 2" before "track 10"), as the user's locale orders them.
void sortEntries(std::vector<FolderEntry>& entries, EntryColumn column, Qt::SortOrder order);

}  // namespace platform
