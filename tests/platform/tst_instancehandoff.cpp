// The single-instance handoff on a private session bus: what the running player takes, what
// it refuses, a request that comes after its launch gave up, and the name taken back.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "platform/session/InstanceHandoff.h"

using platform::InstanceHandoff;
using platform::LaunchAnswer;
using platform::LaunchRequest;

namespace {

constexpr int kWait = 20000;
const QString kName = QString::fromLatin1(InstanceHandoff::kServiceName);

}  // namespace

class TestInstanceHandoff : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void pathsTaken_data();
    void pathsTaken();
    void refusalReachesTheLaunch();
    void aStalledPlayersRequestIsDroppedAndItsNameComesBack();
    void aRequestWhoseLaunchHasGoneIsDropped();

private:
    QDBusConnection connect(const QString& name);
    QDBusMessage open(const QByteArray& path, qint64 deadlineNSecs);
    QString ownerOf(const QString& name);

    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

void TestInstanceHandoff::initTestCase() {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    QVERIFY2(daemon_.waitForStarted(kWait), qPrintable(daemon_.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(daemon_.canReadLine(), kWait);
    address_ = QString::fromLatin1(daemon_.readLine().trimmed());
}

void TestInstanceHandoff::cleanupTestCase() {
    daemon_.terminate();
    daemon_.waitForFinished(kWait);
}

void TestInstanceHandoff::cleanup() {
    for (const QString& name : std::exchange(connections_, {}))
        QDBusConnection::disconnectFromBus(name);
}

QDBusConnection TestInstanceHandoff::connect(const QString& name) {
    connections_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

QDBusMessage TestInstanceHandoff::open(const QByteArray& path, qint64 deadlineNSecs) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kName, QString::fromLatin1(InstanceHandoff::kObjectPath),
        QString::fromLatin1(InstanceHandoff::kInterface), QStringLiteral("Open"));
    call << path << QVariantMap{{QStringLiteral("melodeck-deadline"), deadlineNSecs}};
    QDBusPendingCall pending = connect(QStringLiteral("caller")).asyncCall(call, kWait);
    // The player answers from this thread's event loop.
    const QDeadlineTimer deadline(kWait);
    while (!pending.isFinished() && !deadline.hasExpired())
        QTest::qWait(10);
    return pending.reply();
}

QString TestInstanceHandoff::ownerOf(const QString& name) {
    return connect(QStringLiteral("watcher")).interface()->serviceOwner(name).value();
}

void TestInstanceHandoff::pathsTaken_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("absolute") << QByteArray("/music/a.mp3") << QString();
    QTest::newRow("relative") << QByteArray("a.mp3") << QStringLiteral("cesta není absolutní");
    QTest::newRow("a NUL byte") << QByteArray("/music/ok.mp3\0/../fifo.mp3", 26)
                                << QStringLiteral("cesta obsahuje nulový bajt");
    QTest::newRow("as long as a path can be") << "/" + QByteArray(4094, 'a') << QString();
    QTest::newRow("longer") << "/" + QByteArray(4095, 'a')
                            << QStringLiteral("cesta je delší než 4095 bajtů");
    QTest::newRow("10 MB") << "/" + QByteArray(10'000'000, 'a')
                           << QStringLiteral("cesta je delší než 4095 bajtů");
}

void TestInstanceHandoff::pathsTaken() {
    QFETCH(QByteArray, path);
    QFETCH(QString, refusal);
    InstanceHandoff player;
    QCOMPARE(player.claim({}, connect(QStringLiteral("player"))), InstanceHandoff::First);
    QList<QByteArray> taken;
    player.serve([&taken](const LaunchRequest& request) {
        taken << request.path;
        return LaunchAnswer{};
    });
    const QDBusMessage reply = open(path, QDeadlineTimer(kWait).deadlineNSecs());
    if (refusal.isEmpty()) {
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(taken, QList<QByteArray>{path});
    } else {
        QCOMPARE(reply.errorName(), QStringLiteral("org.melodeck.Instance.Error.InvalidPath"));
        QCOMPARE(reply.errorMessage(), refusal);
        QVERIFY(taken.isEmpty());
    }
}

