// mv3ctl log-export: a stretch and meters of a reading log as CSV, as the window exports it.

#include "core/device_time.h"
#include "core/table_text.h"
#include "store/reading_log.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// Outcome of one mv3ctl run. The code stays -1 when the process does not finish in time or ends
// abnormally, so neither case can pass a check for exit 0 or 64.
struct Run {
    int code = -1;
    QByteArray out;
    QString err;
};

// Runs mv3ctl from the folder named by MV3_BIN_DIR, with "--lang lt" ahead of the given arguments,
// and waits up to 30 s. On a timeout it returns at once with empty output and code -1. Otherwise
// it collects standard output as bytes and standard error as UTF-8 text.
Run Ctl(const QStringList &arguments)
{
    QProcess process;
    // Lithuanian, as the window without a translator: the captions are compared below.
    process.start(QDir(qEnvironmentVariable("MV3_BIN_DIR")).filePath(QStringLiteral("mv3ctl")),
                  QStringList{QStringLiteral("--lang"), QStringLiteral("lt")} + arguments);
    Run run;
    if (!process.waitForFinished(30000))
        return run;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// 2026-03-01 10:00 on the converter's clock.
const uint32_t kStart = DateTimeToDeviceTime(WallClock(QDate(2026, 3, 1), QTime(10, 0)));

} // namespace

class LogExportTest : public QObject {
    Q_OBJECT
private slots:
    // The log holds 10 minutes × (2 converters × 3 meters + 1 meter of converter 307) = 70
    // readings. Each case's expected row count follows from that.
    void stretchAndMetersAsTheGridExports()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.sqlite"));
        {
            ReadingLog log;
            QString error;
            QVERIFY(log.Open(path, &error));
            // Two converters, three meters each, ten minutes.
            for (int minute = 0; minute < 10; ++minute) {
                QList<LoggedReading> cycle;
                for (uint32_t converter : {305u, 306u}) {
                    for (int m = 0; m < 3; ++m) {
                        // Every value of a reading is minute + 0.5, so the minute-9 row shows
                        // "9.50" in the last check below.
                        LoggedReading r{converter, m, QStringLiteral("1000000%1").arg(m), kStart + uint32_t(60 * minute), {}, 0};
                        r.values.fill(float(minute) + 0.5f);
                        if (minute == 9)
                            r.values[1] = std::numeric_limits<float>::infinity();
                        cycle << r;
                    }
                }
                // A third converter whose meter was replaced halfway: the same row, a new serial.
                cycle << LoggedReading{307, 0, minute < 5 ? QStringLiteral("2000000A") : QStringLiteral("2000000B"),
                                       kStart + uint32_t(60 * minute), {}, 0};
                // The log is closed when this block ends, before any mv3ctl process opens the same
                // file.
                QVERIFY(log.AppendCycle(cycle, &error));
            }
        }
        struct Case {
            const char *name;
            QStringList options;
            int rows;
        };
        // Meter numbers are 1-based: the meter stored as 1 is exported as "2". So "1,3" keeps two
        // of 305's meters (2 × 10 = 20). "2-3" keeps two meters of 305 and 306 (2 × 2 × 10 = 40);
        // 307 has only meter 1. The minute range is inclusive: 3 minutes × 7 readings = 21.
        const Case cases[] = {
            {"everything", {}, 70},
            {"a meter replaced: each reading once", {"--factory", "307"}, 10},
            {"one converter", {"--factory", "306"}, 30},
            {"meters 1 and 3 of one converter", {"--factory", "305", "--meters", "1,3"}, 20},
            {"a range of meters", {"--meters", "2-3"}, 40},
            {"minutes 2 to 4", {"--from", "2026-03-01 10:02", "--to", "2026-03-01 10:04"}, 21},
            {"a day before", {"--to", "2026-02-28"}, 0},
        };
        for (const Case &c : cases) {
            const QString out = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".csv"));
            const Run run = Ctl(QStringList{QStringLiteral("log-export"), path, QStringLiteral("--out"), out} + c.options);
            QVERIFY2(run.code == 0, qPrintable(QString::fromLatin1(c.name) + u' ' + run.err));
            QFile file(out);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // A file for the spreadsheets: with the byte order mark.
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            // The header row is counted too, hence c.rows + 1.
            const CsvRecords csv = ParseCsv(bytes, 1000);
            QCOMPARE(csv.rows.size(), c.rows + 1);
            // Only the first five captions are compared. They are Lithuanian because Ctl always
            // passes "--lang lt".
            QCOMPARE(csv.rows[0].mid(0, 5), (QStringList{"Keitiklis", "Sk. numeris", "Eil. Nr.", "Nuskaitymo laikas", "Energija 1"}));
        }
        // To standard output; an infinity as the grid shows it.
        const Run last = Ctl({QStringLiteral("log-export"), path, QStringLiteral("--factory"), QStringLiteral("305"),
                              QStringLiteral("--meters"), QStringLiteral("2"), QStringLiteral("--from"),
                              QStringLiteral("2026-03-01T10:09:00")});
        QCOMPARE(last.code, 0);
        // Standard output takes no byte order mark.
        QVERIFY(last.out.startsWith("Keitiklis;"));
        // The "T" form of --from is accepted. Only minute 9 of meter 2 on converter 305 remains:
        // one data row plus the header.
        const CsvRecords csv = ParseCsv(last.out, 10);
        QCOMPARE(csv.rows.size(), 2);
        QCOMPARE(csv.rows[1].mid(0, 6), (QStringList{"305", "10000001", "2", "2026-03-01 10:09:00", "9.50", "∞"}));

        // Wrong command lines, and files that are no log.
        const QString text = dir.filePath(QStringLiteral("text.sqlite"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hello");
        f.close();
        // Exit code 64 means a wrong command line: meter 0 (numbering starts at 1), a reversed
        // range, an unreadable date, and a missing log path.
        QCOMPARE(Ctl({QStringLiteral("log-export"), path, QStringLiteral("--meters"), QStringLiteral("0")}).code, 64);
        QCOMPARE(Ctl({QStringLiteral("log-export"), path, QStringLiteral("--meters"), QStringLiteral("3-1")}).code, 64);
        QCOMPARE(Ctl({QStringLiteral("log-export"), path, QStringLiteral("--from"), QStringLiteral("yesterday")}).code, 64);
        QCOMPARE(Ctl({QStringLiteral("log-export")}).code, 64);
        // A file holding only "hello" is not a reading log. It exits 1 with the Lithuanian reason
        // on standard error.
        const Run foreign = Ctl({QStringLiteral("log-export"), text});
        QCOMPARE(foreign.code, 1);
        QVERIFY2(foreign.err.contains(QStringLiteral("nėra reikšmių žurnalas")), qPrintable(foreign.err));
        // A missing log exits 1, and the check after it shows the export does not create the file.
        QCOMPARE(Ctl({QStringLiteral("log-export"), dir.filePath(QStringLiteral("none.sqlite"))}).code, 1);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.sqlite"))));
    }
};

QTEST_MAIN(LogExportTest)
#include "log_export_test.moc"
