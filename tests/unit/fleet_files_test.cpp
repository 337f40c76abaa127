// A fleet's inventory, the backup store and the audit log of writes.
#include "core/audit_log.h"
#include "ctl/backup_store.h"
#include "ctl/inventory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

// The profiles built here differ only in their poll period, so successive Keep calls in the backup
// test change exactly one group. The factory number matches the one passed to Keep.
ConverterProfile SampleProfile(int period)
{
    ConverterProfile p;
    p.identity = ProfileIdentity{QStringLiteral("2.05"), 30512345};
    p.floatLayout = 0;
    p.address = 1;
    p.pollTimes = ProfilePollTimes{period, 2};
    p.mbusLine = ProfileMbusLine{5, 3};
    p.restartPeriod = 3600;
    p.meters = std::vector<ProfileMeter>{};
    return p;
}

} // namespace

class FleetFilesTest : public QObject {
    Q_OBJECT

private slots:
    // A row holds raw file bytes, then the entries taken in file order as name|link|unit ("-" for
    // no unit), then the 1-based numbers of the refused lines.
    void inventoryLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("taken");     // name|link|unit
        QTest::addColumn<QList<int>>("refusedLines");

        // A port given in the link is kept. A tcp link without one reads back with port 502.
        // Serial links carry no port.
        QTest::newRow("tcp, serial, unit, default port")
            << QByteArray("Katiline 1,tcp:127.0.0.1:1502,7\nKatiline 2,serial:/dev/ttyUSB0\nKatiline 3,tcp:localhost\n")
            << QStringList{"Katiline 1|tcp:127.0.0.1:1502|7", "Katiline 2|serial:/dev/ttyUSB0|-",
                           "Katiline 3|tcp:localhost:502|-"}
            << QList<int>{};
        // The byte order mark and the header line yield neither an entry nor a problem. The quotes
        // let the name contain the ';' separator, and CRLF does not reach the last cell.
        QTest::newRow("BOM, CRLF, header, semicolons, quoted name with the separator")
            << QByteArray("\xEF\xBB\xBFname;link;unit\r\n\"Šilumos punktas; Nr. 2\";tcp:127.0.0.2;3\r\n")
            << QStringList{QStringLiteral("Šilumos punktas; Nr. 2|tcp:127.0.0.2:502|3")} << QList<int>{};
        QTest::newRow("bad lines refused by number, the rest stand")
            << QByteArray("a,tcp:127.0.0.1\n"
                          "b,udp:127.0.0.1\n"              // 2: unknown link
                          "c,tcp:127.0.0.256\n"            // 3: part past 255 (no wrap-around)
                          "d,tcp:127.0.0.1:70000\n"        // 4: port
                          "A,tcp:127.0.0.3\n"              // 5: a duplicate name (case aside)
                          "e,tcp:127.0.0.1,300\n"          // 6: unit
                          "f\n"                            // 7: no link
                          "g,serial:\n"                    // 8: no device
                          "h,tcp:127.1\n"                  // 9: not four parts
                          "# a comment,tcp:127.0.0.9\n"
                          "i,tcp:[::1]\n"                  // 11: not a host
                          "j,tcp:127.0.0.4,1,extra\n")     // 12: too many cells
            << QStringList{"a|tcp:127.0.0.1:502|-"} << QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 11, 12};
    }

    // Each entry is rebuilt into the same name|link|unit text the rows use. The comparison
    // therefore checks order and the form LinkText gives. Each problem must also carry a message,
    // not just a line number.
    void inventoryLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, taken);
        QFETCH(QList<int>, refusedLines);
        const Inventory inventory = ParseInventory(file);
        QStringList got;
        for (const InventoryEntry &e : inventory.entries)
            got << e.name + u'|' + e.LinkText() + u'|' + (e.unit ? QString::number(*e.unit) : QStringLiteral("-"));
        QCOMPARE(got, taken);
        QList<int> lines;
        for (const InventoryProblem &p : inventory.problems) {
            lines << p.line;
            QVERIFY(!p.text.isEmpty());
        }
        QCOMPARE(lines, refusedLines);
    }

    void inventoryThatIsNoText()
    {
        const Inventory inventory = ParseInventory(QByteArray("a,tcp:127.0.0.1\n\xFF\xFE\x00", 19));
        QVERIFY(inventory.entries.isEmpty());
        QCOMPARE(inventory.problems.size(), 1);
        QCOMPARE(inventory.problems.first().line, 0);
    }

    // A backup only when something changed, what changed, a renamed converter keeping its history,
    // and a history found by name or factory number.
    void backupsKeepTheirHistory()
    {
        QTemporaryDir dir;
        BackupStore store(dir.filePath(QStringLiteral("store")));
        const QDateTime t0(QDate(2026, 12, 1), QTime(8, 0, 0));

        // A first Keep into an empty store writes and reports first. The folder is the name with
        // '/' as '-', followed by _ and the factory number. The file name is the time with '-' in
        // place of ':'.
        BackupOutcome first = store.Keep(QStringLiteral("Katilinė/1"), 30512345, SampleProfile(60), t0);
        QVERIFY2(first.error.isEmpty(), qPrintable(first.error));
        QVERIFY(first.written && first.first);
        QVERIFY(first.path.contains(QStringLiteral("Katilinė-1_30512345/2026-12-01T08-00-00.json")));

        // An unchanged profile a day later writes nothing. The outcome still points at the
        // existing backup and lists no changes.
        BackupOutcome same = store.Keep(QStringLiteral("Katilinė/1"), 30512345, SampleProfile(60), t0.addDays(1));
        QVERIFY(!same.written && !same.first);
        QCOMPARE(same.path, first.path);
        QVERIFY(same.changes.isEmpty());

        // Renamed in the inventory; the poll period changed.
        BackupOutcome changed = store.Keep(QStringLiteral("K1"), 30512345, SampleProfile(120), t0.addDays(2));
        // The one change shows the old poll value under inFile and the new one under inConverter.
        // The backup goes to a folder under the new name.
        QVERIFY(changed.written);
        QCOMPARE(changed.changes.size(), 1);
        QVERIFY(changed.changes.first().inFile.contains(QStringLiteral("60")));
        QVERIFY(changed.changes.first().inConverter.contains(QStringLiteral("120")));
        QVERIFY(changed.path.contains(QStringLiteral("/K1_30512345/")));

        // Two backups in one second do not overwrite each other.
        BackupOutcome again = store.Keep(QStringLiteral("K1"), 30512345, SampleProfile(90), t0.addDays(2));
        // Both backups carry the same time, so Keep must pick a distinct path rather than
        // overwrite.
        QVERIFY(again.written);
        QVERIFY(again.path != changed.path);

        // All three backups are found by the new name or by the factory number, including the one
        // in the old name's folder. An unknown name finds none.
        QCOMPARE(store.History(QStringLiteral("K1")).size(), 3);
        QCOMPARE(store.History(QStringLiteral("30512345")).size(), 3);
        QVERIFY(store.History(QStringLiteral("nobody")).isEmpty());
        // The name lookup ignores case. The first entry returned is the earliest backup, the one
        // at t0.
        const QList<BackupEntry> history = store.History(QStringLiteral("k1"));
        QCOMPARE(history.first().at, t0);
    }

    void backupIntoAStoreThatCannotBeWritten()
    {
        QTemporaryDir dir;
        const QString blocked = dir.filePath(QStringLiteral("file"));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A regular file sits where the store's parent directory must be, so creating the store
        // fails whatever the permissions. Keep is called here without a time argument.
        BackupStore store(blocked + QStringLiteral("/store"));
        const BackupOutcome outcome = store.Keep(QStringLiteral("a"), 1, SampleProfile(60));
        // The failure comes back in the outcome: nothing is written and an error text is given.
        QVERIFY(!outcome.written);
        QVERIFY(!outcome.error.isEmpty());
    }

    // Lines appended, read back in order, a torn line skipped and counted, --since.
    void auditLogAppendsAndReads()
    {
        QTemporaryDir dir;
        // The sub directory does not exist yet, so the first Append must create it.
        AuditLog log(dir.filePath(QStringLiteral("sub/audit.jsonl")));
        const QDateTime t0(QDate(2026, 12, 13), QTime(10, 0, 0));
        for (int i = 0; i < 3; ++i) {
            AuditRecord r;
            r.time = t0.addSecs(60 * i);
            r.program = QStringLiteral("mv3ctl");
            r.factory = 30512345;
            r.link = QStringLiteral("tcp:127.0.0.1:502 unit 1");
            r.group = QStringLiteral("pollTimes");
            r.oldValue = QStringLiteral("60 s, 2 s");
            // The quotes and line break must be escaped, or the record would split across lines
            // and be read back wrong.
            r.newValue = QStringLiteral("\"quoted\"\nand a line break");
            r.outcome = i == 2 ? QStringLiteral("refused") : QStringLiteral("confirmed");
            // Every call is compared with QString(), so Append gives an empty string when it
            // succeeds.
            QCOMPARE(log.Append(r), QString());
        }
        {
            QFile torn(log.Path());
            QVERIFY(torn.open(QIODevice::WriteOnly | QIODevice::Append));
            // A write with no line ending imitates an append cut off part way.
            torn.write("{\"time\":\"2026-12-13T10:");
        }
        // Read skips the torn line and counts it in unreadable. It returns records in append
        // order. The user is filled in although no record set it.
        const AuditLog::ReadResult all = log.Read();
        QCOMPARE(all.records.size(), 3);
        QCOMPARE(all.unreadable, 1);
        QCOMPARE(all.records.at(0).newValue, QStringLiteral("\"quoted\"\nand a line break"));
        QCOMPARE(all.records.at(2).outcome, QStringLiteral("refused"));
        QVERIFY(!all.records.at(0).user.isEmpty());
        // The records at t0+60 and t0+120 are kept, so a record exactly at the given time counts.
        QCOMPARE(log.Read(t0.addSecs(60)).records.size(), 2);

        // A record written after the torn line stands on a line of its own.
        AuditRecord late;
        late.outcome = QStringLiteral("no answer");
        // If the new line were glued to the torn fragment, the count below would be 3 and the
        // record lost. Four records with still one unreadable line show Append started a fresh
        // line.
        QCOMPARE(log.Append(late), QString());
        const AuditLog::ReadResult after = log.Read();
        QCOMPARE(after.records.size(), 4);
        QCOMPARE(after.unreadable, 1);
        QCOMPARE(after.records.last().outcome, QStringLiteral("no answer"));
    }

    // Cron and services start a program without USER and LOGNAME: the line names the account.
    void auditUserWithoutTheEnvironment()
    {
        // The three variables are saved and cleared. Only those that had been set are restored,
        // since isNull tells an unset variable from an empty one.
        const char *names[] = {"USER", "USERNAME", "LOGNAME"};
        QList<QByteArray> kept;
        for (const char *name : names) {
            kept << qgetenv(name);
            qunsetenv(name);
        }
        QTemporaryDir dir;
        AuditLog log(dir.filePath(QStringLiteral("audit.jsonl")));
        AuditRecord r;
        r.outcome = QStringLiteral("confirmed");
        QCOMPARE(log.Append(r), QString());
        const QString user = log.Read().records.value(0).user;
        // The environment is restored before the checks on user, so a failing check does not leave
        // the variables cleared.
        for (int i = 0; i < 3; ++i) {
            if (!kept[i].isNull())
                qputenv(names[i], kept[i]);
        }
#ifdef Q_OS_WIN
        // On Windows the name is only required to be neither empty nor "?".
        QVERIFY(!user.isEmpty() && user != u"?");
#else
        // The expected name is the effective uid's account in the password database, so the
        // environment plays no part in it.
        const passwd *account = getpwuid(geteuid());
        QVERIFY(account);
        QCOMPARE(user, QString::fromLocal8Bit(account->pw_name));
#endif
    }
};

QTEST_GUILESS_MAIN(FleetFilesTest)
#include "fleet_files_test.moc"
