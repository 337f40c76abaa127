// mv3ctl's converter commands against mv3sim processes on loopback, as a script runs them: the
// output, the exit status, the reason on standard error, and fleets with converters that do not
// answer, bad inventory lines and a stop signal in the middle.

#include "core/converter_profile.h"
#include "link/modbus_pdu.h"
#include "store/reading_log.h"
#include "sim/support/sim_process.h"
#include "support/tcp_peer.h"
#include "ctl_run.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

using Run = CtlRun;

// An empty settings file: the window's defaults (over TCP unit 1, as mv3sim answers).
QString Config(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("[SERIAL]\nAdresas=1\n");
    return path;
}

// In Lithuanian, the texts the checks look for.
Run RunCtl(const QStringList &arguments, int timeoutMs = 60000,
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return RunCtlProcess(QStringList{QStringLiteral("--lang"), QStringLiteral("lt")} + arguments, timeoutMs, env);
}

quint16 UnusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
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
        // The read-back and the clock are read; the write is answered with an exception.
        QTest::newRow("set refused") << QStringList{"--refuse-writes"} << 1 << "refused";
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
        // The converter is named in the log by its factory number, read before the set.
        QCOMPARE(record.value(QStringLiteral("factory")).toInteger(), 30512345);
        if (exitCode == 0)
            QVERIFY2(set.out.contains(QStringLiteral("Skirtumas: 0 s")) || set.out.contains(QStringLiteral("Skirtumas: -1 s"))
                         || set.out.contains(QStringLiteral("Skirtumas: 1 s")),
                     qPrintable(set.out));
    }

    // read: the profile the window saves, of the converter that answers.
    void readPrintsTheProfile()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"),
                           QStringLiteral("5"), QStringLiteral("--factory-number"), QStringLiteral("777")}));
        const Run run = RunCtl({QStringLiteral("read"), QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"),
                                QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())});
        QCOMPARE(run.code, 0);
        const ProfileRead read = ProfileFromJson(run.out.toUtf8());
        QVERIFY2(read.profile, qPrintable(read.error));
        QVERIFY(read.profile->identity);
        QCOMPARE(read.profile->identity->factoryNumber, 777u);
        QVERIFY(read.profile->meters);
        QCOMPARE(int(read.profile->meters->size()), 5);
        QVERIFY(read.profile->pollTimes && read.profile->mbusLine && read.profile->restartPeriod && read.profile->address);
    }

    // apply: --dry-run tells and writes nothing (exit 2 while something differs); the write
    // leaves the converter holding the file (exit 0), each part in the audit log as confirmed;
    // a profile that does not fit the converter is refused before anything is written.
    void applyWritesAProfileAsTheWindowDoes()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"),
                           QStringLiteral("4")}));
        const QString link = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
        const QStringList common{QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"), link};
        const Run read = RunCtl(QStringList{QStringLiteral("read")} + common);
        QCOMPARE(read.code, 0);
        ConverterProfile profile = *ProfileFromJson(read.out.toUtf8()).profile;
        profile.pollTimes->period = 120;
        profile.meters->resize(2);
        const QString file = dir.filePath(QStringLiteral("setup.json"));
        WriteFile(file, ProfileToJson(profile));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString audit = dir.filePath(QStringLiteral("audit.jsonl"));
        env.insert(QStringLiteral("MV3_AUDIT_LOG"), audit);

        const Run dry = RunCtl(QStringList{QStringLiteral("apply"), QStringLiteral("--dry-run"), file} + common, 60000, env);
        QCOMPARE(dry.code, 2);
        QVERIFY2(dry.out.contains(QStringLiteral("120 s")), qPrintable(dry.out));
        QVERIFY2(dry.out.contains(QStringLiteral("Būtų įrašyta: „Apklausos laikai“, skaitiklių sąrašas (2).\n"
                                                 "Liktų kaip yra (keitiklis jau laiko taip, kaip faile): „Float skaičiaus "
                                                 "išdėstymas“, „Ryšio su skaitikliais parametrai“, „MV-3 perleidimo "
                                                 "periodas“, „MV-3 ModBus adresas“.")),
                 qPrintable(dry.out));
        QVERIFY(!QFile::exists(audit));
        BareTcpClient client;
        QVERIFY(client.Connect(sim.TcpPort()));
        QCOMPARE(client.Exchange(1, ReadRequestPdu(501, 1)).value_or(QByteArray()).mid(2), QByteArray("\x00\x3C", 2));

        const Run apply = RunCtl(QStringList{QStringLiteral("apply"), file} + common, 60000, env);
        QCOMPARE(apply.code, 0);
        QCOMPARE(client.Exchange(1, ReadRequestPdu(501, 1)).value_or(QByteArray()).mid(2), QByteArray("\x00\x78", 2));
        QFile log(audit);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        // Only what differed was written: the poll times and the list.
        QCOMPARE(lines.size(), 2);
        for (const QByteArray &line : lines)
            QCOMPARE(QJsonDocument::fromJson(line).object().value(QStringLiteral("outcome")).toString(), QStringLiteral("confirmed"));
        QVERIFY2(apply.out.contains(QStringLiteral("Palikta kaip buvo, nes keitiklis jau laikė taip, kaip faile: ")),
                 qPrintable(apply.out));
        const Run again = RunCtl(QStringList{QStringLiteral("apply"), QStringLiteral("--dry-run"), file} + common);
        QCOMPARE(again.code, 0);
        // Applied again: nothing to write, and said so.
        const Run same = RunCtl(QStringList{QStringLiteral("apply"), file} + common, 60000, env);
        QCOMPARE(same.code, 0);
        QVERIFY2(same.err.contains(QStringLiteral("nieko neįrašyta")) || same.out.contains(QStringLiteral("nieko neįrašyta")),
                 qPrintable(same.out + same.err));
        log.seek(0);
        QCOMPARE(log.readAll().trimmed().split('\n').size(), 2);
        // --all writes every part the file holds, the ones the converter holds already too.
        const Run all = RunCtl(QStringList{QStringLiteral("apply"), QStringLiteral("--all"), file} + common, 60000, env);
        QCOMPARE(all.code, 0);
        log.seek(0);
        QCOMPARE(log.readAll().trimmed().split('\n').size(), 2 + 6);

        // 120 meters cannot go into a converter of the first layout (100 slots).
        SimProcess old;
        QVERIFY(old.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--firmware"),
                           QStringLiteral("1.40")}));
        profile.meters->assign(120, ProfileMeter{});
        for (int i = 0; i < 120; ++i)
            (*profile.meters)[size_t(i)].index = i % 100;
        WriteFile(file, ProfileToJson(profile));
        const Run unfit = RunCtl({QStringLiteral("apply"), file, QStringLiteral("--config"), Config(dir),
                                  QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(old.TcpPort())},
                                 60000, env);
        QCOMPARE(unfit.code, 1);
        QVERIFY(!unfit.err.isEmpty());
        log.seek(0);
        QCOMPARE(log.readAll().trimmed().split('\n').size(), 2 + 6);   // nothing more written
    }

    // A TCP link that drops in the middle of a write: exit 1, and nothing logged as confirmed
    // that the converter did not confirm.
    void droppedLinkMidApplyFails()
    {
        QTemporaryDir dir;
        SimProcess sim;
        // The read-back takes 26 requests (the settings, the count and the 250 slots in chunks),
        // the first part's write and its check two more: the connection breaks after those.
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"),
                           QStringLiteral("3"), QStringLiteral("--drop-connection-after"), QStringLiteral("28")}));
        const QString link = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
        ConverterProfile profile;
        profile.pollTimes = ProfilePollTimes{300, 5};
        profile.restartPeriod = 1800;
        profile.mbusLine = ProfileMbusLine{3, 0};
        const QString file = dir.filePath(QStringLiteral("setup.json"));
        WriteFile(file, ProfileToJson(profile));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString audit = dir.filePath(QStringLiteral("audit.jsonl"));
        env.insert(QStringLiteral("MV3_AUDIT_LOG"), audit);
        const Run run = RunCtl({QStringLiteral("apply"), file, QStringLiteral("--config"), Config(dir),
                                QStringLiteral("--timeout"), QStringLiteral("500"), QStringLiteral("--tcp"), link},
                               60000, env);
        QCOMPARE(run.code, 1);
        QVERIFY(!run.err.isEmpty());   // why: the link broke, or the converter stopped answering
        // The first part was written and checked before the break; the second's write went out
        // and is logged, never as confirmed; the third was never sent and is not logged.
        QFile log(audit);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList outcomes;
        for (const QByteArray &line : log.readAll().trimmed().split('\n'))
            outcomes << QJsonDocument::fromJson(line).object().value(QStringLiteral("outcome")).toString();
        QCOMPARE(outcomes.size(), 2);
        QCOMPARE(outcomes.first(), QStringLiteral("confirmed"));
        QVERIFY2(outcomes.last() == QLatin1String("no answer") || outcomes.last() == QLatin1String("unconfirmed"),
                 qPrintable(outcomes.last()));
    }

    // values: the window's CSV (its header, a row per meter of the list, a meter whose block holds
    // no values by its number only: the fifth never answers); JSON lines alike; no byte order mark
    // on standard output, one in a file; watching, a row only when a meter's read time moved.
    void valuesAsTheWindowExportsThem()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"),
                           QStringLiteral("6")}));
        const QStringList common{QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"),
                                 QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())};
        const Run once = RunCtl(QStringList{QStringLiteral("values")} + common);
        QCOMPARE(once.code, 0);
        QVERIFY2(once.outBytes.startsWith("Eil. Nr.;"), once.outBytes.left(20).toHex().constData());
        const QStringList lines = once.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 7);
        QVERIFY2(lines.first().contains(QStringLiteral("Nuskaitymo laikas;Energija 1")), qPrintable(lines.first()));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("1;")));
        QCOMPARE(lines.at(5), QStringLiteral("5") + QString(13, QLatin1Char(';')));
        const QString file = dir.filePath(QStringLiteral("values.csv"));
        QCOMPARE(RunCtl(QStringList{QStringLiteral("values"), QStringLiteral("--out"), file} + common).code, 0);
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(csv.readAll().startsWith("\xEF\xBB\xBF" "Eil. Nr.;"));

        const Run json = RunCtl(QStringList{QStringLiteral("values"), QStringLiteral("--json")} + common);
        QCOMPARE(json.code, 0);
        const QStringList jsonLines = json.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(jsonLines.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const QJsonObject row = QJsonDocument::fromJson(jsonLines[i].toUtf8()).object();
            QCOMPARE(row.value(QStringLiteral("meter")).toInt(), i + 1);
            QCOMPARE(row.value(QStringLiteral("index")).toInt(), i);
            QCOMPARE(row.value(QStringLiteral("factory")).toInteger(), 30512345);
            const QJsonObject values = row.value(QStringLiteral("values")).toObject();
            if (i == 4) {
                QVERIFY(row.value(QStringLiteral("readTime")).isNull());
                QVERIFY(values.isEmpty());
            } else if (row.value(QStringLiteral("readTime")).isString()) {
                QCOMPARE(values.size(), 12);
            }
        }
        QVERIFY(QJsonDocument::fromJson(jsonLines[0].toUtf8()).object().value(QStringLiteral("readTime")).isString());
        // Two seconds of watching every second: each meter's row once per new read time, not
        // once per cycle.
        const Run watch = RunCtl(QStringList{QStringLiteral("values"), QStringLiteral("--every"), QStringLiteral("1"),
                                             QStringLiteral("--for"), QStringLiteral("2")} + common);
        QCOMPARE(watch.code, 0);
        const QStringList rows = watch.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1);
        QSet<QString> distinct(rows.begin(), rows.end());
        QCOMPARE(distinct.size(), rows.size());
    }

    // values --log: every new reading kept in the reading log too; a file that is not one is
    // refused before anything is read, and left as it was.
    void valuesIntoTheReadingLog()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"),
                           QStringLiteral("3"), QStringLiteral("--factory-number"), QStringLiteral("9001")}));
        const QString link = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
        const QString path = dir.filePath(QStringLiteral("readings.mv3log"));
        const Run run = RunCtl({QStringLiteral("values"), QStringLiteral("--every"), QStringLiteral("1"), QStringLiteral("--for"),
                                QStringLiteral("2"), QStringLiteral("--log"), path, QStringLiteral("--config"), Config(dir),
                                QStringLiteral("--tcp"), link});
        QCOMPARE(run.code, 0);
        const int rows = int(run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size()) - 1;
        {
            ReadingLog log;
            QString error;
            QVERIFY2(log.Open(path, &error), qPrintable(error));
            QCOMPARE(log.ReadingCount(), qint64(rows));
            QVERIFY(!log.Readings(9001, {}, 0, UINT32_MAX).isEmpty());
        }
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        WriteFile(text, "not a log\n");
        const Run refused = RunCtl({QStringLiteral("values"), QStringLiteral("--log"), text, QStringLiteral("--config"),
                                    Config(dir), QStringLiteral("--tcp"), link});
        QCOMPARE(refused.code, 1);
        QVERIFY(refused.out.isEmpty());
        QVERIFY2(refused.err.contains(QStringLiteral("nėra reikšmių žurnalas")), qPrintable(refused.err));
        QFile f(text);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("not a log\n"));
    }

    // values --every judges the watch rules: those of the window's file (MV3_WATCH_RULES here) or
    // of --rules FILE; a rule broken is said on standard error once, not with every cycle. A rules
    // file named that cannot be taken stops the command before anything is read.
    void valuesWatchRules()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"),
                           QStringLiteral("2"), QStringLiteral("--factory-number"), QStringLiteral("9002")}));
        const QStringList common{QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"),
                                 QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())};
        const QString rules = dir.filePath(QStringLiteral("rules.json"));
        WriteFile(rules, R"({"format":1,"converters":{"9002":[{"kind":"range","value":"energy1","max":0,"meters":[2]}]}})");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MV3_WATCH_RULES"), rules);
        const QStringList watch{QStringLiteral("values"), QStringLiteral("--every"), QStringLiteral("1"), QStringLiteral("--for"),
                                QStringLiteral("3")};
        const Run byDefault = RunCtl(watch + common, 60000, env);
        QCOMPARE(byDefault.code, 0);
        QCOMPARE(byDefault.err.count(QStringLiteral("taisyklė pažeista")), 1);
        QVERIFY2(!byDefault.err.contains(QStringLiteral("pažeista taisyklė")), qPrintable(byDefault.err));   // said once a line
        QVERIFY2(byDefault.err.contains(QStringLiteral("taisyklė pažeista: skaitiklis 2 (")), qPrintable(byDefault.err));
        QVERIFY(byDefault.err.contains(QStringLiteral("Energija 1 daugiau nei 0")));
        // Another file named: its rules, not the window's.
        const QString none = dir.filePath(QStringLiteral("none.json"));
        WriteFile(none, R"({"format":1,"converters":{}})");
        const Run named = RunCtl(watch + common + QStringList{QStringLiteral("--rules"), none}, 60000, env);
        QCOMPARE(named.code, 0);
        QVERIFY2(!named.err.contains(QStringLiteral("taisyklė")), qPrintable(named.err));
        WriteFile(none, "{not json");
        const Run broken = RunCtl(watch + common + QStringList{QStringLiteral("--rules"), none}, 60000, env);
        QCOMPARE(broken.code, 1);
        QVERIFY(broken.out.isEmpty());
        QVERIFY2(broken.err.contains(QStringLiteral("ne stebėjimo taisyklių failas")), qPrintable(broken.err));
        const Run once = RunCtl(QStringList{QStringLiteral("values"), QStringLiteral("--rules"), rules} + common, 60000, env);
        QCOMPARE(once.code, 64);
    }

    // A fleet watched: each converter's rows go into its own file as they come.
    void fleetValuesGoIntoAFileEach()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                           QStringLiteral("2")},
                          2));
        const QList<quint16> ports = sim.FleetPorts();
        const QString inventory = dir.filePath(QStringLiteral("fleet.csv"));
        WriteFile(inventory, QStringLiteral("east,tcp:127.0.0.1:%1\nwest,tcp:127.0.0.1:%2\n").arg(ports[0]).arg(ports[1]).toUtf8());
        const QString out = dir.filePath(QStringLiteral("values"));
        const Run run = RunCtl({QStringLiteral("values"), QStringLiteral("--every"), QStringLiteral("1"), QStringLiteral("--for"),
                                QStringLiteral("2"), QStringLiteral("--config"), Config(dir), QStringLiteral("--inventory"),
                                inventory, QStringLiteral("--out"), out});
        QCOMPARE(run.code, 0);
        for (const QString &name : {QStringLiteral("east"), QStringLiteral("west")}) {
            QFile file(QDir(out).filePath(name + QStringLiteral(".csv")));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            QVERIFY(lines.size() >= 2);
            QVERIFY(lines.first().contains(QStringLiteral("Nuskaitymo laikas")));
        }
    }

    // search --adopt: the meters found, taken by the converter as its list (read back to tell).
    void searchAndAdopt()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"),
                           QStringLiteral("2"), QStringLiteral("--pool"), QStringLiteral("7"), QStringLiteral("--search-seconds"),
                           QStringLiteral("1")}));
        const Run run = RunCtl({QStringLiteral("search"), QStringLiteral("--adopt"), QStringLiteral("--config"), Config(dir),
                                QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.outBytes.startsWith("Eil. Nr."), run.outBytes.left(20).toHex().constData());   // no byte order mark
        const QStringList lines = run.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 2, qPrintable(run.out));
        const Run read = RunCtl({QStringLiteral("read"), QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"),
                                 QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())});
        QCOMPARE(int(ProfileFromJson(read.out.toUtf8()).profile->meters->size()), int(lines.size() - 1));
    }

    // backup of a fleet: one folder per converter, a new file only when something changed.
    void backupKeepsHistory()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                           QStringLiteral("2"), QStringLiteral("--factory-number"), QStringLiteral("5000")},
                          2));
        const QList<quint16> ports = sim.FleetPorts();
        const QString inventory = dir.filePath(QStringLiteral("fleet.csv"));
        WriteFile(inventory, QStringLiteral("north,tcp:127.0.0.1:%1\nsouth,tcp:127.0.0.1:%2\n").arg(ports[0]).arg(ports[1]).toUtf8());
        const QString store = dir.filePath(QStringLiteral("store"));
        const QStringList command{QStringLiteral("backup"), QStringLiteral("--config"), Config(dir),
                                  QStringLiteral("--inventory"), inventory, QStringLiteral("--store"), store};
        const Run first = RunCtl(command);
        QCOMPARE(first.code, 0);
        QVERIFY(first.out.contains(QStringLiteral("5000")) && first.out.contains(QStringLiteral("5001")));
        QTest::qWait(1100);   // backups are named by the second
        const Run second = RunCtl(command);
        QCOMPARE(second.code, 0);
        QVERIFY2(second.out.contains(QStringLiteral("nepakeista")), qPrintable(second.out));
        QCOMPARE(QDir(store).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
        const Run history = RunCtl({QStringLiteral("history"), QStringLiteral("north"), QStringLiteral("--store"), store});
        QCOMPARE(history.code, 0);
        QCOMPARE(history.out.trimmed().split(QLatin1Char('\n')).size(), 1);
    }

    // backup says what changed as the read-back found it: the older backup's value, then the
    // converter's now.
    void backupTellsBeforeAndNow()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--poll-period"),
                           QStringLiteral("600")}));
        const QStringList command{QStringLiteral("backup"), QStringLiteral("--store"), dir.filePath(QStringLiteral("store")),
                                  QStringLiteral("--config"), Config(dir), QStringLiteral("--tcp"),
                                  QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())};
        QCOMPARE(RunCtl(command).code, 0);
        BareTcpClient client;
        QVERIFY(client.Connect(sim.TcpPort()));
        QVERIFY(client.Exchange(1, WriteRequestPdu(501, QByteArray("\x07\x08", 2))));   // 1800 s
        const Run changed = RunCtl(command);
        QCOMPARE(changed.code, 0);
        const QStringList lines = changed.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);   // the file, the header, the one value
        QVERIFY2(lines[1].indexOf(QStringLiteral("Anksčiau")) < lines[1].indexOf(QStringLiteral("Dabar")), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(QStringLiteral("Apklausos periodas")), qPrintable(lines[2]));
        QVERIFY2(lines[2].indexOf(QStringLiteral("600 s")) < lines[2].indexOf(QStringLiteral("1800 s")), qPrintable(lines[2]));
        QCOMPARE(lines[2].indexOf(QStringLiteral("1800 s")), lines[1].indexOf(QStringLiteral("Dabar")));
    }

    // A converter that cannot be reached, or a line that says nothing: exit 1 with the reason, and
    // nothing on standard output that a script could take for the converter's.
    void unreachableOrSilentConvertersFail_data()
    {
        QTest::addColumn<QStringList>("link");
        QTest::addColumn<QString>("reason");
        // In words, not another system's error number.
        QTest::newRow("refused") << QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(UnusedPort())}
                                 << "ryšys atmestas";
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

    // mv3sim as shipped answers unit 1 over TCP; mv3ctl's default unit is another. Nothing answers:
    // mv3ctl says at once which unit it asked where and how to give the right one, rather than
    // reading on until a whole configuration fails.
    void tcpUnitThatNothingAnswersIsNamed_data()
    {
        QTest::addColumn<bool>("pymodbus");
        QTest::newRow("mv3sim") << false;
        QTest::newRow("pymodbus at unit 1") << true;
    }

    void tcpUnitThatNothingAnswersIsNamed()
    {
        QFETCH(bool, pymodbus);
        QTemporaryDir dir;
        TcpPeerAtUnitOne peer;
        QString error;
        QVERIFY2(peer.Start(pymodbus, &error), qPrintable(error));
        const quint16 port = peer.port;
        const QString place = QStringLiteral("127.0.0.1:%1").arg(port);
        // No settings file yet: a fresh account.
        QProcessEnvironment fresh = QProcessEnvironment::systemEnvironment();
        fresh.insert(QStringLiteral("HOME"), dir.path());
        fresh.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        // Bounded well below the old reading on (about 12 s): the first request's time-out decides.
        const Run run = RunCtl({QStringLiteral("read"), QStringLiteral("--timeout"), QStringLiteral("500"),
                                QStringLiteral("--tcp"), place},
                               3000, fresh);
        QCOMPARE(run.code, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(place) && run.err.contains(QStringLiteral("(unit id) 254"))
                     && run.err.contains(QStringLiteral("--unit")),
                 qPrintable(run.err));
        // The unit it gives works.
        const Run right = RunCtl({QStringLiteral("read"), QStringLiteral("--tcp"), place, QStringLiteral("--unit"),
                                  QStringLiteral("1")},
                                 60000, fresh);
        QCOMPARE(right.code, 0);
        QVERIFY(!right.out.isEmpty());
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
        const QList<quint16> ports = sim.FleetPorts();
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
        QVERIFY2(run.out.contains(QStringLiteral("ryšys atmestas")), qPrintable(run.out));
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

    // A watch (values --every) ends on SIGTERM or SIGINT as a finished one does: the rows of the
    // cycles done, whole, and success. Sent once the first cycle's rows are out, so the watch is
    // cycling and waiting for its next turn (its timer the only thing due).
    void stopSignalEndsAWatchCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void stopSignalEndsAWatchCleanly()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"),
                           QStringLiteral("3")}));
        QProcess ctl;
        ctl.start(CtlPath(), {QStringLiteral("--lang"), QStringLiteral("lt"), QStringLiteral("values"),
                              QStringLiteral("--every"), QStringLiteral("60"), QStringLiteral("--config"), Config(dir),
                              QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())});
        QVERIFY(ctl.waitForStarted(5000));
        QByteArray out;
        // The header and the first cycle's rows.
        QTRY_VERIFY_WITH_TIMEOUT((out += ctl.readAllStandardOutput()).count('\n') >= 2, 20000);
        ::kill(pid_t(ctl.processId()), signal);
        QVERIFY(ctl.waitForFinished(10000));
        out += ctl.readAllStandardOutput();
        QCOMPARE(ctl.exitStatus(), QProcess::NormalExit);
        QVERIFY2(ctl.exitCode() == 0, ctl.readAllStandardError().constData());
        QVERIFY2(out.startsWith("Eil. Nr.;") && out.endsWith("\r\n"), out.constData());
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
        const QList<quint16> ports = sim.FleetPorts();
        QByteArray csv;
        for (int i = 0; i < ports.size(); ++i)
            csv += QStringLiteral("sub-%1,tcp:127.0.0.1:%2\n").arg(i + 1).arg(ports[i]).toUtf8();
        const QString inventory = dir.filePath(QStringLiteral("fleet.csv"));
        WriteFile(inventory, csv);
        QProcess ctl;
        ctl.start(CtlPath(), {QStringLiteral("--lang"), QStringLiteral("lt"), QStringLiteral("diagnostics"), QStringLiteral("--config"), Config(dir),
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
