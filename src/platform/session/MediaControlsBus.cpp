/*
 * Offers the player on the session bus as an MPRIS media player, with the bus work on a thread of
 * its own. The adaptors live on that thread: property reads are answered from a copy of the state
 * under stateMutex_, while calls and property writes are queued by request() and carried out by
 * drain() on the thread of the MediaControlsBus object. In the other direction publish() stores a
 * new state and posts sendChanges() to the bus thread, which announces what differs from
 * published_. offer() fills in the state before it registers the object and the name, and
 * withdraw() gives up both before it ends the thread.
 */
#include "platform/session/MediaControlsBus.h"

#include <unistd.h>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUrl>
#include <tuple>

#include "platform/Log.h"
#include "platform/files/LocalFileUrl.h"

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
    // Also the answer for a value outside the enum, as the switch has no default.
    return QStringLiteral("Stopped");
}

QString loopText(bool repeat) {
    return repeat ? QStringLiteral("Track") : QStringLiteral("None");
}

// A year of the tag as the date the track was made, as xesam has it; empty for anything
// else than a year.
QString yearAsDate(const QString& year) {
    // "1987" becomes "1987-01-01T00:00:00Z"; "87", "1987-05" and an empty year give no date.
    static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    if (!fourDigits.match(year).hasMatch() || year == QLatin1String("0000"))
        return {};
    return year + QStringLiteral("-01-01T00:00:00Z");
}

// The answer to a call once its request is carried out; an error when too many wait.
template <typename CarryOut>
void answerWhenDone(MediaControlsBus& bus, const QDBusMessage& message, CarryOut carryOut) {
    // Without this Qt would reply as soon as the slot returns, before the request has run. The
    // message is copied into the queued function, so it can still be answered later from the other
    // thread.
    message.setDelayedReply(true);
    const bool queued = bus.request([&bus, message, carryOut](MediaControlsHandler& handler) {
        carryOut(handler);
        bus.connection().send(message.createReply());
    });
    if (!queued) {
        bus.connection().send(message.createErrorReply(
            QDBusError::LimitsExceeded, QStringLiteral("Too many requests are waiting.")));
    }
}

}  // namespace

// The player as an application: fixed facts about it, plus Raise and Quit, which wait in the
// request queue like the playback calls.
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
    RootAdaptor(QObject* object, MediaControlsBus& bus) : QDBusAbstractAdaptor(object), bus_(bus) {}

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
    void Raise(const QDBusMessage& message) {
        answerWhenDone(bus_, message, [](MediaControlsHandler& handler) { handler.raise(); });
    }
    void Quit(const QDBusMessage& message) {
        answerWhenDone(bus_, message, [](MediaControlsHandler& handler) { handler.quit(); });
    }

private:
    MediaControlsBus& bus_;
};

// The playback side. Getters run on the bus thread and read only copies made under the lock;
// nothing here may call the handler directly, since it belongs to the other thread. Setters and
// methods therefore go through request().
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
    PlayerAdaptor(QObject* object, MediaControlsBus& bus)
        : QDBusAbstractAdaptor(object), bus_(bus) {}

    QString playbackStatus() const { return statusText(bus_.state().status); }
    QString loopStatus() const { return loopText(bus_.state().repeat); }
    // One track, so looping the list is looping the track.
    void setLoopStatus(const QString& status) {
        // An unknown value is ignored, and a property write gets no error from here even when the
        // queue is full.
        if (status == QLatin1String("None") || status == QLatin1String("Track") ||
            status == QLatin1String("Playlist")) {
            const bool repeat = status != QLatin1String("None");
            bus_.request([repeat](MediaControlsHandler& handler) { handler.setRepeat(repeat); });
        }
    }
    // Serves as the minimum and maximum too, which tells clients that the speed cannot be changed.
    double rate() const { return 1.0; }
    void setRate(double) {}  // one speed only
    QVariantMap metadata() const { return bus_.metadata(bus_.state()); }
    double volume() const { return bus_.state().volume; }
    void setVolume(double volume) {
        bus_.request([volume](MediaControlsHandler& handler) { handler.setVolume(volume); });
    }
    qlonglong position() const { return bus_.position(); }
    bool canGoOn() const { return false; }  // one file, no list
    bool canPlay() const { return bus_.state().canPlay; }
    bool canPause() const { return bus_.state().canPause; }
    bool canSeek() const { return bus_.state().canSeek; }
    bool canControl() const { return bus_.state().canControl; }

