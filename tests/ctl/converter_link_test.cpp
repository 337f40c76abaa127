// A converter reached without a window: the link opens over TCP and over a serial line, asks the
// unit id the options name (RTU: slave 254), and says why when it cannot open or breaks.

#include "core/converter_registers.h"
#include "ctl/converter_link.h"
#include "link/big_endian.h"
#include "link/fast_modbus.h"
#include "session/converter_session.h"
#include "sim/support/sim_process.h"

#include <QTcpServer>
#include <QtTest>

namespace {

struct Answer {
    bool ended = false;
    QString kind;
    uint32_t factoryNumber = 0;
    void Reply(const RequestId &, MODBUS_BODY *r)
    {
        ended = true;
        kind = QStringLiteral("reply");
        factoryNumber = ReadLongBE(r->Data + 2);
    }
    void NoReply(const RequestId &, MODBUS_BODY *)
    {
        ended = true;
        kind = QStringLiteral("noreply");
    }
};

// Reads registers 600-602 (version, factory number) and waits for the ending (bounded).
Answer ReadIdentity(ConverterLink &link)
{
    Answer answer;
    link.Session()->Read({RequestOwner::None}, RegVersija, 3,
                         {.OnReply = SessionReply<&Answer::Reply>(&answer),
                          .OnNoReply = SessionReply<&Answer::NoReply>(&answer)});
    QDeadlineTimer deadline(10000);
    while (!answer.ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return answer;
}

quint16 UnusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();   // closed again when the server goes
}

} // namespace

class ConverterLinkTest : public QObject {
    Q_OBJECT

private slots:
    void tcpAsksTheUnitIdGiven()
    {
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--address"),
                           QStringLiteral("7"), QStringLiteral("--factory-number"), QStringLiteral("4242")}));
        for (const auto &[unit, answered] : {std::pair{7, true}, std::pair{1, false}}) {
            ConverterLinkOptions options;
            options.host = QStringLiteral("127.0.0.1");
            options.port = sim.TcpPort();
            options.unit = unit;
            options.replyTimeoutMs = 300;
            ConverterLink link(options);
            QString error;
            QVERIFY2(link.Open(&error), qPrintable(error));
            const Answer answer = ReadIdentity(link);
            QCOMPARE(answer.kind, answered ? QStringLiteral("reply") : QStringLiteral("noreply"));
            if (answered)
                QCOMPARE(answer.factoryNumber, 4242u);
        }
    }

    void serialAsksSlave254()
    {
        QTemporaryDir dir;
        SimOnPty sim;
        QVERIFY(sim.Start(dir.path(), {QStringLiteral("--factory-number"), QStringLiteral("515")}));
        ConverterLinkOptions options;
        options.link = InventoryLink::Serial;
        options.device = sim.pty.ClientEnd();
        options.unit = 9;   // not looked at over RTU
        ConverterLink link(options);
        QString error;
        QVERIFY2(link.Open(&error), qPrintable(error));
        QCOMPARE(ReadIdentity(link).factoryNumber, 515u);
    }

    void openFailuresSayWhy()
    {
        ConverterLinkOptions tcp;
        tcp.host = QStringLiteral("127.0.0.1");
        tcp.port = UnusedPort();
        ConverterLink refused(tcp);
        QString error;
        QVERIFY(!refused.Open(&error));
        QVERIFY2(error.contains(QString::number(tcp.port)), qPrintable(error));

        ConverterLinkOptions serial;
        serial.link = InventoryLink::Serial;
        serial.device = QDir::temp().filePath(QStringLiteral("mv3-no-such-device"));
        ConverterLink missing(serial);
        error.clear();
        QVERIFY(!missing.Open(&error));
        QVERIFY2(error.contains(serial.device), qPrintable(error));
    }

    void aConverterThatGoesAwayIsToldAsLost()
    {
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}));
        ConverterLinkOptions options;
        options.host = QStringLiteral("127.0.0.1");
        options.port = sim.TcpPort();
        ConverterLink link(options);
        QString error;
        QVERIFY2(link.Open(&error), qPrintable(error));
        QSignalSpy lost(&link, &ConverterLink::Lost);
        sim.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(!link.IsOpen() || !lost.isEmpty(), 10000);
    }
};

QTEST_GUILESS_MAIN(ConverterLinkTest)
#include "converter_link_test.moc"
