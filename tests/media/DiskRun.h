#pragma once

// Test support for playback through SDL's disk driver, which writes every sample the
// device is given to a file: what a listener would hear.
#include "MediaTestSupport.h"
#include "platform/media/MediaPlayer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

namespace mediatest {

using platform::MediaPlayer;

constexpr size_t kRamp = 256;  // the component's fade length, in frames
constexpr int kLongWait = 20000;

// One player whose output goes to its own file; finish() closes the device and reads it.
class DiskRun {
public:
    DiskRun() {
        output_ = dir_.filePath("out.raw");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(output_));
        player = std::make_unique<MediaPlayer>();
        player->setAutoStart(false);
        states = std::make_unique<QSignalSpy>(player.get(), &MediaPlayer::PlayStateChange);
        errors = std::make_unique<QSignalSpy>(player.get(), &MediaPlayer::MediaError);
    }
    void open(const QString& name) {
        player->setUrl(name.startsWith('/') ? name : fixture(name));
        QCoreApplication::processEvents();
    }
    bool waitForState(int state, int timeout = kLongWait) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeout) {
            for (const auto& args : *states) {
                if (args.at(0).toInt() == state) {
                    return true;
                }
            }
            QTest::qWait(10);
        }
        return false;
    }
    bool waitForPosition(double seconds) {
        QElapsedTimer timer;
        timer.start();
        while (player->currentPosition() < seconds && timer.elapsed() < kLongWait) {
            QTest::qWait(5);
        }
        return player->currentPosition() >= seconds;
    }
    QList<int> stateList() const {
        QList<int> list;
        for (const auto& args : *states) {
            list << args.at(0).toInt();
        }
        return list;
    }
    Samples finish() {
        states.reset();
        errors.reset();
        player.reset();
        return readRawFloats(output_);
    }

    std::unique_ptr<MediaPlayer> player;
    std::unique_ptr<QSignalSpy> states;
    std::unique_ptr<QSignalSpy> errors;

private:
    QTemporaryDir dir_;
    QString output_;
};

// The disk driver for every player of the test program, at twice real time: the device
// takes a buffer every 23 ms.
inline void useDiskDriver() {
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIODELAY", "23");
}

}  // namespace mediatest
