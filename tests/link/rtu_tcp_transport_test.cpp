// RTU frames over a TCP connection, against a peer the test plays: an answer in pieces is taken
// whole; a late answer that comes with no request on the line is reported as stray, never taken
// for the next request's; a frame from another slave behind the same server is passed over; a bad
// CRC and bytes that cannot be framed end the request as refused; a server that closes fails the
// link.

#include "link/modbus_frames.h"
#include "link/rtu_tcp_transport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

const QByteArray ReadPdu = QByteArray::fromHex("0302580003");            // read 600, 3 registers
const QByteArray AnswerPdu = QByteArray::fromHex("0306020500010002");    // 3 registers

struct Peer {
    QTcpServer server;
    QTcpSocket *socket = nullptr;
    bool Listen() { return server.listen(QHostAddress::LocalHost, 0); }
    bool Accept()
    {
        if (!server.waitForNewConnection(5000))
            return false;
        socket = server.nextPendingConnection();
        return socket != nullptr;
    }
    // The request frame that came (bounded wait).
    QByteArray Heard()
    {
        if (!socket->bytesAvailable())
            socket->waitForReadyRead(5000);
        return socket->readAll();
    }
    void Say(const QByteArray &bytes)
    {
        socket->write(bytes);
        socket->flush();
    }
};

} // namespace

class RtuTcpTransportTest : public QObject {
    Q_OBJECT

private slots:
    void answersKeptInStep()
    {
        Peer peer;
        QVERIFY(peer.Listen());
        LinkParams params;
        params.type = mtRTUTCP;
        params.host = QStringLiteral("127.0.0.1");
        params.port = peer.server.serverPort();
        RtuTcpTransport transport(params);
        QSignalSpy connected(&transport, &ModbusTransport::Connected);
        QSignalSpy finished(&transport, &ModbusTransport::Finished);
        QSignalSpy strays(&transport, &ModbusTransport::StrayAnswer);
        QVERIFY(transport.Open(nullptr, nullptr));
        QVERIFY(peer.Accept());
        QVERIFY(connected.wait(5000) || connected.size() == 1);

        // An answer in three pieces.
        transport.Send(254, ReadPdu, 2000);
        QCOMPARE(peer.Heard(), RtuFrame(254, ReadPdu));
        const QByteArray answer = RtuFrame(254, AnswerPdu);
        peer.Say(answer.left(2));
        peer.Say(answer.mid(2, 5));
        peer.Say(answer.mid(7));
        QVERIFY(finished.wait(5000));
        auto result = finished.takeFirst().at(0).value<TransportResult>();
        QCOMPARE(result.status, TransportResult::Answered);
        QCOMPARE(result.pdu, AnswerPdu);

        // No answer in time; it comes late, with no request on the line: stray, and the next
        // request takes only its own.
        transport.Send(254, ReadPdu, 50);
        peer.Heard();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.takeFirst().at(0).value<TransportResult>().status, TransportResult::NoAnswer);
        peer.Say(RtuFrame(254, AnswerPdu));
        QVERIFY(strays.wait(5000));
        QCOMPARE(strays.takeFirst().at(0).toByteArray(), AnswerPdu);

        // Another slave behind the same server answers first: passed over.
        transport.Send(254, ReadPdu, 2000);
        peer.Heard();
        peer.Say(RtuFrame(3, AnswerPdu) + RtuFrame(254, AnswerPdu));
        QVERIFY(finished.wait(5000));
        result = finished.takeFirst().at(0).value<TransportResult>();
        QCOMPARE(result.status, TransportResult::Answered);

        // A CRC that does not fit ends the request as refused.
        transport.Send(254, ReadPdu, 2000);
        peer.Heard();
        QByteArray broken = RtuFrame(254, AnswerPdu);
        broken[broken.size() - 1] = char(broken.at(broken.size() - 1) ^ 0x55);
        peer.Say(broken);
        QVERIFY(finished.wait(5000));
        result = finished.takeFirst().at(0).value<TransportResult>();
        QCOMPARE(result.status, TransportResult::Failed);
        QCOMPARE(result.fault, FrameFault::BadCrc);

        // Bytes of no function that can be sized, and more noise after them: the request ends
        // (what follows is passed over until the stream has been quiet).
        transport.Send(254, ReadPdu, 2000);
        peer.Heard();
        peer.Say(QByteArray::fromHex("fe41010203") + QByteArray(600, '\x03'));
        QVERIFY(finished.wait(5000));
        result = finished.takeFirst().at(0).value<TransportResult>();
        QCOMPARE(result.status, TransportResult::Failed);
        QCOMPARE(result.fault, FrameFault::Unsizable);

        // The server closes: the link is said to have failed.
        QSignalSpy failed(&transport, &ModbusTransport::ConnectionFailed);
        peer.socket->close();
        QVERIFY(failed.wait(5000));
        QVERIFY(!transport.IsOpen());
    }
};

QTEST_GUILESS_MAIN(RtuTcpTransportTest)
#include "rtu_tcp_transport_test.moc"
