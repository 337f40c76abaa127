// The reading log as the values page and mv3ctl keep it: readings back exactly as written, a log
// resumed, files that are not ours refused and left as they were, and a writer killed in the
// middle of a cycle leaving a log that opens with whole cycles only.

#include "store/reading_log.h"
#include "support/small_disk.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

constexpr int Meters = 250;

QList<LoggedReading> Cycle(uint32_t converter, uint32_t readTime, int meters = Meters)
{
    QList<LoggedReading> cycle;
    for (int m = 0; m < meters; ++m) {
        LoggedReading r;
        r.converter = converter;
        r.meterIndex = m;
        r.serial = QStringLiteral("%1").arg(36137989 + m);
        r.readTime = readTime + uint32_t(m);
        for (int v = 0; v < 12; ++v)
            r.values[size_t(v)] = float(m * 100 + v) + float(readTime % 1000) / 8.0f;
        r.loggedAt = 1800000000 + readTime;
        cycle.append(r);
    }
    return cycle;
}

QByteArray Digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The child process of the crash test: writes cycles until it is killed.
int WriteForever(const QString &path)
{
    ReadingLog log;
    QString error;
    if (!log.Open(path, &error))
        return 3;
    for (uint32_t cycle = 0;; ++cycle) {
        if (!log.AppendCycle(Cycle(777, 1000000 + cycle * 60), &error))
            return 4;
        if (cycle == 2)
            std::fprintf(stdout, "writing\n"), std::fflush(stdout);
    }
}

// A child of the several-writers test: opens the log (new or not) and writes cycles in which a
// meter new to the log appears each time, as each writer of one converter sees it.
int WriteNewMeters(const QString &path)
{
    ReadingLog log;
    QString error;
    if (!log.Open(path, &error)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(error));
        return 3;
    }
    for (int cycle = 0; cycle < 30; ++cycle) {
        LoggedReading r;
        r.converter = 555;
        r.meterIndex = cycle;
        r.serial = QString::number(70000000 + cycle);
        r.readTime = uint32_t(2000000 + cycle);
        if (!log.AppendCycle({r}, &error)) {
            std::fprintf(stderr, "cycle %d: %s\n", cycle, qPrintable(error));
            return 4;
        }
    }
    return 0;
}

} // namespace

