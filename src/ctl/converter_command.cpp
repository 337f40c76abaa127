/*
 * Runs one mv3ctl converter command, either against the single converter named by the link options
 * or against every converter of an inventory file, and turns the jobs' statuses into an exit code.
 * RunConverterCommand reads the link options and hands them to RunOne or RunFleet. Both make jobs
 * through the caller's ConverterCommandWork and drive them in a local event loop until they
 * finish, and a stop request is passed on to them. Single-job output goes to standard output or
 * the --out file; the fleet prints a summary table and can hand its results and --out folder to a
 * closing hook.
 */
#include "ctl/converter_command.h"

#include "core/file_access.h"
#include "core/stop_request.h"
#include "ctl/text_output.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
// The same isatty check under each platform's name, used to show fleet progress only on a
// terminal.
#define MV3_ISATTY _isatty
#else
#include <unistd.h>
#define MV3_ISATTY isatty
#endif

namespace {

void Error(const QString &text)
{
    std::fprintf(stderr, "mv3ctl: %s\n", qUtf8Printable(text));
}

// Any status other than Done or Differences wins at once. {Done, Differences} gives
// CommandExitDifferences; an empty list gives CommandExitDone.
int ExitFor(const QList<JobOutcome::Status> &statuses)
{
    bool differences = false;
    for (JobOutcome::Status s : statuses) {
        if (s == JobOutcome::Status::Differences)
            differences = true;
        else if (s != JobOutcome::Status::Done)
            return CommandExitFailed;
    }
    return differences ? CommandExitDifferences : CommandExitDone;
}

int RunOne(const QCommandLineParser &parser, const ConverterCommandOptions &options, const ConverterCommandWork &work,
           const ConverterLinkOptions &link)
{
    const QString out = parser.value(options.out);
    std::unique_ptr<ConverterJob> job = work.makeJob(link, link.LinkText());
    // A null job is taken as a usage error.
    if (!job)
        return CommandExitUsage;
    JobOutcome outcome;
    bool finished = false;
    QEventLoop loop;
    // The flag records a Finished emitted inside Start, before the loop runs; exec would otherwise
    // wait for a signal already gone.
    QObject::connect(job.get(), &ConverterJob::Finished, &loop, [&](const JobOutcome &o) {
        outcome = o;
        finished = true;
        loop.quit();
    });
    StopRequestWatcher stop;
    QObject::connect(&stop, &StopRequestWatcher::Stopped, job.get(), [&job] { job->Stop(); });
    job->Start();
    if (!finished)
        loop.exec();
    // Output is written whatever the status, before any error text.
    if (!outcome.output.isEmpty()) {
        QString error;
        if (out.isEmpty()) {
            // A CSV file carries a byte order mark for the spreadsheets; standard output (a pipe,
            // a terminal) does not.
            if (outcome.output.startsWith("\xEF\xBB\xBF"))
                outcome.output.remove(0, 3);
            if (!WriteStream(stdout, outcome.output, &error)) {
                Error(error);
                return CommandExitFailed;
            }
        } else if (error = WriteOperatorFile(out, outcome.output); !error.isEmpty()) {
            Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(out), error));
            return CommandExitFailed;
        }
    }
    if (outcome.status != JobOutcome::Status::Done && !outcome.text.isEmpty())
        Error(outcome.text);
    return ExitFor({outcome.status});
}

