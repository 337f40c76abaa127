// mv3sim as a user meets it: its help and errors, its start-up lines, a clean stop on signals,
// the TCP unit filter, a restart seen from outside, and both front-ends on one converter.

#include <QtTest>

#include <csignal>

#include "link/modbus_pdu.h"
#include "support/sim_process.h"

namespace {

// Packs each value as two bytes, high byte first. Words({5, 258}) gives 00 05 01 02.
QByteArray Words(std::initializer_list<uint16_t> values)
{
    QByteArray bytes;
    for (uint16_t v : values) {
        bytes.append(char(v >> 8));
        bytes.append(char(v & 0xFF));
    }
    return bytes;
}

// The register values of a function-3 answer.
QList<uint16_t> Values(const std::optional<QByteArray> &pdu)
{
    QList<uint16_t> values;
    // An empty list comes back for no answer or for an exception answer, whose function byte is
    // not 3.
    if (!pdu || pdu->size() < 2 || pdu->at(0) != 3)
        return values;
    // Reading starts after the function code and the byte count, and an odd trailing byte is
    // dropped. 03 02 00 05 gives {5}.
    for (int i = 2; i + 1 < pdu->size(); i += 2)
        values << uint16_t(uint8_t(pdu->at(i)) << 8 | uint8_t(pdu->at(i + 1)));
    return values;
}

} // namespace

