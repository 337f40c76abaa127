// mv3ctl find: a converter found on a serial line at its own speed and parity, at its unit id over
// TCP and behind a device server; a device that answers but is no converter said so; nothing found
// said plainly. Only reads ever reach the line. And RTU over TCP as a link of its own.

#include "ctl/ctl_run.h"
#include "ctl/find_command.h"
#include "session/converter_finder.h"
#include "sim/support/sim_process.h"
#include "support/pymodbus_slave.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

quint16 UnusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// mv3ctl in Lithuanian, as the texts below are; a read with a settings file of no keys, so that
// the user's own is never looked at.
CtlRun Ctl(QStringList arguments, int timeoutMs)
{
    static QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("konfig.ini"));
    if (!QFileInfo::exists(config)) {
        QFile file(config);
        file.open(QIODevice::WriteOnly);
    }
    if (arguments.value(0) == QLatin1String("read"))
        arguments << QStringLiteral("--config") << config;
    return RunCtlProcess(QStringList{QStringLiteral("--lang"), QStringLiteral("lt")} + arguments, timeoutMs);
}

// Bounded: the port takes connections (pymodbus says it started before it listens).
bool WaitListening(quint16 port)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// Every request in a simulator's log, as "fc=N": a scan must have sent reads (3) only.
QStringList FunctionsLogged(const QString &logPath)
{
    QStringList functions;
    for (const QString &line : ReadLines(logPath)) {
        const auto fields = ParseLogLine(line);
        functions << (fields.isEmpty() ? QStringLiteral("unparsed: ") + line : QStringLiteral("fc=") + fields.value(QStringLiteral("fc")));
    }
    return functions;
}

// The profile mv3ctl read printed, without what differs between two reads of one converter.
QJsonObject ProfileOf(const QString &out)
{
    QJsonObject profile = QJsonDocument::fromJson(out.toUtf8()).object();
    profile.remove(QStringLiteral("issaugota"));
    return profile;
}

} // namespace

class FindTest : public QObject {
    Q_OBJECT

private slots:
    void numberRangesAndConverterRegisters()
    {
        QString error;
        QCOMPARE(ParseNumberRanges(QStringLiteral("1-3,255"), 0, 255, &error).value(), (QList<int>{1, 2, 3, 255}));
        QCOMPARE(ParseNumberRanges(QStringLiteral("7, 7,5"), 0, 255, &error).value(), (QList<int>{7, 5}));
        for (const char *bad : {"", "3-1", "0-256", "x", "1-2-3", "1-", "-1"})
            QVERIFY2(!ParseNumberRanges(QString::fromLatin1(bad), 0, 255, &error), bad);
        QVERIFY(!ParseNumberRanges(QStringLiteral("1-65535"), 1, 65535, &error, 4096));

        struct Case {
            uint8_t regs[6];
            bool converter;
        };
        const Case cases[] = {
            {{0x02, 0x05, 0x01, 0xD1, 0x9B, 0x59}, true},    // 2.05, factory number 30512985
            {{0x01, 0x99, 0x00, 0x00, 0x00, 0x01}, true},    // 1.99
            {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false},   // a blank device
            {{0x02, 0x1F, 0x00, 0x00, 0x10, 0x00}, false},   // minor not two decimal digits
            {{0x02, 0x05, 0x00, 0x00, 0x00, 0x00}, false},   // no factory number
            {{0x02, 0x05, 0xFF, 0xFF, 0xFF, 0xFF}, false},
            {{0xFF, 0x05, 0x00, 0x00, 0x10, 0x00}, false},   // major out of reach
        };
        for (const Case &c : cases) {
            int major = 0, minor = 0;
            uint32_t number = 0;
            QCOMPARE(LooksLikeConverter(c.regs, &major, &minor, &number), c.converter);
        }
    }

