/*
 * Offers the player on the session bus under the MPRIS interfaces, so that media keys and desktop
 * panels can read its state and steer it. Calls and property reads from the bus arrive at two
 * adaptors, which keep no playback state and ask or tell the MediaControlsHandler. In the other
 * direction publish() compares a new state with the last one published and signals just the
 * properties that differ. offer() sets this up in a fixed order: export the object, claim a name,
 * then record the state from which later differences are counted.
 */
#include "platform/MediaControlsBus.h"

#include <unistd.h>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <tuple>

#include "platform/SessionBus.h"

namespace platform {

namespace {

// The path and the interface names are fixed by the MPRIS specification, so clients find the
// player only under these.
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Stopped leaves the switch and shares the last return, so a value outside the enum also reads as
// "Stopped".
QString statusText(MediaControlsState::Status status) {
    switch (status) {
        case MediaControlsState::Playing:
            return QStringLiteral("Playing");
        case MediaControlsState::Paused:
            return QStringLiteral("Paused");
        case MediaControlsState::Stopped:
            break;
    }
    return QStringLiteral("Stopped");
}

// Without a track id the map stays empty. Otherwise length and URL are entered in any case, while
// an empty title, artist or album is left out rather than sent as an empty string.
QVariantMap metadataMap(const MediaControlsState& state) {
    QVariantMap map;
    if (state.trackId.isEmpty())
        return map;
    // The wrapper gives the value the D-Bus type "object path", which the specification asks for;
    // a plain QString would go out as a string.
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(state.trackId)));
    map.insert(QStringLiteral("mpris:length"), state.lengthMicroseconds);
    if (!state.title.isEmpty())
        map.insert(QStringLiteral("xesam:title"), state.title);
    // The specification makes the artist a list of strings, so the single name becomes a list of
    // one.
    if (!state.artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{state.artist});
    if (!state.album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), state.album);
    map.insert(QStringLiteral("xesam:url"), state.url);
    return map;
}

}  // namespace

// Qt exports the properties and public slots under the interface named in Q_CLASSINFO. Their names
// are therefore part of the bus protocol and cannot be changed like ordinary C++ names.
class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    RootAdaptor(QObject* object, MediaControlsHandler& handler)
        : QDBusAbstractAdaptor(object), handler_(handler) {}

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Melodeck"); }
    QString desktopEntry() const { return QStringLiteral("melodeck"); }
    QStringList supportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList supportedMimeTypes() const {
        return {QStringLiteral("audio/mpeg"), QStringLiteral("audio/mp3")};
    }

public slots:
    void Raise() { handler_.raise(); }
    void Quit() { handler_.quit(); }

private:
    MediaControlsHandler& handler_;
};

// Whatever can change is read from the handler at each request, so a client never gets a stored
// copy. The properties have no NOTIFY signal; clients learn of changes through
// MediaControlsBus::publish().
class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoOn)
    Q_PROPERTY(bool CanGoPrevious READ canGoOn)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    PlayerAdaptor(QObject* object, MediaControlsHandler& handler, QDBusConnection& connection)
        : QDBusAbstractAdaptor(object), handler_(handler), connection_(connection) {}

    QString playbackStatus() const { return statusText(handler_.currentState().status); }
    // Also read for MinimumRate and MaximumRate, so all three say 1.0 and a client can tell that
    // the speed is fixed.
    double rate() const { return 1.0; }
    void setRate(double) {}  // one speed only
    QVariantMap metadata() const { return metadataMap(handler_.currentState()); }
    double volume() const { return handler_.currentState().volume; }
    void setVolume(double volume) { handler_.setVolume(volume); }
    // Not among the properties that publish() compares: a position moves all the time, and clients
    // reckon it themselves between Seeked signals.
    qlonglong position() const { return handler_.positionMicroseconds(); }
    bool canGoOn() const { return false; }  // one file, no list
    bool canPlay() const { return handler_.currentState().canPlay; }
    bool canPause() const { return handler_.currentState().canPause; }
    bool canSeek() const { return handler_.currentState().canSeek; }
    bool canControl() const { return handler_.currentState().canControl; }

public slots:
    void Next() {}
    void Previous() {}
    void Pause() { handler_.pause(); }
    void PlayPause() { handler_.playPause(); }
    void Stop() { handler_.stop(); }
    void Play() { handler_.play(); }
    void Seek(qlonglong Offset) { handler_.seek(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
        handler_.setPosition(TrackId.path(), Position);
    }
    void OpenUri(const QString& Uri, const QDBusMessage& message) {
        const QString refusal = handler_.openUri(Uri);
        if (refusal.isEmpty())
            return;
        // Keeps Qt from sending its own empty success reply when the slot returns. The error made
        // from the same message is then the one answer the caller gets.
        message.setDelayedReply(true);
        connection_.send(message.createErrorReply(QDBusError::InvalidArgs, refusal));
    }

signals:
    void Seeked(qlonglong Position);

private:
    MediaControlsHandler& handler_;
    QDBusConnection& connection_;
};

