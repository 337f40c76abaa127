// A converter reached without a window, as mv3ctl reaches it: the link opens over TCP and over a
// serial line, asks the unit id the options name (RTU: slave 254), and says in words why when it
// cannot open or breaks.

#include "core/big_endian.h"
#include "core/converter_registers.h"
#include "ctl/link_options.h"
#include "ctl/linked_job.h"
#include "session/converter.h"
#include "session/converter_session.h"
#include "sim/support/sim_process.h"

#include <QTcpServer>
#include <QtTest>

namespace {

// Gathers how one read ended: both callbacks set ended, so ReadIdentity's wait stops on either,
// and kind tells the test which of the two came.
struct Answer {
    bool ended = false;
    QString kind;
    uint32_t factoryNumber = 0;
    void Reply(const RequestId &, MODBUS_BODY *r)
    {
        ended = true;
        kind = QStringLiteral("reply");
        // The offset of 2 skips the first register's two bytes (the version), so the next four
        // bytes are read as one big-endian number, the factory number.
        factoryNumber = ReadLongBE(r->Data + 2);
    }
    void NoReply(const RequestId &, MODBUS_BODY *)
    {
        ended = true;
        kind = QStringLiteral("noreply");
    }
};

// Opens the converter (without its read-back) and waits for the link to open or fail (bounded);
// empty when it opened, else why, in words.
QString Open(Converter &converter)
{
    // Without the read-back and without recovery, the wait below ends on the link's own outcome,
    // and a failed link is left in the state it failed with, which openFailuresSayWhy checks.
    converter.SetReadsOnOpen(false);
    converter.Supervisor()->SetRecovers(false);
    converter.Open();
    // The wait is bounded at 10 s. Each pass waits at most 50 ms for events. Closed counts as not
    // yet settled, just as Opening does. On a timeout, the state at that moment decides the
    // result.
    QDeadlineTimer deadline(10000);
    const auto settled = [&converter] {
        const LinkState s = converter.Status().state;
        return s != LinkState::Opening && s != LinkState::Closed;
    };
    while (!settled() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // An empty result means the link is open; anything else is LinkFailureText for this link and
    // status.
    return converter.Status().Open() ? QString() : LinkFailureText(converter.Link(), converter.Status());
}

// Reads registers 600-602 (version, factory number) and waits for the ending (bounded).
Answer ReadIdentity(Converter &converter)
{
    // answer lives on this stack frame, and the callbacks hold its address, so the wait must not
    // return before the ending comes or the deadline passes. If neither callback fires within 10
    // s, the result comes back with ended false and an empty kind, and the caller's comparison of
    // kind fails.
    Answer answer;
    converter.Session()->Read({RequestOwner::None}, RegVersija, 3,
                              {.OnReply = SessionReply<&Answer::Reply>(&answer),
                               .OnNoReply = SessionReply<&Answer::NoReply>(&answer)});
    QDeadlineTimer deadline(10000);
    while (!answer.ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return answer;
}

quint16 UnusedPort()
{
    // Listening on port 0 makes the system pick a free port. The server closes when it goes out of
    // scope, so a later connection to that port is refused.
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
        // An expected value that starts with "error: " must fail, and the error text must name the
        // option given after that prefix.
        QTest::addColumn<QString>("expected");   // "tcp host port unit" / "serial device baud parity unit" / "error: ..."
        const QByteArray none;
        // The file gives unit 12, baud 19200 and even parity. The rows use it to show the file
        // overriding the defaults, and the command line overriding the file.
        const QByteArray file = "[SERIAL]\nAdresas=12\nGreitis=19200\nParitetas=E\n";
        // With no file, TCP takes port 502 and the window's default unit, 254.
        QTest::newRow("tcp, window's default unit") << QStringList{"--tcp", "127.0.0.1"} << none << "tcp 127.0.0.1 502 254";
        QTest::newRow("tcp, unit of the file") << QStringList{"--tcp", "127.0.0.2:1502"} << file << "tcp 127.0.0.2 1502 12";
        // --unit 0 wins over the file's 12, and 0 is accepted as a unit.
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
        // This row's --config comes after the one the test adds, and QCommandLineParser's value()
        // returns the last one given, so the missing path is the one read.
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
        // config may be empty, and an empty file still exists, so the defaults rows read a real,
        // empty settings file.
        QFile f(path);   // an empty file holds the window's defaults
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(config);
        f.close();
        QCommandLineParser parser;
        const LinkOptionSet set;
        parser.addOptions(set.All());
        // parse() takes the first element as the program's name and skips it, so the options start
        // at --config.
        QVERIFY(parser.parse(QStringList{QStringLiteral("mv3ctl read"), QStringLiteral("--config"), path} + arguments));
        TSettings settings;
        ConverterLinkOptions options;
        QString error;
        // ReadLinkOptions runs only after LinkSettings succeeds, and either call may fill error.
        const bool ok = LinkSettings(parser, set, &settings, &error)
                        && ReadLinkOptions(parser, set, settings, true, &options, &error);
        if (expected.startsWith(QLatin1String("error: "))) {
            QVERIFY(!ok);
            // mid(7) drops the seven characters of "error: ", leaving the option's name, for
            // example "--unit".
            QVERIFY2(error.contains(expected.mid(7)), qPrintable(error));
            return;
        }
        QVERIFY2(ok, qPrintable(error));
        // Any parity other than even or odd prints as N.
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
        // The simulator answers address 7 only. Unit 7 gets a reply carrying factory number 4242,
        // and unit 1 gets no reply. The link still opens for unit 1. The 300 ms reply time-out
        // keeps the no-reply case short.
        for (const auto &[unit, answered] : {std::pair{7, true}, std::pair{1, false}}) {
            ConverterLinkOptions options;
            options.host = QStringLiteral("127.0.0.1");
            options.port = sim.TcpPort();
            options.unit = unit;
            options.replyTimeoutMs = 300;
            Converter converter(options, QStringLiteral("mv3ctl"));
            const QString error = Open(converter);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            const Answer answer = ReadIdentity(converter);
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
        // The unit is set on purpose to something other than 254: the read must still be answered,
        // which shows that RTU asks slave 254 whatever the unit says.
        options.unit = 9;   // not looked at over RTU
        Converter converter(options, QStringLiteral("mv3ctl"));
        const QString error = Open(converter);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(ReadIdentity(converter).factoryNumber, 515u);
    }

    // In words, naming what was tried: never a bare error number of another system's sockets.
    void openFailuresSayWhy()
    {
        ConverterLinkOptions tcp;
        tcp.host = QStringLiteral("127.0.0.1");
        // No one listens on this port, so the connection is refused, and the text must name the
        // host and port it tried.
        tcp.port = UnusedPort();
        Converter refused(tcp, QStringLiteral("mv3ctl"));
        QString error = Open(refused);
        QCOMPARE(refused.Status().state, LinkState::Failed);
        QVERIFY2(error.contains(QStringLiteral("127.0.0.1:%1").arg(tcp.port)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("ryšys atmestas")), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("10061")), qPrintable(error));

        ConverterLinkOptions serial;
        serial.link = InventoryLink::Serial;
        // The missing serial device ends in Unavailable with NoSuchDevice, not in Failed as the
        // refused TCP link does.
        serial.device = QDir::temp().filePath(QStringLiteral("mv3-no-such-device"));
        Converter missing(serial, QStringLiteral("mv3ctl"));
        error = Open(missing);
        QCOMPARE(missing.Status().state, LinkState::Unavailable);
        QCOMPARE(missing.Status().openFailure, OpenFailure::NoSuchDevice);
        QVERIFY2(error.contains(serial.device) && error.contains(QStringLiteral("tokio prievado nėra")), qPrintable(error));
    }

    void aConverterThatGoesAwayIsToldAsLost()
    {
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}));
        ConverterLinkOptions options;
        options.host = QStringLiteral("127.0.0.1");
        options.port = sim.TcpPort();
        Converter converter(options, QStringLiteral("mv3ctl"));
        const QString error = Open(converter);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The simulator is stopped after the link opened. QTRY_VERIFY_WITH_TIMEOUT runs the event
        // loop for up to 10 s until the converter sees the link close, which must leave the state
        // Failed and give a failure text.
        sim.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(!converter.IsOpen(), 10000);
        QCOMPARE(converter.Status().state, LinkState::Failed);
        QVERIFY(!LinkFailureText(converter.Link(), converter.Status()).isEmpty());
    }
};

// The GUI-less main gives a QCoreApplication, whose event loop the processEvents waits in Open and
// ReadIdentity depend on.
QTEST_GUILESS_MAIN(ConverterLinkTest)
#include "converter_link_test.moc"
