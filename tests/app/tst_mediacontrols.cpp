// The desktop's media controls on a private session bus: requests made as a client makes
// them, through the bus daemon, to the started program with the real media component.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <limits>

#include "ProgramFixture.h"
#include "adaptors/MediaControls.h"
#include "mainwindow/OpenFile.h"
#include "mainwindow/PositionBar.h"
#include "mainwindow/TransportButtons.h"
#include "mainwindow/VolumeControl.h"
#include "platform/filedialog/OpenDialog.h"
#include "platform/files/LocalFileUrl.h"
#include "player/Refusals.h"

namespace {

constexpr int kWait = 20000;  // ms; generous for a loaded machine
// Object path and interface names as the MPRIS standard sets them; the last one is D-Bus's own
// interface for reading, writing and watching properties.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// These have to equal the tags stored in czech-30s.mp3. Their accented letters show whether the
// text survives the tag reader and the bus.
const QString kCzechTitle = QStringLiteral("Žluťoučký kůň");
const QString kCzechArtist = QStringLiteral("Úpěl ďábelské ódy");
const QString kCzechAlbum = QStringLiteral("Příliš žluťoučký");

// The encoded form is pure ASCII, with other characters percent-escaped, so reading it as Latin-1
// loses nothing.
QString fileUri(const QString& fixture) {
    return QString::fromLatin1(QUrl::fromLocalFile(ProgramFixture::fixture(fixture)).toEncoded());
}

// What the program sends out, as a listener on the bus hears it.
class Listener : public QObject {
    Q_OBJECT
public:
    // One entry per PropertiesChanged signal of the player interface, in order of arrival.
    QList<QVariantMap> changes;
    // Positions in microseconds, as the Seeked signal carries them.
    QList<qlonglong> seeks;

    // Searches everything received since the list was last cleared. A test that waits for a value
    // sent earlier has to clear the list first, or the old signal would satisfy it.
    bool heard(const QString& property, const QVariant& value) const {
        for (const QVariantMap& change : changes) {
            if (change.contains(property) && change.value(property) == value)
                return true;
        }
        return false;
    }

public slots:
    // The unnamed last parameter lists invalidated properties. It must stay, because the
    // connection in init() names this exact signature.
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList&) {
        if (interface != kPlayer)
            return;
        QVariantMap values = changed;
        // Maps arrive still marshalled.
        for (auto it = values.begin(); it != values.end(); ++it) {
            // Unpacked into an ordinary map so that heard() can compare it with ==, as the check
            // for empty metadata does.
            if (it->canConvert<QDBusArgument>())
                *it = qdbus_cast<QVariantMap>(it->value<QDBusArgument>());
        }
        changes << values;
    }
    void seeked(qlonglong position) { seeks << position; }
};

// Cancels the next file dialog, once it is up.
void cancelNextFileDialog(QObject* context, bool& cancelled) {
    // Looks again every 10 ms until the dialog is the active modal window. Destroying the context
    // ends the polling; the flag is held by reference and must live as long.
    QTimer::singleShot(10, context, [context, &cancelled] {
        if (auto* dialog = qobject_cast<platform::OpenDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
            cancelled = true;
        } else {
            // Only arms another timer and returns, so a long wait does not deepen the call stack.
            cancelNextFileDialog(context, cancelled);
        }
    });
}

}  // namespace

// One bus daemon and one client connection serve the whole run, while init() gives each test row a
// new program and listener. Program and client share a process and a thread but use separate
// connections, so a request still travels through the daemon.
class MediaControlsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rootAndTheCzechFilesMetadata();
    void requestsWithoutAFileDoNothing();
    void aFileWithoutTagsIsNamedByItsFile();
    void transportRequests_data();
    void transportRequests();
    void volumeRequests_data();
    void volumeRequests();
    void positionRequests_data();
    void positionRequests();
    void openUriRequests_data();
    void openUriRequests();
    void openUriWhileTheDialogIsOpenIsRefused();
    void changesInTheWindowArePassedOn();
    void raiseAndQuit();