// Gives null when there is no session bus or no connection to it, so the caller must be able to
// run without media controls.
std::unique_ptr<MediaControlsBus> MediaControlsBus::offer(MediaControlsHandler& handler) {
    if (!sessionHasBus())
        return nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    return offer(handler, bus);
}

std::unique_ptr<MediaControlsBus> MediaControlsBus::offer(MediaControlsHandler& handler,
                                                          QDBusConnection connection) {
    if (!connection.isConnected())
        return nullptr;
    std::unique_ptr<MediaControlsBus> bus(new MediaControlsBus(handler, connection));
    // The object is exported before a name is claimed, because a client that sees the name appear
    // may call at once. If this fails, no name is held yet and the destructor's withdraw() does
    // nothing.
    if (!connection.registerObject(kObjectPath, bus.get(), QDBusConnection::ExportAdaptors))
        return nullptr;
    const QString name = QString::fromLatin1(kServiceName);
    // When the plain name is taken, by another running player for instance, the one with the
    // process id is tried: process 4321 asks for the name ending in ".instance4321".
    const QString instance = name + QStringLiteral(".instance") + QString::number(getpid());
    for (const QString& candidate : {name, instance}) {
        if (connection.registerService(candidate)) {
            bus->serviceName_ = candidate;
            break;
        }
    }
    // withdraw() returns early while serviceName_ is empty, so the destructor would not undo the
    // export; it is undone here.
    if (bus->serviceName_.isEmpty()) {
        connection.unregisterObject(kObjectPath);
        return nullptr;
    }
    bus->published_ = handler.currentState();
    return bus;
}

MediaControlsBus::MediaControlsBus(MediaControlsHandler& handler, QDBusConnection connection)
    : handler_(handler), connection_(std::move(connection)) {
    // Both adaptors are children of this object, which deletes them. The player adaptor keeps a
    // reference to the connection, so it must be given the member and not the parameter, which is
    // gone after the constructor.
    new RootAdaptor(this, handler_);
    player_ = new PlayerAdaptor(this, handler_, connection_);
}

MediaControlsBus::~MediaControlsBus() {
    withdraw();
}

// May be called repeatedly: the name is cleared at the end, so a later call, such as the
// destructor's, finds nothing to do.
void MediaControlsBus::withdraw() {
    if (serviceName_.isEmpty())
        return;
    connection_.unregisterService(serviceName_);
    connection_.unregisterObject(kObjectPath);
    serviceName_.clear();
}

void MediaControlsBus::publish(const MediaControlsState& state) {
    if (state == published_)
        return;
    const MediaControlsState was = published_;
    published_ = state;
    QVariantMap changed;
    if (state.status != was.status)
        changed.insert(QStringLiteral("PlaybackStatus"), statusText(state.status));
    if (state.volume != was.volume)
        changed.insert(QStringLiteral("Volume"), state.volume);
    const auto flag = [&](const char* name, bool now, bool before) {
        if (now != before)
            changed.insert(QLatin1String(name), now);
    };
    flag("CanPlay", state.canPlay, was.canPlay);
    flag("CanPause", state.canPause, was.canPause);
    flag("CanSeek", state.canSeek, was.canSeek);
    flag("CanControl", state.canControl, was.canControl);
    // Metadata is a single property, so a change in one field sends the whole map; losing the
    // track sends an empty one.
    if (std::tie(state.trackId, state.lengthMicroseconds, state.title, state.artist, state.album,
                 state.url) !=
        std::tie(was.trackId, was.lengthMicroseconds, was.title, was.artist, was.album, was.url)) {
        changed.insert(QStringLiteral("Metadata"), metadataMap(state));
    }
    if (!changed.isEmpty())
        sendPropertiesChanged(kPlayerInterface, changed);
}

void MediaControlsBus::announceSeek(qint64 positionMicroseconds) {
    // Emitting the adaptor's signal is enough to send it, since the object is registered with
    // ExportAdaptors.
    emit player_->Seeked(positionMicroseconds);
}

void MediaControlsBus::sendPropertiesChanged(const QString& interface, const QVariantMap& changed) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The last argument lists properties that changed without their value being told; it is empty
    // because each change above carries its value.
    signal << interface << changed << QStringList();
    connection_.send(signal);
}

}  // namespace platform

#include "MediaControlsBus.moc"
