// mv3sim as a process, read and written by an independent Modbus master (mbpoll, on libmodbus)
// over loopback TCP and over RTU through a socat pty pair.

#include <QtTest>

#include "core/device_time.h"
#include "support/sim_process.h"

class MbpollTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any test, so a missing tool fails the whole run with a clear message
    // instead of failing each test.
    void initTestCase()
    {
        QVERIFY2(ToolExists(QStringLiteral("mbpoll")), "mbpoll is not installed");
        QVERIFY2(ToolExists(QStringLiteral("socat")), "socat is not installed");
    }

    void readsAndWritesTheConverter_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp") << "tcp";
        QTest::newRow("rtu") << "rtu";
    }

    void readsAndWritesTheConverter()
    {
        QFETCH(QString, transport);
        QTemporaryDir dir;
        // The log file and, for RTU, the pty links are created in this directory.
        QVERIFY(dir.isValid());
        const QString log = dir.filePath(QStringLiteral("requests.log"));
        PtyPair pty;
        SimProcess sim;
        QStringList client;
        if (transport == QLatin1String("tcp")) {
            // Over TCP the simulator answers as unit 3, and mbpoll is pointed at the port that was
            // picked at start.
            QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                               QStringLiteral("--address"), QStringLiteral("3"),
                               QStringLiteral("--log"), log}));
            client = {QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"),
                      QString::number(sim.TcpPort()), QStringLiteral("-a"), QStringLiteral("3")};
        } else {
            QVERIFY(pty.Start(dir.path()));
            // This mbpoll's library refuses slave addresses above 247.
            QVERIFY(sim.Start({QStringLiteral("--serial"), pty.SimEnd(),
                               QStringLiteral("--rtu-address"), QStringLiteral("247"),
                               QStringLiteral("--baud"), QStringLiteral("19200"),
                               QStringLiteral("--parity"), QStringLiteral("even"),
                               QStringLiteral("--log"), log}));
            // The simulator's startup output must show the serial settings it applied: slave 247,
            // 19200 baud, 8 data bits, even parity, 1 stop bit.
            QVERIFY(sim.Output().contains(QStringLiteral("slave 247, 19200 8E1")));
            client = {QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-b"),
                      QStringLiteral("19200"), QStringLiteral("-P"), QStringLiteral("even"),
                      QStringLiteral("-a"), QStringLiteral("247")};
        }
        // Zero-based register numbers, one poll, a bounded time-out.
        client << QStringLiteral("-0") << QStringLiteral("-1") << QStringLiteral("-o")
               << QStringLiteral("2");
        // mbpoll takes the target as its last argument: the host for TCP, or the pty path for RTU.
        const QString target = transport == QLatin1String("tcp") ? QStringLiteral("127.0.0.1")
                                                                 : pty.ClientEnd();
        // Type "4" reads holding registers in decimal. The result's values are keyed by register
        // number, and the tests look them up that way.
        auto read = [&](int start, int count, const QString &type = QStringLiteral("4")) {
            return RunMbpoll(client + QStringList{QStringLiteral("-t"), type, QStringLiteral("-r"),
                                                  QString::number(start), QStringLiteral("-c"),
                                                  QString::number(count), target});
        };

        const MbpollResult version = read(600, 3, QStringLiteral("4:hex"));
        QVERIFY2(version.exitCode == 0, qPrintable(version.output));
        QCOMPARE(version.values.value(600), QStringLiteral("0x0205"));
        // Registers 601 and 602 hold the high and low words of a 32-bit number. 30512345 needs
        // both words.
        const uint32_t factory = version.values.value(601).toUInt(nullptr, 16) << 16
                                 | version.values.value(602).toUInt(nullptr, 16);
        QCOMPARE(factory, 30512345u);

        // The before and after stamps bracket the read. Registers 75 and 76 must fall between
        // them, with 2 seconds of slack on either side for second boundaries.
        const uint32_t before = DateTimeToDeviceTime(QDateTime::currentDateTime());
        const MbpollResult clock = read(75, 2);
        const uint32_t after = DateTimeToDeviceTime(QDateTime::currentDateTime());
        QVERIFY2(clock.exitCode == 0, qPrintable(clock.output));
        const uint32_t seconds = clock.values.value(75).toUInt() << 16 | clock.values.value(76).toUInt();
        QVERIFY2(seconds + 2 >= before && seconds <= after + 2, qPrintable(clock.output));

        // Reads a 27-register block from 5000. The read time is held in 5025 (high word) and 5026
        // (low word), and it may be up to 5 seconds before the test's first stamp.
        const MbpollResult block = read(5000, 27);
        QVERIFY2(block.exitCode == 0, qPrintable(block.output));
        QCOMPARE(block.values.size(), 27);
        QCOMPARE(block.values.value(5000), QStringLiteral("65535"));   // the first meter is read
        const uint32_t readTime = block.values.value(5025).toUInt() << 16 | block.values.value(5026).toUInt();
        QVERIFY(readTime + 5 >= before && readTime <= after);
        // Its supply temperature, big-endian float in mbpoll's "-B" word order.
        const MbpollResult supply = RunMbpoll(client + QStringList{
            QStringLiteral("-t"), QStringLiteral("4:float"), QStringLiteral("-B"),
            QStringLiteral("-r"), QStringLiteral("5017"), QStringLiteral("-c"), QStringLiteral("1"),
            target});
        // 4:float reads two registers, so the log records count=2 at 5017.
        const double celsius = supply.values.value(5017).toDouble();
        QVERIFY2(celsius >= 60 && celsius <= 90, qPrintable(supply.output));

        // Two values go out as function 16, as the tool writes the poll times.
        const MbpollResult write = RunMbpoll(client + QStringList{
            QStringLiteral("-r"), QStringLiteral("501"), target, QStringLiteral("300"),
            QStringLiteral("7")});
        QVERIFY2(write.exitCode == 0, qPrintable(write.output));
        const MbpollResult times = read(501, 2);
        QCOMPARE(times.values.value(501), QStringLiteral("300"));
        QCOMPARE(times.values.value(502), QStringLiteral("7"));
        // Writing 21 (0x15) to 502 is refused. The log shows exception 3, which mbpoll reports as
        // "Illegal data value".
        const MbpollResult refused = RunMbpoll(client + QStringList{
            QStringLiteral("-r"), QStringLiteral("501"), target, QStringLiteral("300"),
            QStringLiteral("21")});
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(refused.output.contains(QStringLiteral("Illegal data value")), qPrintable(refused.output));

        // The log is read only after the simulator has exited with status 0.
        QCOMPARE(sim.Stop(), 0);
        const QStringList lines = ReadLines(log);
        // Each mbpoll run makes one request, so the seven calls above give exactly seven lines, in
        // order.
        QCOMPARE(lines.size(), 7);
        const QString slave = transport == QLatin1String("tcp") ? QStringLiteral("3") : QStringLiteral("247");
        const QStringList expected = {
            QStringLiteral("fc=3 start=600 count=3 answered"),
            QStringLiteral("fc=3 start=75 count=2 answered"),
            QStringLiteral("fc=3 start=5000 count=27 answered"),
            QStringLiteral("fc=3 start=5017 count=2 answered"),
            QStringLiteral("fc=16 start=501 count=2 data=012c0007 answered"),
            QStringLiteral("fc=3 start=501 count=2 answered"),
            QStringLiteral("fc=16 start=501 count=2 data=012c0015 exception 3"),
        };
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(!ParseLogLine(lines[i]).isEmpty(), qPrintable(lines[i]));
            // Each line must carry the transport and the slave address between spaces, and then
            // end with the request and outcome expected for that step.
            QVERIFY2(lines[i].contains(QStringLiteral(" %1 slave=%2 ").arg(transport, slave)), qPrintable(lines[i]));
            QVERIFY2(lines[i].endsWith(expected[i]), qPrintable(lines[i]));
        }
    }

    // The operator's road through a search, with mbpoll as the master: start, watch the state,
    // read the found meters, adopt them, read the list. mbpoll writes one value with function 6,
    // which the converter takes only with --write-single.
    void searchesAndAdoptsOverTcp()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.log"));
        SimProcess sim;
        // --write-single lets the function 6 writes below through. The search runs for 2 seconds.
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--write-single"), QStringLiteral("--search-seconds"),
                           QStringLiteral("2"), QStringLiteral("--meters"), QStringLiteral("2"),
                           QStringLiteral("--pool"), QStringLiteral("7"), QStringLiteral("--log"), log}));
        const QStringList client = {QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"),
                                    QString::number(sim.TcpPort()), QStringLiteral("-0"),
                                    QStringLiteral("-1"), QStringLiteral("-o"), QStringLiteral("2"),
                                    QStringLiteral("-t"), QStringLiteral("4:hex")};
        auto run = [&](const QStringList &more) { return RunMbpoll(client + more); };
        const QString host = QStringLiteral("127.0.0.1");
        // Writing 0 to 16000 starts the search. mbpoll sends a single value with function 6, and
        // the log checks this below.
        QVERIFY(run({QStringLiteral("-r"), QStringLiteral("16000"), host, QStringLiteral("0")}).exitCode == 0);
        QString state;
        QElapsedTimer waited;
        waited.start();
        // Polls the state every 300 ms for up to 10 s. While waiting, only 0x0001 is accepted, and
        // any other value fails at once until 0x0002 appears.
        while (waited.elapsed() < 10000) {
            state = run({QStringLiteral("-r"), QStringLiteral("16000"), host}).values.value(16000);
            if (state == QLatin1String("0x0002"))
                break;
            QCOMPARE(state, QStringLiteral("0x0001"));
            QThread::msleep(300);
        }
        QCOMPARE(state, QStringLiteral("0x0002"));
        const MbpollResult count = run({QStringLiteral("-r"), QStringLiteral("17000"), host});
        QCOMPARE(count.values.value(17000), QStringLiteral("0x0007"));
        const MbpollResult found = run({QStringLiteral("-r"), QStringLiteral("17001"), QStringLiteral("-c"),
                                        QStringLiteral("28"), host});
        QCOMPARE(found.values.size(), 28);
        // Writing 0 to 19000 adopts the found meters. Afterwards, 21000 must report the same count
        // that 17000 did.
        QVERIFY(run({QStringLiteral("-r"), QStringLiteral("19000"), host, QStringLiteral("0")}).exitCode == 0);
        QCOMPARE(run({QStringLiteral("-r"), QStringLiteral("21000"), host}).values.value(21000),
                 QStringLiteral("0x0007"));
        const MbpollResult list = run({QStringLiteral("-r"), QStringLiteral("21001"), QStringLiteral("-c"),
                                       QStringLiteral("28"), host});
        // The adopted list must match the found list register by register, over all 28 registers.
        for (int i = 0; i < 28; ++i)
            QCOMPARE(list.values.value(21001 + i), found.values.value(17001 + i));
        QCOMPARE(sim.Stop(), 0);
        const QStringList lines = ReadLines(log);
        // The start write must be the first request logged, and the adopt write must appear
        // exactly once.
        QVERIFY(lines.first().endsWith(QStringLiteral("fc=6 start=16000 count=1 data=0000 answered")));
        QVERIFY(lines.filter(QStringLiteral("fc=6 start=19000 count=1 data=0000 answered")).size() == 1);
    }

    // Without --write-single, a function 6 write is rejected, and mbpoll reports the exception as
    // "Illegal function".
    void singleWritesAreRefusedByDefault()
    {
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}));
        const MbpollResult write = RunMbpoll({QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"),
                                              QString::number(sim.TcpPort()), QStringLiteral("-0"),
                                              QStringLiteral("-1"), QStringLiteral("-r"), QStringLiteral("16000"),
                                              QStringLiteral("127.0.0.1"), QStringLiteral("0")});
        QVERIFY(write.exitCode != 0);
        QVERIFY2(write.output.contains(QStringLiteral("Illegal function")), qPrintable(write.output));
    }
};

// QTEST_GUILESS_MAIN provides main() with a QCoreApplication. The moc include is needed for the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(MbpollTest)
#include "mbpoll_test.moc"