public slots:
    void Next() {}
    void Previous() {}
    void Pause(const QDBusMessage& message) {
        answerWhenDone(bus_, message, [](MediaControlsHandler& handler) { handler.pause(); });
    }
    void PlayPause(const QDBusMessage& message) {
        answerWhenDone(bus_, message, [](MediaControlsHandler& handler) { handler.playPause(); });
    }
    void Stop(const QDBusMessage& message) {
        answerWhenDone(bus_, message, [](MediaControlsHandler& handler) { handler.stop(); });
    }
    void Play(const QDBusMessage& message) {
        answerWhenDone(bus_, message, [](MediaControlsHandler& handler) { handler.play(); });
    }
    void Seek(qlonglong Offset, const QDBusMessage& message) {
        answerWhenDone(bus_, message,
                       [Offset](MediaControlsHandler& handler) { handler.seek(Offset); });
    }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position,
                     const QDBusMessage& message) {
        answerWhenDone(bus_, message, [id = TrackId.path(), Position](MediaControlsHandler& h) {
            h.setPosition(id, Position);
        });
    }
    // Does by hand what answerWhenDone() does, because the reply depends on the result: an empty
    // refusal is success, any other text goes back to the caller as an InvalidArgs error.
    void OpenUri(const QString& Uri, const QDBusMessage& message) {
        message.setDelayedReply(true);
        QDBusConnection& connection = bus_.connection();
        const bool queued =
            bus_.request([&connection, message, Uri](MediaControlsHandler& handler) {
                const QString refusal = handler.openUri(Uri);
                connection.send(refusal.isEmpty()
                                    ? message.createReply()
                                    : message.createErrorReply(QDBusError::InvalidArgs, refusal));
            });
        if (!queued) {
            connection.send(message.createErrorReply(
                QDBusError::LimitsExceeded, QStringLiteral("Too many requests are waiting.")));
        }
    }

signals:
    // Position changes are not part of sendChanges(), so this signal is how clients learn of a
    // jump. announceSeek() emits it on the bus thread.
    void Seeked(qlonglong Position);

private:
    MediaControlsBus& bus_;
};

std::unique_ptr<MediaControlsBus> MediaControlsBus::offer(MediaControlsHandler& handler,
                                                          QDBusConnection connection, bool main) {
    if (!connection.isConnected() || !connection.interface())
        return nullptr;
    // On each early return below, the destructor stops the thread that the constructor has
    // started.
    std::unique_ptr<MediaControlsBus> bus(new MediaControlsBus(handler, connection));
    // The state first: the first reader may come as soon as the object is there. Nothing is
    // announced for it.
    bus->state_ = bus->published_ = handler.currentState();
    // Needs no lock yet: the object is not registered, so no reader can come from the bus thread.
    bus->setPosition(handler.positionMicroseconds(),
                     bus->state_.status == MediaControlsState::Playing);
    if (!connection.registerObject(kObjectPath, bus->busSide_, QDBusConnection::ExportAdaptors)) {
        qCWarning(log::bus) << "the media controls' object cannot be offered on the bus";
        return nullptr;
    }
    // A copy whose main name another takes moves to its instance name.
    QObject::connect(connection.interface(), &QDBusConnectionInterface::serviceUnregistered,
                     bus.get(), [bus = bus.get()](const QString& name) {
                         // Names given up by the player itself are reported here too, but by then
                         // serviceName_ is empty or holds the new name, so they are passed over.
                         if (!name.isEmpty() && name == bus->serviceName_) {
                             // Cleared first, because the name is already lost: useMainName()
                             // would otherwise try to unregister it, or return at once if the lost
                             // name was the instance name.
                             bus->serviceName_.clear();
                             bus->useMainName(false);
                         }
                     });
    bus->useMainName(main);
    if (bus->serviceName_.isEmpty()) {
        // With no name held, withdraw() skips its bus calls, so the object has to be taken off
        // here.
        connection.unregisterObject(kObjectPath);
        return nullptr;
    }
    return bus;
}

