/*
 * Decides how entries are named by type and in what order they are listed. sortEntries first makes
 * the keys it compares by, then sorts row numbers against them, and only at the end moves the
 * entries into their new places. Until that last step the caller's list is untouched, which is
 * what lets it stop early.
 */
#include "platform/filedialog/EntryOrder.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

namespace platform {

QCollator makeNameCollator() {
    const QLocale system = QLocale::system();
    QCollator collator(system.language() == QLocale::C ? QLocale(QLocale::Czech) : system);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QString entryType(const ListedEntry& entry) {
    if (entry.folder)
        return QStringLiteral("Složka");
    if (entry.brokenLink)
        return QStringLiteral("Nefunkční odkaz");
    // A shown name with the suffix "mp3" gives "Soubor MP3".
    const QString suffix = suffixOf(entry.shown);
    if (suffix.isEmpty())
        return QStringLiteral("Soubor");
    return QStringLiteral("Soubor %1").arg(suffix.toUpper());
}

void sortEntries(std::vector<ListedEntry>& entries, EntryColumn column, Qt::SortOrder order,
                 const QCollator& collator, const std::function<bool()>& stop) {
    // The keys are made once an entry: comparing them is cheap, collating names is not.
    std::vector<QCollatorSortKey> names;
    names.reserve(entries.size());
    for (const ListedEntry& entry : entries) {
        // Asked at 0, 256, 512 and so on, as the size of names counts the keys made so far.
        if (stop && names.size() % 256 == 0 && stop())
            return;
        names.push_back(collator.sortKey(entry.shown));
    }
    std::vector<QString> types;
    // Case folding makes the comparison of types ignore letter case; other columns skip this work.
    if (column == EntryColumn::Type) {
        types.reserve(entries.size());
        for (const ListedEntry& entry : entries)
            types.push_back(entryType(entry).toCaseFolded());
    }

    // Row numbers are sorted instead of entries because the keys are found by an entry's first
    // position.
    std::vector<std::size_t> rows(entries.size());
    std::iota(rows.begin(), rows.end(), std::size_t{0});
    const auto byName = [&](std::size_t a, std::size_t b) {
        const int nameOrder = names[a].compare(names[b]);
        if (nameOrder != 0)
            return nameOrder < 0;
        return entries[a].name < entries[b].name;  // names alike to the collator stay apart
    };
    const bool descending = order == Qt::DescendingOrder;
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
        const ListedEntry& x = entries[a];
        const ListedEntry& y = entries[b];
        // Tested before the direction is looked at, so folders stay on top in descending order
        // too.
        if (x.folder != y.folder)
            return x.folder;
        int by = 0;
        switch (column) {
            case EntryColumn::Name:
                break;
            case EntryColumn::Size:
                by = x.size < y.size ? -1 : (x.size > y.size ? 1 : 0);
                break;
            case EntryColumn::Type:
                by = types[a].compare(types[b]);
                break;
            case EntryColumn::Modified:
                by = x.modified < y.modified ? -1 : (x.modified > y.modified ? 1 : 0);
                break;
        }
        // Descending turns the comparison round rather than negating it: a negated "less" would be
        // true for equal values, which std::stable_sort does not allow.
        if (by != 0)
            return descending ? by > 0 : by < 0;
        // Folders all have equal sizes from readFolder, for example, so sorting by size orders
        // them by name, backwards when descending.
        return descending ? byName(b, a) : byName(a, b);
    });

    std::vector<ListedEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t row : rows)
        sorted.push_back(std::move(entries[row]));
    entries = std::move(sorted);
}

}  // namespace platform
