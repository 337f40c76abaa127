// mv3ctl's outputs when they cannot be kept, and its refusals before anything is done: a full or
// read-only disk, standard output into /dev/full, an audit log that cannot take a record, a
// reading log given as an export's output, a rules file that is not there, names that meet in
// one file name, a file-descriptor limit far below --parallel, a broker that cannot be reached.

#include "core/converter_profile.h"
#include "link/modbus_pdu.h"
#include "store/reading_log.h"
#include "sim/support/sim_process.h"
#include "support/small_disk.h"
#include "ctl_run.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Config(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("[SERIAL]\nAdresas=1\n");
    return path;
}

// mv3ctl in Lithuanian; standard output into `stdoutFile` when given.
CtlRun Ctl(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
           const QString &stdoutFile = QString(), const QStringList &prefix = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    const QStringList all = QStringList{QStringLiteral("--lang"), QStringLiteral("lt")} + arguments;
    if (prefix.isEmpty())
        process.start(CtlPath(), all);
    else
        process.start(prefix.first(), prefix.mid(1) + QStringList{CtlPath()} + all);
    CtlRun run;
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QProcessEnvironment AuditAt(const QString &path)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MV3_AUDIT_LOG"), path);
    return env;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint16 UnusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// A broker played by the test: it takes connections and answers each CONNECT as told.
class FakeBroker : public QObject {
public:
    enum class Answer { Refuse, Garbage, Close, Silent };
    explicit FakeBroker(Answer answer) : answer_(answer)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    switch (answer_) {
                    case Answer::Refuse: socket->write(QByteArray("\x20\x02\x00\x05", 4)); break;   // not authorised
                    // No packet of MQTT's: a length that runs past its four bytes.
                    case Answer::Garbage: socket->write(QByteArray(64, '\xff')); break;
                    case Answer::Close: socket->disconnectFromHost(); break;
                    case Answer::Silent: break;
                    }
                });
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }

private:
    Answer answer_;
    QTcpServer server_;
};

} // namespace

class CtlOutputsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { sim_.reset(new SimProcess); QVERIFY(sim_->Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"), QStringLiteral("3")})); }
    void cleanupTestCase() { sim_.reset(); }

    // On a full disk no command says done: no file under the final name, exit 1, the reason.
    void aFullDiskIsNoSuccess()
    {
        SmallDisk disk(256);
        if (!disk.Problem().isEmpty())
            QSKIP(qPrintable(disk.Problem()));
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(disk.Path(QStringLiteral("store"))));
        disk.Fill();
        for (const QString &command : {QStringLiteral("read"), QStringLiteral("diagnostics"), QStringLiteral("values")}) {
            const QString out = disk.Path(command + QStringLiteral(".out"));
            const CtlRun run = Ctl({command, QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"), Link(),
                                    QStringLiteral("--out"), out});
            QVERIFY2(run.code == 1, qPrintable(command + QStringLiteral(": ") + run.err));
            QVERIFY2(run.err.contains(QStringLiteral("diske nebeliko vietos")), qPrintable(run.err));
            QVERIFY(!QFileInfo::exists(out));
        }
        const QString store = disk.Path(QStringLiteral("store"));
        const CtlRun backup = Ctl({QStringLiteral("backup"), QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"),
                                   Link(), QStringLiteral("--store"), store});
        QCOMPARE(backup.code, 1);
        QVERIFY2(backup.err.contains(QStringLiteral("diske nebeliko vietos")), qPrintable(backup.err));
        const CtlRun history = Ctl({QStringLiteral("history"), QStringLiteral("--store"), store, QStringLiteral("30512345")});
        QCOMPARE(history.code, 1);   // no backups
    }

