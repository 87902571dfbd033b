// Measurements of the media component alone, one kind per run; bench/media-bench.sh runs
// them in rounds and prints the table.
//   media_bench play FILE SECONDS     CPU, wake-ups and memory while playing (dummy driver)
//   media_bench open FILE             path set -> attributes readable, and the floor
//   media_bench first-sample FILE OUT open -> first sample written by the disk driver
//   media_bench seek FILE             seek call while playing, and the floor
//   media_bench repeat-gap FILE OUT   silence when restarting from the stopped notification
//   media_bench loop-gap FILE OUT     silence at the loop points with the loop on, beyond the
//                                     file's own silence at its end and start
#include "platform/media/MediaPlayer.h"

#include <mpg123.h>
#include <sys/resource.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

using platform::MediaPlayer;

namespace {

double nowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed() / 1e6;
}

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
           usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
}

long voluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

// Runs the event loop for a while, as the UI thread of the program does: idle in between.
void waitMs(double ms) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// libmpg123 alone: open the file and decode its first frame (or seek and decode one).
double decodeOneFrameMs(const char* path, double seekSeconds) {
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_format_none(mh);
    mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    const double start = nowMs();
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    off_t frame = 0;
    double elapsed = 0;
    if (mpg123_open(mh, path) == MPG123_OK) {
        double seekStart = start;
        if (seekSeconds > 0) {
            mpg123_scan(mh);  // the frame index built, as a player has it after a while
            mpg123_decode_frame(mh, &frame, &audio, &bytes);
            seekStart = nowMs();
            mpg123_seek(mh, static_cast<off_t>(seekSeconds * 44100), SEEK_SET);
        }
        while (mpg123_decode_frame(mh, &frame, &audio, &bytes) == MPG123_NEW_FORMAT) {
        }
        elapsed = nowMs() - seekStart;
        mpg123_close(mh);
    }
    mpg123_delete(mh);
    return elapsed;
}

int play(const QString& file, double seconds) {
    MediaPlayer player;
    player.setAutoStart(false);
    player.setUrl(file);
    QCoreApplication::processEvents();
    player.play();
    waitMs(2000);  // past the start: measure steady playback
    const double cpu0 = cpuMs();
    const long switches0 = voluntarySwitches();
    const double pos0 = player.currentPosition();
    waitMs(seconds * 1000);
    const double audio = player.currentPosition() - pos0;
    std::printf("cpu_ms_per_audio_s %.3f\n", (cpuMs() - cpu0) / audio);
    std::printf("wakeups_per_s %.1f\n", (voluntarySwitches() - switches0) / seconds);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rss_mb %.1f\npeak_rss_mb %.1f\n", residentKb() / 1024.0, usage.ru_maxrss / 1024.0);
    return 0;
}

int open(const QString& file) {
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        MediaPlayer player;
        player.setAutoStart(false);
        const double start = nowMs();
        player.setUrl(file);
        QCoreApplication::processEvents();
        const bool readable = player.isReadOnlyItem("Bitrate") &&
                              !player.getItemInfo("Filetype").isEmpty() && player.duration() > 0;
        times.push_back(nowMs() - start);
        if (!readable) {
            return 1;
        }
    }
    std::vector<double> floor;
    for (int i = 0; i < 15; ++i) {
        floor.push_back(decodeOneFrameMs(QFile::encodeName(file).constData(), 0));
    }
    std::printf("open_ms %.3f\nopen_floor_ms %.3f\n", median(times), median(floor));
    return 0;
}

// The first non-zero sample the disk driver writes after the open.
int firstSample(const QString& file, const QString& out) {
    MediaPlayer player;
    player.setAutoStart(false);
    const double start = nowMs();
    player.setUrl(file);
    QCoreApplication::processEvents();
    player.play();
    std::vector<float> block(4096);
    long offset = 0;
    while (nowMs() - start < 5000) {
        QCoreApplication::processEvents();
        std::ifstream raw(QFile::encodeName(out).constData(), std::ios::binary);
        raw.seekg(offset);
        raw.read(reinterpret_cast<char*>(block.data()), block.size() * sizeof(float));
        const auto got = raw.gcount() / static_cast<long>(sizeof(float));
        for (long i = 0; i < got; ++i) {
            if (block[i] != 0.0f) {
                std::printf("first_sample_ms %.3f\n", nowMs() - start);
                return 0;
            }
        }
        offset += got * static_cast<long>(sizeof(float));
        QThread::usleep(200);
    }
    return 1;
}

int seek(const QString& file) {
    MediaPlayer player;
    player.setAutoStart(false);
    player.setUrl(file);
    QCoreApplication::processEvents();
    player.play();
    waitMs(500);
    std::vector<double> times;
    for (int i = 0; i < 25; ++i) {
        const double target = 10.0 + i * 6.0;
        const double start = nowMs();
        player.setCurrentPosition(target);
        const double position = player.currentPosition();
        times.push_back(nowMs() - start);
        if (std::abs(position - target) > 0.01) {
            return 1;
        }
        waitMs(60);
    }
    std::vector<double> floor;
    for (int i = 0; i < 15; ++i) {
        floor.push_back(decodeOneFrameMs(QFile::encodeName(file).constData(), 90.0));
    }
    std::printf("seek_ms %.4f\nseek_floor_ms %.3f\n", median(times), median(floor));
    return 0;
}

