// What the serial and socket transports tell the traffic log, against devices the test plays: the
// request frame as written (RTU with its CRC, TCP with its MBAP header), each reply frame as it
// came with the reason it was not taken, and frames that answered nothing.

#include "link/fast_modbus.h"
#include "link/support/recorder.h"
#include "monitor/traffic_log.h"
#include "sim/support/sim_process.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

QStringList LinesWithoutTime(const TrafficLog &log)
{
    // Walks every entry the log still holds, from its first sequence number to one past its last,
    // and drops the first tab-separated field, so each compared line starts at its direction
    // arrow.
    QStringList lines;
    for (quint64 seq = log.FirstSeq(); seq < log.EndSeq(); ++seq)
        lines << TrafficLineText(*log.At(seq)).section(QLatin1Char('\t'), 1);
    return lines;
}

// Answers every 8-byte request frame on its end of a pty pair with the given bytes, a real
// line's turnaround later.
class ScriptedRtuDevice : public QObject {
public:
    // The whole reply frame written back for every request, CRC included; it must be set before
    // requests arrive.
    QByteArray answer;

    bool Open(const QString &device)
    {
        port_.setPortName(device);
        port_.setBaudRate(9600);
        if (!port_.open(QIODevice::ReadWrite))
            return false;
        connect(&port_, &QSerialPort::readyRead, this, [this] {
            buffer_ += port_.readAll();
            // Bytes are used up in 8-byte chunks without being checked. Two requests that arrive
            // together get two answers, and a partial frame waits in buffer_ for the rest of its
            // bytes.
            while (buffer_.size() >= 8) {
                buffer_.remove(0, 8);
                // Each chunk schedules its own write of the answer 20 ms later, not at once.
                QTimer::singleShot(20, this, [this] { port_.write(answer); });
            }
        });
        return true;
    }

private:
    QSerialPort port_;
    QByteArray buffer_;
};

} // namespace

class TrafficFramesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        rec = Recorder();
        log = std::make_unique<TrafficLog>();
        mb = std::make_unique<TFastModbus>();
        rec.Attach(*mb);
        mb->SetTrafficObserver(log.get());
    }

    void cleanup()
    {
        // The component, which reports into the log, is destroyed before the log.
        mb.reset();
        log.reset();
    }

    void rtuFramesAndWhyTheyWereRefused_data()
    {
        // Each row gives the bytes the device writes back, the verdict expected in the log, and
        // the frame as the log prints it in spaced upper-case hex.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("frame");

        QTest::newRow("taken") << QByteArray::fromHex("fe030400010002253d") << "priimta"
                               << "FE 03 04 00 01 00 02 25 3D";
        QTest::newRow("bad CRC") << QByteArray::fromHex("fe0304000100020000")
                                 << "atmesta: neteisinga kontrolinė suma (CRC)" << "FE 03 04 00 01 00 02 00 00";
        QTest::newRow("another slave") << QByteArray::fromHex("010304000100022a32")
                                       << "atmesta: atsakė kito adreso įrenginys" << "01 03 04 00 01 00 02 2A 32";
        QTest::newRow("one register short") << QByteArray::fromHex("fe030200016d90") << "atmesta: neteisingas ilgis"
                                            << "FE 03 02 00 01 6D 90";
        // Its length cannot be known: the frame ends where that shows.
        QTest::newRow("another function") << QByteArray::fromHex("fe040200016ce4")
                                          << "atmesta: nežinomos funkcijos kadras, jo ilgis nežinomas" << "FE 04";
    }

    void rtuFramesAndWhyTheyWereRefused()
    {
        // The row's answer is set on the device before the component connects, so the very first
        // request is answered with it.
        QFETCH(QByteArray, answer);
        QFETCH(QString, outcome);
        QFETCH(QString, frame);

        PtyPair pair;
        QString error;
        // The device listens on one end of the pair and the component opens the other, so frames
        // go through a real serial port driver.
        QVERIFY2(pair.Start(&error), qPrintable(error));
        ScriptedRtuDevice device;
        device.answer = answer;
        QVERIFY(device.Open(pair.SimEnd()));
        mb->SetSerialDevices({pair.ClientEnd(), QString(), QString(), QString()});
        mb->SetComPort(pnCOM1);
        mb->SetModbusType(mtRTU);
        mb->SetTimeOut(1000);
        QVERIFY2(mb->Connect(), qPrintable(mb->LastOpenError()));

        // Slave 254, function 3, registers 100 and 101: the request line expected below shows
        // these in its columns, and its frame starts with FE 03 00 64, which are 254, 3 and 100.
        MODBUS_STACK r = rec.Read(1, 100, 2, 254);
        mb->Exchange(r);
        // Either a reply or a noreply ends the wait, because a refused row can end either way; 5 s
        // leaves room beyond the 1000 ms time-out.
        QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply") + rec.Count("noreply"), 1, 5000);
        // (Bytes of the frame that came after its verdict may follow as lines of their own.)
        QCOMPARE(LinesWithoutTime(*log).mid(0, 2),
                 (QStringList{QStringLiteral("→\t254\t3\t100\t2\t\tFE 03 00 64 00 02 91 DB"),
                              QStringLiteral("←\t254\t3\t100\t2\t") + outcome + u'\t' + frame}));
    }

    void tcpFramesAndWhyTheyWereRefused_data()
    {
        QTest::addColumn<QByteArray>("answer");   // "TID" stands for the request's transaction id
        QTest::addColumn<QStringList>("lines");   // after the request's own

        // The same request line opens every row's expected list, with the columns 1, 3, 100 and 2
        // of the read the test sends.
        const QString sent = QStringLiteral("→\t1\t3\t100\t2\t\t00 01 00 00 00 06 01 03 00 64 00 02");
        QTest::newRow("taken") << "TID" + QByteArray::fromHex("00000007010304000a000b")
                               << QStringList{sent, "←\t1\t3\t100\t2\tpriimta\t00 01 00 00 00 07 01 03 04 00 0A 00 0B"};
        QTest::newRow("another unit id")
            << "TID" + QByteArray::fromHex("00000007020304000a000b")
            << QStringList{sent, "←\t1\t3\t100\t2\tatmesta: kito įrenginio numeris (Unit ID)\t"
                                 "00 01 00 00 00 07 02 03 04 00 0A 00 0B"};
        QTest::newRow("another function")
            << "TID" + QByteArray::fromHex("00000007010404000a000b")
            << QStringList{sent, "←\t1\t3\t100\t2\tatmesta: ne tos funkcijos atsakymas\t"
                                 "00 01 00 00 00 07 01 04 04 00 0A 00 0B"};
        // A frame of another transaction comes before the reply; the log shows it with empty start
        // and count columns, and the real reply after it is still taken.
        QTest::newRow("a late answer first")
            << QByteArray::fromHex("7fff00000007010304aaaabbbb") + "TID" + QByteArray::fromHex("00000007010304000a000b")
            << QStringList{sent,
                           "←\t1\t3\t\t\tpraleista: kitos transakcijos kadras (pavėlavęs atsakymas)\t"
                           "7F FF 00 00 00 07 01 03 04 AA AA BB BB",
                           "←\t1\t3\t100\t2\tpriimta\t00 01 00 00 00 07 01 03 04 00 0A 00 0B"};
    }

    void tcpFramesAndWhyTheyWereRefused()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, lines);

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Each new connection answers every read with the row's bytes, with "TID" replaced by the
        // first two bytes of the request just received.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                // replace() edits in place, so the answer is copied first; each request then gets
                // a fresh copy with its own id.
                QByteArray reply = answer;
                socket->write(reply.replace("TID", socket->readAll().left(2)));
            });
        });
        mb->SetModbusType(mtTCPIP);
        mb->SetIP("127.0.0.1");
        mb->SetTCPPort(server.serverPort());
        mb->SetTimeOut(1000);
        QVERIFY(mb->Connect());
        // The exchange starts only once the link reports connected, which is the recorder's only
        // line so far.
        QTRY_COMPARE(rec.log, QStringList{"connected"});

        MODBUS_STACK r = rec.Read(1, 100, 2, 1);
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply") + rec.Count("noreply"), 1, 3000);
        // Unlike the RTU test, the whole log is compared, so every line after the request is
        // listed for each row.
        QCOMPARE(LinesWithoutTime(*log), lines);
    }

    // With nobody listening the transports frame nothing for the log.
    void nothingIsReportedWithoutAnObserver()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // Here the reply is fixed, and only the request's first two bytes are echoed in
                // front of it.
                socket->write(socket->readAll().left(2) + QByteArray::fromHex("00000007010304000a000b"));
            });
        });
        mb->SetTrafficObserver(nullptr);
        mb->SetModbusType(mtTCPIP);
        mb->SetIP("127.0.0.1");
        mb->SetTCPPort(server.serverPort());
        QVERIFY(mb->Connect());
        QTRY_COMPARE(rec.log, QStringList{"connected"});
        MODBUS_STACK r = rec.Read(1, 100, 2, 1);
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply"), 1, 3000);
        // With no observer, a whole exchange leaves the log empty: EndSeq is still 0.
        QCOMPARE(log->EndSeq(), quint64(0));
        // Listening again from here on, over the same link.
        mb->SetTrafficObserver(log.get());
        // The same request value is exchanged again on the link that is already open; this time
        // one request line and one reply line are logged.
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply"), 2, 3000);
        QCOMPARE(LinesWithoutTime(*log).size(), 2);
    }

private:
    Recorder rec;
    std::unique_ptr<TrafficLog> log;
    std::unique_ptr<TFastModbus> mb;
};

QTEST_GUILESS_MAIN(TrafficFramesTest)
#include "traffic_frames_test.moc"
