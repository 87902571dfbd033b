#pragma once

#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QtTest>
#include <cmath>
#include <vector>

namespace mediatest {

inline QString fixture(const QString& name) {
    return QStringLiteral(MELODECK_FIXTURES_DIR "/") + name;
}

// The next read of the file comes from the disk, as after a restart.
inline bool dropFromPageCache(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Only clean pages are dropped: a file just written is written out first.
    const bool dropped =
        ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

// Interleaved float stereo.
using Samples = std::vector<float>;

// The file decoded by libmpg123 on its own, float stereo at the file's rate, gapless, and
// through junk as far as the player goes.
inline Samples referenceDecode(const QString& path) {
    Samples out;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_STEREO, 0);
    mpg123_param(mh, MPG123_RESYNC_LIMIT, 256 * 1024, 0);
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) {
        mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_open(mh, QFile::encodeName(path).constData()) == MPG123_OK) {
        float buffer[4096];
        for (;;) {
            size_t done = 0;
            const int r = mpg123_read(mh, buffer, sizeof buffer, &done);
            out.insert(out.end(), buffer, buffer + done / sizeof(float));
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
                break;
            }
        }
        mpg123_close(mh);
    }
    mpg123_delete(mh);
    return out;
}

inline Samples readRawFloats(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    Samples out(static_cast<size_t>(bytes.size()) / sizeof(float));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(float));
    return out;
}

inline size_t frames(const Samples& s) {
    return s.size() / 2;
}

inline size_t firstNonSilentFrame(const Samples& s, size_t from = 0) {
    for (size_t f = from; f < frames(s); ++f) {
        if (s[2 * f] != 0.0f || s[2 * f + 1] != 0.0f) {
            return f;
        }
    }
    return frames(s);
}

// One past the last frame that is not exactly silent.
inline size_t endOfSound(const Samples& s) {
    size_t end = frames(s);
    while (end > 0 && s[2 * end - 2] == 0.0f && s[2 * end - 1] == 0.0f) {
        --end;
    }
    return end;
}

// Drops the frames that are exactly silent: what a paused device writes.
inline Samples withoutSilentFrames(const Samples& s) {
    Samples out;
    out.reserve(s.size());
    for (size_t f = 0; f < frames(s); ++f) {
        if (s[2 * f] != 0.0f || s[2 * f + 1] != 0.0f) {
            out.push_back(s[2 * f]);
            out.push_back(s[2 * f + 1]);
        }
    }
    return out;
}

// Frames where `out` (from `outFrom`) and `ref` (from `refFrom`) differ by more than a
// rounding error, over `count` frames.
inline size_t mismatchedFrames(const Samples& out, size_t outFrom, const Samples& ref,
                               size_t refFrom, size_t count, float tolerance = 1e-4f) {
    size_t bad = 0;
    for (size_t k = 0; k < count; ++k) {
        const size_t o = outFrom + k;
        const size_t r = refFrom + k;
        if (o >= frames(out) || r >= frames(ref)) {
            bad += count - k;
            break;
        }
        if (std::fabs(out[2 * o] - ref[2 * r]) > tolerance ||
            std::fabs(out[2 * o + 1] - ref[2 * r + 1]) > tolerance) {
            ++bad;
        }
    }
    return bad;
}

// Where in `ref` the stretch of `out` at `outFrom` occurs, searched around `guess`.
inline long alignment(const Samples& out, size_t outFrom, const Samples& ref, long guess,
                      long radius, size_t count = 2000) {
    long best = -1;
    double bestError = 1e30;
    for (long r = std::max(0L, guess - radius); r <= guess + radius; ++r) {
        double error = 0;
        for (size_t k = 0; k < count && error < bestError; ++k) {
            const size_t o = outFrom + k;
            const size_t rf = static_cast<size_t>(r) + k;
            if (o >= frames(out) || rf >= frames(ref)) {
                error = 1e30;
                break;
            }
            error +=
                std::fabs(out[2 * o] - ref[2 * rf]) + std::fabs(out[2 * o + 1] - ref[2 * rf + 1]);
        }
        if (error < bestError) {
            bestError = error;
            best = r;
        }
    }
    return best;
}

inline double rms(const Samples& s, size_t from, size_t count) {
    double sum = 0;
    size_t n = 0;
    for (size_t f = from; f < from + count && f < frames(s); ++f, ++n) {
        sum += double(s[2 * f]) * s[2 * f] + double(s[2 * f + 1]) * s[2 * f + 1];
    }
    return n ? std::sqrt(sum / (2.0 * n)) : 0.0;
}

}  // namespace mediatest