    // The full serial scan's most: every speed with every parity, each its own wire time and a
    // short margin, in the order tried; the time left shrinks to nothing.
    void serialCandidatesAndTheirTimeOuts()
    {
        const QList<FindCandidate> list = SerialCandidates(QStringLiteral("/dev/ttyUSB0"), {254, 1, 2});
        QCOMPARE(list.size(), 8 * 3 * 3);
        QCOMPARE(list.first().link.baudRate, 9600);
        QCOMPARE(list.first().link.slave, 254);
        QCOMPARE(list.at(24).link.slave, 1);
        // At 1200 baud the request and answer take 19 characters of 11 bits (174 ms) and the frame's
        // end 32 ms; at 115200, under 2 ms and 1.75 ms.
        QCOMPARE(SerialProbeTimeoutMs(1200, SerialParity::Even, 100), 175 + 33 + 100 - 1);
        QVERIFY(SerialProbeTimeoutMs(115200, SerialParity::None, 100) <= 104);
        for (const FindCandidate &c : list)
            QVERIFY(c.timeoutMs >= 100 && c.timeoutMs < 320);
        QVERIFY(ConverterFinder::MostTotalMs(list.mid(0, 24)) < 4000);
    }

    // A converter set to 19200 (and one to 4800 odd) is found at that speed alone, with its factory
    // number and firmware; the line heard reads only, at the other speeds too.
    void serialScanFindsTheConverterAtItsSpeed_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("line");
        QTest::newRow("19200 none") << 19200 << "none" << "19200 8N1";
        // A pty keeps no parity enable: odd is what a test can tell from the others.
        QTest::newRow("4800 odd") << 4800 << "odd" << "4800 8O1";
    }
    void serialScanFindsTheConverterAtItsSpeed()
    {
        QFETCH(int, baud);
        QFETCH(QString, parity);
        QFETCH(QString, line);
        QTemporaryDir dir;
        PtyPair pty;
        QString error;
        QVERIFY2(pty.Start(dir.path(), &error), qPrintable(error));
        const QString log = dir.filePath(QStringLiteral("sim.log"));
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--serial"), pty.SimEnd(), QStringLiteral("--line-peer"), pty.ClientEnd(),
                           QStringLiteral("--baud"), QString::number(baud), QStringLiteral("--parity"), parity,
                           QStringLiteral("--factory-number"), QStringLiteral("4455667"), QStringLiteral("--firmware"),
                           QStringLiteral("2.05"), QStringLiteral("--log"), log}));
        const CtlRun run = Ctl({QStringLiteral("find"), QStringLiteral("--serial"), pty.ClientEnd()}, 30000);
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("MV-3 nr. 4455667, versija 2.05: ")), qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(line), qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(QStringLiteral("--baud %1 --parity %2").arg(baud).arg(parity)), qPrintable(lines.first()));
        sim.Stop();
        const QStringList functions = FunctionsLogged(log);
        QVERIFY(functions.size() > 1);   // heard at the other speeds too, and passed over
        QCOMPARE(functions, QStringList(functions.size(), QStringLiteral("fc=3")));
        // The settings found reach it.
        SimProcess again;
        QVERIFY(again.Start({QStringLiteral("--serial"), pty.SimEnd(), QStringLiteral("--line-peer"), pty.ClientEnd(),
                             QStringLiteral("--baud"), QString::number(baud), QStringLiteral("--parity"), parity}));
        const CtlRun read = Ctl({QStringLiteral("read"), QStringLiteral("--serial"), pty.ClientEnd(), QStringLiteral("--baud"),
                                           QString::number(baud), QStringLiteral("--parity"), parity}, 30000);
        QVERIFY2(read.code == 0, qPrintable(read.err));
    }

    // A device that answers but holds no converter's registers is listed as no converter, and the
    // scan ends with nothing found (exit 1); pymodbus hears only reads.
    void aDeviceThatIsNoConverterIsSaidSo()
    {
        QTemporaryDir dir;
        PtyPair pty;
        QString error;
        QVERIFY2(pty.Start(dir.path(), &error), qPrintable(error));
        const QString log = dir.filePath(QStringLiteral("pymodbus.log"));
        PymodbusSlave slave;
        QVERIFY2(slave.Start(pty.SimEnd(), {QStringLiteral("--blank"), QStringLiteral("--log"), log}, &error), qPrintable(error));
        const CtlRun run = Ctl({QStringLiteral("find"), QStringLiteral("--serial"), pty.ClientEnd()}, 30000);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.out.startsWith(QStringLiteral("ne MV-3: ") + pty.ClientEnd() + QStringLiteral(" 9600 8N1, adresas 254 atsako")),
                 qPrintable(run.out));
        QVERIFY2(run.err.contains(QStringLiteral("keitiklis nerastas")), qPrintable(run.err));
        slave.Stop();
        for (const QString &heard : ReadLines(log))
            QVERIFY2(heard.contains(QStringLiteral(" fc=3 start=600 count=3 ")), qPrintable(heard));
    }

    // Over TCP each unit is asked once (a silent unit is not sent again for the quick answers of
    // another): the simulator answers at its own (7) alone, and so does pymodbus, a slave of unit
    // 7 alone.
    void tcpScanFindsTheConverterAtItsUnit()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("sim.log"));
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--address"), QStringLiteral("7"),
                           QStringLiteral("--factory-number"), QStringLiteral("777"), QStringLiteral("--log"), log}));
        const QString host = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
        CtlRun run = Ctl({QStringLiteral("find"), QStringLiteral("--tcp"), host, QStringLiteral("--units"),
                                    QStringLiteral("1-12,255"), QStringLiteral("--timeout"), QStringLiteral("100")}, 30000);
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        QCOMPARE(run.out.trimmed(), QStringLiteral("MV-3 nr. 777, versija 2.05: tcp:%1 unit 7 (--tcp %1 --unit 7)").arg(host));
        sim.Stop();
        const QStringList functions = FunctionsLogged(log);
        QCOMPARE(functions.size(), 13);
        QCOMPARE(functions, QStringList(13, QStringLiteral("fc=3")));

        PymodbusSlave slave;
        QString error;
        QVERIFY2(slave.StartTcp({QStringLiteral("--slave"), QStringLiteral("7")}, &error), qPrintable(error));
        QVERIFY(WaitListening(slave.Port()));
        run = Ctl({QStringLiteral("find"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(slave.Port()),
                             QStringLiteral("--units"), QStringLiteral("1-12,255"), QStringLiteral("--timeout"), QStringLiteral("100")},
                            30000);
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.trimmed().startsWith(QStringLiteral("MV-3 nr. 30512345, versija 2.05: tcp:127.0.0.1:%1 unit 7").arg(slave.Port())),
                 qPrintable(run.out));
        QCOMPARE(run.out.trimmed().count(u'\n'), 0);
    }

    // Nothing listening, nothing answering: said plainly, exit 1; ports that refuse cost nothing.
    void nothingFoundIsSaidPlainly()
    {
        const quint16 port = UnusedPort();
        QElapsedTimer took;
        took.start();
        CtlRun run = Ctl({QStringLiteral("find"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1"), QStringLiteral("--ports"),
                                    QStringLiteral("%1-%2").arg(port).arg(port + 3)}, 30000);
        QCOMPARE(run.code, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(QStringLiteral("keitiklis nerastas")), qPrintable(run.err));
        QVERIFY2(took.elapsed() < 10000, "four refused ports, each with 248 units, are not asked unit by unit");

        QTemporaryDir dir;
        PtyPair pty;
        QString error;
        QVERIFY2(pty.Start(dir.path(), &error), qPrintable(error));
        run = Ctl({QStringLiteral("find"), QStringLiteral("--serial"), pty.ClientEnd()}, 30000);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("išbandyta 24 ryšio nustatymų")), qPrintable(run.err));

        run = Ctl({QStringLiteral("find"), QStringLiteral("--serial"), dir.filePath(QStringLiteral("nothing-here"))}, 30000);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("paieška nutraukta")), qPrintable(run.err));
        for (const QStringList &bad : {QStringList{QStringLiteral("find")},
                                       QStringList{QStringLiteral("find"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1"),
                                                   QStringLiteral("--units"), QStringLiteral("300")},
                                       QStringList{QStringLiteral("find"), QStringLiteral("--serial"), pty.ClientEnd(),
                                                   QStringLiteral("--ports"), QStringLiteral("1-2")},
                                       QStringList{QStringLiteral("find"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1"),
                                                   QStringLiteral("--ports"), QStringLiteral("1-4096")}})
            QCOMPARE(Ctl(bad, 10000).code, 64);
    }

    // A converter behind a device server (socat between a TCP listener and a pty pair, the
    // simulator answering at once on the other end) reads as it reads on the serial line; the
    // simulator's own RTU-over-TCP front end is found by a scan of its slaves.
    void rtuOverTcpReadsAsTheSerialLine()
    {
        QTemporaryDir dir;
        PtyPair pty;
        QString error;
        QVERIFY2(pty.Start(dir.path(), &error), qPrintable(error));
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--serial"), pty.SimEnd(), QStringLiteral("--answer-at-once"),
                           QStringLiteral("--factory-number"), QStringLiteral("5150")}));
        const CtlRun serial = Ctl({QStringLiteral("read"), QStringLiteral("--serial"), pty.ClientEnd()}, 30000);
        QVERIFY2(serial.code == 0, qPrintable(serial.err));

        const quint16 port = UnusedPort();
        QProcess server;
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("socat"), {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
                                               QStringLiteral("FILE:%1,raw,echo=0").arg(pty.ClientEnd())});
        QVERIFY(server.waitForStarted(5000));
        // socat serves one connection: a probe of ours would end it, so mv3ctl is tried until
        // socat listens (bounded).
        CtlRun overTcp;
        QDeadlineTimer tries(10000);
        do {
            overTcp = Ctl({QStringLiteral("read"), QStringLiteral("--rtu-tcp"), QStringLiteral("127.0.0.1:%1").arg(port)}, 30000);
        } while (overTcp.code != 0 && overTcp.err.contains(QStringLiteral("prisijungti")) && !tries.hasExpired());
        QVERIFY2(overTcp.code == 0, qPrintable(overTcp.err));
        QCOMPARE(ProfileOf(overTcp.out), ProfileOf(serial.out));
        server.kill();
        server.waitForFinished(3000);
        sim.Stop();

        const QString log = dir.filePath(QStringLiteral("rtutcp.log"));
        SimProcess behind;
        QVERIFY(behind.Start({QStringLiteral("--rtu-tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--rtu-address"),
                              QStringLiteral("3"), QStringLiteral("--factory-number"), QStringLiteral("303"), QStringLiteral("--log"), log}));
        const QRegularExpression banner(QStringLiteral("RTU over TCP on 127\\.0\\.0\\.1:(\\d+)"));
        const auto match = banner.match(behind.Output());
        QVERIFY2(match.hasMatch(), qPrintable(behind.Output()));
        const QString host = QStringLiteral("127.0.0.1:") + match.captured(1);
        const CtlRun found = Ctl({QStringLiteral("find"), QStringLiteral("--rtu-tcp"), host, QStringLiteral("--slaves"),
                                            QStringLiteral("1-5"), QStringLiteral("--timeout"), QStringLiteral("100")}, 30000);
        QVERIFY2(found.code == 0, qPrintable(found.out + found.err));
        QCOMPARE(found.out.trimmed(), QStringLiteral("MV-3 nr. 303, versija 2.05: rtutcp:%1 slave 3 (--rtu-tcp %1 --slave 3)").arg(host));
        const CtlRun read = Ctl({QStringLiteral("read"), QStringLiteral("--rtu-tcp"), host, QStringLiteral("--slave"), QStringLiteral("3")}, 30000);
        QVERIFY2(read.code == 0, qPrintable(read.err));
        const QJsonObject identity = QJsonDocument::fromJson(read.out.toUtf8()).object().value(QStringLiteral("keitiklis")).toObject();
        QCOMPARE(identity.value(QStringLiteral("gamyklinis_numeris")).toInteger(), 303);
        behind.Stop();
        const QStringList functions = FunctionsLogged(log);
        QCOMPARE(functions.mid(0, 6), QStringList(6, QStringLiteral("fc=3")));

        // pymodbus's own RTU framing over TCP, a peer we did not write, reads the same way.
        PymodbusSlave slave;
        QVERIFY2(slave.StartTcp({QStringLiteral("--rtu-frames")}, &error), qPrintable(error));
        QVERIFY(WaitListening(slave.Port()));
        const CtlRun pymodbus = Ctl({QStringLiteral("read"), QStringLiteral("--rtu-tcp"), QStringLiteral("127.0.0.1:%1").arg(slave.Port())}, 30000);
        QVERIFY2(pymodbus.code == 0, qPrintable(pymodbus.err));
        QCOMPARE(QJsonDocument::fromJson(pymodbus.out.toUtf8()).object().value(QStringLiteral("keitiklis")).toObject()
                     .value(QStringLiteral("gamyklinis_numeris")).toInteger(), 30512345);
    }

    // Several converters behind one gateway, in one inventory: three RTU slaves behind one device
    // server and two TCP units behind one gateway; each is read at its own address, and only one
    // connection at a time goes through each gateway.
    void gatewayWithSeveralConverters()
    {
        QTemporaryDir dir;
        SimProcess rtu, tcp;
        QVERIFY(rtu.Start({QStringLiteral("--rtu-tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"), QStringLiteral("3"),
                           QStringLiteral("--gateway"), QStringLiteral("--rtu-address"), QStringLiteral("1"),
                           QStringLiteral("--factory-number"), QStringLiteral("100")}));
        QVERIFY(tcp.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"), QStringLiteral("2"),
                           QStringLiteral("--gateway"), QStringLiteral("--address"), QStringLiteral("5"),
                           QStringLiteral("--factory-number"), QStringLiteral("500")}));
        const auto rtuPort = QRegularExpression(QStringLiteral("RTU over TCP on 127\\.0\\.0\\.1:(\\d+)")).match(rtu.Output());
        QVERIFY2(rtuPort.hasMatch(), qPrintable(rtu.Output()));
        QByteArray inventory = "name,link,unit\n";
        for (int slave = 1; slave <= 3; ++slave)
            inventory += QStringLiteral("rtu%1,rtutcp:127.0.0.1:%2,%1\n").arg(slave).arg(rtuPort.captured(1)).toUtf8();
        for (int unit = 5; unit <= 6; ++unit)
            inventory += QStringLiteral("tcp%1,tcp:127.0.0.1:%2,%1\n").arg(unit).arg(tcp.TcpPort()).toUtf8();
        const QString path = dir.filePath(QStringLiteral("fleet.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(inventory);
        file.close();
        const QString out = dir.filePath(QStringLiteral("out"));
        const CtlRun run = Ctl({QStringLiteral("read"), QStringLiteral("--inventory"), path, QStringLiteral("--out"), out,
                                          QStringLiteral("--parallel"), QStringLiteral("8")}, 60000);
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
        const QList<std::pair<QString, int>> expected{{QStringLiteral("rtu1"), 100}, {QStringLiteral("rtu2"), 101},
                                                      {QStringLiteral("rtu3"), 102}, {QStringLiteral("tcp5"), 500},
                                                      {QStringLiteral("tcp6"), 501}};
        for (const auto &[name, factory] : expected) {
            QFile profile(QDir(out).filePath(name + QStringLiteral(".json")));
            QVERIFY2(profile.open(QIODevice::ReadOnly), qPrintable(profile.fileName() + QStringLiteral(" ") + QDir(out).entryList().join(u' ')));
            const QJsonObject identity = QJsonDocument::fromJson(profile.readAll()).object().value(QStringLiteral("keitiklis")).toObject();
            QCOMPARE(identity.value(QStringLiteral("gamyklinis_numeris")).toInteger(), factory);
        }
        rtu.Stop();
        tcp.Stop();
        QVERIFY2(rtu.Output().contains(QStringLiteral("at most 1 connections at once")), qPrintable(rtu.Output()));
        QVERIFY2(tcp.Output().contains(QStringLiteral("at most 1 connections at once")), qPrintable(tcp.Output()));
    }
};

QTEST_GUILESS_MAIN(FindTest)
#include "find_test.moc"
