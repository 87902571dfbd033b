#include "platform/session/MediaControlsBus.h"

#include <unistd.h>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QRegularExpression>
#include <QUrl>
#include <tuple>

#include "platform/files/LocalFileUrl.h"
#include "platform/session/SessionBus.h"

namespace platform {

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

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

QString loopText(bool repeat) {
    return repeat ? QStringLiteral("Track") : QStringLiteral("None");
}

// A year of the tag as the date the track was made, as xesam has it; empty for anything
// else than a year.
QString yearAsDate(const QString& year) {
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    if (!fourDigits.match(year).hasMatch() || year == QLatin1String("0000"))
        return {};
    return year + QStringLiteral("-01-01T00:00:00Z");
}

}  // namespace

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

class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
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
    PlayerAdaptor(MediaControlsBus& bus, MediaControlsHandler& handler, QDBusConnection& connection)
        : QDBusAbstractAdaptor(&bus), bus_(bus), handler_(handler), connection_(connection) {}

    QString playbackStatus() const { return statusText(bus_.state().status); }
    QString loopStatus() const { return loopText(bus_.state().repeat); }
    // One track, so looping the list is looping the track.
    void setLoopStatus(const QString& status) {
        if (status == QLatin1String("None") || status == QLatin1String("Track") ||
            status == QLatin1String("Playlist")) {
            request([&] { handler_.setRepeat(status != QLatin1String("None")); });
        }
    }
    double rate() const { return 1.0; }
    void setRate(double) {}  // one speed only
    QVariantMap metadata() const { return bus_.metadata(bus_.state()); }
    double volume() const { return bus_.state().volume; }
    void setVolume(double volume) {
        request([&] { handler_.setVolume(volume); });
    }
    qlonglong position() const { return handler_.positionMicroseconds(); }
    bool canGoOn() const { return false; }  // one file, no list
    bool canPlay() const { return bus_.state().canPlay; }
    bool canPause() const { return bus_.state().canPause; }
    bool canSeek() const { return bus_.state().canSeek; }
    bool canControl() const { return bus_.state().canControl; }

public slots:
    void Next() {}
    void Previous() {}
    void Pause() {
        request([&] { handler_.pause(); });
    }
    void PlayPause() {
        request([&] { handler_.playPause(); });
    }
    void Stop() {
        request([&] { handler_.stop(); });
    }
    void Play() {
        request([&] { handler_.play(); });
    }
    void Seek(qlonglong Offset) {
        request([&] { handler_.seek(Offset); });
    }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
        request([&] { handler_.setPosition(TrackId.path(), Position); });
    }
    void OpenUri(const QString& Uri, const QDBusMessage& message) {
        QString refusal;
        request([&] { refusal = handler_.openUri(Uri); });
        if (refusal.isEmpty())
            return;
        message.setDelayedReply(true);
        connection_.send(message.createErrorReply(QDBusError::InvalidArgs, refusal));
    }

signals:
    void Seeked(qlonglong Position);

private:
    // A request changes the state: what was read before it is read again after it.
    template <typename Request>
    void request(Request&& carryOut) {
        bus_.forgetState();
        carryOut();
        bus_.forgetState();
    }

    MediaControlsBus& bus_;
    MediaControlsHandler& handler_;
    QDBusConnection& connection_;
};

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
    if (!connection.registerObject(kObjectPath, bus.get(), QDBusConnection::ExportAdaptors))
        return nullptr;
    const QString name = QString::fromLatin1(kServiceName);
    const QString instance = name + QStringLiteral(".instance") + QString::number(getpid());
    for (const QString& candidate : {name, instance}) {
        if (connection.registerService(candidate)) {
            bus->serviceName_ = candidate;
            break;
        }
    }
    if (bus->serviceName_.isEmpty()) {
        connection.unregisterObject(kObjectPath);
        return nullptr;
    }
    bus->published_ = handler.currentState();
    return bus;
}

MediaControlsBus::MediaControlsBus(MediaControlsHandler& handler, QDBusConnection connection)
    : handler_(handler), connection_(std::move(connection)) {
    new RootAdaptor(this, handler_);
    player_ = new PlayerAdaptor(*this, handler_, connection_);
}

MediaControlsBus::~MediaControlsBus() {
    withdraw();
}

void MediaControlsBus::withdraw() {
    if (serviceName_.isEmpty())
        return;
    connection_.unregisterService(serviceName_);
    connection_.unregisterObject(kObjectPath);
    serviceName_.clear();
    cover_.remove();
}

const MediaControlsState& MediaControlsBus::state() {
    if (!state_) {
        state_ = handler_.currentState();
        // Good for the rest of this round of requests.
        QMetaObject::invokeMethod(
            this, [this] { state_.reset(); }, Qt::QueuedConnection);
    }
    return *state_;
}

QVariantMap MediaControlsBus::metadata(const MediaControlsState& state) {
    // Asked for first, so the picture of a track that is no longer loaded goes at once.
    const QString artUrl =
        cover_.urlFor(state.trackId, localPathOf(QUrl::fromEncoded(state.url.toLatin1())));
    QVariantMap map;
    if (state.trackId.isEmpty())
        return map;
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(state.trackId)));
    map.insert(QStringLiteral("mpris:length"), state.lengthMicroseconds);
    if (!artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), artUrl);
    if (!state.title.isEmpty())
        map.insert(QStringLiteral("xesam:title"), state.title);
    if (!state.artist.isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{state.artist});
    if (!state.album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), state.album);
    if (!state.genre.isEmpty())
        map.insert(QStringLiteral("xesam:genre"), QStringList{state.genre});
    const QString created = yearAsDate(state.year);
    if (!created.isEmpty())
        map.insert(QStringLiteral("xesam:contentCreated"), created);
    map.insert(QStringLiteral("xesam:url"), state.url);
    return map;
}

void MediaControlsBus::publish(const MediaControlsState& state) {
    state_.reset();
    if (state == published_)
        return;
    const MediaControlsState was = published_;
    published_ = state;
    QVariantMap changed;
    if (state.status != was.status)
        changed.insert(QStringLiteral("PlaybackStatus"), statusText(state.status));
    if (state.volume != was.volume)
        changed.insert(QStringLiteral("Volume"), state.volume);
    if (state.repeat != was.repeat)
        changed.insert(QStringLiteral("LoopStatus"), loopText(state.repeat));
    const auto flag = [&](const char* name, bool now, bool before) {
        if (now != before)
            changed.insert(QLatin1String(name), now);
    };
    flag("CanPlay", state.canPlay, was.canPlay);
    flag("CanPause", state.canPause, was.canPause);
    flag("CanSeek", state.canSeek, was.canSeek);
    flag("CanControl", state.canControl, was.canControl);
    if (std::tie(state.trackId, state.lengthMicroseconds, state.title, state.artist, state.album,
                 state.genre, state.year,
                 state.url) != std::tie(was.trackId, was.lengthMicroseconds, was.title, was.artist,
                                        was.album, was.genre, was.year, was.url)) {
        changed.insert(QStringLiteral("Metadata"), metadata(state));
    }
    if (!changed.isEmpty())
        sendPropertiesChanged(kPlayerInterface, changed);
}

void MediaControlsBus::announceSeek(qint64 positionMicroseconds) {
    emit player_->Seeked(positionMicroseconds);
}

void MediaControlsBus::sendPropertiesChanged(const QString& interface, const QVariantMap& changed) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    signal << interface << changed << QStringList();
    connection_.send(signal);
}

}  // namespace platform

#include "MediaControlsBus.moc"
