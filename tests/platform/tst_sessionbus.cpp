// Whether the session has a bus, by the address libdbus would use.
#include <QTest>

#include "platform/session/SessionBus.h"

class TestSessionBus : public QObject {
    Q_OBJECT
private slots:
    void byAddress_data();
    void byAddress();
};

void TestSessionBus::byAddress_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("hasBus");
    QTest::newRow("a socket") << QByteArray("unix:path=/run/user/1000/bus") << true;
    QTest::newRow("an abstract socket") << QByteArray("unix:abstract=/tmp/dbus-x") << true;
    // libdbus's transport that names no bus, as a session without one is given.
    QTest::newRow("disabled") << QByteArray("disabled:") << false;
    QTest::newRow("disabled, with a blank after") << QByteArray("disabled: ") << false;
    QTest::newRow("only disabled entries") << QByteArray("disabled:;disabled:") << false;
    QTest::newRow("disabled, then a socket")
        << QByteArray("disabled:;unix:path=/run/user/1000/bus") << true;
}

void TestSessionBus::byAddress() {
    QFETCH(QByteArray, address);
    QFETCH(bool, hasBus);
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QCOMPARE(platform::sessionHasBus(), hasBus);
}

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
