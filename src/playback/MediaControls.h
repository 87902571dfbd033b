#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

#include "platform/MediaControlsBus.h"

namespace core {
class Program;
}

namespace playback {

// The desktop's media controls. Each request is carried out by the procedure the window
// uses for it (the picture buttons' release, the volume step, the position bar's seek, the
// choice of a file), so the window looks the same whichever way a command came; what the
// window shows is passed on whenever the player's notifications or the clock drive it.
class MediaControls : public platform::MediaControlsHandler {
public:
    explicit MediaControls(core::Program& program);
    ~MediaControls() override;

    // Offers the controls on the session bus; false when there is none.
    bool offer();
    // At shutdown: the controls leave the bus and take no more requests.
    void withdraw();
    QString serviceName() const;

    // Passes on whatever changed since the last look.
    void refresh();

    platform::MediaControlsState currentState() override;
    qint64 positionMicroseconds() override;
    void raise() override;
    void quit() override;
    void play() override;
    void pause() override;
    void playPause() override;
    void stop() override;
    void seek(qint64 offsetMicroseconds) override;
    void setPosition(const QString& trackId, qint64 positionMicroseconds) override;
    void setVolume(double volume) override;
    QString openUri(const QString& uri) override;

private:
    bool takesRequests() const;
    bool fileLoaded() const;
    QString trackId();
    void seekAndTell(double seconds);
    void noteJump(const platform::MediaControlsState& state);

    core::Program& program_;
    QObject context_;  // the connections to the window's notifications end with this object
    std::unique_ptr<platform::MediaControlsBus> bus_;
    bool withdrawn_ = false;

    // Each file opened gets a track number of its own.
    QString trackUrl_;
    int trackNumber_ = 0;

    // Where the position was at the last look, to tell a jump from playing on.
    QString lastTrackId_;
    platform::MediaControlsState::Status lastStatus_ = platform::MediaControlsState::Stopped;
    double lastPosition_ = 0.0;
    QElapsedTimer sinceLastLook_;
};

}  // namespace playback
