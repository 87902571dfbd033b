#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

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

// The bus side runs on a thread of its own: reading the properties never waits for the UI
// thread, and the requests reach the handler on the UI thread in slices of a few
// milliseconds, so no flood of calls holds the window. A request is answered once the
// handler has carried it out (a property set at once).
class MediaControlsBus : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.melodeck";
    // The longest time the UI thread spends on requests before it comes back to its events.
    static constexpr int kSliceMilliseconds = 8;
    // Requests waiting beyond this many are refused at once.
    static constexpr int kMaxWaiting = 16384;

    // Offers the player on the connection: as kServiceName when it is the session's main
    // player (the one holding the single-instance name), otherwise as kServiceName with
    // ".instance<pid>". Null when the connection takes neither.
    static std::unique_ptr<MediaControlsBus> offer(MediaControlsHandler& handler,
                                                   QDBusConnection connection, bool main);
    ~MediaControlsBus() override;

    QString serviceName() const { return serviceName_; }
    // Moves to the main name (taking it from a copy that holds it) or to the instance name.
    void useMainName(bool main);
    // Leaves the bus and stops its thread; the object may still be asked for its name.
    void withdraw();

    // Tells the bus which properties differ from what it was last told.
    void publish(const MediaControlsState& state);
    // The position moved other than by playing on.
    void announceSeek(qint64 positionMicroseconds);

    // For the adaptors, on the bus thread: the state last published, the position as it
    // runs on from the last one known, and the track's metadata.
    MediaControlsState state() const;
    qint64 position() const;
    QVariantMap metadata(const MediaControlsState& state);
    // Carries out the request on the UI thread, after those before it; false when too many
    // wait (the request is dropped).
    bool request(std::function<void(MediaControlsHandler&)> carryOut);
    QDBusConnection& connection() { return connection_; }

private:
    MediaControlsBus(MediaControlsHandler& handler, QDBusConnection connection);
    bool takeName(const QString& name, bool replacing);
    void setPosition(qint64 positionMicroseconds, bool playing);
    void sendChanges();
    void sendPropertiesChanged(const QString& interface, const QVariantMap& changed);
    void drain();
    void stopThread();

    MediaControlsHandler& handler_;
    QDBusConnection connection_;
    QString serviceName_;
    QString mainName_;
    QString instanceName_;

    // Written on the UI thread, read on the bus thread.
    mutable QMutex stateMutex_;
    MediaControlsState state_;
    qint64 positionMicroseconds_ = 0;
    QElapsedTimer positionTaken_;
    bool positionRuns_ = false;
    std::atomic<bool> changesPosted_ = false;

    // The bus thread's: what the bus was last told, the cover picture.
    MediaControlsState published_;
    QMutex coverMutex_;
    CoverArtFile cover_;

    // From the bus thread to the UI thread.
    QMutex requestsMutex_;
    std::deque<std::function<void(MediaControlsHandler&)>> requests_;
    bool drainPosted_ = false;
    bool floodSaid_ = false;  // the log tells of refused requests once

    QThread thread_;
    QObject* busSide_ = nullptr;  // the adaptors' parent, on thread_
    class PlayerAdaptor* player_ = nullptr;
};

}  // namespace platform