class ReadingLogTest : public QObject {
    Q_OBJECT

private slots:
    void readingsComeBackAsWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.mv3log"));
        ReadingLog log;
        QString error;
        QVERIFY2(log.Open(path, &error), qPrintable(error));
        QList<LoggedReading> first = Cycle(777, 5000, 3);
        // Values a meter may send: not a number, infinities, the smallest and largest floats.
        first[0].values = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max(), -0.0f, 1.5f, 0, 0, 0, 0, 0};
        QVERIFY2(log.AppendCycle(first, &error), qPrintable(error));
        QVERIFY(log.AppendCycle(Cycle(777, 5060, 3), &error));
        // The same readings again (a cycle whose read times did not move): kept once.
        QVERIFY(log.AppendCycle(Cycle(777, 5060, 3), &error));
        QVERIFY(log.AppendCycle(Cycle(888, 5000, 1), &error));
        QCOMPARE(log.ReadingCount(), 7);

        const QList<LoggedReading> meter0 = log.Readings(777, {0}, 0, UINT32_MAX);
        QCOMPARE(meter0.size(), 2);
        QCOMPARE(meter0[0].readTime, 5000u);
        QCOMPARE(meter0[0].serial, QStringLiteral("36137989"));
        QCOMPARE(meter0[0].loggedAt, first[0].loggedAt);
        for (int v = 0; v < 12; ++v)
            QCOMPARE(std::memcmp(&meter0[0].values[size_t(v)], &first[0].values[size_t(v)], 4), 0);
        // Meters 1 and 2 of the first cycle, 0 and 1 of the second (read times 5001 .. 5061).
        QCOMPARE(log.Readings(777, {}, 5001, 5061).size(), 4);
        QCOMPARE(log.Readings(999, {}, 0, UINT32_MAX).size(), 0);
        const QList<LoggedMeter> meters = log.Meters();
        QCOMPARE(meters.size(), 4);
        QCOMPARE(meters.first().readings, 2);
    }

    void aLogIsResumed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.mv3log"));
        QString error;
        {
            ReadingLog log;
            QVERIFY(log.Open(path, &error));
            QVERIFY(log.AppendCycle(Cycle(777, 100, 10), &error));
        }
        ReadingLog log;
        QVERIFY2(log.Open(path, &error), qPrintable(error));
        QVERIFY(log.AppendCycle(Cycle(777, 200, 10), &error));
        QCOMPARE(log.ReadingCount(), 20);
        QCOMPARE(log.Meters().size(), 10);   // the same meters, not new ones
    }

    // Files that are not a reading log of ours are refused with a message and not touched.
    void foreignFilesAreRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("text file") << "text" << "nėra reikšmių žurnalas";
        QTest::newRow("another program's database") << "sqlite" << "nėra reikšmių žurnalas";
        QTest::newRow("a newer tool's log") << "newer" << "naujesnė";
        QTest::newRow("folder that is not there") << "nofolder" << "Nepavyko";
    }

    void foreignFilesAreRefusedAndLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("file.db"));
        if (kind == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("meter;value\n1;2\n");
        } else if (kind == QLatin1String("sqlite") || kind == QLatin1String("newer")) {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                if (kind == QLatin1String("sqlite")) {
                    QVERIFY(q.exec(QStringLiteral("CREATE TABLE invoices(id INTEGER PRIMARY KEY, total REAL)")));
                } else {
                    QVERIFY(q.exec(QStringLiteral("PRAGMA application_id=%1").arg(ReadingLog::ApplicationId)));
                    QVERIFY(q.exec(QStringLiteral("PRAGMA user_version=%1").arg(ReadingLog::FormatVersion + 1)));
                    QVERIFY(q.exec(QStringLiteral("CREATE TABLE future(x)")));
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        } else {
            path = dir.filePath(QStringLiteral("missing/folder/log.mv3log"));
        }
        const QByteArray before = Digest(path);
        ReadingLog log;
        QString error;
        QVERIFY(!log.Open(path, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(!log.IsOpen());
        QCOMPARE(Digest(path), before);
    }

    // Two writers on one log (the window and mv3ctl): a meter new to the log that both see is
    // kept once, and neither stops.
    void twoWritersShareNewMeters()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shared.mv3log"));
        ReadingLog a, b;
        QString error;
        QVERIFY2(a.Open(path, &error), qPrintable(error));
        QVERIFY2(b.Open(path, &error), qPrintable(error));
        QVERIFY2(a.AppendCycle(Cycle(555, 1000, 3), &error), qPrintable(error));
        int added = -1;
        QVERIFY2(b.AppendCycle(Cycle(555, 1000, 4), &error, &added), qPrintable(error));
        QCOMPARE(added, 1);   // only the fourth meter's reading was new
        QVERIFY2(a.AppendCycle(Cycle(555, 2000, 4), &error), qPrintable(error));
        QCOMPARE(a.Meters().size(), 4);
        QCOMPARE(b.ReadingCount(), 8);
    }

    // Several writer processes opening one new file at once: the tables are made once, every
    // writer keeps every cycle.
    void severalWritersOnANewFile()
    {
        for (int round = 0; round < 3; ++round) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("new.mv3log"));
            std::vector<std::unique_ptr<QProcess>> writers;
            for (int i = 0; i < 3; ++i) {
                auto writer = std::make_unique<QProcess>();
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("MV3_READING_LOG_NEW_METERS"), path);
                writer->setProcessEnvironment(env);
                writers.push_back(std::move(writer));
            }
            for (auto &writer : writers)
                writer->start(QCoreApplication::applicationFilePath(), QStringList{});
            for (auto &writer : writers) {
                QVERIFY(writer->waitForFinished(60000));
                QVERIFY2(writer->exitStatus() == QProcess::NormalExit && writer->exitCode() == 0,
                         writer->readAllStandardError().constData());
            }
            ReadingLog log;
            QString error;
            QVERIFY2(log.Open(path, &error), qPrintable(error));
            QCOMPARE(log.Meters().size(), 30);
            QCOMPARE(log.ReadingCount(), 30);
        }
    }

    // A log on a read-only disk is told as such, not taken for a file that is not a log.
    void aReadOnlyDiskIsNotAForeignFile()
    {
        SmallDisk disk(256);
        if (!disk.Problem().isEmpty())
            QSKIP(qPrintable(disk.Problem()));
        const QString path = disk.Path(QStringLiteral("log.mv3log"));
        {
            ReadingLog log;
            QString error;
            QVERIFY2(log.Open(path, &error), qPrintable(error));
            QVERIFY2(log.AppendCycle(Cycle(1, 1000, 2), &error), qPrintable(error));
        }
        if (!disk.MakeReadOnly())
            QSKIP("cannot remount the tmpfs read-only");
        ReadingLog log;
        QString error;
        QVERIFY(!log.Open(path, &error));
        QVERIFY2(error.contains(QStringLiteral("tik skaitymui")), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("nėra reikšmių žurnalas")), qPrintable(error));
    }

    // kill -9 while a writer is in the middle of its cycles: the log opens, holds whole cycles
    // only, and takes more.
    void killedWriterLeavesWholeCycles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.mv3log"));
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MV3_READING_LOG_WRITER"), path);
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(), QStringList{});
        QVERIFY(writer.waitForStarted(10000));
        QVERIFY(writer.waitForReadyRead(20000));
        QTest::qWait(300);
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));
        ReadingLog log;
        QString error;
        QVERIFY2(log.Open(path, &error), qPrintable(error));
        const qint64 count = log.ReadingCount();
        QVERIFY2(count >= 3 * Meters, qPrintable(QString::number(count)));
        QCOMPARE(count % Meters, 0);
        QVERIFY(log.AppendCycle(Cycle(777, 1), &error));
        QCOMPARE(log.ReadingCount(), count + Meters);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (const QString path = qEnvironmentVariable("MV3_READING_LOG_WRITER"); !path.isEmpty())
        return WriteForever(path);
    if (const QString path = qEnvironmentVariable("MV3_READING_LOG_NEW_METERS"); !path.isEmpty())
        return WriteNewMeters(path);
    ReadingLogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "reading_log_test.moc"
