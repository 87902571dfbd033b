#include "platform/media/LengthScan.h"

#include <pthread.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// How long ending a scan waits for its thread; a walk that checks for cancellation at
// every block is over well within it.
constexpr auto kEndWait = std::chrono::milliseconds(200);

}  // namespace

// Shared by the owner and the scan's thread; the thread keeps it alive as long as it runs.
struct LengthScan::Shared {
    std::atomic<bool> cancel{false};
    std::atomic<bool> ready{false};  // `result` is written and final
    StreamScan result;
    std::mutex mutex;
    std::condition_variable ended;
    std::function<void()> done;  // under mutex; cleared when the owner goes
};

LengthScan::LengthScan(MediaFile file, const MpegProbe& probe, std::function<void()> done)
    : shared_(std::make_shared<Shared>()) {
    shared_->done = std::move(done);
    std::thread([shared = shared_, file = std::move(file), probe]() {
        pthread_setname_np(pthread_self(), "length scan");
        const ReadAt readAt = [&file](int64_t offset, void* buffer, int64_t bytes) {
            return file.readAt(offset, buffer, bytes);
        };
        const DataFrom dataFrom = [&file](int64_t offset) { return file.dataFrom(offset); };
        shared->result = scanMpegStream(readAt, probe, shared->cancel, dataFrom);
        shared->ready.store(true, std::memory_order_release);
        std::lock_guard lock(shared->mutex);
        if (shared->done) {
            shared->done();
        }
        shared->ended.notify_all();
    }).detach();
}

LengthScan::~LengthScan() {
    shared_->cancel.store(true, std::memory_order_relaxed);
    std::unique_lock lock(shared_->mutex);
    shared_->done = nullptr;
    shared_->ended.wait_for(lock, kEndWait,
                            [this] { return shared_->ready.load(std::memory_order_acquire); });
}

const StreamScan* LengthScan::result() const {
    return shared_->ready.load(std::memory_order_acquire) ? &shared_->result : nullptr;
}

const StreamScan* LengthScan::waitFor(int milliseconds) const {
    std::unique_lock lock(shared_->mutex);
    shared_->ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [this] { return shared_->ready.load(std::memory_order_acquire); });
    return result();
}

}  // namespace platform
