#include "platform/filedialog/FolderLister.h"

#include <optional>

#include "platform/desktop/MemoryTrim.h"
#include "platform/filedialog/FolderRead.h"

namespace platform {

// Lives on the lister's thread; what it keeps is touched only there.
class FolderLister::Worker : public QObject {
public:
    // Deleted on its thread as the thread ends, after the dialog let go of the listings.
    ~Worker() override {
        read.reset();
        collator.reset();
        releaseThreadHeap();
    }

    QByteArray folder;
    std::optional<std::vector<ListedEntry>> read;  // the folder's entries, unfiltered
    std::optional<QCollator> collator;             // made on this thread, used only here
};

FolderLister::FolderLister(QObject* parent) : QObject(parent), worker_(new Worker) {
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.setObjectName(QStringLiteral("folder lister"));
    thread_.start();
}

FolderLister::~FolderLister() {
    ++latest_;  // a listing under way stops at its next entry
    thread_.quit();
    thread_.wait();
}

void FolderLister::list(Request request) {
    const quint64 generation = ++latest_;
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker_,
        [this, worker, generation, request = std::move(request)] {
            const auto stale = [this, generation] { return latest_.load() != generation; };
            if (stale())
                return;
            if (request.read || !worker->read || worker->folder != request.folder) {
                worker->read.reset();  // the last folder's memory goes before the next is read
                worker->folder = request.folder;
                worker->read = readFolder(request.folder, stale);
                if (stale()) {
                    worker->read.reset();
                    return;
                }
            }
            auto entries = std::make_shared<std::vector<ListedEntry>>();
            if (worker->read) {
                for (const ListedEntry& entry : *worker->read) {
                    if (entry.folder || request.filter.matches(entry.shown))
                        entries->push_back(entry);
                }
                if (!worker->collator)
                    worker->collator = makeNameCollator();
                sortEntries(*entries, request.column, request.order, *worker->collator, stale);
            }
            if (stale())
                return;
            const bool readable = worker->read.has_value();
            // Delivered on this object's thread, and only if no later request came meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, generation, folder = request.folder, readable,
                 result = ListedEntries(std::move(entries))] {
                    if (latest_.load() == generation)
                        emit listed(folder, result, readable);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

}  // namespace platform
