#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/files/CoverArtFile.h"

// The player as the desktop's media controls see it: the MPRIS 2 interfaces on the
// session bus. Only the translation to D-Bus lives here; what each request does is the
// handler's.
namespace platform {

struct MediaControlsState {
    enum Status { Stopped, Paused, Playing };

    Status status = Stopped;
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false;
    bool canControl = false;
    double volume = 0.0;  // 0.0 to 1.0
    bool repeat = false;  // the loaded track starts again at its end
    // The loaded track; an empty trackId means none.
    QString trackId;
    qint64 lengthMicroseconds = 0;
    QString title;
    QString artist;
    QString album;
    QString genre;
    QString year;  // as the tag gives it
    QString url;

    bool operator==(const MediaControlsState&) const = default;
};

// What the media controls ask of the player. Requests arrive on the UI thread.
class MediaControlsHandler {
public:
    virtual ~MediaControlsHandler() = default;

    virtual MediaControlsState currentState() = 0;
    virtual qint64 positionMicroseconds() = 0;

    virtual void raise() = 0;
    virtual void quit() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playPause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 offsetMicroseconds) = 0;
    virtual void setPosition(const QString& trackId, qint64 positionMicroseconds) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setRepeat(bool repeat) = 0;
    // Empty when the request is taken, otherwise why it is refused.
    virtual QString openUri(const QString& uri) = 0;
};

class MediaControlsBus : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.melodeck";

    // Offers the player on the connection: as kServiceName when it is the session's main
    // player (the one holding the single-instance name), otherwise as kServiceName with
    // ".instance<pid>". Null when the connection takes neither.
    static std::unique_ptr<MediaControlsBus> offer(MediaControlsHandler& handler,
                                                   QDBusConnection connection, bool main);
    ~MediaControlsBus() override;

    QString serviceName() const { return serviceName_; }
    // Moves to the main name (taking it from a copy that holds it) or to the instance name.
    void useMainName(bool main);
    // Leaves the bus; the object may still be answering a request, so it stays.
    void withdraw();

    // Tells the bus which properties differ from what it was last told.
    void publish(const MediaControlsState& state);
    // The position moved other than by playing on.
    void announceSeek(qint64 positionMicroseconds);

    // For the adaptors: the player's state, asked for once for all the properties read in
    // one go (a GetAll), and taken anew after any request.
    const MediaControlsState& state();
    void forgetState() { state_.reset(); }
    QVariantMap metadata(const MediaControlsState& state);

private:
    MediaControlsBus(MediaControlsHandler& handler, QDBusConnection connection);
    bool takeName(const QString& name, bool replacing);
    void sendPropertiesChanged(const QString& interface, const QVariantMap& changed);

    MediaControlsHandler& handler_;
    QDBusConnection connection_;
    QString serviceName_;
    QString mainName_;
    QString instanceName_;
    MediaControlsState published_;
    std::optional<MediaControlsState> state_;
    CoverArtFile cover_;
    class PlayerAdaptor* player_ = nullptr;
};

}  // namespace platform