std::vector<float> readOutput(const QString& out) {
    std::ifstream raw(QFile::encodeName(out).constData(), std::ios::binary);
    raw.seekg(0, std::ios::end);
    const long bytes = raw.tellg();
    std::vector<float> samples(static_cast<size_t>(bytes) / sizeof(float));
    raw.seekg(0);
    raw.read(reinterpret_cast<char*>(samples.data()), bytes);
    return samples;
}

bool silentFrame(const std::vector<float>& s, size_t f) {
    return s[2 * f] == 0.0f && s[2 * f + 1] == 0.0f;
}

// The longest run of silent frames between the first and the last sound.
size_t longestInnerSilence(const std::vector<float>& s) {
    const size_t frames = s.size() / 2;
    size_t first = 0;
    while (first < frames && silentFrame(s, first)) {
        ++first;
    }
    size_t last = frames;
    while (last > first && silentFrame(s, last - 1)) {
        --last;
    }
    size_t longest = 0;
    size_t run = 0;
    for (size_t f = first; f < last; ++f) {
        run = silentFrame(s, f) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The file's own silence at the loop point: silent frames at its end and its start, as
// libmpg123 decodes it (gapless).
size_t ownSilenceAtLoop(const char* path) {
    std::vector<float> decoded;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_STEREO, 0);
    mpg123_format_none(mh);
    mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(mh, path) == MPG123_OK) {
        float buffer[4096];
        for (;;) {
            size_t done = 0;
            const int r = mpg123_read(mh, buffer, sizeof buffer, &done);
            decoded.insert(decoded.end(), buffer, buffer + done / sizeof(float));
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
                break;
            }
        }
        mpg123_close(mh);
    }
    mpg123_delete(mh);
    const size_t frames = decoded.size() / 2;
    size_t start = 0;
    while (start < frames && silentFrame(decoded, start)) {
        ++start;
    }
    size_t end = 0;
    while (end < frames - start && silentFrame(decoded, frames - 1 - end)) {
        ++end;
    }
    return start + end;
}

// Two turns of the loop, then the loop turned off so the third turn is the last.
int loopGap(const QString& file, const QString& out) {
    {
        MediaPlayer player;
        player.setAutoStart(false);
        player.setUrl(file);
        QCoreApplication::processEvents();
        player.setLoop(true);
        int turns = 0;
        bool stopped = false;
        QObject::connect(&player, &MediaPlayer::Looped, [&] {
            if (++turns == 2) {
                player.setLoop(false);
            }
        });
        QObject::connect(&player, &MediaPlayer::PlayStateChange,
                         [&](int state) { stopped = state == MediaPlayer::Stopped; });
        player.play();
        while (!stopped) {
            waitMs(20);
        }
    }
    const size_t longest = longestInnerSilence(readOutput(out));
    const size_t own = ownSilenceAtLoop(QFile::encodeName(file).constData());
    std::printf("loop_silence_ms %.2f\nown_silence_ms %.2f\nloop_gap_ms %.2f\n",
                longest * 1000.0 / 44100.0, own * 1000.0 / 44100.0,
                (double(longest) - double(own)) * 1000.0 / 44100.0);
    return 0;
}

int repeatGap(const QString& file, const QString& out) {
    {
        MediaPlayer player;
        player.setAutoStart(false);
        player.setUrl(file);
        QCoreApplication::processEvents();
        int stops = 0;
        QObject::connect(&player, &MediaPlayer::PlayStateChange, [&](int state) {
            if (state == MediaPlayer::Stopped && ++stops == 1) {
                player.play();
            }
        });
        player.play();
        while (stops < 2) {
            waitMs(20);
        }
    }
    std::ifstream raw(QFile::encodeName(out).constData(), std::ios::binary);
    raw.seekg(0, std::ios::end);
    const long bytes = raw.tellg();
    std::vector<float> samples(bytes / sizeof(float));
    raw.seekg(0);
    raw.read(reinterpret_cast<char*>(samples.data()), bytes);
    // The longest run of silent frames between the first and the last sound.
    const size_t frames = samples.size() / 2;
    const auto silent = [&](size_t f) {
        return samples[2 * f] == 0.0f && samples[2 * f + 1] == 0.0f;
    };
    size_t first = 0;
    while (first < frames && silent(first)) {
        ++first;
    }
    size_t last = frames;
    while (last > first && silent(last - 1)) {
        --last;
    }
    size_t longest = 0;
    size_t run = 0;
    for (size_t f = first; f < last; ++f) {
        run = silent(f) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    std::printf("repeat_gap_ms %.2f\n", longest * 1000.0 / 44100.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    platform::MediaPlayer::describeProcess();  // as the player does, before any thread
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        return 2;
    }
    const QString mode = argv[1];
    const QString file = QString::fromLocal8Bit(argv[2]);
    if (mode == "play") {
        return play(file, argc > 3 ? std::atof(argv[3]) : 10.0);
    }
    if (mode == "open") {
        return open(file);
    }
    if (mode == "first-sample" && argc > 3) {
        return firstSample(file, QString::fromLocal8Bit(argv[3]));
    }
    if (mode == "seek") {
        return seek(file);
    }
    if (mode == "loop-gap" && argc > 3) {
        return loopGap(file, QString::fromLocal8Bit(argv[3]));
    }
    if (mode == "repeat-gap" && argc > 3) {
        return repeatGap(file, QString::fromLocal8Bit(argv[3]));
    }
    return 2;
}
