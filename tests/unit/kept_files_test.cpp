// Files the tool keeps are whole or absent, and every failure is told with its reason: a full
// disk, a read-only disk, a device in place of a file; the audit log tried before a write; the
// backup store's order within one second; an inventory whose names meet in one file name.
#include "core/audit_log.h"
#include "core/file_access.h"
#include "core/ini_file.h"
#include "ctl/backup_store.h"
#include "ctl/fleet_runner.h"
#include "ctl/inventory.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

ConverterProfile Profile(int period)
{
    ConverterProfile p;
    p.identity = ProfileIdentity{QStringLiteral("2.05"), 30512345};
    p.pollTimes = ProfilePollTimes{period, 2};
    p.meters = std::vector<ProfileMeter>{};
    return p;
}

QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

const QString DiskFull = QStringLiteral("diske nebeliko vietos");

} // namespace

class KeptFilesTest : public QObject {
    Q_OBJECT
private slots:
    // On a full disk nothing appears under the final name, an older file stays as it was, and the
    // reason is the disk. Small files fit the write buffer: the failure comes only at the flush.
    void aFullDiskKeepsNothingUnderTheFinalName_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small (buffered)") << 100;
        QTest::newRow("large") << 200 * 1024;
    }
    void aFullDiskKeepsNothingUnderTheFinalName()
    {
        QFETCH(int, size);
        SmallDisk disk(128);
        if (!disk.Problem().isEmpty())
            QSKIP(qPrintable(disk.Problem()));
        const QString older = disk.Path(QStringLiteral("older.json"));
        QCOMPARE(WriteOperatorFile(older, "as it was"), QString());
        disk.Fill();

        const QByteArray bytes(size, 'x');
        const QString fresh = disk.Path(QStringLiteral("fresh.json"));
        const QString error = WriteOperatorFile(fresh, bytes);
        QVERIFY2(error.contains(DiskFull), qPrintable(error));
        QVERIFY(!QFileInfo::exists(fresh));
        QVERIFY2(WriteOperatorFile(older, bytes).contains(DiskFull), "an older file replaced on a full disk");
        QCOMPARE(Bytes(older), QByteArray("as it was"));
        // No temporary file is left behind.
        QCOMPARE(QDir(disk.Path(QString())).entryList(QDir::Files).size(), 1);

        // The settings file alike.
        IniFile ini;
        ini.WriteString(QStringLiteral("SERIAL"), QStringLiteral("Adresas"), QStringLiteral("1"));
        QVERIFY(!ini.Save(disk.Path(QStringLiteral("konfig.ini"))));
        QVERIFY2(ini.errorString().contains(DiskFull), qPrintable(ini.errorString()));
        QVERIFY(!QFileInfo::exists(disk.Path(QStringLiteral("konfig.ini"))));

        // A backup that failed is not in the store's history.
        BackupStore store(disk.Path(QStringLiteral("store")));
        disk.Free();
        QVERIFY(QDir().mkpath(disk.Path(QStringLiteral("store/K1_30512345"))));
        disk.Fill();
        const BackupOutcome kept = store.Keep(QStringLiteral("K1"), 30512345, Profile(60));
        QVERIFY(!kept.written);
        QVERIFY2(kept.error.contains(DiskFull), qPrintable(kept.error));
        QVERIFY(store.History(QStringLiteral("K1")).isEmpty());
    }

    void aReadOnlyDiskIsSaidSo()
    {
        SmallDisk disk(64);
        if (!disk.Problem().isEmpty())
            QSKIP(qPrintable(disk.Problem()));
        if (!disk.MakeReadOnly())
            QSKIP("cannot remount the tmpfs read-only");
        const QString error = WriteOperatorFile(disk.Path(QStringLiteral("a.csv")), "x");
        QVERIFY2(error.contains(QStringLiteral("tik skaitymui")), qPrintable(error));
    }

    void otherReasonsInTheOperatorsWords()
    {
        QTemporaryDir dir;
        const QString missing = WriteOperatorFile(dir.filePath(QStringLiteral("no/such/folder/a.json")), "x");
        QVERIFY2(missing.contains(QStringLiteral("aplanko")) && missing.contains(QStringLiteral("nėra")), qPrintable(missing));
        const QString folder = WriteOperatorFile(dir.path(), "x");
        QVERIFY2(folder.contains(QStringLiteral("tai aplankas")), qPrintable(folder));
    }

    // A device named as the output is written to, never replaced by a plain file (as root a
    // rename over /dev/null would do just that); one that takes nothing is told.
    void aDeviceIsWrittenNotReplaced()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")) || !QFile::exists(QStringLiteral("/dev/null")))
            QSKIP("needs /dev/full and /dev/null");
        const QString full = WriteOperatorFile(QStringLiteral("/dev/full"), QByteArray(100, 'x'));
        QVERIFY2(full.contains(DiskFull), qPrintable(full));
        QCOMPARE(WriteOperatorFile(QStringLiteral("/dev/null"), "x"), QString());
        QVERIFY(!QFileInfo(QStringLiteral("/dev/null")).isFile());
        QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
    }

    void standardOutputThatTakesNothingIsTold()
    {
        FILE *full = std::fopen("/dev/full", "w");
        if (!full)
            QSKIP("needs /dev/full");
        QString error;
        QVERIFY(!WriteStream(full, "a line\n", &error));
        std::fclose(full);
        QVERIFY2(error.contains(DiskFull), qPrintable(error));
    }

    // The audit log is tried before a write is sent: each way it cannot take a record is told, in
    // words, naming the log; a log that can take one is left as it was (nothing written).
    void auditLogTriedBeforeAWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a folder") << "folder" << "ne failas";
        QTest::newRow("a device that takes nothing") << "/dev/full" << "ne failas";
        QTest::newRow("a folder that cannot be made") << "under a file" << "nėra";
        QTest::newRow("a full disk") << "full" << "diske nebeliko vietos";
        QTest::newRow("a read-only disk") << "read-only" << "tik skaitymui";
        QTest::newRow("a file it can take") << "fine" << "";
    }
    void auditLogTriedBeforeAWrite()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        std::unique_ptr<SmallDisk> disk;
        QString path;
        if (kind == QLatin1String("folder")) {
            path = dir.path();
        } else if (kind == QLatin1String("/dev/full")) {
            if (!QFile::exists(kind))
                QSKIP("needs /dev/full");
            path = kind;
        } else if (kind == QLatin1String("under a file")) {
            QCOMPARE(WriteOperatorFile(dir.filePath(QStringLiteral("file")), "x"), QString());
            path = dir.filePath(QStringLiteral("file/sub/audit.jsonl"));
        } else if (kind == QLatin1String("full") || kind == QLatin1String("read-only")) {
            disk = std::make_unique<SmallDisk>(64);
            if (!disk->Problem().isEmpty())
                QSKIP(qPrintable(disk->Problem()));
            path = disk->Path(QStringLiteral("audit.jsonl"));
            if (kind == QLatin1String("full"))
                disk->Fill();
            else if (!disk->MakeReadOnly())
                QSKIP("cannot remount the tmpfs read-only");
        } else {
            path = dir.filePath(QStringLiteral("logs/audit.jsonl"));
        }
        const AuditLog log(path);
        const QString checked = log.Check();
        if (said.isEmpty()) {
            QCOMPARE(checked, QString());
            QCOMPARE(QFileInfo(path).size(), 0);
            return;
        }
        QVERIFY2(checked.contains(said), qPrintable(checked));
        QVERIFY2(checked.contains(QDir::toNativeSeparators(path)), qPrintable(checked));
        // A record that cannot go in is told alike, never taken for written.
        AuditRecord record;
        record.outcome = QStringLiteral("confirmed");
        const QString appended = log.Append(record);
        QVERIFY2(!appended.isEmpty(), qPrintable(kind));
        QVERIFY2(appended.contains(QDir::toNativeSeparators(path)), qPrintable(appended));
        QVERIFY(QFileInfo(QStringLiteral("/dev/full")).exists() && !QFileInfo(QStringLiteral("/dev/full")).isFile());
    }

    // Backups in one second: "-2", "-3", ... are newer than the first, also past "-9"; the newest
    // is what the next backup compares with, so an unchanged converter gets no new file.
    void backupsWithinOneSecondKeepTheirOrder()
    {
        QTemporaryDir dir;
        BackupStore store(dir.path());
        const QDateTime now(QDate(2026, 12, 13), QTime(10, 0, 0));
        for (int period = 1; period <= 11; ++period) {
            const BackupOutcome kept = store.Keep(QStringLiteral("K1"), 30512345, Profile(period), now);
            QVERIFY2(kept.written && kept.error.isEmpty(), qPrintable(kept.error));
        }
        const QList<BackupEntry> history = store.History(QStringLiteral("K1"));
        QCOMPARE(history.size(), 11);
        QVERIFY(history.first().path.endsWith(QStringLiteral("2026-12-13T10-00-00.json")));
        QVERIFY(history.at(1).path.endsWith(QStringLiteral("-2.json")));
        QVERIFY(history.last().path.endsWith(QStringLiteral("-11.json")));
        const BackupOutcome same = store.Keep(QStringLiteral("K1"), 30512345, Profile(11), now);
        QVERIFY2(!same.written && same.changes.isEmpty(), "the newest backup was not taken as the newest");
        QCOMPARE(store.History(QStringLiteral("K1")).size(), 11);
    }

    // Names that become one file name once made safe for a file system would overwrite each
    // other's output: the later line is refused, naming the earlier one.
    void namesThatMeetInOneFileNameAreRefused_data()
    {
        QTest::addColumn<QByteArray>("inventory");
        QTest::addColumn<QString>("refusedName");
        QTest::newRow("slash and backslash") << QByteArray("x/y,tcp:127.0.0.1\nx\\y,tcp:127.0.0.2\n") << "x\\y";
        QTest::newRow("dot and dot-dot") << QByteArray(".,tcp:127.0.0.1\n..,tcp:127.0.0.2\n") << "..";
        QTest::newRow("a name and its cleaned form") << QByteArray("a:b,tcp:127.0.0.1\na-b,tcp:127.0.0.2\n") << "a-b";
        QTest::newRow("a trailing dot") << QByteArray("K1,tcp:127.0.0.1\nK1.,tcp:127.0.0.2\n") << "K1.";
    }
    void namesThatMeetInOneFileNameAreRefused()
    {
        QFETCH(QByteArray, inventory);
        QFETCH(QString, refusedName);
        const Inventory parsed = ParseInventory(inventory);
        QCOMPARE(parsed.entries.size(), 1);
        QCOMPARE(parsed.problems.size(), 1);
        QCOMPARE(parsed.problems.first().line, 2);
        QVERIFY2(parsed.problems.first().text.contains(refusedName), qPrintable(parsed.problems.first().text));
    }

    // A fleet runs no more converters at once than the descriptors the process may open allow.
    void parallelWithinWhatTheProcessMayOpen()
    {
        QCOMPARE(ParallelWithinOpenFiles(1000, 256, 10), 71);
        QCOMPARE(ParallelWithinOpenFiles(16, 256, 10), 16);
        QCOMPARE(ParallelWithinOpenFiles(1000, 20, 10), 1);
        QCOMPARE(ParallelWithinOpenFiles(1000, 1 << 20, 10), 1000);
    }
};

QTEST_GUILESS_MAIN(KeptFilesTest)
#include "kept_files_test.moc"