    // Standard output into a device that takes nothing: exit 1 with the reason, for a converter
    // command and for a file command alike.
    void standardOutputThatTakesNothingIsNoSuccess()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("needs /dev/full");
        QTemporaryDir dir;
        for (const QStringList &arguments :
             {QStringList{QStringLiteral("read"), QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"), Link()},
              QStringList{QStringLiteral("diagnostics"), QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"), Link()},
              QStringList{QStringLiteral("mbus-decode"), QStringLiteral("68 03 03 68 08 01 72 7B 16")}}) {
            const CtlRun run = Ctl(arguments, QProcessEnvironment::systemEnvironment(), QStringLiteral("/dev/full"));
            QVERIFY2(run.code == 1, qPrintable(arguments.first() + QStringLiteral(": %1 ").arg(run.code) + run.err));
            QVERIFY2(!run.err.isEmpty(), qPrintable(arguments.first()));
        }
    }

    // A write the audit log cannot take is not made (the converter keeps its value) unless
    // --unaudited allows it, and then it is said.
    void unauditedWritesAreRefused_data()
    {
        QTest::addColumn<QString>("log");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("/dev/full") << "/dev/full";
        QTest::newRow("in a folder that cannot be made") << "under a file";
    }
    void unauditedWritesAreRefused()
    {
        QFETCH(QString, log);
        QTemporaryDir dir;
        QString path = log;
        if (log == QLatin1String("folder")) {
            path = dir.path();
        } else if (log == QLatin1String("under a file")) {
            WriteFile(dir.filePath(QStringLiteral("file")), "x");
            path = dir.filePath(QStringLiteral("file/audit.jsonl"));
        } else if (!QFile::exists(log)) {
            QSKIP("needs /dev/full");
        }
        const QStringList link{QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"), Link()};
        const CtlRun read = Ctl(QStringList{QStringLiteral("read")} + link);
        QCOMPARE(read.code, 0);
        ConverterProfile profile = *ProfileFromJson(read.out.toUtf8()).profile;
        const int before = profile.pollTimes->period;
        profile.pollTimes->period = before + 7;
        const QString file = dir.filePath(QStringLiteral("setup.json"));
        WriteFile(file, ProfileToJson(profile));

        const CtlRun refused = Ctl(QStringList{QStringLiteral("apply"), file} + link, AuditAt(path));
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Įrašymų žurnalas")) && refused.err.contains(QStringLiteral("--unaudited")),
                 qPrintable(refused.err));
        const CtlRun clock = Ctl(QStringList{QStringLiteral("clock"), QStringLiteral("--set")} + link, AuditAt(path));
        QCOMPARE(clock.code, 1);
        const CtlRun after = Ctl(QStringList{QStringLiteral("read")} + link);
        QCOMPARE(ProfileFromJson(after.out.toUtf8()).profile->pollTimes->period, before);

        const CtlRun allowed = Ctl(QStringList{QStringLiteral("apply"), QStringLiteral("--unaudited"), file} + link, AuditAt(path));
        QVERIFY2(allowed.code == 0, qPrintable(allowed.err));
        QVERIFY2(allowed.err.contains(QStringLiteral("Įrašymų žurnalas")), qPrintable(allowed.err));
        // Put back for the other cases.
        profile.pollTimes->period = before;
        WriteFile(file, ProfileToJson(profile));
        QCOMPARE(Ctl(QStringList{QStringLiteral("apply"), QStringLiteral("--unaudited"), file} + link, AuditAt(path)).code, 0);
    }

    // A profile whose meters share an index: the window asks; mv3ctl refuses unless told.
    void sharedMeterIndexesNeedTheOption()
    {
        QTemporaryDir dir;
        const QStringList link{QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"), Link()};
        ConverterProfile profile = *ProfileFromJson(Ctl(QStringList{QStringLiteral("read")} + link).out.toUtf8()).profile;
        QVERIFY(profile.meters && profile.meters->size() == 3);
        (*profile.meters)[2].index = (*profile.meters)[0].index;
        const QString file = dir.filePath(QStringLiteral("shared.json"));
        WriteFile(file, ProfileToJson(profile));
        const QProcessEnvironment env = AuditAt(dir.filePath(QStringLiteral("audit.jsonl")));
        const CtlRun refused = Ctl(QStringList{QStringLiteral("apply"), file} + link, env);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("--allow-shared-indexes")), qPrintable(refused.err));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("audit.jsonl"))) || FileBytes(dir.filePath(QStringLiteral("audit.jsonl"))).isEmpty());
        QCOMPARE(Ctl(QStringList{QStringLiteral("apply"), QStringLiteral("--dry-run"), file} + link, env).code, 1);
    }

    // log-export never writes over a reading log (itself or another), and takes only dates and
    // times as a person writes them.
    void logExportRefusesALogAsItsOutputAndOddTimes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("L.sqlite"));
        const QString other = dir.filePath(QStringLiteral("other.sqlite"));
        for (const QString &p : {path, other}) {
            ReadingLog log;
            QString error;
            QVERIFY2(log.Open(p, &error), qPrintable(error));
            LoggedReading r;
            r.converter = 7;
            r.serial = QStringLiteral("12345678");
            r.readTime = 900000000;
            QVERIFY2(log.AppendCycle({r}, &error), qPrintable(error));
        }
        const QByteArray before = FileBytes(path);
        for (const QString &out : {path, dir.filePath(QStringLiteral("./L.sqlite")), other}) {
            const CtlRun run = Ctl({QStringLiteral("log-export"), path, QStringLiteral("--out"), out});
            QCOMPARE(run.code, 1);
            QVERIFY2(run.err.contains(QStringLiteral("Nurodykite kitą failą")), qPrintable(run.err));
        }
        QCOMPARE(FileBytes(path), before);
        const QString csv = dir.filePath(QStringLiteral("out.csv"));
        QCOMPARE(Ctl({QStringLiteral("log-export"), path, QStringLiteral("--out"), csv}).code, 0);
        QVERIFY(FileBytes(csv).contains("12345678"));

        for (const QString &bad : {QStringLiteral("-2026-01-01"), QStringLiteral("2026-01-01 25:00"), QStringLiteral("+2026-01-01"),
                                   QStringLiteral("2026-1-1")})
            QCOMPARE(Ctl({QStringLiteral("log-export"), path, QStringLiteral("--from"), bad}).code, 64);
        QCOMPARE(Ctl({QStringLiteral("log-export"), path, QStringLiteral("--from"), QStringLiteral("2026-01-01 23:59")}).code, 0);
        const QProcessEnvironment env = AuditAt(dir.filePath(QStringLiteral("audit.jsonl")));
        QCOMPARE(Ctl({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("2026-01-01T25:00")}, env).code, 64);
        QCOMPARE(Ctl({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("2026-01-01T23:00")}, env).code, 0);
    }

    void aRulesFileThatIsNotThereIsRefused()
    {
        QTemporaryDir dir;
        const CtlRun run = Ctl({QStringLiteral("values"), QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"), Link(),
                                QStringLiteral("--every"), QStringLiteral("1"), QStringLiteral("--for"), QStringLiteral("1"),
                                QStringLiteral("--rules"), dir.filePath(QStringLiteral("no/such/rules.json"))});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("taisyklių failo nėra")), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    // Two names that become one file name: the later is refused with its line, and the first
    // converter's output is not overwritten.
    void fleetNamesThatMeetInOneFileName()
    {
        QTemporaryDir dir;
        const QString inventory = dir.filePath(QStringLiteral("fleet.csv"));
        WriteFile(inventory, QStringLiteral("x/y,tcp:%1\nx\\y,tcp:127.0.0.1:%2\n").arg(Link()).arg(UnusedPort()).toUtf8());
        const QString out = dir.filePath(QStringLiteral("out"));
        const CtlRun run = Ctl({QStringLiteral("diagnostics"), QStringLiteral("--config"), Config(dir), QStringLiteral("--inventory"),
                                inventory, QStringLiteral("--out"), out});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("eilutė 2")), qPrintable(run.err));
        QVERIFY(FileBytes(QDir(out).filePath(QStringLiteral("x-y.txt"))).contains("Priimta teisingai"));
    }

    // --parallel far above what the process may open: it runs within the limit and says so,
    // instead of ending in an abort.
    void parallelBoundByTheDescriptorLimit()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
            QSKIP("needs prlimit");
        QTemporaryDir dir;
        const QString inventory = dir.filePath(QStringLiteral("fleet.csv"));
        QByteArray csv;
        // Lines of their own (one port each on its own loopback address) that nobody answers:
        // fast failures, many at once.
        for (int i = 0; i < 300; ++i)
            csv += QStringLiteral("c%1,tcp:127.0.%2.%3:%4\n").arg(i).arg(1 + i / 200).arg(1 + i % 200).arg(UnusedPort()).toUtf8();
        WriteFile(inventory, csv);
        const CtlRun run = Ctl({QStringLiteral("diagnostics"), QStringLiteral("--config"), Config(dir), QStringLiteral("--inventory"),
                                inventory, QStringLiteral("--parallel"), QStringLiteral("1000")},
                               QProcessEnvironment::systemEnvironment(), QString(),
                               {QStringLiteral("prlimit"), QStringLiteral("--nofile=256:256"), QStringLiteral("--")});
        QVERIFY2(run.code == 1, qPrintable(QStringLiteral("%1 %2").arg(run.code).arg(run.err.left(2000))));
        QVERIFY2(run.err.contains(QStringLiteral("ulimit -n")), qPrintable(run.err.left(2000)));
        QVERIFY2(!run.err.contains(QStringLiteral("GLib")), qPrintable(run.err.left(2000)));
        QCOMPARE(run.out.count(QStringLiteral("\nc")), 300);   // every converter in the summary
    }