void TestInstanceHandoff::refusalReachesTheLaunch() {
    InstanceHandoff player;
    QCOMPARE(player.claim({}, connect(QStringLiteral("player"))), InstanceHandoff::First);
    // A refusal of any length is printed within its bound.
    player.serve([](const LaunchRequest&) {
        return LaunchAnswer{LaunchAnswer::Refused, QString(100'000, u'x')};
    });
    // The launch blocks on the call: the player answers from another thread's loop.
    QThread thread;
    thread.start();
    player.moveToThread(&thread);
    InstanceHandoff launch;
    const InstanceHandoff::Claim claim =
        launch.claim({"/music/a.mp3", {}}, connect(QStringLiteral("launch")));
    QMetaObject::invokeMethod(
        &player, [&player] { player.moveToThread(QCoreApplication::instance()->thread()); },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    QCOMPARE(claim, InstanceHandoff::Refused);
    QCOMPARE(launch.refusal().size(), InstanceHandoff::kMaxReasonLength);
    QCOMPARE(ownerOf(kName), connect(QStringLiteral("player")).baseService());
}

void TestInstanceHandoff::aStalledPlayersRequestIsDroppedAndItsNameComesBack() {
    InstanceHandoff stalled;
    const QDBusConnection stalledBus = connect(QStringLiteral("stalled"));
    QCOMPARE(stalled.claim({}, stalledBus), InstanceHandoff::First);
    QVERIFY(stalled.ownsName());
    QList<QByteArray> taken;
    stalled.serve([&taken](const LaunchRequest& request) {
        taken << request.path;
        return LaunchAnswer{};
    });
    QSignalSpy owned(&stalled, &InstanceHandoff::nameOwnedChanged);

    // This thread blocks in the launch's call, as a stopped player does not read the bus: the
    // launch gives up, runs alone and takes the name.
    auto launch = std::make_unique<InstanceHandoff>();
    const QDBusConnection launchBus = connect(QStringLiteral("launch"));
    QElapsedTimer took;
    took.start();
    QCOMPARE(launch->claim({"/music/short.mp3", {}}, launchBus), InstanceHandoff::First);
    QVERIFY(took.elapsed() >= InstanceHandoff::kAnswerMilliseconds);
    QVERIFY(launch->ownsName());
    QCOMPARE(ownerOf(kName), launchBus.baseService());

    // The stalled player goes on: the request waiting for it is the launch's alone.
    QTRY_COMPARE_WITH_TIMEOUT(owned.count(), 1, kWait);
    QCOMPARE(owned.at(0).at(0).toBool(), false);
    QTest::qWait(200);
    QVERIFY(taken.isEmpty());

    // The launch's player ends: the name comes back to the one that waited in line.
    launch.reset();
    QTRY_VERIFY_WITH_TIMEOUT(stalled.ownsName(), kWait);
    QCOMPARE(ownerOf(kName), stalledBus.baseService());
    QCOMPARE(owned.last().at(0).toBool(), true);
    QVERIFY(taken.isEmpty());
}

void TestInstanceHandoff::aRequestWhoseLaunchHasGoneIsDropped() {
    InstanceHandoff player;
    QCOMPARE(player.claim({}, connect(QStringLiteral("player"))), InstanceHandoff::First);
    QList<QByteArray> taken;
    player.serve([&taken](const LaunchRequest& request) {
        taken << request.path;
        return LaunchAnswer{};
    });
    // A launch sends its request and leaves the bus before the player (this thread) reads it.
    QString gone;
    {
        QDBusConnection launch = QDBusConnection::connectToBus(address_, QStringLiteral("gone"));
        gone = launch.baseService();
        QDBusMessage call = QDBusMessage::createMethodCall(
            kName, QString::fromLatin1(InstanceHandoff::kObjectPath),
            QString::fromLatin1(InstanceHandoff::kInterface), QStringLiteral("Open"));
        call << QByteArray("/music/gone.mp3") << QVariantMap{};
        launch.asyncCall(call, kWait);
        // Answered after the bus has taken the request, which is then on its way.
        QVERIFY(launch.interface()->isServiceRegistered(kName).value());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("gone"));
    QDBusConnectionInterface* bus = connect(QStringLiteral("watcher")).interface();
    const QDeadlineTimer left(kWait);
    while (bus->isServiceRegistered(gone).value() && !left.hasExpired())
        QThread::yieldCurrentThread();
    QVERIFY(!bus->isServiceRegistered(gone).value());
    // The request is read now; one sent after it is taken, so it has been read past.
    QCOMPARE(open("/music/after.mp3", QDeadlineTimer(kWait).deadlineNSecs()).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(taken, QList<QByteArray>{"/music/after.mp3"});
}

QTEST_GUILESS_MAIN(TestInstanceHandoff)
#include "tst_instancehandoff.moc"
