// The faults mv3sim injects on demand, each checked from the client's side and in the request
// log.

#include <QSerialPort>
#include <QtTest>

#include "link/modbus_frames.h"
#include "link/modbus_pdu.h"
#include "support/sim_process.h"

namespace {

// Reduces the request log to one "transport outcome" string per line, so the tests compare only
// those two fields and ignore the rest of each line. A line that ParseLogLine cannot split is kept
// as "unparsable: " plus its text, so any QCOMPARE against an expected list fails and shows the
// raw line.
QStringList Outcomes(const QString &log)
{
    QStringList outcomes;
    for (const QString &line : ReadLines(log)) {
        const auto fields = ParseLogLine(line);
        outcomes << (fields.isEmpty() ? QStringLiteral("unparsable: ") + line
                                      : fields.value(QStringLiteral("transport")) + QLatin1Char(' ')
                                            + fields.value(QStringLiteral("outcome")));
    }
    return outcomes;
}

// The TCP-only tests start the simulator this way: loopback with port 0, so each test reads the
// real port back from sim.TcpPort(), plus a request log in the test's temporary directory. The
// fault options are appended after these.
QStringList SimArguments(const QString &log, const QStringList &faults)
{
    return QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--log"), log}
           + faults;
}

// A one-register read at 600 that serves as a neutral request in every test. Whether it is
// answered depends only on the fault being tested.
const QByteArray kReadVersion = ReadRequestPdu(600, 1);

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    // A lost request is never heard: a write that got no answer did not happen.
    void noAnswerEveryNth()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.log"));
        SimProcess sim;
        QVERIFY(sim.Start(SimArguments(log, {QStringLiteral("--no-answer-every"), QStringLiteral("3")})));
        BareTcpClient client;
        QVERIFY(client.Connect(sim.TcpPort()));
        // With --no-answer-every 3, the first two requests are answered. The third request is the
        // write, so that is the one that gets no answer.
        QVERIFY(client.Exchange(1, kReadVersion));
        QVERIFY(client.Exchange(1, kReadVersion));
        // A shorter limit than the default, so the expected silence ends the wait quickly.
        QVERIFY(!client.Exchange(1, WriteRequestPdu(531, QByteArray::fromHex("0064")), 400));
        // mid(2) skips the function code and byte count of the read response, leaving the register
        // value. It must differ from 0x0064, which proves that the unanswered write was never
        // applied.
        const auto period = client.Exchange(1, ReadRequestPdu(531, 1));
        QVERIFY(period && period->mid(2) != QByteArray::fromHex("0064"));
        QVERIFY(client.Exchange(1, kReadVersion));
        // The sixth request is the next multiple of three and is lost again. The log below shows
        // that reads and writes share one counter.
        QVERIFY(!client.Exchange(1, kReadVersion, 400));
        QCOMPARE(Outcomes(log), (QStringList{"tcp answered", "tcp answered", "tcp no answer (fault)",
                                             "tcp answered", "tcp answered", "tcp no answer (fault)"}));
    }

    // Lost at random, the same requests for the same seed.
    void losePercent()
    {
        QList<QStringList> runs;
        // Seeds 7 and 7 must lose exactly the same requests, and seed 8 must lose a different set.
        // This proves the loss pattern depends only on the seed.
        for (const char *seed : {"7", "7", "8"}) {
            QTemporaryDir dir;
            const QString log = dir.filePath(QStringLiteral("requests.log"));
            SimProcess sim;
            QVERIFY(sim.Start(SimArguments(log, {QStringLiteral("--lose-percent"), QStringLiteral("20"),
                                                 QStringLiteral("--seed"), QLatin1String(seed)})));
            BareTcpClient client;
            QVERIFY(client.Connect(sim.TcpPort()));
            int lost = 0;
            // A 100 limit keeps each lost request cheap across 100 tries. A request counts as lost
            // when the client sees no answer.
            for (int i = 0; i < 100; ++i)
                lost += client.Exchange(1, kReadVersion, 100) ? 0 : 1;
            runs << Outcomes(log);
            // The client-side losses must equal the fault entries in the log, so every timeout was
            // an injected loss and not just a slow answer.
            QCOMPARE(runs.last().count(QStringLiteral("tcp no answer (fault)")), lost);
            // Binomial(100, 0.2): 20 on average; outside 5..40 once in far more than a million runs.
            QVERIFY2(lost >= 5 && lost <= 40, qPrintable(QString::number(lost)));
        }
        QCOMPARE(runs.at(0), runs.at(1));
        QVERIFY(runs.at(0) != runs.at(2));
    }

    void exceptionEveryNth()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.log"));
        SimProcess sim;
        QVERIFY(sim.Start(SimArguments(log, {QStringLiteral("--exception-every"), QStringLiteral("2")})));
        BareTcpClient client;
        QVERIFY(client.Connect(sim.TcpPort()));
        // With --exception-every 2, the first request is answered normally. Its response starts
        // with function code 3.
        QCOMPARE(client.Exchange(1, kReadVersion)->left(1), QByteArray(1, 3));
        // The second request gets an exception response: 0x83 is 0x80 | 3, and the exception code
        // is 4.
        QCOMPARE(client.Exchange(1, kReadVersion), QByteArray::fromHex("8304"));
        // The third request is a function 16 write, answered normally. The response echoes 0x10,
        // start 0x0213 (531) and count 0x0001.
        QCOMPARE(client.Exchange(1, WriteRequestPdu(531, QByteArray::fromHex("0064"))), QByteArray::fromHex("10021300 01"));
        // The fourth request is also a write, and it gets exception 0x90 = 0x80 | 0x10 with code
        // 4. Writes are counted like reads.
        QCOMPARE(client.Exchange(1, WriteRequestPdu(531, QByteArray::fromHex("0065"))), QByteArray::fromHex("9004"));
        QCOMPARE(Outcomes(log), (QStringList{"tcp answered", "tcp exception 4 (fault)", "tcp answered",
                                             "tcp exception 4 (fault)"}));
    }

    void delayedAnswers_data()
    {
        QTest::addColumn<QString>("transport");
        QTest::newRow("tcp") << "tcp";
        QTest::newRow("rtu") << "rtu";
    }

    void delayedAnswers()
    {
        QFETCH(QString, transport);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.log"));
        // Declared before the branch so that both objects live until the log is compared at the
        // end, whichever transport the row selects.
        PtyPair pty;
        SimProcess sim;
        QElapsedTimer answered;
        if (transport == QLatin1String("tcp")) {
            QVERIFY(sim.Start(SimArguments(log, {QStringLiteral("--delay-ms"), QStringLiteral("400")})));
            BareTcpClient client;
            QVERIFY(client.Connect(sim.TcpPort()));
            answered.start();
            QVERIFY(client.Exchange(1, kReadVersion));
            // A 10 ms margin below 400 allows for timer granularity.
            QVERIFY(answered.elapsed() >= 390);   // never sooner than asked
            // A second request with different registers must be delayed as well. The log check
            // expects both lines to carry the delay.
            QVERIFY(client.Exchange(1, ReadRequestPdu(601, 2)));
        } else {
            // The RTU row needs both external tools, and it fails rather than skips when either is
            // missing.
            QVERIFY(ToolExists(QStringLiteral("mbpoll")) && ToolExists(QStringLiteral("socat")));
            QVERIFY(pty.Start(dir.path()));
            QVERIFY(sim.Start({QStringLiteral("--serial"), pty.SimEnd(), QStringLiteral("--rtu-address"),
                               QStringLiteral("247"), QStringLiteral("--delay-ms"), QStringLiteral("400"),
                               QStringLiteral("--log"), log}));
            // Configures mbpoll for RTU at 9600 baud with no parity, slave 247, zero-based
            // register numbers, one poll and a 3 time-out. That time-out comfortably exceeds the
            // 400 ms delay. The read is of register 600 on the pty's client end.
            const QStringList args = {QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-b"),
                                      QStringLiteral("9600"), QStringLiteral("-P"), QStringLiteral("none"),
                                      QStringLiteral("-a"), QStringLiteral("247"), QStringLiteral("-0"),
                                      QStringLiteral("-1"), QStringLiteral("-o"), QStringLiteral("3"),
                                      QStringLiteral("-r"), QStringLiteral("600"), pty.ClientEnd()};
            answered.start();
            const MbpollResult first = RunMbpoll(args);
            QVERIFY2(first.exitCode == 0, qPrintable(first.output));
            QVERIFY(answered.elapsed() >= 390);
            QVERIFY2(RunMbpoll(args).exitCode == 0, "second read");
        }
        // Both rows must log the same outcome text. Only the transport prefix differs.
        QCOMPARE(Outcomes(log), (QStringList{transport + " answered (delayed 400 ms)",
                                             transport + " answered (delayed 400 ms)"}));
    }

    // A converter still booting hears nothing; one answer can be far later than the rest.
    void silentStartAndOneLateAnswer()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.log"));
        SimProcess sim;
        // Until 1500 ms after start the simulator does not answer. The third logged request is
        // answered 900 ms late.
        QVERIFY(sim.Start(SimArguments(log, {QStringLiteral("--silent-first-ms"), QStringLiteral("1500"),
                                             QStringLiteral("--once-late-ms"), QStringLiteral("900"),
                                             QStringLiteral("--once-late-at"), QStringLiteral("3")})));
        QElapsedTimer sinceStart;
        sinceStart.start();
        BareTcpClient client;
        QVERIFY(client.Connect(sim.TcpPort()));
        // This write arrives inside the silent window and gets no answer. It still counts as the
        // first request in the log.
        QVERIFY(!client.Exchange(1, WriteRequestPdu(531, QByteArray::fromHex("0064")), 300));
        // The test waits until 1700 ms after start, which is 200 ms past the silent window.
        // std::max clamps the wait to zero if startup and the lost write already took longer.
        QTest::qWait(int(std::max<qint64>(0, 1700 - sinceStart.elapsed())));
        // Reading 531 back proves that the write sent during the silent start did not take effect.
        const auto period = client.Exchange(1, ReadRequestPdu(531, 1));
        QVERIFY(period && period->mid(2) != QByteArray::fromHex("0064"));
        QElapsedTimer answered;
        answered.start();
        // This is the third request, so it is the late one. The 3000 limit lets the 900 ms answer
        // arrive instead of timing out.
        QVERIFY(client.Exchange(1, kReadVersion, 3000));
        QVERIFY2(answered.elapsed() >= 890, qPrintable(QString::number(answered.elapsed())));
        answered.start();
        QVERIFY(client.Exchange(1, kReadVersion));
        // The fourth request must be quick again, which shows the lateness applied only once.
        QVERIFY2(answered.elapsed() < 500, qPrintable(QString::number(answered.elapsed())));
        QCOMPARE(Outcomes(log), (QStringList{"tcp no answer (starting)", "tcp answered",
                                             "tcp answered (delayed 900 ms)", "tcp answered"}));
    }

    // Over RTU it answers after the request's time on the wire, or at once when told.
    void rtuAnswersAtOnceWhenTold_data()
    {
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("a real line's turnaround") << false;
        QTest::newRow("at once") << true;
    }

    void rtuAnswersAtOnceWhenTold()
    {
        QFETCH(bool, atOnce);
        QVERIFY(ToolExists(QStringLiteral("socat")));
        QTemporaryDir dir;
        PtyPair pty;
        QVERIFY(pty.Start(dir.path()));
        SimProcess sim;
        // At 1200 baud the wire time of a frame is long enough to tell apart from scheduling
        // noise.
        QStringList arguments{QStringLiteral("--serial"), pty.SimEnd(), QStringLiteral("--baud"), QStringLiteral("1200")};
        if (atOnce)
            arguments << QStringLiteral("--answer-at-once");
        QVERIFY(sim.Start(arguments));
        QSerialPort port;
        port.setPortName(pty.ClientEnd());
        port.setBaudRate(1200);
        QVERIFY(port.open(QIODevice::ReadWrite));
        // The best of three: a loaded machine may hold any one answer back.
        qint64 fastest = 1000000;
        // An RTU read of one register is 8 bytes: address, function code, two bytes of start, two
        // bytes of count, and two bytes of CRC.
        const QByteArray request = RtuFrame(254, kReadVersion);
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer answered;
            answered.start();
            port.write(request);
            QByteArray answer;
            // The answer is 7 bytes: address, function code, byte count, one register, and CRC.
            // The loop collects it in 50 ms steps and gives up after 3000 ms.
            while (answer.size() < 7 && answered.elapsed() < 3000) {
                port.waitForReadyRead(50);
                answer += port.readAll();
            }
            // If fewer than 7 bytes arrived in time, the test fails here instead of timing an
            // incomplete answer.
            QCOMPARE(answer.size(), 7);
            fastest = std::min(fastest, answered.elapsed());
            // A pause keeps each request's timing separate from the previous answer.
            QTest::qWait(50);
        }
        // The 8-byte request alone takes 67 ms on the wire at 1200 baud.
        if (atOnce)
            QVERIFY2(fastest < 60, qPrintable(QString::number(fastest)));
        else
            QVERIFY2(fastest >= 95, qPrintable(QString::number(fastest)));
    }

    void dropConnectionAfterNth()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.log"));
        SimProcess sim;
        QVERIFY(sim.Start(SimArguments(log, {QStringLiteral("--drop-connection-after"), QStringLiteral("2"),
                                             QStringLiteral("--delay-ms"), QStringLiteral("100")})));
        // Two connections are made in a row to the same simulator. Each one gets its second answer
        // and is then closed, so the count after which the connection drops applies to each
        // connection.
        for (int connection = 0; connection < 2; ++connection) {
            BareTcpClient client;
            QVERIFY(client.Connect(sim.TcpPort()));
            QVERIFY(client.Exchange(1, kReadVersion));
            QVERIFY(client.Exchange(1, kReadVersion));   // answered, then closed
            // Confirms that the simulator closed the socket itself after sending the second
            // answer.
            QVERIFY(client.WaitClosed());
        }
        QCOMPARE(Outcomes(log), (QStringList{"tcp answered (delayed 100 ms)",
                                             "tcp answered (delayed 100 ms, connection closed)",
                                             "tcp answered (delayed 100 ms)",
                                             "tcp answered (delayed 100 ms, connection closed)"}));
    }

    // One count for the converter, whichever line a request comes on.
    void faultsCountOverBothFrontEnds()
    {
        QVERIFY(ToolExists(QStringLiteral("mbpoll")) && ToolExists(QStringLiteral("socat")));
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("requests.log"));
        PtyPair pty;
        QVERIFY(pty.Start(dir.path()));
        SimProcess sim;
        // One simulator serves TCP and the serial pty at the same time, with every second request
        // lost.
        QVERIFY(sim.Start(SimArguments(log, {QStringLiteral("--serial"), pty.SimEnd(),
                                             QStringLiteral("--rtu-address"), QStringLiteral("247"),
                                             QStringLiteral("--no-answer-every"), QStringLiteral("2")}),
                          2));
        // The 0.5 time-out makes the expected lost RTU request fail quickly.
        const QStringList rtu = {QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-b"),
                                 QStringLiteral("9600"), QStringLiteral("-P"), QStringLiteral("none"),
                                 QStringLiteral("-a"), QStringLiteral("247"), QStringLiteral("-0"),
                                 QStringLiteral("-1"), QStringLiteral("-o"), QStringLiteral("0.5"),
                                 QStringLiteral("-r"), QStringLiteral("600"), pty.ClientEnd()};
        BareTcpClient client;
        QVERIFY(client.Connect(sim.TcpPort()));
        // The requests alternate between the two lines as TCP, RTU, RTU, TCP. The second and
        // fourth are lost, so one counter spans both front ends.
        QVERIFY(client.Exchange(1, kReadVersion));
        const MbpollResult lost = RunMbpoll(rtu);
        // A lost request must make mbpoll fail without reporting any values.
        QVERIFY2(lost.exitCode != 0 && lost.values.isEmpty(), qPrintable(lost.output));
        QVERIFY2(RunMbpoll(rtu).exitCode == 0, "third request");
        QVERIFY(!client.Exchange(1, kReadVersion, 400));
        QCOMPARE(Outcomes(log), (QStringList{"tcp answered", "rtu no answer (fault)", "rtu answered",
                                             "tcp no answer (fault)"}));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(FaultsTest)
#include "faults_test.moc"