class SimProgramTest : public QObject {
    Q_OBJECT

private slots:
    // Each listed option must appear after the "Options:" heading with its default inside its own
    // entry. A failure names the option.
    void helpListsEveryOptionWithItsDefault()
    {
        QProcess sim;
        sim.start(BinaryPath(QStringLiteral("mv3sim")), {QStringLiteral("--help")});
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 0);
        // Joined so that a description wrapped over lines still reads as one text.
        const QString help = QString::fromLocal8Bit(sim.readAllStandardOutput()).simplified();
        const struct {
            const char *option;
            const char *byDefault;
        } options[] = {
            {"--tcp", "default 127.0.0.1:502"},   {"--any-unit", "default: off"},
            {"--serial", "default: none"},        {"--baud", "default 9600"},
            {"--parity", "default none"},         {"--rtu-address", "default 254"},
            {"--firmware", "default 2.05"},       {"--factory-number", "default 30512345"},
            {"--address", "default 1"},           {"--meters", "default 6"},
            {"--pool", "default 12"},             {"--poll-period", "default 60"},
            {"--pause", "default 2"},             {"--search-seconds", "default 20"},
            {"--restart-seconds", "default 4"},   {"--seed", "default 1"},
            {"--no-answer-every", "default 0"},   {"--exception-every", "default 0"},
            {"--delay-ms", "default 0"},          {"--drop-connection-after", "default 0"},
            {"--log", "default: no log"},         {"--write-single", "default: off"},
            {"--answer-at-once", "default: off"}, {"--silent-first-ms", "default 0"},
            {"--once-late-ms", "default 0"},      {"--once-late-at", "default 1"},
            {"--lose-percent", "default 0"},
        };
        // Searching from the heading keeps the usage line above it from satisfying a match.
        const int list = help.indexOf(QStringLiteral("Options:"));
        QVERIFY(list > 0);
        for (const auto &o : options) {
            // The trailing space makes the match land on the option's own entry, not on a longer
            // option name that starts with the same text.
            const int at = help.indexOf(QLatin1String(o.option) + QLatin1Char(' '), list);
            QVERIFY2(at >= 0, o.option);
            // The entry runs up to the next " --", where the following option begins.
            const int next = help.indexOf(QStringLiteral(" --"), at + 2);
            QVERIFY2(help.mid(at, next - at).contains(QLatin1String(o.byDefault)), o.option);
        }
    }

    void badOptionsExitWithCode2_data()
    {
        // Each row is a command line mv3sim must refuse, with text its error must contain, mostly
        // the option's name.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << QStringList{"--bogus"} << "Unknown option 'bogus'";
        QTest::newRow("missing value") << QStringList{"--baud"} << "Missing value after '--baud'";
        QTest::newRow("baud not a number") << QStringList{"--baud", "fast"} << "--baud";
        QTest::newRow("parity") << QStringList{"--parity", "mark"} << "--parity";
        QTest::newRow("firmware") << QStringList{"--firmware", "2.5.1"} << "--firmware";
        QTest::newRow("address 0") << QStringList{"--address", "0"} << "--address";
        QTest::newRow("address 256") << QStringList{"--address", "256"} << "--address";
        QTest::newRow("meters above 250") << QStringList{"--meters", "251"} << "--meters";
        // With firmware 1.40 the row expects 101 meters to be refused, while the row above only
        // hits the general limit at 251.
        QTest::newRow("meters above 100 slots")
            << QStringList{"--firmware", "1.40", "--meters", "101"} << "--meters";
        QTest::newRow("pool below meters") << QStringList{"--meters", "8", "--pool", "7"} << "--pool";
        QTest::newRow("tcp port") << QStringList{"--tcp", "127.0.0.1:70000"} << "--tcp";
        QTest::newRow("tcp address") << QStringList{"--tcp", "nowhere:1502"} << "--tcp";
        QTest::newRow("negative delay") << QStringList{"--delay-ms", "-5"} << "--delay-ms";
        QTest::newRow("late answer to request 0") << QStringList{"--once-late-at", "0"} << "--once-late-at";
        QTest::newRow("silent start in words") << QStringList{"--silent-first-ms", "long"} << "--silent-first-ms";
        QTest::newRow("restart seconds") << QStringList{"--restart-seconds", "soon"} << "--restart-seconds";
        QTest::newRow("stray argument") << QStringList{"502"} << "unexpected argument '502'";
        QTest::newRow("no converters") << QStringList{"--converters", "0"} << "--converters";
        QTest::newRow("fleet on a serial line")
            << QStringList{"--converters", "2", "--serial", "/dev/null"} << "TCP only";
        // Three converters from port 65534 would need ports 65534, 65535 and 65536, so the last
        // one is past the range.
        QTest::newRow("fleet past the last port")
            << QStringList{"--converters", "3", "--tcp", "127.0.0.1:65534"} << "past port 65535";
    }

    // A refused command line exits normally with code 2. It writes a message starting with
    // "mv3sim: " that points to --help on stderr, and nothing on stdout.
    void badOptionsExitWithCode2()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess sim;
        sim.start(BinaryPath(QStringLiteral("mv3sim")), arguments);
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 2);
        const QString error = QString::fromLocal8Bit(sim.readAllStandardError());
        QVERIFY2(error.startsWith(QStringLiteral("mv3sim: ")), qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("--help")), qPrintable(error));
        QVERIFY(sim.readAllStandardOutput().isEmpty());
    }

    void stopsCleanlyOnSignals_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void stopsCleanlyOnSignals()
    {
        QFETCH(int, signal);
        SimProcess sim;
        // Port 0 lets the system pick a free port. The start-up line reports the real port, which
        // SimProcess reads back as TcpPort().
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}));
        QVERIFY2(sim.Output().startsWith(QStringLiteral("mv3sim: Modbus TCP on 127.0.0.1:%1, unit 1\n")
                                             .arg(sim.TcpPort())),
                 qPrintable(sim.Output()));
        BareTcpClient client;
        QVERIFY(client.Connect(sim.TcpPort()));   // a connected client does not hold it up
        ::kill(pid_t(sim.Process().processId()), signal);
        // The signal goes straight to the process, which covers SIGINT too. The process must still
        // finish with a normal exit and code 0 within 5 s, print its stop line, and close the
        // client's connection.
        QVERIFY(sim.Process().waitForFinished(5000));
        QCOMPARE(sim.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.Process().exitCode(), 0);
        QVERIFY(QString::fromLocal8Bit(sim.Process().readAllStandardOutput()).contains(QStringLiteral("mv3sim: stopped")));
        QVERIFY(client.WaitClosed());
    }

    void portInUseIsReported()
    {
        SimProcess first;
        QVERIFY(first.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}));
        // The second instance asks for the port the first holds. It must fail with code 1 and
        // "cannot listen", not the code 2 used for bad options.
        QProcess second;
        second.start(BinaryPath(QStringLiteral("mv3sim")),
                     {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(first.TcpPort())});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(second.readAllStandardError()).contains(QStringLiteral("cannot listen")));
    }

    // Over TCP the converter answers the unit id in register 500 and follows its changes.
    void tcpAnswersTheUnitOfRegister500()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.log"));
        SimProcess sim;
        // The log gets one line per request with its outcome, which the end of the test checks.
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--log"), log}));
        BareTcpClient client;
        QVERIFY(client.Connect(sim.TcpPort()));
        QCOMPARE(Values(client.Exchange(1, ReadRequestPdu(500, 1))), QList<uint16_t>{1});
        // Unit 5 is not the converter's id yet, so there is no answer. The 300 ms timeout is how
        // long silence is awaited.
        QVERIFY(!client.Exchange(5, ReadRequestPdu(500, 1), 300));
        // A write answer repeats the function code, start and count, which are the first five
        // bytes of the request PDU. Writing 5 to register 500 changes the converter's unit id.
        QCOMPARE(client.Exchange(1, WriteRequestPdu(500, Words({5}))), WriteRequestPdu(500, Words({5})).left(5));
        QVERIFY(!client.Exchange(1, ReadRequestPdu(500, 1), 300));
        QCOMPARE(Values(client.Exchange(5, ReadRequestPdu(500, 1))), QList<uint16_t>{5});
        QCOMPARE(sim.Stop(), 0);
        const QStringList lines = ReadLines(log);
        // Five exchanges give five log lines in order. The slave field is the unit the request was
        // sent to, not the converter's id.
        QCOMPARE(lines.size(), 5);
        const QStringList outcomes = {"answered", "no answer (other unit)", "answered",
                                      "no answer (other unit)", "answered"};
        const QStringList slaves = {"1", "5", "1", "1", "5"};
        for (int i = 0; i < 5; ++i) {
            const auto fields = ParseLogLine(lines[i]);
            QCOMPARE(fields.value(QStringLiteral("outcome")), outcomes[i]);
            QCOMPARE(fields.value(QStringLiteral("slave")), slaves[i]);
        }
    }

    // One process serves a fleet: each converter on a port of its own, each its own factory
    // number, a write to one leaving the others as they were.
    void convertersServesAFleetOnePortEach()
    {
        SimProcess sim;
        // Start waits for three start-up lines. The factory number given belongs to the first
        // converter, and the others count up from it.
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                           QStringLiteral("3"), QStringLiteral("--factory-number"), QStringLiteral("1000")},
                          3));
        QList<quint16> ports;
        const QRegularExpression banner(QStringLiteral("Modbus TCP on 127\\.0\\.0\\.1:(\\d+), unit 1"));
        for (auto it = banner.globalMatch(sim.Output()); it.hasNext();)
            ports << it.next().captured(1).toUShort();
        QCOMPARE(ports.size(), 3);
        // The set drops duplicates, so a size of 3 means three different ports.
        QCOMPARE(QSet<quint16>(ports.begin(), ports.end()).size(), 3);
        for (int i = 0; i < 3; ++i) {
            BareTcpClient client;
            QVERIFY(client.Connect(ports[i]));
            // The two words from register 601 on read 0 and 1000 + i, so the third converter gives
            // 1002.
            QCOMPARE(Values(client.Exchange(1, ReadRequestPdu(601, 2))), (QList<uint16_t>{0, uint16_t(1000 + i)}));
            // Only the first converter gets 77 in register 501. The others must not read it back,
            // which shows each converter keeps its own registers.
            if (i == 0)
                QVERIFY(client.Exchange(1, WriteRequestPdu(501, Words({77}))));
            else
                QVERIFY(Values(client.Exchange(1, ReadRequestPdu(501, 1))) != QList<uint16_t>{77});
        }
        QCOMPARE(sim.Stop(), 0);
    }

    void anyUnitAnswersEveryUnit()
    {
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--any-unit"), QStringLiteral("--address"), QStringLiteral("9")}));
        // With --any-unit, register 500 answers 9 for every unit id tried, including 0 and 255.
        QVERIFY(sim.Output().contains(QStringLiteral(", any unit")));
        BareTcpClient client;
        QVERIFY(client.Connect(sim.TcpPort()));
        for (uint8_t unit : {uint8_t(0), uint8_t(9), uint8_t(254), uint8_t(255)})
            QCOMPARE(Values(client.Exchange(unit, ReadRequestPdu(500, 1))), QList<uint16_t>{9});
    }

    void restartIsSilentThenAnswersAgain()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.log"));
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--restart-seconds"), QStringLiteral("1"),
                           QStringLiteral("--log"), log}));
        BareTcpClient client;
        QVERIFY(client.Connect(sim.TcpPort()));
        // Right after 0 is written, register 16000 reads back 1. After the restart the same read
        // gives 0.
        QVERIFY(client.Exchange(1, WriteRequestPdu(16000, Words({0}))));
        QCOMPARE(Values(client.Exchange(1, ReadRequestPdu(16000, 1))), QList<uint16_t>{1});
        // Writing 6103 to register 99 sets off the restart the log reports. The write itself is
        // still answered.
        QVERIFY(client.Exchange(1, WriteRequestPdu(99, Words({6103}))));
        // While the converter restarts, reads are not answered, and the 200 ms wait expects that
        // silence.
        QVERIFY(!client.Exchange(1, ReadRequestPdu(16000, 1), 200));
        std::optional<QByteArray> answer;
        QElapsedTimer waited;
        waited.start();
        // Retries every 300 ms for up to 10 s, well beyond the one-second restart, until an answer
        // comes.
        while (!answer && waited.elapsed() < 10000)
            answer = client.Exchange(1, ReadRequestPdu(16000, 1), 300);
        QCOMPARE(Values(answer), QList<uint16_t>{0});   // after the reboot no search runs
        QCOMPARE(sim.Stop(), 0);
        const QStringList lines = ReadLines(log);
        // The log holds the write to 16000, the read, the write to 99, a silent read, and at the
        // end an answered read. data=17d7 is 6103 in hexadecimal.
        QVERIFY(lines.size() >= 5);
        QVERIFY(lines[2].endsWith(QStringLiteral("fc=16 start=99 count=1 data=17d7 answered")));
        QVERIFY(lines[3].endsWith(QStringLiteral("no answer (restarting)")));
        QVERIFY(lines.last().endsWith(QStringLiteral("start=16000 count=1 answered")));
    }

    // Both front-ends serve one converter: what TCP writes, RTU reads.
    void tcpAndRtuShareOneConverter()
    {
        // Without mbpoll or socat the test fails rather than being skipped.
        QVERIFY(ToolExists(QStringLiteral("mbpoll")) && ToolExists(QStringLiteral("socat")));
        QTemporaryDir dir;
        PtyPair pty;
        QVERIFY(pty.Start(dir.path()));
        SimProcess sim;
        // Start waits for both start-up lines, TCP and RTU on the pty end. 9600 8N1 is the default
        // line setting.
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--serial"), pty.SimEnd(), QStringLiteral("--rtu-address"),
                           QStringLiteral("247")},
                          2));
        QVERIFY(sim.Output().contains(QStringLiteral("mv3sim: Modbus RTU on %1, slave 247, 9600 8N1").arg(pty.SimEnd())));
        BareTcpClient client;
        QVERIFY(client.Connect(sim.TcpPort()));
        // Writes 2 and 1 to registers 620 and 621 over TCP, to be read back over RTU from slave
        // 247.
        QVERIFY(client.Exchange(1, WriteRequestPdu(620, Words({2, 1}))));
        // -0 takes 620 as the same zero-based address used over TCP, and -1 polls once.
        const MbpollResult rtu = RunMbpoll({QStringLiteral("-m"), QStringLiteral("rtu"),
                                            QStringLiteral("-b"), QStringLiteral("9600"),
                                            QStringLiteral("-P"), QStringLiteral("none"),
                                            QStringLiteral("-a"), QStringLiteral("247"),
                                            QStringLiteral("-0"), QStringLiteral("-1"),
                                            QStringLiteral("-r"), QStringLiteral("620"),
                                            QStringLiteral("-c"), QStringLiteral("2"), pty.ClientEnd()});
        QVERIFY2(rtu.exitCode == 0, qPrintable(rtu.output));
        QCOMPARE(rtu.values.value(620), QStringLiteral("2"));
        QCOMPARE(rtu.values.value(621), QStringLiteral("1"));
    }
};

// QTEST_GUILESS_MAIN uses a QCoreApplication, which is enough for QProcess and QTcpSocket.
QTEST_GUILESS_MAIN(SimProgramTest)
#include "sim_program_test.moc"