int RunFleet(const QCommandLineParser &parser, const ConverterCommandOptions &options, const ConverterCommandWork &work,
             const ConverterLinkOptions &defaults)
{
    bool ok = false;
    // Without --parallel, 16 jobs run at once; ok is checked only when the option was given.
    const int parallel = parser.isSet(options.parallel) ? parser.value(options.parallel).toInt(&ok) : 16;
    if (parser.isSet(options.parallel) && (!ok || parallel < 1 || parallel > 1024)) {
        Error(QCoreApplication::translate("mv3ctl", "--parallel turi būti 1–1024, ne „%1“").arg(parser.value(options.parallel)));
        return CommandExitUsage;
    }
    QString narrowed;
    // The count actually used comes from ParallelWithinOpenFiles; any text it puts in `narrowed`
    // is printed only under the condition below.
    const int parallelAllowed = ParallelWithinOpenFiles(parallel, &narrowed);
    const QString path = parser.value(options.inventory);
    const FileRead file = ReadOperatorFile(path);
    if (!file.Ok()) {
        Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.error));
        return CommandExitFailed;
    }
    const Inventory inventory = ParseInventory(file.bytes);
    // Problem lines are reported, but the run goes on with the entries that parsed; the problems
    // still make the exit a failure at the end.
    for (const InventoryProblem &problem : inventory.problems) {
        Error(problem.line > 0 ? QCoreApplication::translate("mv3ctl", "%1, eilutė %2: %3").arg(QDir::toNativeSeparators(path)).arg(problem.line).arg(problem.text)
                               : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), problem.text));
    }
    if (inventory.entries.isEmpty()) {
        Error(QCoreApplication::translate("mv3ctl", "sąraše nėra nė vieno keitiklio"));
        return CommandExitFailed;
    }
    const QString out = parser.value(options.out);
    if (!out.isEmpty()) {
        // The folder is made up front, so no job starts when it cannot be written.
        if (!QDir().mkpath(out) || !QFileInfo(out).isWritable()) {
            Error(QCoreApplication::translate("mv3ctl", "į aplanką %1 rašyti negalima").arg(QDir::toNativeSeparators(out)));
            return CommandExitFailed;
        }
    }
    // Said only when the fleet would have run more at once than it now may.
    if (!narrowed.isEmpty() && parallelAllowed < std::min<qsizetype>(parallel, inventory.entries.size()))
        Error(narrowed);
    FleetRunner runner(inventory.entries,
                       [&](const InventoryEntry &entry) { return work.makeJob(LinkOptionsFor(entry, defaults), entry.name); },
                       parallelAllowed);
    runner.SetOutputFolder(out);
    const bool terminal = MV3_ISATTY(2) != 0;
    const int total = int(inventory.entries.size());
    QObject::connect(&runner, &FleetRunner::Progress, &runner, [&] {
        if (terminal) {
            // "\r" and "\033[K" rewrite one progress line in place; it is cleared once the loop
            // ends.
            std::fprintf(stderr, "\r%s\033[K", qUtf8Printable(FleetProgressText(runner, total)));
            std::fflush(stderr);
        }
    });
    QEventLoop loop;
    // Queued, so quit reaches the loop only once it runs; a runner already done after Start is
    // caught by Finished() instead.
    QObject::connect(&runner, &FleetRunner::AllFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    StopRequestWatcher stop;
    QObject::connect(&stop, &StopRequestWatcher::Stopped, &runner, [&runner] {
        Error(QCoreApplication::translate("mv3ctl", "sustabdyta: baigiama, kas pradėta"));
        runner.Stop();
    });
    runner.Start();
    if (!runner.Finished())
        loop.exec();
    if (terminal)
        std::fprintf(stderr, "\r\033[K");
    QString printed;
    // A summary that cannot be written is reported and fails the run, but the hook still runs.
    const bool summaryOut = PrintColumns(stdout, FleetSummary(runner.Results()), &printed);
    if (!summaryOut)
        Error(printed);
    QList<JobOutcome::Status> statuses;
    for (const FleetResult &r : runner.Results())
        statuses << r.outcome.status;
    // Taken from the jobs alone, before the closing hook.
    const int status = ExitFor(statuses);
    bool endedOut = true;
    if (work.fleetEnded) {
        // The hook gets every result and the --out folder; a non-empty reply is its error and
        // fails the run.
        if (const QString why = work.fleetEnded(runner.Results(), out); !why.isEmpty()) {
            Error(why);
            endedOut = false;
        }
    }
    // Inventory problems, a failed summary or a failed hook turn any job status into
    // CommandExitFailed.
    return inventory.problems.isEmpty() && summaryOut && endedOut ? status : CommandExitFailed;
}

} // namespace

ConverterCommandOptions::ConverterCommandOptions()
    : inventory(QStringLiteral("inventory"), QCoreApplication::translate("mv3ctl", "keitiklių sąrašas (CSV: pavadinimas, ryšys, adresas)"), QStringLiteral("FILE")),
      parallel(QStringLiteral("parallel"), QCoreApplication::translate("mv3ctl", "kiek TCP keitiklių vienu metu (numatyta 16)"), QStringLiteral("N")),
      out(QStringLiteral("out"), QCoreApplication::translate("mv3ctl", "kur rašyti: failas (vienas keitiklis) arba aplankas (sąrašas)"), QStringLiteral("PATH"))
{
}

QList<QCommandLineOption> ConverterCommandOptions::All() const
{
    // The link options come first in the list.
    return link.All() + QList<QCommandLineOption>{inventory, parallel, out};
}

int RunConverterCommand(const QCommandLineParser &parser, const ConverterCommandOptions &options,
                        const ConverterCommandWork &work)
{
    const bool fleet = parser.isSet(options.inventory);
    // --inventory is refused for commands whose work has no fleet handling.
    if (fleet && !work.fleet) {
        Error(QCoreApplication::translate("mv3ctl", "ši komanda dirba su vienu keitikliu, be --inventory"));
        return CommandExitUsage;
    }
    TSettings settings;
    ConverterLinkOptions link;
    QString error;
    // Settings are read first, and the link options are read against them; ReadLinkOptions is told
    // whether a single converter is meant.
    if (!LinkSettings(parser, options.link, &settings, &error)
        || !ReadLinkOptions(parser, options.link, settings, !fleet, &link, &error)) {
        Error(error);
        return CommandExitUsage;
    }
    return fleet ? RunFleet(parser, options, work, link) : RunOne(parser, options, work, link);
}
