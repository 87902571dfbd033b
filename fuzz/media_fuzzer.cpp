// libFuzzer target: one byte buffer through everything the player does with a file it
// opens, except the device: the probe, the tag copy and TagLib, the length survey, and
// libmpg123 decoding, seeking and rate conversion.
#include "platform/media/ChunkRing.h"
#include "platform/media/MediaFile.h"
#include "platform/media/Mp3Decoder.h"
#include "platform/media/Mp3Probe.h"
#include "platform/media/Producer.h"
#include "platform/media/StreamSample.h"
#include "platform/media/StreamScan.h"
#include "platform/media/TagCompactor.h"
#include "platform/media/TagReader.h"

#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace platform;

namespace {

// Puts the input into an anonymous in-memory file, so the readers work on a real descriptor
// without touching the disk. On failure it returns a default MediaFile, which the caller detects
// with isOpen().
MediaFile fileWith(const uint8_t* data, size_t size) {
    const int fd = memfd_create("media-fuzz", MFD_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    size_t written = 0;
    // write may take fewer bytes than asked, so each pass resumes at written; a zero-size input
    // skips the loop and yields an empty file.
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) {
            close(fd);
            return {};
        }
        written += static_cast<size_t>(n);
    }
    return MediaFile::adopt(fd);
}

// Decodes at most this much, so that one input stays quick.
constexpr size_t kMaxChunks = 400;

// Each chunk overwrites the last, so buffer needs room for just kChunkFrames * kOutputChannels
// floats. Any status but Ok ends the run early.
void decodeSome(Producer& producer, std::vector<float>& buffer, size_t chunks) {
    for (size_t i = 0; i < chunks; ++i) {
        size_t frames = 0;
        if (producer.produce(buffer.data(), kChunkFrames, frames) != Producer::Status::Ok) {
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MediaFile file = fileWith(data, size);
    if (!file.isOpen()) {
        return 0;
    }
    const ReadAt readAt = [&file](int64_t offset, void* buffer, int64_t bytes) {
        return file.readAt(offset, buffer, bytes);
    };
    const MpegProbe probe = probeMpegAudio(readAt, file.size());
    // Read before the file type check, so that input the probe does not recognise still exercises
    // the tag code.
    const TrackTags tags = readTrackTags(compactTagBytes(readAt, file.size()));
    (void)tags;
    if (probe.fileType.empty()) {
        return 0;
    }
    const std::atomic<bool> notCancelled{false};
    scanMpegStream(readAt, probe, notCancelled);
    sampleMpegStream(readAt, probe);
    auto decoder = Mp3Decoder::open(file.duplicate(), probe.audioOffset, probe.audioEnd);
    if (!decoder) {
        return 0;
    }
    // A rate of zero gives a length of 0 instead of a division by zero. For example, 441000
    // samples at 44100 Hz make 10.0 s, so the seeks below go to 5.0 and 11.0.
    const double seconds =
        decoder->sampleRate() > 0 ? double(decoder->lengthSamples()) / decoder->sampleRate() : 0.0;
    Producer producer(std::move(decoder));
    std::vector<float> buffer(kChunkFrames * kOutputChannels);
    // The three runs ask for at most 200 + 100 + 2 chunks, within kMaxChunks.
    decodeSome(producer, buffer, kMaxChunks / 2);
    producer.seek(seconds / 2);
    decodeSome(producer, buffer, kMaxChunks / 4);
    // One second past the computed length, to cover a seek beyond the end.
    producer.seek(seconds + 1.0);
    decodeSome(producer, buffer, 2);
    return 0;
}