private:
    QDBusMessage call(const QString& method, const QVariantList& arguments = {},
                      const QString& interface = kPlayer);
    QVariant property(const QString& name, const QString& interface = kPlayer);
    QVariantMap metadata();
    void setProperty(const QString& name, const QVariant& value);
    void playCzechFile();

    // Runs from initTestCase() to cleanupTestCase().
    QProcess daemon_;
    QString address_;
    // The test's own connection, apart from the session bus connection the program uses.
    std::unique_ptr<QDBusConnection> client_;
    // Held by pointer because volumeRequests() has to end one program before it starts another.
    std::unique_ptr<ProgramFixture> program_;
    // Also the context of the file dialog polling, which stops when the listener goes.
    std::unique_ptr<Listener> listener_;
    // The bus name requests are sent to. It has to be read again whenever the program is replaced.
    QString service_;
};

// The order matters: the daemon must run and have reported its address before the environment
// variable is set, and that must happen before the first program starts, because Qt opens the
// session bus once per process and then keeps it.
void MediaControlsTest::initTestCase() {
    // Without forking, the daemon stays the direct child that terminate() reaches. The address is
    // written to descriptor 1, the standard output that QProcess reads.
    daemon_.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=" MELODECK_PRIVATE_BUS_CONFIG), QStringLiteral("--nofork"),
         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    QVERIFY2(daemon_.waitForStarted(kWait), qPrintable(daemon_.errorString()));
    // Waits for a complete line, so that the address is not read in half.
    QTRY_VERIFY_WITH_TIMEOUT(daemon_.canReadLine(), kWait);
    address_ = QString::fromLatin1(daemon_.readLine().trimmed());
    // The program's own connection is the session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLatin1());
    // Opened by address under its own name, which keeps it distinct from the shared session bus
    // connection.
    client_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(address_, QStringLiteral("client")));
    QVERIFY2(client_->isConnected(), qPrintable(client_->lastError().message()));
}

void MediaControlsTest::cleanupTestCase() {
    // The object goes before the connection is closed by name, since Qt keeps a connection alive
    // while an object still refers to it.
    client_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    daemon_.terminate();
    daemon_.waitForFinished(kWait);
}

