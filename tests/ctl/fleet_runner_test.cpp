// Running one command over a fleet: how many at once, one per line, failures, a stop, the outputs.
#include "ctl/fleet_runner.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Lines busy now, shared by the fake jobs: a second job on a busy line is a fault.
struct LineWatch {
    QSet<QString> busy;
    QStringList overlaps;
};

class FakeJob : public ConverterJob {
public:
    FakeJob(const InventoryEntry &entry, LineWatch *watch, int ms) : entry_(entry), watch_(watch)
    {
        timer_.setSingleShot(true);
        timer_.setInterval(ms);
        connect(&timer_, &QTimer::timeout, this, [this] { End(false); });
    }
    void Start() override
    {
        const QString line = FleetRunner::LineKey(entry_);
        if (watch_->busy.contains(line))
            watch_->overlaps << entry_.name;
        watch_->busy.insert(line);
        timer_.start();
    }
    void Stop() override { End(true); }

private:
    void End(bool stopped)
    {
        if (ended_)
            return;
        ended_ = true;
        timer_.stop();
        watch_->busy.remove(FleetRunner::LineKey(entry_));
        JobOutcome outcome;
        if (stopped) {
            outcome.status = JobOutcome::Status::Stopped;
            outcome.text = QStringLiteral("stopped");
        } else if (entry_.name.startsWith(QLatin1String("bad"))) {
            outcome.status = JobOutcome::Status::Failed;
            outcome.text = QStringLiteral("no answer");
        } else {
            outcome.status = JobOutcome::Status::Done;
            outcome.text = QStringLiteral("read");
            outcome.factoryNumber = 30500000u + uint32_t(entry_.line);
            outcome.firmware = QStringLiteral("2.05");
            outcome.output = entry_.name.toUtf8();
            outcome.outputSuffix = QStringLiteral(".json");
        }
        emit Finished(outcome);
    }
    InventoryEntry entry_;
    LineWatch *watch_;
    QTimer timer_;
    bool ended_ = false;
};

QList<InventoryEntry> Fleet(const QByteArray &csv)
{
    return ParseInventory(csv).entries;
}

} // namespace

class FleetRunnerTest : public QObject {
    Q_OBJECT

private slots:
    // Forty TCP converters, two of them behind one gateway, two serial ones on one port, a few that
    // fail: never more than `parallel` at once, never two on a line, all reported.
    void limitsAndLines()
    {
        QByteArray csv;
        for (int i = 0; i < 36; ++i)
            csv += QStringLiteral("%1%2,tcp:127.0.0.%3:1502\n").arg(i % 9 == 0 ? "bad" : "c").arg(i).arg(i + 1).toUtf8();
        csv += "gw-a,tcp:127.0.0.200:502,1\ngw-b,tcp:127.0.0.200:502,2\n"
               "s1,serial:/dev/ttyUSB0\ns2,serial:/dev/ttyUSB0\n";
        const QList<InventoryEntry> entries = Fleet(csv);
        QCOMPARE(entries.size(), 40);
        LineWatch watch;
        QTemporaryDir dir;
        FleetRunner runner(entries, [&](const InventoryEntry &e) { return std::make_unique<FakeJob>(e, &watch, 20); }, 8);
        runner.SetOutputFolder(dir.path());
        QSignalSpy finished(&runner, &FleetRunner::AllFinished);
        runner.Start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(runner.DoneCount(), 40);
        QCOMPARE(runner.FailedCount(), 4);
        QVERIFY(runner.MostRunningAtOnce() <= 8);
        QVERIFY(runner.MostRunningAtOnce() >= 4);
        QCOMPARE(watch.overlaps, QStringList());
        QVERIFY(!runner.AllSucceeded());
        // Results in the inventory's order; each good one's output in its own file.
        QCOMPARE(runner.Results().at(36).entry.name, QStringLiteral("gw-a"));
        QCOMPARE(runner.Results().at(0).outcome.status, JobOutcome::Status::Failed);
        QFile out(dir.filePath(QStringLiteral("gw-b.json")));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("gw-b"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("bad0.json"))));
        const QList<QStringList> summary = FleetSummary(runner.Results());
        QCOMPARE(summary.size(), 41);
        QCOMPARE(summary.at(2).at(2), QStringLiteral("2.05"));
    }

    // A stop in the middle: the running ones end as stopped, the rest are reported not started,
    // and nothing runs after.
    void stopInTheMiddle()
    {
        QByteArray csv;
        for (int i = 0; i < 20; ++i)
            csv += QStringLiteral("c%1,tcp:127.0.0.%2\n").arg(i).arg(i + 1).toUtf8();
        LineWatch watch;
        FleetRunner runner(Fleet(csv), [&](const InventoryEntry &e) { return std::make_unique<FakeJob>(e, &watch, 50); }, 4);
        QSignalSpy finished(&runner, &FleetRunner::AllFinished);
        // Stopped once the first four are done (and four more have started in their place).
        connect(&runner, &FleetRunner::Progress, &runner, [&runner] {
            if (runner.DoneCount() == 4 && runner.RunningCount() == 4)
                runner.Stop();
        });
        runner.Start();
        QVERIFY(finished.wait(10000));
        int done = 0, stopped = 0, notStarted = 0;
        for (const FleetResult &r : runner.Results()) {
            done += r.outcome.status == JobOutcome::Status::Done;
            stopped += r.outcome.status == JobOutcome::Status::Stopped;
            notStarted += r.outcome.status == JobOutcome::Status::NotStarted;
        }
        QCOMPARE(done, 4);
        QCOMPARE(stopped, 4);
        QCOMPARE(notStarted, 12);
        QVERIFY(watch.busy.isEmpty());
        QTest::qWait(300);
        QCOMPARE(runner.DoneCount(), 8);
    }

    void emptyFleetEnds()
    {
        FleetRunner runner({}, [](const InventoryEntry &) { return std::unique_ptr<ConverterJob>(); }, 4);
        QSignalSpy finished(&runner, &FleetRunner::AllFinished);
        runner.Start();
        QVERIFY(finished.wait(2000));
        QVERIFY(runner.AllSucceeded());
    }
};

QTEST_GUILESS_MAIN(FleetRunnerTest)
#include "fleet_runner_test.moc"
