// The Qt transports under the component, against devices the test plays itself: an RTU device
// on a socat pty pair, and a raw TCP server that misbehaves in ways Qt's client cannot recover
// from on its own.

#include "link/fast_modbus.h"
#include "link/qt_transports.h"
#include "link/support/recorder.h"
#include "sim/support/sim_process.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// The Modbus RTU CRC-16: start at 0xFFFF and shift each byte in bit by bit with the reflected
// polynomial 0xA001.
uint16_t Crc16(const QByteArray &bytes)
{
    uint16_t crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

QByteArray WithCrc(QByteArray frame)
{
    const uint16_t crc = Crc16(frame);
    // The CRC goes on low byte first, as Modbus RTU frames carry it.
    frame.append(static_cast<char>(crc & 0xFF)).append(static_cast<char>(crc >> 8));
    return frame;
}

// Registers are packed big-endian, so {1, 2} gives 00 01 00 02.
QByteArray Registers(std::initializer_list<uint16_t> values)
{
    QByteArray bytes;
    for (uint16_t v : values)
        bytes.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xFF));
    return bytes;
}

// A converter on the far end of the pty pair that handles requests one after another, like a
// real one: each answer goes out after the previous one, `delayFor(i)` later (negative: never).
class FakeRtuDevice : public QObject {
public:
    // The least time between a request's arrival and its answer, on top of any delay.
    static constexpr int kTurnaroundMs = 15;

    // Extra milliseconds before answering the i-th well-formed request; a negative value drops it.
    std::function<int(int)> delayFor = [](int) { return 0; };
    // The register bytes for the i-th answer.
    std::function<QByteArray(int)> valuesFor = [](int) { return Registers({1, 2}); };
    // Every frame with a valid CRC, in arrival order, whether answered or not.
    QList<QByteArray> requests;

    bool Open(const QString &device)
    {
        port_.setPortName(device);
        if (!port_.open(QIODevice::ReadWrite))
            return false;
        clock_.start();
        connect(&port_, &QSerialPort::readyRead, this, [this] { OnReadyRead(); });
        // socat gone: the tty is hung up and would report read errors without end.
        connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
            if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
                port_.close();
        });
        return true;
    }

private:
    void OnReadyRead()
    {
        buffer_ += port_.readAll();
        // Frames are taken in fixed 8-byte steps: unit, function, two address bytes, two count
        // bytes, two CRC bytes.
        while (buffer_.size() >= 8) {   // a read request frame is 8 bytes
            const QByteArray frame = buffer_.left(8);
            buffer_.remove(0, 8);
            // A frame whose CRC does not match is neither recorded nor answered.
            if (WithCrc(frame.left(6)) != frame)
                continue;
            const int index = requests.size();
            requests.append(frame);
            const int delay = delayFor(index);
            if (delay < 0)
                continue;
            // A converter answers no sooner than a real 9600-baud line allows: the request's
            // time on the wire and the silence that ends it.
            const qint64 at = std::max(clock_.elapsed() + kTurnaroundMs, busyUntil_ + 5) + delay;
            busyUntil_ = at;
            // The answer repeats the request's unit and function bytes, then a byte count and the
            // values.
            QByteArray answer = frame.left(2);
            const QByteArray values = valuesFor(index);
            answer.append(static_cast<char>(values.size())).append(values);
            // The absolute due time is turned back into a relative interval for the single-shot
            // timer.
            QTimer::singleShot(int(at - clock_.elapsed()), this,
                               [this, answer] { port_.write(WithCrc(answer)); });
        }
    }

    QSerialPort port_;
    QByteArray buffer_;
    QElapsedTimer clock_;
    // The clock_ time at which the last scheduled answer goes out.
    qint64 busyUntil_ = 0;
};

} // namespace

class QtTransportTest : public QObject {
    Q_OBJECT

private:
    Recorder rec;
    std::unique_ptr<TFastModbus> mb;

    // Only the first device slot is filled, and pnCOM1 selects it.
    void ConnectRtu(const QString &device, uint16_t timeoutMs)
    {
        mb->SetSerialDevices({device, QString(), QString(), QString()});
        mb->SetComPort(pnCOM1);
        mb->SetModbusType(mtRTU);
        mb->SetSerialLine(9600, SerialParity::None);
        mb->SetTimeOut(timeoutMs);
        QVERIFY2(mb->Connect(), qPrintable(mb->LastOpenError()));
    }

