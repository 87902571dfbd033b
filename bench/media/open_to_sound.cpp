// Open to first sound, through SDL's disk driver (SDL_DISKAUDIOFILE=OUT):
//   open_to_sound FILE OUT [component|program] [cold|warm] [LINGER_SECONDS]
// component: setUrl, play. program: as the player opens a file today, setUrl, then the
// display line's wait until "Bitrate" reads as read-only (1 ms sleeps, at most 1 s), then
// play. cold: the file's pages are dropped from the page cache first (the script drops
// all caches where it may). Prints the time to the first non-zero sample the driver
// wrote, what was known when play was called, and when the length became final; with
// LINGER_SECONDS, also how many DurationChange notifications came within that time.
// Uses only the interface the component has had all along, so the same program measures
// an older revision of the component.
#include "platform/media/MediaPlayer.h"

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

using platform::MediaPlayer;

namespace {

bool dropFromPageCache(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool dropped = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

// The first non-zero sample in the driver's output, read as it grows; -1 at the deadline.
double firstSoundMs(const QElapsedTimer& clock, const QByteArray& out, double deadlineMs) {
    std::vector<float> block(8192);
    long offset = 0;
    while (clock.nsecsElapsed() / 1e6 < deadlineMs) {
        QCoreApplication::processEvents();
        std::ifstream raw(out.constData(), std::ios::binary);
        raw.seekg(offset);
        raw.read(reinterpret_cast<char*>(block.data()),
                 static_cast<std::streamsize>(block.size() * sizeof(float)));
        const auto got = raw.gcount() / static_cast<long>(sizeof(float));
        for (long i = 0; i < got; ++i) {
            if (block[static_cast<size_t>(i)] != 0.0f) {
                return clock.nsecsElapsed() / 1e6;
            }
        }
        offset += got * static_cast<long>(sizeof(float));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1.0;
}

}  // namespace

int main(int argc, char** argv) {
    platform::MediaPlayer::describeProcess();  // as the player does, before any thread
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QByteArray out = argv[2];
    const bool likeTheProgram = argc > 3 && QByteArray(argv[3]) == "program";
    if (argc > 4 && QByteArray(argv[4]) == "cold" && !dropFromPageCache(QFile::encodeName(file))) {
        return 1;
    }
    MediaPlayer player;
    player.setAutoStart(false);
    int lengthChanges = 0;
    QObject::connect(&player, &MediaPlayer::DurationChange, [&] { ++lengthChanges; });
    QElapsedTimer clock;
    clock.start();
    player.setUrl(file);
    const double setUrlMs = clock.nsecsElapsed() / 1e6;
    if (likeTheProgram) {
        while (!player.isReadOnlyItem("Bitrate") && clock.elapsed() < 1000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const bool bitrateFinal = player.isReadOnlyItem("Bitrate");
    const bool lengthFinal = player.isReadOnlyItem("Duration");
    const double lengthAtPlay = player.duration();
    player.play();
    const double soundMs = firstSoundMs(clock, out, 20000);
    if (soundMs < 0) {
        return 1;
    }
    // The length is final at the latest once the scan is back.
    while (!player.isReadOnlyItem("Duration") && clock.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double lengthFinalMs = lengthFinal ? 0.0 : clock.nsecsElapsed() / 1e6;
    if (argc > 5) {
        const double until = clock.elapsed() + std::atof(argv[5]) * 1000;
        while (clock.elapsed() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::printf("length_changes %d\n", lengthChanges);
    }
    std::printf("set_url_ms %.3f\nopen_to_sound_ms %.3f\n", setUrlMs, soundMs);
    std::printf("bitrate_final_at_play %d\nlength_final_at_play %d\n", bitrateFinal, lengthFinal);
    std::printf("length_at_play_s %.3f\nlength_s %.3f\nlength_final_ms %.1f\n", lengthAtPlay,
                player.duration(), lengthFinalMs);
    return 0;
}