void MediaControlsTest::init() {
    program_ = std::make_unique<ProgramFixture>();
    // Checked before use, because the lines below dereference the pointer.
    QVERIFY((*program_)->mediaControls());
    service_ = (*program_)->mediaControls()->serviceName();
    QCOMPARE(service_, QStringLiteral("org.mpris.MediaPlayer2.melodeck"));
    listener_ = std::make_unique<Listener>();
    // Subscribes after the program has started, so signals sent during its start are not in the
    // lists. The slot is matched by its text at run time; a wrong signature shows only as a failed
    // check here.
    QVERIFY(client_->connect(service_, kPath, kProperties, QStringLiteral("PropertiesChanged"),
                             listener_.get(),
                             SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    QVERIFY(client_->connect(service_, kPath, kPlayer, QStringLiteral("Seeked"), listener_.get(),
                             SLOT(seeked(qlonglong))));
}

// Ending the program gives up its bus name, which the next init() expects to find free.
void MediaControlsTest::cleanup() {
    listener_.reset();
    program_.reset();
}

// An error comes back as an ordinary message, so callers that care must look at its type. As
// events run during the wait, timers and signal handlers can fire before this returns.
QDBusMessage MediaControlsTest::call(const QString& method, const QVariantList& arguments,
                                     const QString& interface) {
    QDBusMessage message = QDBusMessage::createMethodCall(service_, kPath, interface, method);
    message.setArguments(arguments);
    // The program answers on this thread: the wait runs its events.
    return client_->call(message, QDBus::BlockWithGui, kWait);
}

// The answer to Get is a variant inside a variant, and the inner one is returned. On an error the
// result is an invalid value, which reads as an empty string, false or 0.
QVariant MediaControlsTest::property(const QString& name, const QString& interface) {
    const QDBusMessage reply = call(QStringLiteral("Get"), {interface, name}, kProperties);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// The map arrives still marshalled and is unpacked here.
QVariantMap MediaControlsTest::metadata() {
    return qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata")).value<QDBusArgument>());
}

// Set expects its third argument as a D-Bus variant; without the wrapper the bare value would be
// sent with a different signature.
void MediaControlsTest::setProperty(const QString& name, const QVariant& value) {
    const QDBusMessage reply =
        call(QStringLiteral("Set"), {kPlayer, name, QVariant::fromValue(QDBusVariant(value))},
             kProperties);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
}

// Waits for the model first and then for the published status, so a test begins with the program
// playing and the bus side agreeing. State 3 is playing, 2 paused and 1 stopped.
void MediaControlsTest::playCzechFile() {
    const QDBusMessage reply = call(QStringLiteral("OpenUri"), {fileUri("czech-30s.mp3")});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(program_->model().playState(), 3, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(property(QStringLiteral("PlaybackStatus")).toString(),
                              QStringLiteral("Playing"), kWait);
}

// Reads the properties before and after a file is opened, so that the flags and the metadata are
// seen to change with it.
void MediaControlsTest::rootAndTheCzechFilesMetadata() {
    QCOMPARE(property(QStringLiteral("Identity"), kRoot).toString(), QStringLiteral("Melodeck"));
    QCOMPARE(property(QStringLiteral("DesktopEntry"), kRoot).toString(),
             QStringLiteral("melodeck"));
    QCOMPARE(property(QStringLiteral("SupportedUriSchemes"), kRoot).toStringList(),
             QStringList{QStringLiteral("file")});
    QVERIFY(property(QStringLiteral("SupportedMimeTypes"), kRoot)
                .toStringList()
                .contains(QStringLiteral("audio/mpeg")));
    QCOMPARE(property(QStringLiteral("CanQuit"), kRoot).toBool(), true);
    QCOMPARE(property(QStringLiteral("CanRaise"), kRoot).toBool(), true);

    // No file: nothing to play, but the player takes a file and a volume.
    QCOMPARE(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    QCOMPARE(property(QStringLiteral("CanPlay")).toBool(), false);
    QCOMPARE(property(QStringLiteral("CanSeek")).toBool(), false);
    QCOMPARE(property(QStringLiteral("CanControl")).toBool(), true);
    QVERIFY(metadata().isEmpty());

    playCzechFile();
    const QVariantMap data = metadata();
    QCOMPARE(data.value(QStringLiteral("xesam:title")).toString(), kCzechTitle);
    // The artist is a list in this standard, even for a single name.
    QCOMPARE(data.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{kCzechArtist});
    QCOMPARE(data.value(QStringLiteral("xesam:album")).toString(), kCzechAlbum);
    QCOMPARE(data.value(QStringLiteral("xesam:url")).toString(), fileUri("czech-30s.mp3"));
    QVERIFY(data.value(QStringLiteral("mpris:trackid"))
                .value<QDBusObjectPath>()
                .path()
                .startsWith(QStringLiteral("/org/mpris/MediaPlayer2/Track/")));
    // The length is in microseconds: 30 s is 30,000,000, and the file may differ from that by less
    // than 0.1 s.
    QVERIFY(std::abs(data.value(QStringLiteral("mpris:length")).toLongLong() - 30'000'000) <
            100'000);
    QCOMPARE(property(QStringLiteral("CanPlay")).toBool(), true);
    QCOMPARE(property(QStringLiteral("CanPause")).toBool(), true);
    QCOMPARE(property(QStringLiteral("CanSeek")).toBool(), true);
    // The window shows the same file.
    QVERIFY(program_->player().controls().lbl_Info->Caption().contains(kCzechTitle));
    // The values above were asked for; this makes sure the change was also announced without
    // asking.
    QTRY_VERIFY_WITH_TIMEOUT(
        listener_->heard(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")), kWait);
}

// Each transport method is answered normally, not with an error, yet the state, the display mark
// and the empty file address stay as they were.
void MediaControlsTest::requestsWithoutAFileDoNothing() {
    auto& player = program_->player();
    const QString mark = player.controls().imgDisplay_Mark->ToolTipText();
    for (const QString& method :
         {QStringLiteral("Play"), QStringLiteral("Pause"), QStringLiteral("PlayPause"),
          QStringLiteral("Stop"), QStringLiteral("Next"), QStringLiteral("Previous")}) {
        QCOMPARE(call(method).type(), QDBusMessage::ReplyMessage);
    }
    call(QStringLiteral("Seek"), {qlonglong(5'000'000)});
    call(QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/Track/1"))),
          qlonglong(0)});
    QCOMPARE(program_->model().playState(), 1);
    QVERIFY(mediaOf(program_->model()).url().isEmpty());
    QCOMPARE(player.controls().imgDisplay_Mark->ToolTipText(), mark);
    QVERIFY(!player.controls().button(mainwindow::Button::Play).Enabled());
}

// The title falls back to the file name without its extension, so notags-2s.mp3 gives "notags-2s".
// Missing artist and album have no entry at all, rather than an empty one.
void MediaControlsTest::aFileWithoutTagsIsNamedByItsFile() {
    QCOMPARE(call(QStringLiteral("OpenUri"), {fileUri("notags-2s.mp3")}).type(),
             QDBusMessage::ReplyMessage);
    QTRY_COMPARE_WITH_TIMEOUT(program_->model().playState(), 3, kWait);
    const QVariantMap data = metadata();
    QCOMPARE(data.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("notags-2s"));
    QVERIFY(!data.contains(QStringLiteral("xesam:artist")));
    QVERIFY(!data.contains(QStringLiteral("xesam:album")));
}

// The state numbers are 1 stopped, 2 paused and 3 playing. The button column is an index into
// imgButtons.
void MediaControlsTest::transportRequests_data() {
    QTest::addColumn<bool>("pausedFirst");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("button");  // whose tooltip the display mark shows afterwards

    QTest::newRow("Pause while playing") << false << "Pause" << 2 << 1;
    QTest::newRow("PlayPause while playing") << false << "PlayPause" << 2 << 1;
    QTest::newRow("PlayPause while paused") << true << "PlayPause" << 3 << 2;
    QTest::newRow("Play while paused") << true << "Play" << 3 << 2;
    // A stop by a command: the repeat switch (on by default) does not start the file again.
    QTest::newRow("Stop while playing") << false << "Stop" << 1 << 3;
}

// A request must leave the window as a click on the matching button would: same state, same
// display mark and no click left armed.
void MediaControlsTest::transportRequests() {
    QFETCH(bool, pausedFirst);
    QFETCH(QString, method);
    QFETCH(int, state);
    QFETCH(int, button);
    auto& player = program_->player();
    playCzechFile();
    if (pausedFirst) {
        call(QStringLiteral("Pause"));
        QCOMPARE(program_->model().playState(), 2);
    }

    // Opening the file has already announced "Playing", which would otherwise satisfy the rows
    // that expect it again.
    listener_->changes.clear();
    QCOMPARE(call(method).type(), QDBusMessage::ReplyMessage);
    // Compared without waiting, as the state has to be changed by the time the answer arrives.
    QCOMPARE(program_->model().playState(), state);
    // Compared with the button's own tooltip, so the check does not depend on the wording.
    QCOMPARE(player.controls().imgDisplay_Mark->ToolTipText(),
             player.controls().imgButtons[static_cast<size_t>(button)]->ToolTipText());
    QCOMPARE(program_->view().state.clickArmed, platform::False);
    const QString status = state == 3   ? QStringLiteral("Playing")
                           : state == 2 ? QStringLiteral("Paused")
                                        : QStringLiteral("Stopped");
    QTRY_VERIFY_WITH_TIMEOUT(listener_->heard(QStringLiteral("PlaybackStatus"), status), kWait);
    if (state == 1) {
        QCOMPARE(player.controls().lblTime[0]->Caption(), QStringLiteral("00:00"));
        // Once no stop is pending, the state is read again, so a restart caused by the repeat
        // switch would show up here.
        QTRY_COMPARE_WITH_TIMEOUT(program_->model().pendingUserStops(), 0, kWait);
        QCOMPARE(program_->model().playState(), 1);
    }
}

// Volume moves in steps of 10 from the starting level and halts where another step would bring it
// no nearer to the request.
void MediaControlsTest::volumeRequests_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<double>("requested");
    QTest::addColumn<int>("level");

    QTest::newRow("0.8") << 50 << 0.8 << 80;
    // From 50 the request is 6 away, from 60 only 4, so the step is taken.
    QTest::newRow("0.56 is nearer 60") << 50 << 0.56 << 60;
    // Both 50 and 60 are 5 away. A tie is not nearer, so the level stays.
    QTest::newRow("0.55 is no nearer 60") << 50 << 0.55 << 50;
    QTest::newRow("0") << 50 << 0.0 << 0;
    // Values outside 0 to 1 are brought to the nearest end, infinity included; NaN has no nearest
    // end and changes nothing.
    QTest::newRow("-1 is 0") << 50 << -1.0 << 0;
    QTest::newRow("7 is 1") << 50 << 7.0 << 100;
    QTest::newRow("infinity is 1") << 50 << std::numeric_limits<double>::infinity() << 100;
    QTest::newRow("NaN is refused") << 50 << std::numeric_limits<double>::quiet_NaN() << 50;
    // The steps of the volume control, from a level of the settings file between them.
    QTest::newRow("0.8 from 55") << 55 << 0.8 << 75;
    // A full step would give 105, so the last one is cut off at 100.
    QTest::newRow("1 from 95") << 95 << 1.0 << 100;
}

void MediaControlsTest::volumeRequests() {
    QFETCH(int, start);
    QFETCH(double, requested);
    QFETCH(int, level);
    listener_.reset();
    // The old program must be gone before the new one is built. Assigning directly would construct
    // the second while the first still held the bus name.
    program_.reset();  // which gives up the name
    // The starting level comes from a settings file written for this row, which allows levels such
    // as 55 that lie between the usual steps.
    program_ = std::make_unique<ProgramFixture>(QByteArray("[General]\nVolume=") +
                                                QByteArray::number(start) + '\n');
    // Read again, since init() stored the name for the program that has just been replaced.
    service_ = (*program_)->mediaControls()->serviceName();
    auto& player = program_->player();
    QCOMPARE(program_->model().volume(), start);

    // A property is set after its answer, as the requests before it are carried out.
    setProperty(QStringLiteral("Volume"), requested);
    QTRY_COMPARE_WITH_TIMEOUT(program_->model().volume(), level, kWait);
    QCOMPARE(player.controls().lblStatus->Caption(),
             QString::number(level) + QStringLiteral("% hlasitost"));
    // The bus reports the level actually reached, as a fraction, not the number that was
    // requested.
    QCOMPARE(property(QStringLiteral("Volume")).toDouble(), level / 100.0);
}

// SetPosition takes a track id and an absolute time; Seek takes only an offset from the current 10
// s, so its rows leave the track empty.
void MediaControlsTest::positionRequests_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("track");  // "current" or an id
    QTest::addColumn<qlonglong>("microseconds");
    QTest::addColumn<double>("position");  // -1: where it was (10 s)

    QTest::newRow("SetPosition 20 s") << "SetPosition"
                                      << "current" << 20'000'000LL << 20.0;
    QTest::newRow("SetPosition 0") << "SetPosition"
                                   << "current" << 0LL << 0.0;
    // The file lasts 30 s. An absolute position beyond the end is ignored, unlike a Seek beyond
    // it, which goes as far as it can.
    QTest::newRow("SetPosition past the end") << "SetPosition"
                                              << "current" << 31'000'000LL << -1.0;
    QTest::newRow("SetPosition negative") << "SetPosition"
                                          << "current" << -1'000'000LL << -1.0;
    // The time itself would be valid, so only the id can be the reason for ignoring it.
    QTest::newRow("SetPosition stale track")
        << "SetPosition"
        << "/org/mpris/MediaPlayer2/Track/0" << 20'000'000LL << -1.0;
    // 10 s plus 5 s gives 15 s.
    QTest::newRow("Seek forward") << "Seek"
                                  << "" << 5'000'000LL << 15.0;
    QTest::newRow("Seek back") << "Seek"
                               << "" << -4'000'000LL << 6.0;
    // 10 s minus 60 s would be negative, so it ends at 0.
    QTest::newRow("Seek before the start") << "Seek"
                                           << "" << -60'000'000LL << 0.0;
    // Paused, the end of the bar is the last moment before the end: the file does not end.
    QTest::newRow("Seek past the end") << "Seek"
                                       << "" << 60'000'000LL << 30.0;
}

void MediaControlsTest::positionRequests() {
    QFETCH(QString, method);
    QFETCH(QString, track);
    QFETCH(qlonglong, microseconds);
    QFETCH(double, position);
    auto& player = program_->player();
    playCzechFile();
    // Paused, the position stands still and can be compared closely.
    call(QStringLiteral("Pause"));
    listener_->seeks.clear();
    // Gives each row the same starting point. This seek sends a signal too, so the test waits for
    // it before clearing the list; arriving later, it would be counted as the request's own.
    program_->model().seekTo(10.0);
    QCOMPARE(program_->model().position(), 10.0);
    QTRY_VERIFY_WITH_TIMEOUT(!listener_->seeks.isEmpty(), kWait);  // the window's seek
    listener_->seeks.clear();

    if (method == QLatin1String("Seek")) {
        call(method, {microseconds});
    } else {
        // The id is made by the program for each opened file, so a valid one has to be read from
        // the metadata.
        const QString id =
            track == QLatin1String("current")
                ? metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path()
                : track;
        call(method, {QVariant::fromValue(QDBusObjectPath(id)), microseconds});
    }
    const double expected = position < 0 ? 10.0 : position;
    QVERIFY2(std::abs(program_->model().position() - expected) < 0.01,
             qPrintable(QString::number(program_->model().position())));
    // The position bar must follow the request at once, not only with its next regular update.
    QCOMPARE(player.controls().PB->Value(), static_cast<float>(program_->model().position()));
    QCOMPARE(program_->model().playState(), 2);
    // A signal sent during the request comes before this answer.
    QCOMPARE(std::llround(property(QStringLiteral("Position")).toLongLong() / 1e5),
             std::llround(expected * 10));
    // Delivers signals already received, so that an empty list below means none was sent for an
    // ignored request.
    QCoreApplication::processEvents();
    if (position < 0) {
        QCOMPARE(listener_->seeks.size(), 0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!listener_->seeks.isEmpty(), kWait);
        // Dividing microseconds by 1e5 gives tenths of a second: 15,000,000 becomes 150, the same
        // as 15.0 times 10. The rounding absorbs the small gap to the end when seeking past it.
        QCOMPARE(std::llround(listener_->seeks.constLast() / 1e5), std::llround(expected * 10));
    }
}

// After a refusal the Czech file must still be playing, which is why those rows name it in the
// last column.
void MediaControlsTest::openUriRequests_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("refusal");  // the text of the refusal; empty: taken
    QTest::addColumn<QString>("playing");  // the fixture playing afterwards, "" for none

    using player::Refusal;
    using player::refusalText;
    const QString czech = QStringLiteral("czech-30s.mp3");
    QTest::newRow("another MP3") << fileUri("tone-3s.mp3") << QString() << "tone-3s.mp3";
    QTest::newRow("this machine by name")
        << fileUri("tone-3s.mp3").replace("file://", "file://" + QSysInfo::machineHostName())
        << QString() << "tone-3s.mp3";
    // The scheme decides: even localhost is not local when the address is http.
    QTest::newRow("http") << "http://localhost/czech-30s.mp3" << refusalText(Refusal::NotLocal)
                          << czech;
    QTest::newRow("another host") << "file://example.org/tmp/czech-30s.mp3"
                                  << refusalText(Refusal::NotLocal) << czech;
    QTest::newRow("missing file") << fileUri("no-such-file.mp3") << refusalText(Refusal::Missing)
                                  << czech;
    // The name ends in .mp3, but it is a folder, so the ending alone is not enough.
    QTest::newRow("a folder") << fileUri("directory.mp3") << refusalText(Refusal::NotRegular)
                              << czech;
    QTest::newRow("not a URI") << "::" << refusalText(Refusal::NotLocal) << czech;
    QTest::newRow("longer than any path")
        << QStringLiteral("file:///") + QString(platform::kMaxFileUriLength, u'a')
        << refusalText(Refusal::TooLong) << czech;
    // Refused before anything changes: the song plays on, and no box waits for an answer.
    QTest::newRow("not MP3") << fileUri("text.mp3") << refusalText(Refusal::NotMp3) << czech;
}

// Opens the row's address while the Czech file plays, then checks the answer, the file playing
// afterwards and whether the track id has changed.
void MediaControlsTest::openUriRequests() {
    QFETCH(QString, uri);
    QFETCH(QString, refusal);
    QFETCH(QString, playing);
    const bool refused = !refusal.isEmpty();
    auto& player = program_->player();
    playCzechFile();
    const QString before =
        metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();

    QString message;
    bool dialogShown = false;
    if (playing.isEmpty()) {
        // Then the dialog comes back, as after such a choice in it.
        withNextMessageBox([&message, &dialogShown, this](QMessageBox& box) {
            message = box.text();
            cancelNextFileDialog(listener_.get(), dialogShown);
        });
    }
    const QDBusMessage reply = call(QStringLiteral("OpenUri"), {uri});
    // A refusal is reported to the caller as a D-Bus error, not as a successful answer that did
    // nothing.
    QCOMPARE(reply.type(), refused ? QDBusMessage::ErrorMessage : QDBusMessage::ReplyMessage);
    if (refused) {
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        // In the words a box would use, naming the file where there is one.
        QVERIFY2(reply.errorMessage().endsWith(refusal), qPrintable(reply.errorMessage()));
        // Stays bounded even in the row whose address is longer than the limit.
        QVERIFY(reply.errorMessage().size() < 1100);
    }

    if (playing.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(message, QStringLiteral("Tento soubor není ve formátu MP3!"),
                                  kWait);
        QTRY_VERIFY_WITH_TIMEOUT(mediaOf(program_->model()).url().isEmpty(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(dialogShown, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWait);
        QVERIFY(!player.controls().button(mainwindow::Button::Play).Enabled());
        QTRY_VERIFY_WITH_TIMEOUT(metadata().isEmpty(), kWait);
        QCOMPARE(property(QStringLiteral("CanPlay")).toBool(), false);
        return;
    }
    // The model holds a plain local path, not the address that was sent.
    QTRY_COMPARE_WITH_TIMEOUT(mediaOf(program_->model()).url(), ProgramFixture::fixture(playing),
                              kWait);
    QTRY_COMPARE_WITH_TIMEOUT(program_->model().playState(), 3, kWait);
    const QString after =
        metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    // The id stays the same exactly when the request was refused; an accepted file gets a new one.
    QCOMPARE(after == before, refused);
    if (!refused) {
        // The first file's id is stale now.
        call(QStringLiteral("Pause"));
        const double position = program_->model().position();
        // Two seconds lie within the new file, so only the outdated id can keep the position
        // unchanged.
        call(QStringLiteral("SetPosition"),
             {QVariant::fromValue(QDBusObjectPath(before)), qlonglong(2'000'000)});
        QCOMPARE(program_->model().position(), position);
    }
}

// The reverse direction: actions in the window have to reach a listener on the bus. The steps
// build on each other, as the pause at the start keeps the position still for the later
// comparison.
void MediaControlsTest::changesInTheWindowArePassedOn() {
    auto& player = program_->player();
    playCzechFile();

    // A click on the window's pause button.
    mainwindow::imgButtons_MouseDown(program_->view(), 1, platform::LeftButton, 0, 0, 0);
    // A click needs both the press and the release; index 1 is the pause button.
    mainwindow::imgButtons_MouseUp(program_->view(), 1, platform::LeftButton, 0, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        listener_->heard(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")), kWait);

    // A click on the speaker.
    mainwindow::imgVolume_MouseUp(program_->view(), platform::LeftButton, 0, 0, 0);
    // One click raises the default level of 50 by a step of 10, published as 0.6.
    QTRY_VERIFY_WITH_TIMEOUT(listener_->heard(QStringLiteral("Volume"), 0.6), kWait);

    // A release on the position bar.
    listener_->seeks.clear();
    // Releases at the middle of the bar's width. The expected position is taken from the model
    // rather than worked out from the pixel.
    mainwindow::PB_MouseUp(program_->view(), platform::LeftButton, 0,
                           player.controls().PB->Width() / 2, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!listener_->seeks.isEmpty(), kWait);
    QVERIFY(std::abs(listener_->seeks.constLast() / 1e6 - program_->model().position()) < 0.01);

    // Back to the no-file look, as after a media error.
    program_->model().ApplyFileState(false);
    // Losing the file has to be announced both as a flag and as empty metadata, or the desktop
    // would go on showing the old song.
    QTRY_VERIFY_WITH_TIMEOUT(listener_->heard(QStringLiteral("CanPlay"), false), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(listener_->heard(QStringLiteral("Metadata"), QVariantMap()), kWait);
}

void MediaControlsTest::openUriWhileTheDialogIsOpenIsRefused() {
    // As a drop is then: the file would play behind the dialog, which would stay open.
    QDBusMessage reply;
    // Set before the request is sent. The wait inside call() runs events, so the timer fires again
    // meanwhile and would otherwise send a second request.
    bool asked = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<platform::OpenDialog*>(QApplication::activeModalWidget());
        if (!dialog || asked)
            return;
        asked = true;
        reply = call(QStringLiteral("OpenUri"), {fileUri("tone-3s.mp3")});
        // Closed only after the answer is in, so the request is certain to meet an open dialog.
        dialog->reject();
    });
    watcher.start();
    mainwindow::clickLogo(program_->view());
    // Works whether the click returns at once or only after the dialog has closed.
    QTRY_VERIFY_WITH_TIMEOUT(asked, kWait);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QTRY_VERIFY_WITH_TIMEOUT(!program_->player().CD.isOpen(), kWait);
    // Neither the refused request nor the cancelled dialog may leave a file loaded.
    QVERIFY(mediaOf(program_->model()).url().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void MediaControlsTest::raiseAndQuit() {
    auto& player = program_->player();
    // Minimised first, so that Raise has something to restore.
    player.setWindowStateValue(platform::Window::Minimized);
    QCOMPARE(call(QStringLiteral("Raise"), {}, kRoot).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(player.WindowState(), int(platform::Window::Normal));
    QVERIFY(player.Visible());

    // Two steps down from 50 give 30. Quit is sent after this request, so the saved settings must
    // already include the new level.
    setProperty(QStringLiteral("Volume"), 0.3);
    QCOMPARE(call(QStringLiteral("Quit"), {}, kRoot).type(), QDBusMessage::ReplyMessage);
    // The answer to Quit may arrive before the shutdown is complete, hence the wait before the
    // settings file is read.
    QTRY_VERIFY_WITH_TIMEOUT((*program_)->isShutDown(), kWait);
    QFile settings((*program_)->settingsPath);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("Volume=30"));
    // Asks the bus daemon itself. The name must be given up by the shutdown, while the program
    // object still exists.
    QVERIFY(!client_->interface()->isServiceRegistered(service_).value());
}

// Starts a full widget application, which the player window and the dialogs need.
QTEST_MAIN(MediaControlsTest)
#include "tst_mediacontrols.moc"