    void ConnectTcp(uint16_t port, uint16_t timeoutMs)
    {
        mb->SetModbusType(mtTCPIP);
        mb->SetIP("127.0.0.1");
        mb->SetTCPPort(port);
        mb->SetTimeOut(timeoutMs);
        QVERIFY(mb->Connect());
        // TCP connects later; the "connected" event waited for here is the one later checks skip
        // with mid(1).
        QTRY_COMPARE(rec.log, QStringList{"connected"});
    }

private slots:
    void init()
    {
        rec = Recorder();
        mb = std::make_unique<TFastModbus>();
        rec.Attach(*mb);
    }

    void cleanup() { mb.reset(); }

    void socketErrorNumbers_data()
    {
        QTest::addColumn<QAbstractSocket::SocketError>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");

        // Each row pairs a socket error and its text with the number the operator is shown.
        QTest::newRow("refused") << QAbstractSocket::ConnectionRefusedError << "Connection refused" << 10061;
        QTest::newRow("closed by peer") << QAbstractSocket::RemoteHostClosedError << "" << 10054;
        QTest::newRow("host not found") << QAbstractSocket::HostNotFoundError << "" << 11001;
        QTest::newRow("socket timeout") << QAbstractSocket::SocketTimeoutError << "" << 10060;
        // The NetworkError rows differ only in text, so for that error the number comes from the
        // message.
        QTest::newRow("connect timed out") << QAbstractSocket::NetworkError << "Connection timed out" << 10060;
        QTest::newRow("host unreachable") << QAbstractSocket::NetworkError << "Host unreachable" << 10065;
        QTest::newRow("network unreachable") << QAbstractSocket::NetworkError << "Network unreachable" << 10051;
        QTest::newRow("other network error") << QAbstractSocket::NetworkError << "Something" << 10007;
        QTest::newRow("anything else") << QAbstractSocket::ProxyConnectionRefusedError << "" << 10014;
    }

    void socketErrorNumbers()
    {
        QFETCH(QAbstractSocket::SocketError, error);
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(OperatorErrorNumber(error, text), number);
    }

    void openFailures_data()
    {
        QTest::addColumn<QSerialPort::SerialPortError>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<OpenFailure>("failure");

        QTest::newRow("no device") << QSerialPort::DeviceNotFoundError << "No such file or directory"
                                   << OpenFailure::NoSuchDevice;
        QTest::newRow("locked by another program") << QSerialPort::PermissionError
                                                   << "Permission error while locking the device"
                                                   << OpenFailure::Busy;
        QTest::newRow("EBUSY") << QSerialPort::PermissionError << "Device or resource busy" << OpenFailure::Busy;
#ifndef Q_OS_WIN
        QTest::newRow("no rights") << QSerialPort::PermissionError << "Permission denied"
                                   << OpenFailure::PermissionDenied;
#endif
        QTest::newRow("other") << QSerialPort::OpenError << "Device is already open" << OpenFailure::Other;
    }

    void openFailures()
    {
        QFETCH(QSerialPort::SerialPortError, error);
        QFETCH(QString, text);
        QFETCH(OpenFailure, failure);
        QCOMPARE(ClassifyOpenError(error, text), failure);
    }

