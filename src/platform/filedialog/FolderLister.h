#pragma once

#include <QByteArray>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>

#include "platform/filedialog/EntryOrder.h"
#include "platform/filedialog/ListedEntry.h"
#include "platform/filedialog/NameFilters.h"

namespace platform {

// Lists folders for the open dialog on a thread of its own: reads the folder, keeps the files
// the filter lets through and sorts the entries there, so the UI thread only takes the
// result. A big folder shows its first rows and how far the reading is while it is read. Only
// the answers to the latest request are delivered; an earlier one still running stops early
// and is dropped.
class FolderLister : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray folder;
        NameFilter filter;
        EntryColumn column = EntryColumn::Name;
        Qt::SortOrder order = Qt::AscendingOrder;
        // False: the folder's entries as last read serve again (another filter or order).
        bool read = true;
        bool hidden = false;  // hidden entries (a leading dot) listed too
    };

    explicit FolderLister(QObject* parent = nullptr);
    ~FolderLister() override;

    void list(Request request);

signals:
    // On the thread of this object. `readable` is false for a folder that cannot be read.
    void listed(const QByteArray& folder, platform::ListedEntries entries, bool readable);
    // While a big folder is read: once its first rows (those read first, in the list's
    // order), then, a few times a second, how many entries are read so far (`first` null).
    void progressed(const QByteArray& folder, platform::ListedEntries first, qsizetype read);

private:
    class Worker;

    // Tells of a reading's progress from the lister's thread.
    std::function<void(const std::vector<ListedEntry>&)> progressTeller(quint64 generation,
                                                                        const Request& request,
                                                                        const QCollator& collator);

    QThread thread_;
    Worker* worker_;
    std::atomic<quint64> latest_{0};
};

}  // namespace platform