// Moves to the main or the instance name. If the wanted one cannot be had, a name already held is
// kept; a player with none tries the other name, without pushing out its owner. serviceName_ stays
// empty only when both fail, which offer() checks.
void MediaControlsBus::useMainName(bool main) {
    const QString& wanted = main ? mainName_ : instanceName_;
    if (wanted == serviceName_ || !connection_.isConnected())
        return;
    // The new name first, so that the player is never without one.
    if (!takeName(wanted, main)) {
        qCWarning(log::bus) << "the media controls' name" << wanted << "cannot be had";
        if (!serviceName_.isEmpty() || !takeName(main ? instanceName_ : mainName_, false))
            return;
        serviceName_ = main ? instanceName_ : mainName_;
        return;
    }
    if (!serviceName_.isEmpty())
        connection_.unregisterService(serviceName_);
    serviceName_ = wanted;
}

// Asks either to push out the present owner or to fail at once, never to wait in line. Each name
// is registered as replaceable, so another copy of the player can take it over in the same way.
bool MediaControlsBus::takeName(const QString& name, bool replacing) {
    return connection_.interface()->registerService(
               name,
               replacing ? QDBusConnectionInterface::ReplaceExistingService
                         : QDBusConnectionInterface::DontQueueService,
               QDBusConnectionInterface::AllowReplacement) ==
           QDBusConnectionInterface::ServiceRegistered;
}

// instanceName_ is built from mainName_, so mainName_ must be declared before it in the class. For
// process 4242 it is the main name followed by ".instance4242", which keeps copies running side by
// side apart.
MediaControlsBus::MediaControlsBus(MediaControlsHandler& handler, QDBusConnection connection)
    : handler_(handler),
      connection_(std::move(connection)),
      mainName_(QString::fromLatin1(kServiceName)),
      instanceName_(mainName_ + QStringLiteral(".instance") + QString::number(getpid())),
      busSide_(new QObject) {
    // The adaptors are children of busSide_, so they have to be made before moveToThread() to move
    // along with it. busSide_ itself has no parent, as Qt does not move an object that has one.
    new RootAdaptor(busSide_, *this);
    player_ = new PlayerAdaptor(busSide_, *this);
    thread_.setObjectName(QStringLiteral("media controls"));
    busSide_->moveToThread(&thread_);
    thread_.start();
}

MediaControlsBus::~MediaControlsBus() {
    withdraw();
}

// May be called more than once: the second time there is no name to give up and no thread to stop.
// The name and the object go first, so that no new calls come in while the thread ends.
void MediaControlsBus::withdraw() {
    if (!serviceName_.isEmpty() && connection_.isConnected()) {
        connection_.unregisterService(serviceName_);
        connection_.unregisterObject(kObjectPath);
    }
    serviceName_.clear();
    stopThread();
    // Nobody else touches the picture now.
    cover_.remove();
}

// Must not be called on the bus thread, which would then wait for itself. Events still queued for
// busSide_ are dropped when it is deleted, so no posted sendChanges() runs after wait() returns.
// The null pointer keeps publish() and announceSeek() from posting to it later.
void MediaControlsBus::stopThread() {
    if (!busSide_)
        return;
    // The adaptors end on their own thread, as Qt's bus relays want.
    QMetaObject::invokeMethod(busSide_, [side = busSide_] {
        delete side;
        QThread::currentThread()->quit();
    });
    thread_.wait();
    busSide_ = nullptr;
    player_ = nullptr;
}

// Returns a copy, so the caller can use it without the lock while publish() replaces the original.
MediaControlsState MediaControlsBus::state() const {
    const QMutexLocker lock(&stateMutex_);
    return state_;
}

qint64 MediaControlsBus::position() const {
    const QMutexLocker lock(&stateMutex_);
    qint64 position = positionMicroseconds_;
    // Playing, the position runs on with the clock, as the desktop's clients count it too.
    if (positionRuns_)
        position += positionTaken_.nsecsElapsed() / 1000;
    // Set to 5,000,000 while playing and read 1.5 s later, the position is 6,500,000, but with a
    // length of 6,000,000 it stops there. A negative length counts as 0, since clamp needs an
    // upper bound no lower than the lower one.
    return std::clamp(position, qint64(0), std::max(state_.lengthMicroseconds, qint64(0)));
}

// Takes no lock itself: the caller holds stateMutex_, as position() reads all three fields
// together. The clock restarts at each call, so the time that ran before is not counted twice.
void MediaControlsBus::setPosition(qint64 positionMicroseconds, bool playing) {
    positionMicroseconds_ = positionMicroseconds;
    positionTaken_.start();
    positionRuns_ = playing;
}

