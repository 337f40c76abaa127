#pragma once
// How a converter command runs: on the one converter the link options name, or with --inventory
// on every converter of a fleet (at most --parallel at once, never two on one line, each one's
// output in its own file under --out DIR, a progress line on a terminal and a summary table at
// the end). A stop signal ends what runs with what it did and starts no more.
//
// Exit status: 0 every converter done; 2 done with differences left (none failed); 1 one failed
// or could not be started; 64 a wrong command line.

#include "ctl/fleet_runner.h"
#include "ctl/link_options.h"

#include <QCommandLineOption>
#include <functional>
#include <memory>

class QCommandLineParser;

struct ConverterCommandOptions {
    LinkOptionSet link;
    QCommandLineOption inventory, parallel, out;
    ConverterCommandOptions();
    QList<QCommandLineOption> All() const;
};

struct ConverterCommandWork {
    // Makes the work for one converter; `name` is the inventory's, or the link's text.
    std::function<std::unique_ptr<ConverterJob>(const ConverterLinkOptions &options, const QString &name)> makeJob;
    bool fleet = true;          // --inventory allowed
    // A fleet: called once every converter has ended, with the folder of --out ("" for none);
    // empty, or why what it writes there could not be written (the command then fails).
    std::function<QString(const QList<FleetResult> &results, const QString &folder)> fleetEnded = {};
    // One converter: where --out writes (a file) and otherwise standard output takes the output.
    // A fleet: --out names a folder that takes each converter's output.
};

int RunConverterCommand(const QCommandLineParser &parser, const ConverterCommandOptions &options,
                        const ConverterCommandWork &work);

inline constexpr int CommandExitDone = 0;
inline constexpr int CommandExitFailed = 1;
inline constexpr int CommandExitDifferences = 2;
inline constexpr int CommandExitUsage = 64;
