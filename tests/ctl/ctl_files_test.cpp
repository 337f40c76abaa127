// mv3ctl's commands that work on files alone: diff, history, audit; its command line.
#include "core/audit_log.h"
#include "ctl/backup_store.h"
#include "core/converter_profile.h"
#include "ctl_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = CtlRun;

// Runs mv3ctl with the given arguments through RunCtlProcess with a limit of 20000; the
// environment defaults to this process's own, and tests that need a different log path pass a copy
// with one variable added.
Run Ctl(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return RunCtlProcess(arguments, 20000, env);
}

// Builds a profile in which only the first poll time varies, so two profiles made with 60 and 120
// differ in exactly one field; the diff test relies on this when it expects one line of changes.
ConverterProfile Profile(int period)
{
    ConverterProfile p;
    p.floatLayout = 1;
    p.pollTimes = ProfilePollTimes{period, 2};
    p.restartPeriod = 3600;
    return p;
}

// Returns an empty string when the file can't be opened or fewer bytes than given were written, so
// a failed write shows up as a bad path in the later mv3ctl call.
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
        // The JSON stops inside an array, so the file exists but cannot be parsed; this separates
        // a read error from a missing file.
        const QString broken = Write(dir, QStringLiteral("broken.json"), "{\"format\": 1, \"pollTimes\": [");

        const Run equal = Ctl({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("diff"), a, same});
        QCOMPARE(equal.code, 0);
        QCOMPARE(equal.out.trimmed(), QStringLiteral("No differences."));

        // The language option comes after the positional arguments and in the "=" form, so options
        // are accepted in either place; the checks below look only at file names and numbers, so
        // they hold in any language.
        const Run differ = Ctl({QStringLiteral("diff"), a, b, QStringLiteral("--lang=lt")});
        // Status 2 means the profiles were read and differ, while 0 means equal and 1 means a file
        // could not be read.
        QCOMPARE(differ.code, 2);
        const QStringList lines = differ.out.split(u'\n', Qt::SkipEmptyParts);
        // One line names both files and one line shows the changed poll time, old and new.
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).contains(QStringLiteral("a.json")) && lines.at(0).contains(QStringLiteral("b.json")));
        QVERIFY(lines.at(1).contains(QStringLiteral("60")) && lines.at(1).contains(QStringLiteral("120")));

        const Run bad = Ctl({QStringLiteral("diff"), a, broken});
        QCOMPARE(bad.code, 1);
        QVERIFY(bad.err.contains(QStringLiteral("broken.json")));
        QCOMPARE(Ctl({QStringLiteral("diff"), a, dir.filePath(QStringLiteral("none.json"))}).code, 1);
        // Only one file given is a usage error, status 64.
        QCOMPARE(Ctl({QStringLiteral("diff"), a}).code, 64);
    }

    void historyOfABackedUpConverter()
    {
        QTemporaryDir dir;
        BackupStore store(dir.filePath(QStringLiteral("store")));
        const QDateTime t0(QDate(2026, 12, 1), QTime(8, 0, 0));
        // Two backups of the same converter a day apart with different profiles, so history must
        // list two entries.
        QVERIFY(store.Keep(QStringLiteral("Katilinė 1"), 305, Profile(60), t0).written);
        QVERIFY(store.Keep(QStringLiteral("Katilinė 1"), 305, Profile(90), t0.addDays(1)).written);
        const Run run = Ctl({QStringLiteral("history"), QStringLiteral("--store"), dir.filePath(QStringLiteral("store")),
                             QStringLiteral("Katilinė 1")});
        QCOMPARE(run.code, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // The first listed entry carries the earlier backup's time, so entries come oldest first.
        QVERIFY(lines.at(0).startsWith(QStringLiteral("2026-12-01 08:00:00")));
        // A converter with no backups in the store gives status 1, not an empty listing.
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
        // One record a day for three days, each at nine in the morning.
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
        // mv3ctl finds the log through this variable when no log path is given on its command
        // line.
        env.insert(QStringLiteral("MV3_AUDIT_LOG"), path);
        const Run all = Ctl({QStringLiteral("audit")}, env);
        QCOMPARE(all.code, 0);
        QCOMPARE(all.out.split(u'\n', Qt::SkipEmptyParts).size(), 4);   // header and three
        const Run since = Ctl({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("2026-12-02")}, env);
        // Records from the given day onwards plus the header: two records at nine on that day and
        // the next, so the bound includes the whole day.
        QCOMPARE(since.out.split(u'\n', Qt::SkipEmptyParts).size(), 3);
        // A --since value that is not a date is a usage error, status 64.
        QCOMPARE(Ctl({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("yesterday")}, env).code, 64);
    }

    // The chain of hashes: each way a line can be changed by hand is found, with the line named;
    // a log from before the chain and a line torn by a crash are no tampering.
    void auditVerify_data()
    {
        // Each edit is a verb and a 1-based line number, parsed in auditVerify; "named" is a text
        // the verdict must contain.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("named");   // what the verdict says ("" for intact)
        QTest::newRow("untouched") << "none" << 0 << "";
        QTest::newRow("a value changed") << "change 3" << 1 << " 4 eilutė neatitinka 3 eilutės";
        QTest::newRow("first line changed") << "change 1" << 1 << " 2 eilutė neatitinka 1 eilutės";
        QTest::newRow("a line removed") << "remove 2" << 1 << " 2 eilutė neatitinka 1 eilutės";
        QTest::newRow("first line removed") << "remove 1" << 1 << " 1 eilutė nepradeda";
        QTest::newRow("two lines swapped") << "swap 2" << 1 << " 2 eilutė neatitinka 1 eilutės";
        QTest::newRow("a line put in without hash") << "insert 3" << 1 << " 3 eilutė be grandinės";
        QTest::newRow("last line cut") << "cut" << 1 << "paskutinė (5) eilutė nukirsta";
        QTest::newRow("Windows line ends") << "crlf 2" << 1 << " 3 eilutė neatitinka 2 eilutės";
        QTest::newRow("older lines first") << "legacy" << 0 << "Pirmosios 2 eilutės";
        QTest::newRow("torn by a crash") << "torn" << 0 << "Nukirstų eilučių";
    }

    void auditVerify()
    {
        QFETCH(QString, edit);
        QFETCH(int, code);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("audit.jsonl"));
        // The legacy case writes two lines without a chain first, so the five chained appends that
        // follow bring the file to seven lines.
        if (edit == QLatin1String("legacy")) {
            // Two lines as the tool wrote them before the chain.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("{\"factory\":305,\"group\":\"pollTimes\",\"outcome\":\"confirmed\",\"time\":\"2026-11-30T09:00:00.000\"}\n"
                      "{\"factory\":305,\"group\":\"clock\",\"outcome\":\"confirmed\",\"time\":\"2026-11-30T09:01:00.000\"}\n");
        }
        AuditLog log(path);
        auto append = [&](int day) {
            AuditRecord r;
            r.time = QDateTime(QDate(2026, 12, day), QTime(9, 0));
            r.factory = 305;
            r.group = QStringLiteral("pollTimes");
            r.oldValue = QStringLiteral("60 s, 2 s");
            // Quotes and a newline inside the value make the hashed line depend on how the value
            // is escaped in JSON.
            r.newValue = QStringLiteral("„%1“ s\n\"").arg(day * 10);   // quotes and a newline in the value
            r.outcome = QStringLiteral("confirmed");
            return log.Append(r);
        };
        for (int day = 1; day <= 5; ++day) {
            QCOMPARE(append(day), QString());
            if (edit == QLatin1String("torn") && day == 3) {
                // A crash in the middle of a line: the next append closes it and goes on.
                QFile f(path);
                // In Append mode writes still go to the end after seeking to the start to read the
                // whole file.
                QVERIFY(f.open(QIODevice::ReadWrite | QIODevice::Append));
                QVERIFY(f.seek(0));
                // Dropping the final newline first makes the split's last element the third full
                // line rather than an empty one; its hash starts the partial line, which is left
                // without a newline.
                const QByteArray last = f.readAll().chopped(1).split('\n').constLast();
                f.write("{\"prev\":\"" + AuditLog::LineHash(last) + "\",\"fac");
            }
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArrayList lines = file.readAll().split('\n');
        file.close();
        // The file ends in a newline, so the split leaves one empty element; removing it makes
        // each index match a line.
        QCOMPARE(lines.takeLast(), QByteArray());
        const QStringList how = edit.split(u' ');
        // For "change 3" at is 2, the third line; edits without a number use 0, which they never
        // read.
        const int at = how.size() > 1 ? how.at(1).toInt() - 1 : 0;
        if (how.at(0) == QLatin1String("change"))
            lines[at].replace("confirmed", "differs");
        else if (how.at(0) == QLatin1String("remove"))
            lines.removeAt(at);
        else if (how.at(0) == QLatin1String("swap"))
            lines.swapItemsAt(at, at + 1);
        else if (how.at(0) == QLatin1String("insert"))
            lines.insert(at, "{\"factory\":305,\"group\":\"clock\",\"outcome\":\"confirmed\",\"time\":\"2026-12-01T10:00:00.000\"}");
        else if (how.at(0) == QLatin1String("crlf"))
            lines[at] += '\r';
        // The newline removed by the split is put back so an untouched file is rewritten byte for
        // byte.
        QByteArray bytes = lines.join('\n') + '\n';
        if (edit == QLatin1String("cut"))
            bytes.chop(5);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        const Run run = Ctl({QStringLiteral("--lang"), QStringLiteral("lt"), QStringLiteral("audit"), QStringLiteral("--log"), path,
                             QStringLiteral("--verify")});
        // On a wrong status the test message carries everything mv3ctl printed.
        QVERIFY2(run.code == code, qPrintable(run.out + run.err));
        if (!named.isEmpty())
            QVERIFY2(run.out.contains(named), qPrintable(run.out));
        // The records are read as ever, chained or not.
        if (code == 0)
            QCOMPARE(log.Read().records.size(), edit == QLatin1String("legacy") ? 7 : 5);
    }

    // The window and mv3ctl append at the same moment: every line still follows the one before.
    void auditAppendsFromTwoProcessesKeepTheChain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("audit.jsonl"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each child is this test program itself; the variable sends it into the appending branch
        // of main instead of the test run.
        env.insert(QStringLiteral("MV3_AUDIT_CHILD"), path);
        QList<QProcess *> children;
        for (int i = 0; i < 3; ++i) {
            auto *child = new QProcess(this);
            child->setProcessEnvironment(env);
            child->start(QCoreApplication::applicationFilePath(), QStringList{});
            children << child;
        }
        // Each child must finish with status 0, meaning all of its 100 appends returned no error.
        for (QProcess *child : children) {
            QVERIFY(child->waitForFinished(60000));
            QCOMPARE(child->exitCode(), 0);
            delete child;
        }
        // Three children of 100 appends each give 300 lines, and none may be left outside the
        // chain.
        const AuditLog::Verification checked = AuditLog(path).Verify();
        QVERIFY2(checked.Intact(), qPrintable(checked.Text(path)));
        QCOMPARE(checked.lines, 3 * 100);
        QCOMPARE(checked.unchained, 0);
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
        // mv3ctl is started directly from the directory in MV3_BIN_DIR so that its standard input
        // can be written; closing the write channel ends the input.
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
        // Help after a command prints that command's own usage with status 0.
        const Run own = Ctl({QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("diff"), QStringLiteral("--help")});
        QCOMPARE(own.code, 0);
        QVERIFY(own.out.startsWith(QStringLiteral("Usage: mv3ctl diff")));
        // An unknown command, no arguments at all and an unsupported --lang value each give status
        // 64.
        QCOMPARE(Ctl({QStringLiteral("frobnicate")}).code, 64);
        QCOMPARE(Ctl({}).code, 64);
        QCOMPARE(Ctl({QStringLiteral("--lang"), QStringLiteral("xx"), QStringLiteral("diff")}).code, 64);
    }
};

int main(int argc, char *argv[])
{
    // The application object must exist before the process id and the executable path are asked
    // for.
    QCoreApplication app(argc, argv);
    // One of several programs appending to one log at once.
    if (const QString path = qEnvironmentVariable("MV3_AUDIT_CHILD"); !path.isEmpty()) {
        const AuditLog log(path);
        for (int i = 0; i < 100; ++i) {
            AuditRecord r;
            // Each child names itself by its process id, so the lines from the three children
            // differ.
            r.program = QStringLiteral("child %1").arg(QCoreApplication::applicationPid());
            r.newValue = QString::number(i);
            r.outcome = QStringLiteral("confirmed");
            // Append returns an empty string on success; any error text ends the child with status
            // 1, which the parent's check of the exit code catches.
            if (!log.Append(r).isEmpty())
                return 1;
        }
        return 0;
    }
    // Without the variable the program runs the test slots as usual.
    CtlFilesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ctl_files_test.moc"