// Called from the bus thread. Returns false without queuing when kMaxWaiting requests already
// wait, so a client that floods the bus cannot use up memory. The warning is logged for the first
// refusal only.
bool MediaControlsBus::request(std::function<void(MediaControlsHandler&)> carryOut) {
    const QMutexLocker lock(&requestsMutex_);
    if (requests_.size() >= kMaxWaiting) {
        if (!std::exchange(floodSaid_, true)) {
            qCWarning(log::bus) << "more than" << kMaxWaiting
                                << "media-control requests wait; later ones are refused";
        }
        return false;
    }
    requests_.push_back(std::move(carryOut));
    // At most one drain is posted at a time; the flag is guarded by the same lock as the queue.
    if (!std::exchange(drainPosted_, true))
        QMetaObject::invokeMethod(this, &MediaControlsBus::drain, Qt::QueuedConnection);
    return true;
}

// Runs requests in the order they came until the queue is empty or the time slice is used up. The
// time is checked between requests only, so a single slow one may overrun it.
void MediaControlsBus::drain() {
    QElapsedTimer slice;
    slice.start();
    while (slice.elapsed() < kSliceMilliseconds) {
        std::function<void(MediaControlsHandler&)> next;
        {
            const QMutexLocker lock(&requestsMutex_);
            if (requests_.empty()) {
                // Cleared under the lock that found the queue empty. Were it cleared later, a
                // request added in between would see a drain as posted and stay in the queue until
                // some later request.
                drainPosted_ = false;
                return;
            }
            next = std::move(requests_.front());
            requests_.pop_front();
        }
        // Run without the lock, so the bus thread can go on queuing requests while the handler
        // works.
        next(handler_);
    }
    // The rest after the window's own events.
    QMetaObject::invokeMethod(this, &MediaControlsBus::drain, Qt::QueuedConnection);
}

// Reached on the bus thread, from a property read or from sendChanges(). With no track the map is
// empty; otherwise the track id, length and address are there and the rest only when the tag has
// it.
QVariantMap MediaControlsBus::metadata(const MediaControlsState& state) {
    // Asked for first, so the picture of a track that is no longer loaded goes at once.
    QString artUrl;
    {
        const QMutexLocker lock(&coverMutex_);
        artUrl = cover_.urlFor(state.trackId, localPathOf(QUrl::fromEncoded(state.url.toLatin1())));
    }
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
    // Artist and genre are lists of strings in xesam, so the single value is wrapped in one.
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
    // Asked before the lock is taken, so the handler never runs while the bus thread waits for the
    // state. State and position are then stored under one lock, and a reader cannot pair a new
    // track with the old position.
    const qint64 position = handler_.positionMicroseconds();
    {
        const QMutexLocker lock(&stateMutex_);
        state_ = state;
        setPosition(position, state.status == MediaControlsState::Playing);
    }
    // One telling for the changes made before the bus thread comes to it.
    if (busSide_ && !changesPosted_.exchange(true))
        QMetaObject::invokeMethod(
            busSide_, [this] { sendChanges(); }, Qt::QueuedConnection);
}

void MediaControlsBus::sendChanges() {
    // Cleared before the state is read: a publish() from here on posts another telling. Cleared
    // afterwards, a change made in between could go unannounced.
    changesPosted_ = false;
    const MediaControlsState state = this->state();
    // Changes that cancel out before this runs, such as a pause and a resume, are not announced.
    if (state == published_)
        return;
    // published_ is touched only on the bus thread once offer() has filled it in, so it needs no
    // lock.
    const MediaControlsState was = std::exchange(published_, state);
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
    // Metadata is a single property, so one changed field, such as the title, sends the whole map
    // again.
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
    {
        const QMutexLocker lock(&stateMutex_);
        // A seek moves the position but leaves it running or standing as it was.
        setPosition(positionMicroseconds, positionRuns_);
    }
    if (busSide_) {
        // player_ lives on the bus thread, so the signal is emitted there. Being queued, it comes
        // after the telling of a state published earlier.
        QMetaObject::invokeMethod(
            busSide_, [this, positionMicroseconds] { emit player_->Seeked(positionMicroseconds); },
            Qt::QueuedConnection);
    }
}

void MediaControlsBus::sendPropertiesChanged(const QString& interface, const QVariantMap& changed) {
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The last list would name properties that changed without their new value; it is empty
    // because the values are sent along.
    signal << interface << changed << QStringList();
    connection_.send(signal);
}

}  // namespace platform

#include "MediaControlsBus.moc"
