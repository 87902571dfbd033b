#include "platform/media/Mp3Decoder.h"

#include <mpg123.h>
#include <sys/types.h>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// Junk or a damaged region inside a stream is skipped up to this many bytes.
constexpr long kResyncLimit = 256 * 1024;

// The audio part of the file as libmpg123 sees it, read ahead in large blocks: libmpg123
// asks for a few hundred bytes at a time.
struct AudioWindow {
    static constexpr int64_t kReadAhead = 64 * 1024;

    MediaFile file;
    int64_t begin = 0;
    int64_t end = 0;
    int64_t position = 0;
    std::vector<char> buffer;
    int64_t bufferStart = 0;  // window offset of buffer[0]
};

// The read callback returns the bytes copied, 0 at the end of the window and -1 on a read error.
// It may return fewer than asked, at the window's end or when the file turns out shorter than the
// window.
mpg123_ssize_t readWindow(void* handle, void* out, size_t bytes) {
    auto* w = static_cast<AudioWindow*>(handle);
    const int64_t wanted =
        std::min<int64_t>(static_cast<int64_t>(bytes), w->end - w->begin - w->position);
    if (wanted <= 0) {
        return 0;
    }
    const int64_t buffered = static_cast<int64_t>(w->buffer.size());
    // Refill unless the whole request lies in the buffer. With 65536 bytes buffered from 0, a
    // request for 400 at 65400 ends at 65800, so the buffer is loaded anew from 65400.
    if (w->position < w->bufferStart || w->position + wanted > w->bufferStart + buffered) {
        // A request as large as the buffer goes straight into the caller's memory and leaves the
        // buffer as it is.
        if (wanted >= AudioWindow::kReadAhead) {
            const int64_t got = w->file.readAt(w->begin + w->position, out, wanted);
            if (got < 0) {
                return -1;
            }
            w->position += got;
            return static_cast<mpg123_ssize_t>(got);
        }
        w->buffer.resize(AudioWindow::kReadAhead);
        const int64_t got =
            w->file.readAt(w->begin + w->position, w->buffer.data(),
                           std::min(AudioWindow::kReadAhead, w->end - w->begin - w->position));
        if (got < 0) {
            // The buffer was resized for a read that failed; emptied, it cannot pass its bytes off
            // as file data on the next call.
            w->buffer.clear();
            return -1;
        }
        w->buffer.resize(static_cast<size_t>(got));
        w->bufferStart = w->position;
    }
    const int64_t offset = w->position - w->bufferStart;
    const int64_t n = std::min<int64_t>(wanted, static_cast<int64_t>(w->buffer.size()) - offset);
    std::memcpy(out, w->buffer.data() + offset, static_cast<size_t>(n));
    w->position += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t seekWindow(void* handle, off_t offset, int whence) {
    auto* w = static_cast<AudioWindow*>(handle);
    const int64_t length = w->end - w->begin;
    int64_t target = offset;
    if (whence == SEEK_CUR) {
        target += w->position;
    } else if (whence == SEEK_END) {
        target += length;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    // The end itself is a valid target, where the next read returns 0; a refused seek leaves the
    // position unchanged.
    if (target < 0 || target > length) {
        return -1;
    }
    w->position = target;
    return static_cast<off_t>(target);
}

void closeWindow(void* handle) {
    delete static_cast<AudioWindow*>(handle);
}

}  // namespace

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(MediaFile file, int64_t audioOffset,
                                             int64_t audioEnd) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    if (!file.isOpen() || audioOffset < 0 || audioEnd <= audioOffset) {
        return nullptr;
    }
    int error = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &error);
    if (!mh) {
        return nullptr;
    }
    std::unique_ptr<Mp3Decoder> decoder(new Mp3Decoder);
    decoder->handle_ = mh;
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
    mpg123_param(mh, MPG123_RESYNC_LIMIT, kResyncLimit, 0.0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_replace_reader_handle(mh, readWindow, seekWindow, closeWindow) != MPG123_OK) {
        return nullptr;
    }
    auto* window = new AudioWindow;
    window->file = std::move(file);
    window->begin = audioOffset;
    window->end = audioEnd;
    decoder->file_ = &window->file;
    decoder->audioEnd_ = audioEnd;
    if (mpg123_open_handle(mh, window) != MPG123_OK) {
        return nullptr;  // the handle keeps the window; mpg123_close() releases it
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels != 2 || encoding != MPG123_ENC_FLOAT_32) {
        return nullptr;
    }
    decoder->sampleRate_ = static_cast<int>(rate);
    return decoder;
}

Mp3Decoder::~Mp3Decoder() {
    if (handle_) {
        mpg123_close(handle_);  // runs closeWindow for an open handle
        mpg123_delete(handle_);
    }
}

int64_t Mp3Decoder::lengthSamples() const {
    const off_t length = mpg123_length(handle_);
    return length > 0 ? static_cast<int64_t>(length) : 0;
}

int Mp3Decoder::headerBitrateKbps() const {
    mpg123_frameinfo info{};
    return mpg123_info(handle_, &info) == MPG123_OK ? info.bitrate : 0;
}

bool Mp3Decoder::declaredConstantBitrate() const {
    mpg123_frameinfo info{};
    return mpg123_info(handle_, &info) == MPG123_OK && info.vbr == MPG123_CBR;
}

int64_t Mp3Decoder::declaredFrames() const {
    const off_t frames = mpg123_framelength(handle_);
    return frames > 0 ? static_cast<int64_t>(frames) : 0;
}

Mp3Decoder::Status Mp3Decoder::read(float* out, size_t maxFrames, size_t& frames) {
    frames = 0;
    if (junkToTheEnd_) {
        return ended();
    }
    size_t bytes = 0;
    const int result = mpg123_read(handle_, out, maxFrames * 2 * sizeof(float), &bytes);
    frames = bytes / (2 * sizeof(float));
    decodedAudio_ = decodedAudio_ || frames > 0;
    // Once audio has come, a resynchronisation that finds no next frame within the limit
    // is junk after the audio (zeros of an interrupted copy or a preallocated download):
    // the end of the stream, as a seek is the only way back into it.
    if (result == MPG123_ERR && decodedAudio_ && mpg123_errcode(handle_) == MPG123_RESYNC_FAIL) {
        junkToTheEnd_ = true;
        return frames > 0 ? Status::Ok : ended();
    }
    switch (result) {
        case MPG123_OK:
            return Status::Ok;
        case MPG123_NEW_FORMAT: {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle_, &rate, &channels, &encoding);
            if (rate <= 0 || channels != 2 || encoding != MPG123_ENC_FLOAT_32) {
                return Status::Error;
            }
            sampleRate_ = static_cast<int>(rate);
            return Status::NewFormat;
        }
        case MPG123_DONE:
            return frames > 0 ? Status::Ok : ended();
        default:
            return frames > 0 ? Status::Ok : Status::Error;
    }
}

// The end of the stream, unless the file was cut below its audio while it played (emptied or
// truncated in place): then it cannot be played any more, with the loop on as well.
Mp3Decoder::Status Mp3Decoder::ended() const {
    return file_->currentSize() >= audioEnd_ ? Status::End : Status::Error;
}

bool Mp3Decoder::seek(int64_t sample) {
    junkToTheEnd_ = false;
    return mpg123_seek(handle_, static_cast<off_t>(sample), SEEK_SET) >= 0;
}

}  // namespace platform
