// A converter reached without a window: the link opens over TCP and over a serial line, asks the
// unit id the options name (RTU: slave 254), and says why when it cannot open or breaks.

#include "core/converter_registers.h"
#include "ctl/converter_link.h"
#include "ctl/link_options.h"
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
    // The command line over the settings file over the window's defaults; each bad value refused
    // with its option named.
    void linkOptionsFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("expected");   // "tcp host port unit" / "serial device baud parity unit" / "error: ..."
        const QByteArray none;
        const QByteArray file = "[SERIAL]\nAdresas=12\nGreitis=19200\nParitetas=E\n";
        QTest::newRow("tcp, window's default unit") << QStringList{"--tcp", "127.0.0.1"} << none << "tcp 127.0.0.1 502 254";
        QTest::newRow("tcp, unit of the file") << QStringList{"--tcp", "127.0.0.2:1502"} << file << "tcp 127.0.0.2 1502 12";
        QTest::newRow("tcp, unit given") << QStringList{"--tcp", "127.0.0.1:15", "--unit", "0"} << file << "tcp 127.0.0.1 15 0";
        QTest::newRow("serial, line of the file") << QStringList{"--serial", "/dev/ttyUSB0"} << file << "serial /dev/ttyUSB0 19200 E";
        QTest::newRow("serial, line given")
            << QStringList{"--serial", "/dev/ttyUSB0", "--baud", "2400", "--parity", "odd"} << file << "serial /dev/ttyUSB0 2400 O";
        QTest::newRow("neither") << QStringList{} << none << "error: --tcp";
        QTest::newRow("both") << QStringList{"--tcp", "127.0.0.1", "--serial", "/dev/x"} << none << "error: --tcp";
        QTest::newRow("octet past 255") << QStringList{"--tcp", "127.0.0.256"} << none << "error: --tcp";
        QTest::newRow("port past 65535") << QStringList{"--tcp", "127.0.0.1:65536"} << none << "error: --tcp";
        QTest::newRow("unit 256") << QStringList{"--tcp", "127.0.0.1", "--unit", "256"} << none << "error: --unit";
        QTest::newRow("baud in words") << QStringList{"--serial", "/dev/x", "--baud", "fast"} << none << "error: --baud";
        QTest::newRow("parity mark") << QStringList{"--serial", "/dev/x", "--parity", "mark"} << none << "error: --parity";
        QTest::newRow("settings file missing")
            << QStringList{"--tcp", "127.0.0.1", "--config", "/nonexistent/konfig.ini"} << none << "error: --config";
        QTest::newRow("timeout 0") << QStringList{"--serial", "/dev/x", "--timeout", "0"} << none << "error: --timeout";
    }

    void linkOptionsFromTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, config);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("konfig.ini"));
        QFile f(path);   // an empty file holds the window's defaults
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(config);
        f.close();
        QCommandLineParser parser;
        const LinkOptionSet set;
        parser.addOptions(set.All());
        QVERIFY(parser.parse(QStringList{QStringLiteral("mv3ctl read"), QStringLiteral("--config"), path} + arguments));
        TSettings settings;
        ConverterLinkOptions options;
        QString error;
        const bool ok = LinkSettings(parser, set, &settings, &error)
                        && ReadLinkOptions(parser, set, settings, true, &options, &error);
        if (expected.startsWith(QLatin1String("error: "))) {
            QVERIFY(!ok);
            QVERIFY2(error.contains(expected.mid(7)), qPrintable(error));
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        const char parity = options.parity == SerialParity::Even ? 'E' : options.parity == SerialParity::Odd ? 'O' : 'N';
        const QString got = options.link == InventoryLink::Tcp
                                ? QStringLiteral("tcp %1 %2 %3").arg(options.host).arg(options.port).arg(options.unit)
                                : QStringLiteral("serial %1 %2 %3").arg(options.device).arg(options.baudRate).arg(QLatin1Char(parity));
        QCOMPARE(got, expected);
    }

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
