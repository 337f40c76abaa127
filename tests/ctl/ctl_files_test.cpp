// mv3ctl's commands that work on files alone: diff, history, audit; its command line.
#include "core/audit_log.h"
#include "ctl/backup_store.h"
#include "core/converter_profile.h"
#include "ctl_run.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = CtlRun;

Run Ctl(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return RunCtlProcess(arguments, 20000, env);
}

ConverterProfile Profile(int period)
{
    ConverterProfile p;
    p.floatLayout = 1;
    p.pollTimes = ProfilePollTimes{period, 2};
    p.restartPeriod = 3600;
    return p;
}

QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

} // namespace

class CtlFilesTest : public QObject {
    Q_OBJECT

private slots:
    void diffOfTwoProfiles()
    {
        QTemporaryDir dir;
        const QString a = Write(dir, QStringLiteral("a.json"), ProfileToJson(Profile(60)));
        const QString same = Write(dir, QStringLiteral("same.json"), ProfileToJson(Profile(60)));
        const QString b = Write(dir, QStringLiteral("b.json"), ProfileToJson(Profile(120)));
        const QString broken = Write(dir, QStringLiteral("broken.json"), "{\"format\": 1, \"pollTimes\": [");

        const Run equal = Ctl({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("diff"), a, same});
        QCOMPARE(equal.code, 0);
        QCOMPARE(equal.out.trimmed(), QStringLiteral("No differences."));

        const Run differ = Ctl({QStringLiteral("diff"), a, b, QStringLiteral("--lang=lt")});
        QCOMPARE(differ.code, 2);
        const QStringList lines = differ.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).contains(QStringLiteral("a.json")) && lines.at(0).contains(QStringLiteral("b.json")));
        QVERIFY(lines.at(1).contains(QStringLiteral("60")) && lines.at(1).contains(QStringLiteral("120")));

        const Run bad = Ctl({QStringLiteral("diff"), a, broken});
        QCOMPARE(bad.code, 1);
        QVERIFY(bad.err.contains(QStringLiteral("broken.json")));
        QCOMPARE(Ctl({QStringLiteral("diff"), a, dir.filePath(QStringLiteral("none.json"))}).code, 1);
        QCOMPARE(Ctl({QStringLiteral("diff"), a}).code, 64);
    }

    void historyOfABackedUpConverter()
    {
        QTemporaryDir dir;
        BackupStore store(dir.filePath(QStringLiteral("store")));
        const QDateTime t0(QDate(2026, 12, 1), QTime(8, 0, 0));
        QVERIFY(store.Keep(QStringLiteral("Katilinė 1"), 305, Profile(60), t0).written);
        QVERIFY(store.Keep(QStringLiteral("Katilinė 1"), 305, Profile(90), t0.addDays(1)).written);
        const Run run = Ctl({QStringLiteral("history"), QStringLiteral("--store"), dir.filePath(QStringLiteral("store")),
                             QStringLiteral("Katilinė 1")});
        QCOMPARE(run.code, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("2026-12-01 08:00:00")));
        QCOMPARE(Ctl({QStringLiteral("history"), QStringLiteral("--store"), dir.filePath(QStringLiteral("store")),
                      QStringLiteral("nobody")})
                     .code,
                 1);
    }

    void auditSinceADate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("audit.jsonl"));
        AuditLog log(path);
        for (int day = 1; day <= 3; ++day) {
            AuditRecord r;
            r.time = QDateTime(QDate(2026, 12, day), QTime(9, 0));
            r.factory = 305;
            r.group = QStringLiteral("pollTimes");
            r.newValue = QString::number(day * 10);
            r.outcome = QStringLiteral("confirmed");
            QCOMPARE(log.Append(r), QString());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MV3_AUDIT_LOG"), path);
        const Run all = Ctl({QStringLiteral("audit")}, env);
        QCOMPARE(all.code, 0);
        QCOMPARE(all.out.split(u'\n', Qt::SkipEmptyParts).size(), 4);   // header and three
        const Run since = Ctl({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("2026-12-02")}, env);
        QCOMPARE(since.out.split(u'\n', Qt::SkipEmptyParts).size(), 3);
        QCOMPARE(Ctl({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("yesterday")}, env).code, 64);
    }

    void mbusDecode()
    {
        // A whole short frame (REQ_UD2 to address 1), from arguments with and without blanks.
        const Run whole = Ctl({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("mbus-decode"),
                               QStringLiteral("10 5B"), QStringLiteral("01 5C16")});
        QCOMPARE(whole.code, 0);
        QVERIFY(whole.out.contains(QStringLiteral("short frame")));
        // A long frame cut short: decoded as far as it goes, the rest named, status 2.
        const Run cut = Ctl({QStringLiteral("mbus-decode"), QStringLiteral("--json"), QStringLiteral("6803036808017216")});
        QCOMPARE(cut.code, 2);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(cut.out.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(doc.isObject());
        // From standard input.
        QProcess process;
        process.start(QDir(qEnvironmentVariable("MV3_BIN_DIR")).filePath(QStringLiteral("mv3ctl")),
                      {QStringLiteral("mbus-decode")});
        QVERIFY(process.waitForStarted(5000));
        process.write("E5\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        // Not hex, or an odd number of digits.
        QCOMPARE(Ctl({QStringLiteral("mbus-decode"), QStringLiteral("68 0G")}).code, 64);
        QCOMPARE(Ctl({QStringLiteral("mbus-decode"), QStringLiteral("E")}).code, 64);
    }

    void commandLine()
    {
        const Run help = Ctl({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains(QStringLiteral("Usage: mv3ctl")));
        const Run own = Ctl({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("diff"), QStringLiteral("--help")});
        QCOMPARE(own.code, 0);
        QVERIFY(own.out.startsWith(QStringLiteral("Usage: mv3ctl diff")));
        QCOMPARE(Ctl({QStringLiteral("frobnicate")}).code, 64);
        QCOMPARE(Ctl({}).code, 64);
        QCOMPARE(Ctl({QStringLiteral("--lang"), QStringLiteral("xx"), QStringLiteral("diff")}).code, 64);
    }
};

QTEST_GUILESS_MAIN(CtlFilesTest)
#include "ctl_files_test.moc"
