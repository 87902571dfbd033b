/*
 * Passes each request to a worker thread and brings its answer back through queued calls, so
 * neither side waits for the other while listing. Each request takes the next number from latest_,
 * and work whose number is no longer the latest is stale: the worker gives it up, and the
 * receiving side drops its answer. The worker keeps the last folder unfiltered, so a new filter or
 * order needs no second reading. The destructor makes all work stale before it joins the thread.
 */
#include "platform/filedialog/FolderLister.h"

#include <QElapsedTimer>

#include <memory>
#include <optional>

#include "platform/desktop/MemoryTrim.h"
#include "platform/filedialog/FolderRead.h"

namespace platform {

namespace {

constexpr qint64 kProgressEveryMs = 200;

// The entries a request lists, in its order.
std::shared_ptr<std::vector<ListedEntry>> chosenEntries(const std::vector<ListedEntry>& read,
                                                        const FolderLister::Request& request,
                                                        const QCollator& collator,
                                                        const std::function<bool()>& stop) {
    // The entries are copied, since the list read must stay whole for the next filter. Folders
    // pass whatever the filter says. When stop cuts the sort short the result is unsorted, so the
    // caller has to ask again whether it is stale.
    auto entries = std::make_shared<std::vector<ListedEntry>>();
    for (const ListedEntry& entry : read) {
        if (entry.hidden && !request.hidden)
            continue;
        if (entry.folder || request.filter.matches(entry.shown))
            entries->push_back(entry);
    }
    sortEntries(*entries, request.column, request.order, collator, stop);
    return entries;
}

}  // namespace

// Lives on the lister's thread; what it keeps is touched only there.
class FolderLister::Worker : public QObject {
public:
    // Deleted on its thread as the thread ends, after the dialog let go of the listings.
    ~Worker() override {
        // Both are freed by hand because members otherwise go only after the destructor's body,
        // too late for releaseThreadHeap() to give their memory back.
        read.reset();
        collator.reset();
        releaseThreadHeap();
    }

    QByteArray folder;
    // No value means nothing read or a folder that could not be read; an empty folder is an empty
    // vector.
    std::optional<std::vector<ListedEntry>> read;  // the folder's entries, unfiltered
    std::optional<QCollator> collator;             // made on this thread, used only here
};

FolderLister::FolderLister(QObject* parent) : QObject(parent), worker_(new Worker) {
    // The worker is made without a parent, as Qt does not move an object that has one. Its
    // deletion is tied to finished, whose deferred deletes still run on the ending thread.
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.setObjectName(QStringLiteral("folder lister"));
    thread_.start();
}

FolderLister::~FolderLister() {
    ++latest_;  // a listing under way stops at its next entry
    thread_.quit();
    // The queued work uses this object, so the thread must have ended before the members go.
    thread_.wait();
}

void FolderLister::list(Request request) {
    // With requests 1 and 2 both queued, 1 finds latest_ at 2 when its turn comes and returns
    // without touching the disk.
    const quint64 generation = ++latest_;
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker_,
        [this, worker, generation, request = std::move(request)] {
            const auto stale = [this, generation] { return latest_.load() != generation; };
            if (stale())
                return;
            if (!worker->collator)
                worker->collator = makeNameCollator();
            // A request that asks for no reading still gets one when another folder is held or the
            // last reading failed.
            if (request.read || !worker->read || worker->folder != request.folder) {
                worker->read.reset();  // the last folder's memory goes before the next is read
                worker->folder = request.folder;
                worker->read = readFolder(request.folder, stale,
                                          progressTeller(generation, request, *worker->collator));
                // A reading that was stopped leaves a partial list, which a later request without
                // reading would take for the whole folder.
                if (stale()) {
                    worker->read.reset();
                    return;
                }
            }
            std::shared_ptr<std::vector<ListedEntry>> entries;
            if (worker->read)
                entries = chosenEntries(*worker->read, request, *worker->collator, stale);
            else
                entries = std::make_shared<std::vector<ListedEntry>>();
            if (stale())
                return;
            const bool readable = worker->read.has_value();
            // Delivered on this object's thread, and only if no later request came meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, generation, folder = request.folder, readable,
                 result = ListedEntries(std::move(entries))] {
                    // Asked again on delivery, because list() may have been called while this
                    // answer waited in the queue.
                    if (latest_.load() == generation)
                        emit listed(folder, result, readable);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

std::function<void(const std::vector<ListedEntry>&)> FolderLister::progressTeller(
    quint64 generation, const Request& request, const QCollator& collator) {
    // Clock and flag are shared so that copies of the returned function count as one. The collator
    // is held by reference and has to outlive the reading.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto told = std::make_shared<bool>(false);
    return
        [this, generation, request, &collator, clock, told](const std::vector<ListedEntry>& read) {
            const auto stale = [this, generation] { return latest_.load() != generation; };
            ListedEntries first;
            // The first call sends sorted rows however little time has passed. Later ones send
            // only a count, and one that comes 50 ms after the last report is skipped.
            if (!*told) {
                first = chosenEntries(read, request, collator, stale);
                *told = true;
            } else if (clock->elapsed() < kProgressEveryMs) {
                return;
            }
            clock->restart();
            QMetaObject::invokeMethod(
                this,
                [this, generation, folder = request.folder, first, count = qsizetype(read.size())] {
                    if (latest_.load() == generation)
                        emit progressed(folder, first, count);
                },
                Qt::QueuedConnection);
        };
}

}  // namespace platform