    void rtuLateAnswerIsNotTakenForTheNextRequest()
    {
        PtyPair pair;
        QString error;
        QVERIFY2(pair.Start(&error), qPrintable(error));
        FakeRtuDevice device;
        QVERIFY(device.Open(pair.SimEnd()));
        // The first answer comes 150 ms after the 300 ms time-out; the second request, the same
        // 2-register read, is answered at once. Both frames look alike on the wire.
        device.delayFor = [](int index) { return index == 0 ? 450 : 0; };
        device.valuesFor = [](int index) {
            return index == 0 ? Registers({0x1111, 0x2222}) : Registers({0x3333, 0x4444});
        };
        ConnectRtu(pair.ClientEnd(), 300);

        // Unit 254, function 3, address 100, count 2 go on the wire as fe 03 00 64 00 02, the
        // frame checked at the end.
        MODBUS_STACK r = rec.Read(1, 100, 2, 254);
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log, (QStringList{"timeout 1", "noreply 1"}), 3000);
        r.Tag = 2;
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply"), 1, 5000);
        // Request 2 gets 0x3333 0x4444, not the late 0x1111 0x2222 meant for request 1.
        QCOMPARE(rec.log.mid(2), (QStringList{"received 2", "reply 2"}));
        QCOMPARE(rec.replyData.first(), Registers({0x3333, 0x4444}));
        QCOMPARE(device.requests.size(), 2);
        QCOMPARE(device.requests.at(0), WithCrc(QByteArray::fromHex("fe0300640002")));
    }

    void rtuDeviceThatGoesAwayEndsPendingRequests()
    {
        PtyPair pair;
        QString error;
        QVERIFY2(pair.Start(&error), qPrintable(error));
        FakeRtuDevice device;
        QVERIFY(device.Open(pair.SimEnd()));
        // The device never answers, so request 2 waits behind request 1 and only one frame reaches
        // it.
        device.delayFor = [](int) { return -1; };
        ConnectRtu(pair.ClientEnd(), 3000);

        for (uint32_t tag = 1; tag <= 2; ++tag) {
            MODBUS_STACK r = rec.Read(tag, 100, 2, 254);
            mb->Exchange(r);
        }
        QTRY_COMPARE(device.requests.size(), 1);
        pair.Stop();   // the adapter is pulled out
        // The 2500 ms wait is under the 3000 ms time-out, so the noreply events come from the lost
        // device, not from time-outs.
        QTRY_COMPARE_WITH_TIMEOUT(rec.log, (QStringList{"noreply 1", "noreply 2", "lost"}), 2500);
        QVERIFY(!mb->Connected());
    }

    void tcpStuckReplyResetsTheConnection_data()
    {
        QTest::addColumn<QByteArray>("firstAnswer");   // after the transaction id

        // Qt's client stops its own time-out once it has a reply header.
        QTest::newRow("length 0") << QByteArray::fromHex("00000000" "01");
        // Length 7 is declared but only unit 1, function 3, byte count 4 and one data byte follow.
        QTest::newRow("truncated") << QByteArray::fromHex("00000007" "01" "0304" "00");
    }

    void tcpStuckReplyResetsTheConnection()
    {
        QFETCH(QByteArray, firstAnswer);

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        int requests = 0;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                ++connections;
                // The buffer is shared per connection so the lambda keeps partial frames across
                // readyRead calls.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [&, socket, buffer] {
                    *buffer += socket->readAll();
                    // Twelve bytes: the 7-byte header with unit, then function, address and count.
                    while (buffer->size() >= 12) {   // header + read request
                        const QByteArray tid = buffer->left(2);
                        buffer->remove(0, 12);
                        // The count spans connections, so only the very first request gets the
                        // broken answer.
                        if (++requests == 1) {
                            socket->write(tid + firstAnswer);
                        } else {
                            socket->write(tid + QByteArray::fromHex("00000007" "01" "0304")
                                          + Registers({0x0A0B, 0x0C0D}));
                        }
                    }
                });
            }
        });

        ConnectTcp(server.serverPort(), 200);

        MODBUS_STACK r = rec.Read(1, 100, 2, 1);
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log.mid(1), (QStringList{"timeout 1", "noreply 1"}), 3000);
        r.Tag = 2;
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log.mid(3), (QStringList{"received 2", "reply 2"}), 3000);
        QCOMPARE(rec.replyData.first(), Registers({0x0A0B, 0x0C0D}));
        // The second connection shows the component reopened after the stuck reply.
        QCOMPARE(connections, 2);
        QVERIFY(mb->Connected());
        // Reopening raised no second "connected" event.
        QCOMPARE(rec.Count("connected"), 1);
    }

    void tcpPeerThatHangsUpEndsTheLink()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            // The server hangs up on the first request without answering it.
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->close(); });
        });
        ConnectTcp(server.serverPort(), 2000);
        MODBUS_STACK r = rec.Read(1, 100, 2, 1);
        mb->Exchange(r);
        // The pending request ends before the event that reports the link lost with 10054.
        QTRY_COMPARE_WITH_TIMEOUT(rec.log.mid(1), (QStringList{"noreply 1", "tcp error 10054"}), 2000);
        QVERIFY(!mb->Connected());
    }
};

QTEST_GUILESS_MAIN(QtTransportTest)
#include "qt_transport_test.moc"