#ifdef MV3_WITH_MQTT
    // values --mqtt to a broker that is absent, refuses, sends garbage, closes or stays silent:
    // said on standard error, and a one-off whose readings the broker never took ends failed.
    void aBrokerThatCannotBeReachedIsSaid_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("said");
        QTest::newRow("absent") << -1 << "atmetė ryšį";
        QTest::newRow("refusing (CONNACK 5)") << int(FakeBroker::Answer::Refuse) << "neleidžiama";
        QTest::newRow("garbage") << int(FakeBroker::Answer::Garbage) << "ne pagal MQTT protokolą";
        QTest::newRow("closing") << int(FakeBroker::Answer::Close) << "nutrūko";
        QTest::newRow("silent") << int(FakeBroker::Answer::Silent) << "neperduota";
    }
    void aBrokerThatCannotBeReachedIsSaid()
    {
        QFETCH(int, answer);
        QFETCH(QString, said);
        QTemporaryDir dir;
        std::unique_ptr<FakeBroker> broker;
        quint16 port = UnusedPort();
        if (answer >= 0) {
            broker = std::make_unique<FakeBroker>(FakeBroker::Answer(answer));
            port = broker->Port();
        }
        // The fake broker answers from this process's event loop: mv3ctl runs beside it.
        QProcess process;
        process.start(CtlPath(), {QStringLiteral("--lang"), QStringLiteral("lt"), QStringLiteral("values"), QStringLiteral("--config"),
                                  Config(dir), QStringLiteral("--tcp"), Link(), QStringLiteral("--mqtt"),
                                  QStringLiteral("127.0.0.1:%1").arg(port)});
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 60000);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(err.contains(said), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("neperduota")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("No such file")), qPrintable(err));
    }
#endif

private:
    QString Link() const { return QStringLiteral("127.0.0.1:%1").arg(sim_->TcpPort()); }
    std::unique_ptr<SimProcess> sim_;
};

QTEST_GUILESS_MAIN(CtlOutputsTest)
#include "ctl_outputs_test.moc"
