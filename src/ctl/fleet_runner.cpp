/*
 * Runs one ConverterJob for each inventory entry, keeping at most parallel_ running and never two
 * on the same line key. StartMore scans the entries in inventory order and starts every one whose
 * line is free, as long as there is room. Each job's Finished reaches JobFinished through a queued
 * connection. JobFinished records the outcome, writes the output file, frees the line and calls
 * StartMore again. AllFinished is emitted once, when nothing is running and nothing is left to
 * start or a stop was asked. ParallelWithinOpenFiles lowers the parallel count to fit the
 * descriptor limit, and FleetSummary and FleetProgressText format the results.
 */
#include "ctl/fleet_runner.h"

#include "ctl/backup_store.h"
#include "core/file_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QTimer>

#include <algorithm>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

FleetRunner::FleetRunner(QList<InventoryEntry> entries, JobFactory factory, int parallel, QObject *parent)
    : QObject(parent), entries_(std::move(entries)), factory_(std::move(factory)), parallel_(std::max(1, parallel))
{
    // Every entry gets a NotStarted result up front, so entries that a stop keeps from running
    // still appear in the summary.
    results_.reserve(entries_.size());
    for (const InventoryEntry &entry : entries_) {
        FleetResult result;
        result.entry = entry;
        result.outcome.status = JobOutcome::Status::NotStarted;
        result.outcome.text = QCoreApplication::translate("FleetRunner", "nepradėta");
        results_.append(result);
    }
    // started_ is indexed like entries_ and results_.
    started_.assign(size_t(entries_.size()), false);
}

FleetRunner::~FleetRunner()
{
    // Jobs still running are dropped without their Finished reaching a half-destroyed runner.
    for (auto &running : running_)
        running->job->disconnect(this);
}

// The host is lower-cased, so "PLC" and "plc" share one line, while a serial device name is
// compared as written. Tcp and RtuTcp entries to the same host and port get the same key, and the
// unit is not part of it.
QString FleetRunner::LineKey(const InventoryEntry &entry)
{
    if (entry.link == InventoryLink::Serial)
        return QStringLiteral("serial:") + entry.device;
    return QStringLiteral("tcp:%1:%2").arg(entry.host.toLower()).arg(entry.port);
}

// With no entries the finish is queued rather than emitted, so a caller can connect and enter its
// event loop after Start returns.
void FleetRunner::Start()
{
    if (entries_.isEmpty()) {
        finished_ = true;
        QTimer::singleShot(0, this, &FleetRunner::AllFinished);
        return;
    }
    StartMore();
}

// stopping_ keeps StartMore from starting anything new. Running jobs still report Finished, and
// the last one to finish ends the run through JobFinished and StartMore. Only when nothing is
// running does Stop finish the run itself.
void FleetRunner::Stop()
{
    if (stopping_ || finished_)
        return;
    stopping_ = true;
    for (auto &running : running_)
        running->job->Stop();
    if (running_.empty() && !finished_) {
        finished_ = true;
        emit Progress();
        emit AllFinished();
    }
}

void FleetRunner::StartMore()
{
    // The first converter in the inventory's order whose line is free, as long as there is room.
    for (int i = 0; i < entries_.size() && !stopping_ && int(running_.size()) < parallel_; ++i) {
        if (started_[size_t(i)])
            continue;
        const QString line = LineKey(entries_.at(i));
        if (busyLines_.contains(line))
            continue;
        started_[size_t(i)] = true;
        std::unique_ptr<ConverterJob> job = factory_(entries_.at(i));
        // A factory that returns no job marks the entry failed and done. The line is never marked
        // busy, and the scan moves on.
        if (!job) {
            JobOutcome outcome;
            outcome.status = JobOutcome::Status::Failed;
            outcome.text = QCoreApplication::translate("FleetRunner", "negalima paleisti");
            results_[i].outcome = outcome;
            ++done_;
            ++failed_;
            continue;
        }
        // The line is marked busy before Start, so nothing else can start on it in the meantime.
        busyLines_.insert(line);
        auto running = std::make_unique<Running>();
        running->index = i;
        running->clock.start();
        ConverterJob *raw = job.get();
        running->job = std::move(job);
        // A queued connection keeps JobFinished from running inside raw->Start() or while this
        // loop walks running_, even when a job finishes at once.
        connect(raw, &ConverterJob::Finished, this,
                [this, i](const JobOutcome &outcome) { JobFinished(i, outcome); }, Qt::QueuedConnection);
        running_.push_back(std::move(running));
        mostRunning_ = std::max(mostRunning_, int(running_.size()));
        raw->Start();
    }
    // Progress is emitted after each pass, including passes that start nothing.
    emit Progress();
    const bool anyLeft = std::find(started_.begin(), started_.end(), false) != started_.end();
    // finished_ guards against emitting AllFinished twice.
    if (running_.empty() && (!anyLeft || stopping_) && !finished_) {
        finished_ = true;
        emit AllFinished();
    }
}

