#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// Output format of the whole component: 32-bit float, stereo, 44.1 kHz.
constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kChunkFrames = 1024;

// A piece of decoded audio, tagged with the play or seek command it answers.
struct AudioChunk {
    uint64_t serial = 0;
    int64_t startFrame = 0;  // output frames from the start of the media
    uint32_t frames = 0;
    bool endOfStream = false;  // no audio: the media ends here
    bool turnStart = false;    // the media starts over here (the loop), at its start
    float samples[kChunkFrames * kOutputChannels];
};

// Single producer (the decode thread), single consumer (the audio callback), lock-free.
// The chunks are allocated once; neither side allocates or waits.
class ChunkRing {
public:
    // The consumer asks for more once no more than `refillAt` chunks are left (half the
    // ring unless told).
    explicit ChunkRing(size_t capacity, size_t refillAt = 0)
        : chunks_(std::make_unique<AudioChunk[]>(capacity)),
          capacity_(capacity),
          refillAt_(refillAt ? refillAt : capacity / 2) {}

    size_t capacity() const { return capacity_; }
    size_t refillAt() const { return refillAt_; }
    size_t filled() const {
        return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
    }

    // Producer: the next free chunk, or null when the ring is full; publish() hands it over.
    AudioChunk* writeSlot() {
        const size_t w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) >= capacity_) {
            return nullptr;
        }
        return &chunks_[w % capacity_];
    }
    void publish() { write_.fetch_add(1, std::memory_order_release); }

    // Consumer: the oldest chunk, or null when empty; release() gives it back.
    const AudioChunk* readSlot() const {
        const size_t r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire)) {
            return nullptr;
        }
        return &chunks_[r % capacity_];
    }
    void release() { read_.fetch_add(1, std::memory_order_release); }

    // Empties the ring; only while the consumer cannot run (the device is paused).
    void clear() { read_.store(write_.load(std::memory_order_relaxed), std::memory_order_release); }

private:
    std::unique_ptr<AudioChunk[]> chunks_;
    size_t capacity_;
    size_t refillAt_;
    alignas(64) std::atomic<size_t> write_{0};
    alignas(64) std::atomic<size_t> read_{0};
};

}  // namespace platform
