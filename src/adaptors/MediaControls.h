#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/session/MediaControlsBus.h"

namespace player {
class PlayerModel;
}  // namespace player

namespace adaptors {

class FileFromOutside;

// The desktop's media controls: each request is the model's command for it, and the state
// they show is rebuilt only when the model announces a change (never on the clock).
class MediaControls : public platform::MediaControlsHandler {
public:
    MediaControls(player::PlayerModel& model, FileFromOutside& fromOutside);
    ~MediaControls() override;

    // Offers the controls on the connection (again, after the bus came back), under the main
    // name when this is the session's main player; false when the bus takes them not.
    bool offer(QDBusConnection connection, bool main);
    // The main player changed: the controls move to the main name or away from it.
    void useMainName(bool main);
    // At shutdown: the controls leave the bus and take no more requests.
    void withdraw();
    QString serviceName() const;

    // Raise asks for the main window in front; the composition root binds it.
    std::function<void()> RaiseRequested;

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
    void setRepeat(bool repeat) override;
    QString openUri(const QString& uri) override;

private:
    bool takesRequests() const;
    void rebuild();
    void publish();

    player::PlayerModel& model_;
    FileFromOutside& fromOutside_;
    QObject context_;  // the connections to the model's announcements end with this object
    std::unique_ptr<platform::MediaControlsBus> bus_;
    bool withdrawn_ = false;
    platform::MediaControlsState state_;
    // Each file loaded gets a track number of its own.
    int trackNumber_ = 0;
};

}  // namespace adaptors