void FleetRunner::JobFinished(int index, const JobOutcome &outcome)
{
    const auto it = std::find_if(running_.begin(), running_.end(),
                                 [index](const std::unique_ptr<Running> &r) { return r->index == index; });
    // Entries are looked up by index; one that is no longer in running_ has already been handled.
    if (it == running_.end())
        return;   // a second Finished from the same job
    FleetResult &result = results_[index];
    result.outcome = outcome;
    result.elapsedMs = (*it)->clock.elapsed();
    QString unwritten;
    // The output is written before the line is freed, and a write failure replaces the outcome
    // with the path and the reason.
    result.outputPath = WriteOutput(result, &unwritten);
    // Output that could not be kept is no success, whatever the converter did.
    if (!unwritten.isEmpty()) {
        result.outcome.status = JobOutcome::Status::Failed;
        result.outcome.text = unwritten;
    }
    busyLines_.remove(LineKey(entries_.at(index)));
    // Deleted later: we may be inside its signal.
    (*it)->job.release()->deleteLater();
    running_.erase(it);
    ++done_;
    // Differences, Stopped and Failed all count as failed; only Done does not.
    if (result.outcome.status != JobOutcome::Status::Done)
        ++failed_;
    StartMore();
}

// Nothing is written without a folder, a suffix or some output. The file name is SafeName of the
// entry name plus the suffix; ParseInventory refuses names that would give the same file name.
QString FleetRunner::WriteOutput(const FleetResult &result, QString *error) const
{
    if (outputFolder_.isEmpty() || result.outcome.outputSuffix.isEmpty() || result.outcome.output.isEmpty())
        return {};
    const QString path =
        QDir(outputFolder_).filePath(BackupStore::SafeName(result.entry.name) + result.outcome.outputSuffix);
    if (const QString why = WriteOperatorFile(path, result.outcome.output); !why.isEmpty()) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
        return {};
    }
    return path;
}

namespace {

// A converter's link, a file being written for it, and room to spare.
constexpr qint64 DescriptorsPerConverter = 3;
// The program's own (its libraries, the event loop, standard streams, a reading log) beyond those
// open when the count was taken.
constexpr qint64 DescriptorsKept = 32;

} // namespace

int ParallelWithinOpenFiles(int wanted, qint64 limit, qint64 open)
{
    // Example: limit 1024 with 40 already open gives (1024 − 40 − 32) / 3 = 317 converters. A room
    // below 1, such as with a tiny limit, is raised to 1, and the result never exceeds wanted.
    const qint64 room = (limit - open - DescriptorsKept) / DescriptorsPerConverter;
    return int(std::clamp<qint64>(room, 1, wanted));
}

int ParallelWithinOpenFiles(int wanted, QString *note)
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    // If the limit cannot be read, wanted is kept unchanged.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return wanted;
    // The soft limit is raised to the hard limit; if that fails, the old limit is used.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    // Every entry in /proc/self/fd is one open descriptor.
    qint64 open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    if (open <= 0)
        open = 16;   // no /proc: the standard streams and the libraries' own
    // Very large limits are capped at 2^30 before conversion, so the arithmetic stays within
    // qint64.
    const qint64 soft = qint64(std::min<rlim_t>(limit.rlim_cur, rlim_t(1) << 30));
    const int allowed = ParallelWithinOpenFiles(wanted, soft, open);
    // A note is given only when the count was lowered and the caller asked for one.
    if (allowed < wanted && note)
        *note = QCoreApplication::translate("FleetRunner",
                                            "vienu metu bus jungiamasi prie %1 keitiklių, ne %2: procesas gali atidaryti tik %3 "
                                            "failų (ulimit -n); daugiau leidžia didesnis ulimit -n")
                    .arg(allowed)
                    .arg(wanted)
                    .arg(soft);
    return allowed;
#else
    Q_UNUSED(note);
    return wanted;
#endif
}

bool FleetRunner::AllSucceeded() const
{
    // NotStarted results make this false; an empty inventory gives true.
    return std::all_of(results_.begin(), results_.end(),
                       [](const FleetResult &r) { return r.outcome.status == JobOutcome::Status::Done; });
}

QList<QStringList> FleetSummary(const QList<FleetResult> &results)
{
    QList<QStringList> rows;
    rows << QStringList{QCoreApplication::translate("FleetRunner", "Keitiklis"),
                        QCoreApplication::translate("FleetRunner", "Gamyklinis nr."),
                        QCoreApplication::translate("FleetRunner", "Versija"),
                        QCoreApplication::translate("FleetRunner", "Rezultatas"),
                        QCoreApplication::translate("FleetRunner", "Laikas, s")};
    for (const FleetResult &r : results) {
        // A factory number of 0 means it was not read and is shown as "-". No time is shown for an
        // entry that never started.
        rows << QStringList{r.entry.name, r.outcome.factoryNumber ? QString::number(r.outcome.factoryNumber) : QStringLiteral("-"),
                            r.outcome.firmware.isEmpty() ? QStringLiteral("-") : r.outcome.firmware, r.outcome.text,
                            r.outcome.status == JobOutcome::Status::NotStarted
                                ? QStringLiteral("-")
                                : QString::number(double(r.elapsedMs) / 1000.0, 'f', 1)};
    }
    return rows;
}

QString FleetProgressText(const FleetRunner &runner, int total)
{
    return QCoreApplication::translate("FleetRunner", "baigta %1 iš %2, nepavyko %3, vyksta %4")
        .arg(runner.DoneCount())
        .arg(total)
        .arg(runner.FailedCount())
        .arg(runner.RunningCount());
}
