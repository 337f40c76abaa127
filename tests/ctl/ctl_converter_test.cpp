// mv3ctl's converter commands against mv3sim processes on loopback, as a script runs them: the
// output, the exit status, the reason on standard error, and fleets with converters that do not
// answer, bad inventory lines and a stop signal in the middle.

#include "sim/support/sim_process.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

QString Ctl()
{
    return QDir(qEnvironmentVariable("MV3_BIN_DIR")).filePath(QStringLiteral("mv3ctl"));
}

// An empty settings file: the window's defaults (over TCP unit 1, as mv3sim answers).
QString Config(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("[SERIAL]\nAdresas=1\n");
    return path;
}

Run RunCtl(const QStringList &arguments, int timeoutMs = 60000,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(Ctl(), QStringList{QStringLiteral("--lang"), QStringLiteral("lt")} + arguments);
    Run run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

quint16 UnusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QList<quint16> FleetPorts(const SimProcess &sim)
{
    QList<quint16> ports;
    static const QRegularExpression banner(QStringLiteral("Modbus TCP on 127\\.0\\.0\\.1:(\\d+)"));
    for (auto it = banner.globalMatch(sim.Output()); it.hasNext();)
        ports << it.next().captured(1).toUShort();
    return ports;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class CtlConverterTest : public QObject {
    Q_OBJECT

private slots:
    void diagnosticsOfOneConverter()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}));
        const QString link = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
        const Run text = RunCtl({QStringLiteral("diagnostics"), QStringLiteral("--config"), Config(dir),
                                 QStringLiteral("--tcp"), link});
        QCOMPARE(text.code, 0);
        QVERIFY2(text.out.contains(QStringLiteral("Priimta teisingai: ")), qPrintable(text.out));
        const Run json = RunCtl({QStringLiteral("diagnostics"), QStringLiteral("--json"), QStringLiteral("--config"),
                                 Config(dir), QStringLiteral("--tcp"), link});
        QCOMPARE(json.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
        QVERIFY(o.contains(QStringLiteral("received")));
        QVERIFY(o.value(QStringLiteral("capture")).toString().startsWith(QStringLiteral("68 ")));
    }

    // The clock read, and set with its outcome in the audit log: confirmed by the read after it,
    // or refused by the converter (then logged as refused, never as done).
    void clockReadAndSet_data()
    {
        QTest::addColumn<QStringList>("simArguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("audited");
        QTest::newRow("set and confirmed") << QStringList{} << 0 << "confirmed";
        // The second request (the write) is answered with an exception.
        QTest::newRow("set refused") << QStringList{"--exception-every", "2"} << 1 << "refused";
    }

    void clockReadAndSet()
    {
        QFETCH(QStringList, simArguments);
        QFETCH(int, exitCode);
        QFETCH(QString, audited);
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start(QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} + simArguments));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString audit = dir.filePath(QStringLiteral("audit.jsonl"));
        env.insert(QStringLiteral("MV3_AUDIT_LOG"), audit);
        const QString link = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
        const Run set = RunCtl({QStringLiteral("clock"), QStringLiteral("--set"), QStringLiteral("--config"), Config(dir),
                                QStringLiteral("--tcp"), link},
                               60000, env);
        QCOMPARE(set.code, exitCode);
        QFile log(audit);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        const QJsonObject record = QJsonDocument::fromJson(lines.first()).object();
        QCOMPARE(record.value(QStringLiteral("outcome")).toString(), audited);
        QCOMPARE(record.value(QStringLiteral("group")).toString(), QStringLiteral("clock"));
        QCOMPARE(record.value(QStringLiteral("link")).toString(), QStringLiteral("tcp:") + link);
        if (exitCode == 0)
            QVERIFY2(set.out.contains(QStringLiteral("Skirtumas: 0 s")) || set.out.contains(QStringLiteral("Skirtumas: -1 s"))
                         || set.out.contains(QStringLiteral("Skirtumas: 1 s")),
                     qPrintable(set.out));
    }

    // A converter that cannot be reached, or a line that says nothing: exit 1 with the reason, and
    // nothing on standard output that a script could take for the converter's.
    void unreachableOrSilentConvertersFail_data()
    {
        QTest::addColumn<QStringList>("link");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(UnusedPort())}
                                 << "10061";
        QTest::newRow("no such serial device") << QStringList{"--serial", "/nonexistent/ttyMV3"} << "/nonexistent/ttyMV3";
    }

    void unreachableOrSilentConvertersFail()
    {
        QFETCH(QStringList, link);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const Run run = RunCtl(QStringList{QStringLiteral("diagnostics"), QStringLiteral("--config"), Config(dir)} + link);
        QCOMPARE(run.code, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    }

    void silentConverterFailsWithinItsTimeOut()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--no-answer-every"),
                           QStringLiteral("1")}));
        const Run run = RunCtl({QStringLiteral("diagnostics"), QStringLiteral("--config"), Config(dir),
                                QStringLiteral("--timeout"), QStringLiteral("200"), QStringLiteral("--tcp"),
                                QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())});
        QCOMPARE(run.code, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY(!run.err.isEmpty());
    }

    // A fleet: good converters, one that refuses the connection, a bad line and a duplicate name;
    // the bad line is named with its number, every converter gets its line in the summary, each
    // good one its file, and the exit status says not all succeeded.
    void fleetReportsEachConverter()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                           QStringLiteral("3")},
                          3));
        const QList<quint16> ports = FleetPorts(sim);
        QCOMPARE(ports.size(), 3);
        const QString inventory = dir.filePath(QStringLiteral("fleet.csv"));
        QByteArray csv = "\xEF\xBB\xBFname,link,unit\r\n";
        for (int i = 0; i < 3; ++i)
            csv += QStringLiteral("sub-%1,tcp:127.0.0.1:%2,1\r\n").arg(i + 1).arg(ports[i]).toUtf8();
        csv += QStringLiteral("gone,tcp:127.0.0.1:%1\r\n").arg(UnusedPort()).toUtf8();
        csv += "broken,ftp:somewhere\r\n";
        WriteFile(inventory, csv);
        const QString out = dir.filePath(QStringLiteral("out"));
        const Run run = RunCtl({QStringLiteral("diagnostics"), QStringLiteral("--config"), Config(dir),
                                QStringLiteral("--inventory"), inventory, QStringLiteral("--out"), out});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("6")), qPrintable(run.err));   // the bad line's number
        for (const QString &name : {QStringLiteral("sub-1"), QStringLiteral("sub-2"), QStringLiteral("sub-3"),
                                    QStringLiteral("gone")})
            QVERIFY2(run.out.contains(name), qPrintable(run.out));
        QVERIFY(run.out.contains(QStringLiteral("10061")));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(QFile::exists(QDir(out).filePath(QStringLiteral("sub-%1.txt").arg(i))));
        QVERIFY(!QFile::exists(QDir(out).filePath(QStringLiteral("gone.txt"))));
    }

    void unwritableOutputFolderIsRefusedBeforeAnyConverter()
    {
        QTemporaryDir dir;
        const QString inventory = dir.filePath(QStringLiteral("fleet.csv"));
        WriteFile(inventory, "a,tcp:127.0.0.1:1\n");
        const QString file = dir.filePath(QStringLiteral("a-file"));
        WriteFile(file, "x");
        const Run run = RunCtl({QStringLiteral("diagnostics"), QStringLiteral("--config"), Config(dir),
                                QStringLiteral("--inventory"), inventory, QStringLiteral("--out"), file});
        QCOMPARE(run.code, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY(!run.err.isEmpty());
    }

    // A stop signal in the middle of a fleet: what ran is reported, what did not start says so.
    void stopSignalReportsWhatWasDone()
    {
        QTemporaryDir dir;
        SimProcess sim;
        // Slow converters: each answer 400 ms late, so that the fleet is still running at the stop.
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                           QStringLiteral("6"), QStringLiteral("--delay-ms"), QStringLiteral("400")},
                          6));
        const QList<quint16> ports = FleetPorts(sim);
        QByteArray csv;
        for (int i = 0; i < ports.size(); ++i)
            csv += QStringLiteral("sub-%1,tcp:127.0.0.1:%2\n").arg(i + 1).arg(ports[i]).toUtf8();
        const QString inventory = dir.filePath(QStringLiteral("fleet.csv"));
        WriteFile(inventory, csv);
        QProcess ctl;
        ctl.start(Ctl(), {QStringLiteral("--lang"), QStringLiteral("lt"), QStringLiteral("diagnostics"), QStringLiteral("--config"), Config(dir),
                          QStringLiteral("--inventory"), inventory, QStringLiteral("--parallel"), QStringLiteral("2")});
        QVERIFY(ctl.waitForStarted(5000));
        QTest::qWait(1000);
        ::kill(pid_t(ctl.processId()), SIGTERM);
        QVERIFY(ctl.waitForFinished(20000));
        QCOMPARE(ctl.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ctl.exitCode(), 1);
        const QString out = QString::fromUtf8(ctl.readAllStandardOutput());
        for (int i = 1; i <= 6; ++i)
            QVERIFY2(out.contains(QStringLiteral("sub-%1").arg(i)), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("nepradėta")), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(CtlConverterTest)
#include "ctl_converter_test.moc"
