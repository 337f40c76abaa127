// The serial and socket transports under the component, against devices the test plays itself:
// an RTU device on a socat pty pair that answers late or at once (queueing requests meanwhile,
// not hearing them, or answering each on its own), and a raw TCP server that answers with other
// unit ids, other transactions, split or broken frames.

#include "link/fast_modbus.h"
#include "link/serial_transport.h"
#include "link/tcp_transport.h"
#include "link/support/recorder.h"
#include "monitor/traffic_log.h"
#include "sim/support/sim_process.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <utility>

namespace {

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
    frame.append(static_cast<char>(crc & 0xFF)).append(static_cast<char>(crc >> 8));
    return frame;
}

QByteArray Registers(std::initializer_list<uint16_t> values)
{
    QByteArray bytes;
    for (uint16_t v : values)
        bytes.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xFF));
    return bytes;
}

// A converter on the far end of the pty pair. By default it handles requests one after another:
// each answer goes out after the previous one, `delayFor(i)` later (Never: not at all; WithNext:
// held back and sent at once when the next request arrives, so that it lands on it).
class FakeRtuDevice : public QObject {
public:
    static constexpr int Never = -1;
    static constexpr int WithNext = -2;

    // Queued: requests wait their turn behind a late answer. Busy: a request that comes while an
    // answer is being prepared is not heard (a half-duplex converter). Apart: each request is
    // answered on its own, whatever else is under way (a gateway with its own timers).
    enum class Pace { Queued, Busy, Apart };
    Pace pace = Pace::Queued;

    std::function<int(int)> delayFor = [](int) { return 0; };
    std::function<QByteArray(int)> valuesFor = [](int) { return Registers({1, 2}); };
    // When set, the values answered for the registers a read names (instead of valuesFor).
    std::function<QByteArray(uint16_t start, uint16_t count)> registersAt;
    QList<QByteArray> requests;   // every read request heard, answered or not
    int unheard = 0;              // requests that came while Busy

    // Answers no sooner than a real line at this speed allows: the request's time on the wire
    // and the silence that ends it (15 ms at 9600 baud).
    int turnaroundMs = 15;

    qint64 ElapsedMs() const { return clock_.elapsed(); }

    bool Open(const QString &device, int baudRate = 9600)
    {
        turnaroundMs = (8 * 10 * 1000 + 38500 + baudRate - 1) / baudRate + 2;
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
        while (buffer_.size() >= 8) {   // a read request frame is 8 bytes
            const QByteArray frame = buffer_.left(8);
            buffer_.remove(0, 8);
            if (WithCrc(frame.left(6)) != frame)
                continue;
            if (pace == Pace::Busy && clock_.elapsed() < busyUntil_) {
                ++unheard;
                continue;
            }
            const int index = requests.size();
            requests.append(frame);
            if (!held_.isEmpty())
                port_.write(std::exchange(held_, QByteArray()));
            QByteArray answer = frame.left(2);
            const auto word = [&frame](int at) { return uint16_t(uint8_t(frame.at(at)) << 8 | uint8_t(frame.at(at + 1))); };
            const QByteArray values = registersAt ? registersAt(word(2), word(4)) : valuesFor(index);
            answer.append(static_cast<char>(values.size())).append(values);
            const int delay = delayFor(index);
            if (delay == WithNext)
                held_ = WithCrc(answer);
            if (delay < 0)
                continue;
            const qint64 ready = clock_.elapsed() + turnaroundMs;
            const qint64 at = (pace == Pace::Queued ? std::max(ready, busyUntil_ + 5) : ready) + delay;
            busyUntil_ = std::max(busyUntil_, at);
            QTimer::singleShot(int(at - clock_.elapsed()), this,
                               [this, answer] { port_.write(WithCrc(answer)); });
        }
    }

    QSerialPort port_;
    QByteArray buffer_;
    QByteArray held_;
    QElapsedTimer clock_;
    qint64 busyUntil_ = 0;
};

// What a read of count registers from start holds on the devices below: no two reads of the
// same size alike.
QByteArray RegistersOf(uint16_t start, uint16_t count)
{
    QByteArray bytes;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t value = uint16_t(start * 37 + i * 5 + 1);
        bytes.append(static_cast<char>(value >> 8)).append(static_cast<char>(value & 0xFF));
    }
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(FakeRtuDevice::Pace)

