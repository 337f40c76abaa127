#pragma once
// Runs one command on every converter of an inventory: at most `parallel` converters at a time and
// never two on one line (a serial port, or one TCP host and port: a gateway in front of several
// units is one line). A converter that fails is reported and the others go on; a stop asks the
// running ones to end and starts no more.

#include "ctl/inventory.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>

// What one converter's run came to.
struct JobOutcome {
    enum class Status { Done, Differences, Failed, Stopped, NotStarted };
    Status status = Status::Failed;
    QString text;               // the outcome in a few words, for the summary
    uint32_t factoryNumber = 0; // 0: not read
    QString firmware;           // "" when not read
    QByteArray output;          // the converter's own output (a profile, a CSV, a report)
    QString outputSuffix;       // ".json", ".csv", ... ("" for no file)
};

// One converter's work. Start() is called once; the job ends by emitting Finished exactly once.
// Stop() asks it to end soon (it still emits Finished, with what it did).
class ConverterJob : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void Start() = 0;
    virtual void Stop() = 0;
signals:
    void Finished(const JobOutcome &outcome);
};

struct FleetResult {
    InventoryEntry entry;
    JobOutcome outcome;
    qint64 elapsedMs = 0;
    QString outputPath;         // where its output was written ("" for none)
};

class FleetRunner : public QObject {
    Q_OBJECT
public:
    using JobFactory = std::function<std::unique_ptr<ConverterJob>(const InventoryEntry &)>;

    FleetRunner(QList<InventoryEntry> entries, JobFactory factory, int parallel, QObject *parent = nullptr);
    ~FleetRunner() override;

    // Where each converter's output goes ("" for nowhere); checked writable by the caller.
    void SetOutputFolder(const QString &folder) { outputFolder_ = folder; }

    void Start();
    void Stop();

    int DoneCount() const { return done_; }
    int FailedCount() const { return failed_; }
    int RunningCount() const { return int(running_.size()); }
    int MostRunningAtOnce() const { return mostRunning_; }
    bool Finished() const { return finished_; }
    // In the inventory's order.
    const QList<FleetResult> &Results() const { return results_; }
    bool AllSucceeded() const;

    // The line a converter is on: two entries with the same key never run at once.
    static QString LineKey(const InventoryEntry &entry);

signals:
    void Progress();
    void AllFinished();

private:
    struct Running {
        int index;
        std::unique_ptr<ConverterJob> job;
        QElapsedTimer clock;
    };
    void StartMore();
    void JobFinished(int index, const JobOutcome &outcome);
    // Where the output went ("" for nowhere); *error says why it could not be written.
    QString WriteOutput(const FleetResult &result, QString *error) const;

    QList<InventoryEntry> entries_;
    JobFactory factory_;
    int parallel_;
    QString outputFolder_;
    QList<FleetResult> results_;
    std::vector<bool> started_;
    std::vector<std::unique_ptr<Running>> running_;
    QSet<QString> busyLines_;
    int done_ = 0;
    int failed_ = 0;
    int mostRunning_ = 0;
    bool stopping_ = false;
    bool finished_ = false;
};

// How many converters may run at once within what the process may open: each link takes a file
// descriptor, and so do the files written meanwhile; a process out of them cannot even start a
// thread. `wanted` as asked, or less with the reason in *note (the soft limit is first raised to
// the hard one where the system allows). Without such a limit (Windows) `wanted` stands.
int ParallelWithinOpenFiles(int wanted, QString *note);
// The same for a given limit and count of descriptors already open (for tests).
int ParallelWithinOpenFiles(int wanted, qint64 limit, qint64 open);

// The summary at the end: name, factory number, firmware, outcome, time.
QList<QStringList> FleetSummary(const QList<FleetResult> &results);
// "done 12 of 200, failed 1, running 32"
QString FleetProgressText(const FleetRunner &runner, int total);
