// The component with its own TCP framing, against Qt's Modbus TCP server on loopback.

#include "link/fast_modbus.h"
#include "link/support/recorder.h"

#include <QModbusTcpServer>
#include <QTcpServer>
#include <QtTest>

namespace {

// Listening on port 0 lets the system pick a free port. The probe closes when it goes out of
// scope, which leaves the port with nothing listening. A result of 0 means listen failed, and the
// caller checks for that.
uint16_t FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

class LinkTcpTest : public QObject {
    Q_OBJECT

private slots:
    void readsWritesAndGetsExceptionFromQtTcpServer()
    {
        QModbusTcpServer server;
        server.setServerAddress(1);
        QModbusDataUnitMap map;
        map.insert(QModbusDataUnit::HoldingRegisters, {QModbusDataUnit::HoldingRegisters, 0, 100});
        server.setMap(map);
        server.setData(QModbusDataUnit::HoldingRegisters, 10, 0x1234);
        server.setData(QModbusDataUnit::HoldingRegisters, 11, 0xABCD);
        server.setConnectionParameter(QModbusDevice::NetworkAddressParameter, "127.0.0.1");
        // Port 0 leaves the choice to the system. The real port is read back from the server's
        // QTcpServer child.
        server.setConnectionParameter(QModbusDevice::NetworkPortParameter, 0);
        QVERIFY2(server.connectDevice(), qPrintable(server.errorString()));
        auto *listener = server.findChild<QTcpServer *>();
        QVERIFY(listener && listener->serverPort() != 0);

        TFastModbus mb;
        Recorder window;
        int connected = 0;
        QList<int> errors;
        mb.OnTCPConnected = [&](uint32_t, uint32_t) { ++connected; };
        mb.OnTCP_Error = [&](uint32_t, uint32_t, int32_t code) { errors << code; };
        mb.SetModbusType(mtTCPIP);
        mb.SetIP("127.0.0.1");
        mb.SetTCPPort(listener->serverPort());
        mb.SetTimeOut(3000);
        // Connect returns true at once, but Connected stays false until OnTCPConnected fires. The
        // TCP connection is only established later.
        QVERIFY(mb.Connect());
        QVERIFY(!mb.Connected());
        QTRY_COMPARE_WITH_TIMEOUT(connected, 1, 5000);
        QVERIFY(mb.Connected());

        MODBUS_STACK r = window.Read(1, 10, 2);
        mb.Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(window.log, QStringList{"reply 1"}, 5000);
        QCOMPARE(window.replyData.last(), QByteArray::fromHex("1234abcd"));

        // 0x0BB8 is 3000 and 0x0007 is 7. These are the values checked in registers 20 and 21.
        r = window.Write(2, 20, {0x0BB8, 0x0007});
        mb.Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(window.log, (QStringList{"reply 1", "reply 2"}), 5000);
        quint16 value = 0;
        QVERIFY(server.data(QModbusDataUnit::HoldingRegisters, 20, &value));
        QCOMPARE(value, quint16(3000));
        QVERIFY(server.data(QModbusDataUnit::HoldingRegisters, 21, &value));
        QCOMPARE(value, quint16(7));

        // Outside the server's map: an exception response, not a time-out.
        r = window.Read(3, 200, 1);
        mb.Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(window.log.size(), 3, 5000);
        QCOMPARE(window.log.last(), QStringLiteral("error 2 3 200"));
        QVERIFY(errors.isEmpty());

        mb.Disconnect();
        QVERIFY(!mb.Connected());
    }

    void nothingListeningIsRefused()
    {
        const uint16_t port = FreePort();
        QVERIFY(port != 0);
        TFastModbus mb;
        QList<int> errors;
        int connected = 0;
        mb.OnTCPConnected = [&](uint32_t, uint32_t) { ++connected; };
        mb.OnTCP_Error = [&](uint32_t, uint32_t, int32_t code) { errors << code; };
        mb.SetModbusType(mtTCPIP);
        mb.SetIP("127.0.0.1");
        mb.SetTCPPort(port);
        // Connect still succeeds with nothing listening. The refusal arrives later as one
        // OnTCP_Error with code 10061.
        QVERIFY(mb.Connect());
        QTRY_COMPARE_WITH_TIMEOUT(errors, QList<int>{10061}, 5000);
        // The short wait gives a second error report time to arrive. The size check then proves
        // the refusal was reported once, and OnTCPConnected never fired.
        QTest::qWait(50);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(connected, 0);
        QVERIFY(!mb.Connected());
    }
};

QTEST_GUILESS_MAIN(LinkTcpTest)
#include "link_tcp_test.moc"