class TransportsTest : public QObject {
    Q_OBJECT

private:
    Recorder rec;
    std::unique_ptr<TFastModbus> mb;

    void ConnectRtu(const QString &device, uint16_t timeoutMs, int baudRate = 9600)
    {
        mb->SetSerialDevices({device, QString(), QString(), QString()});
        mb->SetComPort(pnCOM1);
        mb->SetModbusType(mtRTU);
        mb->SetSerialLine(baudRate, SerialParity::None);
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
        QTRY_COMPARE(rec.log, QStringList{"connected"});
    }

    // *heldOut, *confirmedOut: the traffic log's answers held back and taken once confirmed;
    // *slowestOut: the slowest answer time the component reported.
    void RunVeryLateAnswer(FakeRtuDevice::Pace pace, int *heldOut, int *confirmedOut, int *slowestOut)
    {
        PtyPair pair;
        QString error;
        QVERIFY2(pair.Start(&error), qPrintable(error));
        FakeRtuDevice device;
        QVERIFY(device.Open(pair.SimEnd()));
        device.pace = pace;
        device.delayFor = [](int index) { return index == 2 ? 5500 : 400; };
        device.registersAt = RegistersOf;
        TrafficLog traffic;
        mb->SetTrafficObserver(&traffic);
        *slowestOut = 0;
        mb->OnSlowAnswer = [slowestOut](int ms) { *slowestOut = std::max(*slowestOut, ms); };
        ConnectRtu(pair.ClientEnd(), 800);

        // Bursts of three reads of two registers, a new burst when the last has ended.
        QElapsedTimer clock;
        clock.start();
        uint32_t tag = 0;
        while (clock.elapsed() < 14000) {
            if (mb->PendingCount() == 0) {
                for (int i = 0; i < 3; ++i) {
                    ++tag;
                    MODBUS_STACK r = rec.Read(tag, uint16_t(100 + 10 * (tag % 7)), 2, 254);
                    mb->Exchange(r);
                }
            }
            QTest::qWait(20);
        }
        QTRY_COMPARE_WITH_TIMEOUT(mb->PendingCount(), 0, 10000);
        for (const MODBUS_BODY &body : rec.replyBodies) {
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(body.Data), 4), RegistersOf(body.StartRegister, 2));
        }
        // The converter is heard again after its late answer.
        QVERIFY2(rec.Count("reply") >= 6, qPrintable(rec.log.join(", ")));
        // The traffic log tells the reads sent again from the others.
        int held = 0;
        int confirmed = 0;
        for (quint64 seq = traffic.FirstSeq(); seq < traffic.EndSeq(); ++seq) {
            const TrafficLine &line = *traffic.At(seq);
            if (line.direction == TrafficLine::Direction::Sent || line.pending)
                continue;
            held += line.outcome == ExchangeOutcome::Held ? 1 : 0;
            confirmed += line.outcome == ExchangeOutcome::Accepted && line.confirmed ? 1 : 0;
        }
        *heldOut = held;
        *confirmedOut = confirmed;
        qInfo("%d reads answered in %d requests heard; %d answers held back", rec.Count("reply"), int(device.requests.size()), held);
        mb->SetTrafficObserver(nullptr);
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

        QTest::newRow("refused") << QAbstractSocket::ConnectionRefusedError << "Connection refused" << 10061;
        QTest::newRow("closed by peer") << QAbstractSocket::RemoteHostClosedError << "" << 10054;
        QTest::newRow("host not found") << QAbstractSocket::HostNotFoundError << "" << 11001;
        QTest::newRow("socket timeout") << QAbstractSocket::SocketTimeoutError << "" << 10060;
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

    void rtuLateAnswerIsNeverTakenForTheNext_data()
    {
        QTest::addColumn<int>("lateBy");   // ms after the request, or FakeRtuDevice::WithNext
        QTest::addColumn<int>("baudRate");
        QTest::addColumn<int>("timeoutMs");

        // The first two land while the tool waits for a quiet line (the second after one time-out
        // of quiet would have passed). The third lands on the next request while that is still
        // on its way to the converter: at 600 baud its 8 bytes take 133 ms on the wire, far
        // longer than the pty pair takes to carry the late bytes back.
        QTest::newRow("1.5 time-outs late") << 450 << 9600 << 300;
        QTest::newRow("2.5 time-outs late") << 750 << 9600 << 300;
        QTest::newRow("on top of the next request") << int(FakeRtuDevice::WithNext) << 600 << 600;
    }

    void rtuLateAnswerIsNeverTakenForTheNext()
    {
        QFETCH(int, lateBy);
        QFETCH(int, baudRate);
        QFETCH(int, timeoutMs);

        PtyPair pair;
        QString error;
        QVERIFY2(pair.Start(&error), qPrintable(error));
        FakeRtuDevice device;
        QVERIFY(device.Open(pair.SimEnd(), baudRate));
        // The second request, the same 2-register read, is answered in good time. Both answers
        // look alike on the wire.
        device.delayFor = [lateBy, &device](int index) {
            return index == 0 ? (lateBy < 0 ? lateBy : lateBy - device.turnaroundMs) : 0;
        };
        device.valuesFor = [](int index) {
            return index == 0 ? Registers({0x1111, 0x2222}) : Registers({0x3333, 0x4444});
        };
        ConnectRtu(pair.ClientEnd(), uint16_t(timeoutMs), baudRate);

        MODBUS_STACK r = rec.Read(1, 100, 2, 254);
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log, (QStringList{"timeout 1", "noreply 1"}), 3000);
        r.Tag = 2;
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log.size(), 4, 8000);
        QCOMPARE(rec.log.mid(2), (QStringList{"received 2", "reply 2"}));
        QCOMPARE(rec.replyData.first(), Registers({0x3333, 0x4444}));
        // Where the late answer lands on the request after it has left the port, it could be that
        // request's answer on a line with no wire time: the read goes out again to tell.
        QVERIFY2(device.requests.size() >= 2 && device.requests.size() <= 4, qPrintable(QString::number(device.requests.size())));
        QCOMPARE(device.requests.at(0), WithCrc(QByteArray::fromHex("fe0300640002")));
    }

    void rtuAnswersInTurnAreAllTaken()
    {
        PtyPair pair;
        QString error;
        QVERIFY2(pair.Start(&error), qPrintable(error));
        FakeRtuDevice device;
        QVERIFY(device.Open(pair.SimEnd()));
        device.valuesFor = [](int index) { return Registers({uint16_t(index), uint16_t(100 + index)}); };
        ConnectRtu(pair.ClientEnd(), 500);

        for (uint32_t tag = 0; tag < 20; ++tag) {
            MODBUS_STACK r = rec.Read(tag, 100, 2, 254);
            mb->Exchange(r);
        }
        QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply"), 20, 10000);
        QCOMPARE(rec.Count("timeout"), 0);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(rec.replyData.at(i), Registers({uint16_t(i), uint16_t(100 + i)}));
    }

    // A program on a virtual serial pair answers sooner than any wire could carry the bytes. Once
    // seen, that is taken for the line it is, also after a time-out: the read that got no answer
    // goes out again at once and its answer, sooner than the wire allows, is taken; so is the
    // answer to the next read of those registers (a late answer would hold them too).
    void rtuVirtualPairKeepsWorkingAfterATimeout()
    {
        PtyPair pair;
        QString error;
        QVERIFY2(pair.Start(&error), qPrintable(error));
        FakeRtuDevice device;
        QVERIFY(device.Open(pair.SimEnd(), 600));
        device.turnaroundMs = 0;
        device.delayFor = [](int index) { return index == 1 ? FakeRtuDevice::Never : 0; };
        device.valuesFor = [](int index) { return Registers({uint16_t(std::min(index, 2)), 7}); };
        ConnectRtu(pair.ClientEnd(), 600, 600);

        for (uint32_t tag = 1; tag <= 3; ++tag) {
            MODBUS_STACK r = rec.Read(tag, 100, 2, 254);
            mb->Exchange(r);
            QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply") + rec.Count("noreply"), int(tag), 8000);
        }
        QCOMPARE(rec.log, (QStringList{"received 1", "reply 1", "received 2", "reply 2", "received 3", "reply 3"}));
        QCOMPARE(rec.replyData.at(1), Registers({2, 7}));
        QCOMPARE(rec.replyData.last(), Registers({2, 7}));
        QCOMPARE(device.requests.size(), 4);
    }

    // A line that carries bytes at once, whose converter says nothing for its first three
    // seconds (still booting) and then answers at once: once it speaks it is heard, although
    // its answers begin sooner than a wire could carry them and a request had gone unanswered.
    void rtuInstantLineIsHeardAfterASilentStart()
    {
        PtyPair pair;
        QString error;
        QVERIFY2(pair.Start(&error), qPrintable(error));
        // At 600 baud a request takes 133 ms on the wire, far longer than the pty pair takes to
        // carry an answer back.
        FakeRtuDevice device;
        QVERIFY(device.Open(pair.SimEnd(), 600));
        device.turnaroundMs = 0;
        device.delayFor = [&device](int) { return device.ElapsedMs() < 3000 ? FakeRtuDevice::Never : 0; };
        device.registersAt = RegistersOf;
        ConnectRtu(pair.ClientEnd(), 800, 600);

        // As the window's poll: a read every half second while none is pending.
        QElapsedTimer clock;
        clock.start();
        uint32_t tag = 0;
        while (rec.Count("reply") < 3 && clock.elapsed() < 20000) {
            if (mb->PendingCount() == 0) {
                ++tag;
                MODBUS_STACK r = rec.Read(tag, uint16_t(100 + 10 * (tag % 3)), 2, 254);
                mb->Exchange(r);
            }
            QTest::qWait(100);
        }
        QVERIFY2(rec.Count("reply") >= 3, qPrintable(rec.log.join(", ")));
        for (const MODBUS_BODY &body : rec.replyBodies)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(body.Data), 4), RegistersOf(body.StartRegister, 2));
    }

    // A converter that answers 400 ms late, and once 5.5 s late (past every quiet wait), under
    // a steady load of reads of one size: no read is handed another read's answer, whether the
    // converter queues what comes meanwhile, does not hear it, or answers each on its own. The
    // late answer is either held back (the traffic log tells the reads sent again) or, where it
    // comes with no request on the line, counted and timed (the component reports it slow).
    void rtuVeryLateAnswerIsNeverTakenForAnotherRead_data()
    {
        QTest::addColumn<FakeRtuDevice::Pace>("pace");
        QTest::newRow("queued") << FakeRtuDevice::Pace::Queued;
        QTest::newRow("busy") << FakeRtuDevice::Pace::Busy;
        QTest::newRow("apart") << FakeRtuDevice::Pace::Apart;
    }

    void rtuVeryLateAnswerIsNeverTakenForAnotherRead()
    {
        QFETCH(FakeRtuDevice::Pace, pace);
        // On a busy machine the line may happen to hold back no answer in a run; the run is then
        // made once more, so that the traffic log's labels are seen. Every run checks that no read
        // was handed another read's answer.
        int held = 0;
        int confirmed = 0;
        int slowest = 0;
        const auto seen = [&] { return (held > 0 && confirmed > 0) || slowest >= 5000; };
        for (int run = 0; run < 2 && !seen(); ++run) {
            if (run > 0)
                init();
            RunVeryLateAnswer(pace, &held, &confirmed, &slowest);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(seen(), qPrintable(QStringLiteral("%1 held, %2 confirmed, slowest %3 ms").arg(held).arg(confirmed).arg(slowest)));
    }

    // A converter that answers every request 450 ms late, past the 200 ms time-out: the first
    // read ends unanswered, its answer is timed when it comes (over RTU with nothing on the line,
    // over TCP as a reply of an earlier transaction), and from then on the time-out in use fits
    // the converter: the reads that follow are answered, once each.
    void slowConverterIsServed_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("rtu") << false;
        QTest::newRow("tcp") << true;
    }

    void slowConverterIsServed()
    {
        QFETCH(bool, tcp);
        constexpr int LateMs = 450;
        QList<int> slow;
        mb->OnSlowAnswer = [&slow](int ms) { slow << ms; };
        PtyPair pair;
        FakeRtuDevice device;
        QTcpServer server;
        int heard = 0;
        if (tcp) {
            QVERIFY(server.listen(QHostAddress::LocalHost, 0));
            connect(&server, &QTcpServer::newConnection, this, [&] {
                QTcpSocket *socket = server.nextPendingConnection();
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [&, socket, buffer] {
                    *buffer += socket->readAll();
                    while (buffer->size() >= 12) {   // header + read request
                        const QByteArray request = buffer->left(12);
                        buffer->remove(0, 12);
                        ++heard;
                        const auto start = uint16_t(uint8_t(request.at(8)) << 8 | uint8_t(request.at(9)));
                        const QByteArray answer = request.left(2) + QByteArray::fromHex("00000007" "01" "0304")
                                                  + RegistersOf(start, 2);
                        QTimer::singleShot(LateMs, socket, [socket, answer] { socket->write(answer); });
                    }
                });
            });
            ConnectTcp(server.serverPort(), 200);
        } else {
            QString error;
            QVERIFY2(pair.Start(&error), qPrintable(error));
            QVERIFY(device.Open(pair.SimEnd()));
            device.pace = FakeRtuDevice::Pace::Busy;
            device.delayFor = [&device](int) { return LateMs - device.turnaroundMs; };
            device.registersAt = RegistersOf;
            ConnectRtu(pair.ClientEnd(), 200);
        }

        for (uint32_t tag = 1; tag <= 4; ++tag) {
            MODBUS_STACK r = rec.Read(tag, uint16_t(100 + 10 * tag), 2, tcp ? 1 : 254);
            mb->Exchange(r);
        }
        QTRY_COMPARE_WITH_TIMEOUT(mb->PendingCount(), 0, 10000);
        // The first read, and those waiting behind it, end with the time-out.
        const int first = tcp ? 1 : 0;   // "connected"
        QCOMPARE(rec.log.mid(first, 2), (QStringList{"timeout 1", "noreply 1"}));
        QTRY_VERIFY_WITH_TIMEOUT(!slow.isEmpty(), 3000);
        QVERIFY2(slow.first() >= LateMs - 20 && slow.first() < LateMs + 400, qPrintable(QString::number(slow.first())));
        QVERIFY(mb->ConverterSlow());
        QVERIFY(mb->TimeOutInUse() > LateMs);

        rec.log.clear();
        rec.replyData.clear();
        const int heardBefore = tcp ? heard : int(device.requests.size());
        // (After the time-out the first goes out alone, as a probe, until it is answered.)
        for (uint32_t tag = 11; tag <= 13; ++tag) {
            MODBUS_STACK r = rec.Read(tag, uint16_t(100 + 10 * tag), 2, tcp ? 1 : 254);
            mb->Exchange(r);
            if (tag == 11)
                QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply"), 1, 5000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply"), 3, 10000);
        QCOMPARE(rec.Count("timeout"), 0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rec.replyData.at(i), RegistersOf(uint16_t(210 + 10 * i), 2));
        QCOMPARE((tcp ? heard : int(device.requests.size())) - heardBefore, 3);
        QVERIFY(slow.size() >= 4);   // each of the three was slower than the configured time-out
    }

    void rtuDeviceThatGoesAwayEndsPendingRequests()
    {
        PtyPair pair;
        QString error;
        QVERIFY2(pair.Start(&error), qPrintable(error));
        FakeRtuDevice device;
        QVERIFY(device.Open(pair.SimEnd()));
        device.delayFor = [](int) { return FakeRtuDevice::Never; };
        ConnectRtu(pair.ClientEnd(), 3000);

        for (uint32_t tag = 1; tag <= 2; ++tag) {
            MODBUS_STACK r = rec.Read(tag, 100, 2, 254);
            mb->Exchange(r);
        }
        QTRY_COMPARE(device.requests.size(), 1);
        pair.Stop();   // the adapter is pulled out
        QTRY_COMPARE_WITH_TIMEOUT(rec.log, (QStringList{"noreply 1", "noreply 2", "lost"}), 2500);
        QVERIFY(!mb->Connected());
    }

    void tcpStuckReplyResetsTheConnection_data()
    {
        QTest::addColumn<QByteArray>("firstAnswer");   // after the transaction id

        // A reply header with nothing usable behind it must not stop the time-out.
        QTest::newRow("length 0") << QByteArray::fromHex("00000000" "01");
        QTest::newRow("truncated") << QByteArray::fromHex("00000007" "01" "0304" "00");
        // Not Modbus: no frame boundary is left to trust.
        QTest::newRow("protocol 1") << QByteArray::fromHex("00010007" "01" "0304" "00010002");
        QTest::newRow("length 65535") << QByteArray::fromHex("0000ffff" "01" "0304");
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
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [&, socket, buffer] {
                    *buffer += socket->readAll();
                    while (buffer->size() >= 12) {   // header + read request
                        const QByteArray tid = buffer->left(2);
                        buffer->remove(0, 12);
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
        QCOMPARE(connections, 2);
        QVERIFY(mb->Connected());
        QCOMPARE(rec.Count("connected"), 1);
    }

    void tcpAnswerMustBeTheRequests_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");   // written 30 ms apart; "TID" = the request's
        QTest::addColumn<bool>("hangUp");                // close the connection after the chunks
        QTest::addColumn<QStringList>("expected");

        const QByteArray good = QByteArray::fromHex("00000007" "01" "0304" "0a0b0c0d");
        const QStringList replied{"received 1", "reply 1"};
        QTest::newRow("another unit id") << QList<QByteArray>{"TID" + QByteArray::fromHex("00000007" "02" "0304" "01020304")}
                                         << false << QStringList{"noreply 1"};
        QTest::newRow("an earlier transaction first, in one read")
            << QList<QByteArray>{QByteArray::fromHex("7fff00000007" "01" "0304" "01020304") + "TID" + good}
            << false << replied;
        QTest::newRow("split inside the header") << QList<QByteArray>{"TID" + good.left(3), good.mid(3)} << false
                                                 << replied;
        QTest::newRow("closed in the middle of the frame") << QList<QByteArray>{"TID" + good.left(8)} << true
                                                           << QStringList{"noreply 1", "tcp error 10054"};
    }

    void tcpAnswerMustBeTheRequests()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(bool, hangUp);
        QFETCH(QStringList, expected);

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                const QByteArray request = socket->readAll();
                const QByteArray tid = request.left(2);
                for (int i = 0; i < chunks.size(); ++i) {
                    QByteArray chunk = chunks.at(i);
                    chunk.replace("TID", tid);
                    QTimer::singleShot(30 * i, socket, [socket, chunk] { socket->write(chunk); });
                }
                if (hangUp)
                    QTimer::singleShot(30 * int(chunks.size()), socket, [socket] { socket->close(); });
            });
        });
        ConnectTcp(server.serverPort(), 1000);

        MODBUS_STACK r = rec.Read(1, 100, 2, 1);
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log.mid(1), expected, 3000);
        QTest::qWait(50);
        QCOMPARE(rec.log.mid(1), expected);
        if (expected == QStringList{"received 1", "reply 1"})
            QCOMPARE(rec.replyData.first(), Registers({0x0A0B, 0x0C0D}));
    }

    void tcpPeerThatHangsUpEndsTheLink_data()
    {
        QTest::addColumn<bool>("whileIdle");
        QTest::newRow("with a request on the line") << false;
        QTest::newRow("with nothing asked") << true;
    }

    void tcpPeerThatHangsUpEndsTheLink()
    {
        QFETCH(bool, whileIdle);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QPointer<QTcpSocket> accepted;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            accepted = socket;
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->close(); });
        });
        ConnectTcp(server.serverPort(), 2000);
        if (whileIdle) {
            QTRY_VERIFY(accepted);
            accepted->close();
            QTRY_COMPARE_WITH_TIMEOUT(rec.log.mid(1), (QStringList{"tcp error 10054"}), 2000);
        } else {
            MODBUS_STACK r = rec.Read(1, 100, 2, 1);
            mb->Exchange(r);
            QTRY_COMPARE_WITH_TIMEOUT(rec.log.mid(1), (QStringList{"noreply 1", "tcp error 10054"}), 2000);
        }
        QVERIFY(!mb->Connected());
        // Nothing more follows, and the next request is refused at once rather than lost.
        MODBUS_STACK r = rec.Read(2, 100, 2, 1);
        mb->Exchange(r);
        QTRY_VERIFY(rec.log.contains("noreply 2"));
        QTest::qWait(50);
        QCOMPARE(rec.Count("tcp error"), 1);
    }

    // Between the poll's requests nothing may wake the program: the answer's time-out stops with
    // the last answer of a burst.
    void tcpLinkAtRestRunsNoTimer()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                const QByteArray request = socket->readAll();
                for (int at = 0; at + 12 <= request.size(); at += 12)
                    socket->write(request.mid(at, 2) + QByteArray::fromHex("00000007" "01" "0304") + Registers({7, 7}));
            });
        });
        const auto running = [this] {
            int on = 0;
            for (QTimer *t : mb->findChildren<QTimer *>())
                on += t->isActive() ? 1 : 0;
            return on;
        };
        ConnectTcp(server.serverPort(), 3000);
        QVERIFY(!mb->findChildren<QTimer *>().isEmpty());
        // Three at once: the component hands them over one after the other.
        for (uint32_t tag = 1; tag <= 3; ++tag) {
            MODBUS_STACK r = rec.Read(tag, 100, 2, 1);
            mb->Exchange(r);
        }
        QCOMPARE(running(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply"), 3, 3000);
        QCOMPARE(running(), 0);
    }

    // A poller with many links open asks the transport not to watch a link between its requests
    // (after a time-out it still is, until the late answer came). A peer that hung up meanwhile
    // ends the link at the next request; watched again, a hang-up is heard at once.
    void tcpQuietWhileIdleFindsWhatCameAtTheNextRequest()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QPointer<QTcpSocket> accepted;
        QList<QByteArray> tids;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            accepted = server.nextPendingConnection();
            connect(accepted, &QTcpSocket::readyRead, accepted, [&] {
                const QByteArray request = accepted->readAll();
                for (int at = 0; at + 12 <= request.size(); at += 12) {
                    tids << request.mid(at, 2);
                    if (tids.size() >= 2)   // the first is never answered in time
                        accepted->write(tids.last() + QByteArray::fromHex("00000007" "01" "0304") + Registers({2, 2}));
                }
            });
        });
        const auto watched = [this] {
            int on = 0;
            for (QSocketNotifier *n : mb->findChildren<QSocketNotifier *>())
                on += n->type() == QSocketNotifier::Read && n->isEnabled() ? 1 : 0;
            return on;
        };
        mb->SetQuietWhileIdle(true);
        ConnectTcp(server.serverPort(), 200);
        QCOMPARE(watched(), 0);

        MODBUS_STACK r = rec.Read(1, 100, 2, 1);
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log.mid(1), (QStringList{"timeout 1", "noreply 1"}), 3000);
        QCOMPARE(tids.size(), 1);
        // After a time-out the link is watched for the late answer; once it came, no longer.
        QCOMPARE(watched(), 1);
        accepted->write(tids.first() + QByteArray::fromHex("00000007" "01" "0304") + Registers({1, 1}));
        QTRY_COMPARE_WITH_TIMEOUT(watched(), 0, 3000);
        r.Tag = 2;
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log.mid(3), (QStringList{"received 2", "reply 2"}), 3000);
        QCOMPARE(rec.replyData.last(), Registers({2, 2}));
        QCOMPARE(watched(), 0);

        // Hung up while idle: found with the next request.
        accepted->close();
        r.Tag = 3;
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log.mid(5), (QStringList{"noreply 3", "tcp error 10054"}), 3000);

        // Watched again (a window took the link): a hang-up is heard without a request.
        rec.log.clear();
        mb->SetQuietWhileIdle(false);
        QVERIFY(mb->Connect());
        QTRY_COMPARE(rec.log, QStringList{"connected"});
        QCOMPARE(watched(), 1);
        QTRY_VERIFY(accepted);
        accepted->close();
        QTRY_COMPARE_WITH_TIMEOUT(rec.log.mid(1), (QStringList{"tcp error 10054"}), 2000);
    }
};

QTEST_GUILESS_MAIN(TransportsTest)
#include "transports_test.moc"
