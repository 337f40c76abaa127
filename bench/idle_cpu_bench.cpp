// CPU time the tool spends at rest, measured on the program as a user starts it: `mv3konfig` (its
// own main(), so every timer and watcher it has is in the figure) connected to a running mv3sim
// over loopback TCP, one page on view with nothing to do but its 2-second poll, and beside it in
// the same minutes a bare Qt window process ticking a label every 2 s (bare_qt_window). Both
// processes' CPU time (every thread's, from /proc/PID/task/*/schedstat) is read over the same
// windows of time, so that a busy machine weighs on both; each window gives a ratio, and the
// median and spread of the ratios are printed per case.
//
// Cases: each page with the traffic log closed; the configuration, search and values pages with
// the log window open beside the window (which stays the active one); the values page of a
// converter with 250 meters, log closed and open (on the values page a bare libmodbus loop making
// the same reads on its own connection runs beside them: the floor of reading them one at a time,
// which the bare window does not pay). The diagnostics page is measured once its memo
// scrolls (a line a tick). Then the wake-ups of each process's main thread over 20 s on the
// configuration page (its context switches: each is a sleep ended).
//
//   idle_cpu_bench [WINDOWS [SECONDS]]     default 10 windows of 60 s per case
//
// MV3_BENCH_CASES picks the cases (config, values, search, diag, config+log, search+log,
// values+log, values250, values250+log, wakeups; all by default); MV3_BENCH_FLOORS=1 adds the
// stock QPlainTextEdit and QTableView floors (bare_qt_window --memo / --table) against the bare
// window. The windows are made by the platform in QT_QPA_PLATFORM (offscreen unless set): run
// under xvfb-run with QT_QPA_PLATFORM=xcb for a display server in the loop. Linux only (/proc).

#include "process_cpu.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString Bin(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The main thread's context switches: voluntary (it slept and was woken) and not.
struct Switches {
    long voluntary = 0;
    long involuntary = 0;
};
Switches MainThreadSwitches(qint64 pid)
{
    Switches s;
    QFile f(QStringLiteral("/proc/%1/task/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return s;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            s.voluntary = line.mid(24).trimmed().toLong();
        else if (line.startsWith("nonvoluntary_ctxt_switches:"))
            s.involuntary = line.mid(27).trimmed().toLong();
    }
    return s;
}

bool WaitForOutput(QProcess &process, const QRegularExpression &pattern, QString *output, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!pattern.match(*output).hasMatch() && clock.elapsed() < ms) {
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(200);
        *output += QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    return pattern.match(*output).hasMatch();
}

// A simulated converter over loopback TCP; its port, or 0 when it did not start.
int StartSim(QProcess &sim, const QStringList &extra)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(Bin("mv3sim"), QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} + extra);
    if (!sim.waitForStarted(5000))
        return 0;
    QString output;
    const QRegularExpression portPattern(QStringLiteral("Modbus TCP on 127\\.0\\.0\\.1:(\\d+)"));
    if (!WaitForOutput(sim, portPattern, &output, 10000))
        return 0;
    return portPattern.match(output).captured(1).toInt();
}

void Stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

struct Case {
    const char *name;
    int page;       // 0 values, 1 configuration, 2 search, 3 diagnostics
    bool log;       // the traffic log window open
    int meters;     // the simulated converter's meters (0: its default)
    int warmupMs;   // before the first window
};

const Case kCases[] = {
    {"config", 1, false, 0, 8000},
    {"values", 0, false, 0, 8000},
    {"search", 2, false, 0, 8000},
    // The memo scrolls once it holds more lines than it shows: a line every 2 s.
    {"diag", 3, false, 0, 40000},
    {"config+log", 1, true, 0, 8000},
    {"search+log", 2, true, 0, 8000},
    {"values+log", 0, true, 0, 8000},
    {"values250", 0, false, 250, 15000},
    {"values250+log", 0, true, 250, 15000},
};

bool CaseWanted(const char *name)
{
    const QByteArray wanted = qgetenv("MV3_BENCH_CASES");
    return wanted.isEmpty() || wanted.split(',').contains(QByteArray(name));
}

struct Pair {
    QProcess tool;
    QProcess bare;
    QTemporaryDir dir;
    QProcess sim;
    // On the values page: a bare libmodbus loop making the page's reads every 2 s on its own
    // connection to the same simulator, the floor of any program that reads them one at a time.
    QProcess loop;
};

constexpr int kSimDefaultMeters = 6;

// mv3sim, the tool on it as main() starts it, and the bare window; false when one did not start.
bool StartPair(Pair &p, int page, bool log, int meters, const QStringList &bareArgs = {})
{
    const int port = StartSim(p.sim, meters > 0 ? QStringList{QStringLiteral("--meters"), QString::number(meters)}
                                                : QStringList{});
    if (port == 0) {
        std::fprintf(stderr, "idle_cpu_bench: mv3sim did not start\n");
        return false;
    }
    const QString config = p.dir.filePath(QStringLiteral("konfig.ini"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("[MODBUS]\nTIPAS=1\n[SERIAL]\nAdresas=1\n[Ethernet]\nIP=127.0.0.1\nPortas=" + QByteArray::number(port)
               + "\n");
    file.close();
    QStringList args{QStringLiteral("--config"), config, QStringLiteral("--lang"), QStringLiteral("lt"),
                     QStringLiteral("--connect"), QStringLiteral("--start-page"), QString::number(page)};
    if (log)
        args << QStringLiteral("--open-traffic-log");
    p.tool.setProcessChannelMode(QProcess::ForwardedChannels);
    p.tool.start(Bin("mv3konfig"), args);
    p.bare.setProcessChannelMode(QProcess::SeparateChannels);
    p.bare.start(Bin("bare_qt_window"), bareArgs);
    if (page == 0 && QFile::exists(Bin("modbus_fleet_poller"))) {
        p.loop.setProcessChannelMode(QProcess::SeparateChannels);
        p.loop.start(Bin("modbus_fleet_poller"), {QString::number(port), QStringLiteral("1"), QStringLiteral("1"),
                                                  QString::number(meters > 0 ? meters : kSimDefaultMeters),
                                                  QStringLiteral("2000")});
        if (!p.loop.waitForStarted(10000)) {
            std::fprintf(stderr, "idle_cpu_bench: modbus_fleet_poller did not start\n");
            return false;
        }
    }
    QString shown;
    if (!p.tool.waitForStarted(10000) || !WaitForOutput(p.bare, QRegularExpression(QStringLiteral("shown")), &shown, 20000)) {
        std::fprintf(stderr, "idle_cpu_bench: mv3konfig or bare_qt_window did not start\n");
        return false;
    }
    return true;
}

void StopPair(Pair &p)
{
    Stop(p.loop);
    Stop(p.tool);
    Stop(p.bare);
    Stop(p.sim);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// `windows` windows of `seconds`: the ratio of the two processes' CPU in each (and, with the
// libmodbus loop beside them, its own and the tool's against the bare window and the loop together).
void Measure(Pair &p, const char *name, int windows, int seconds)
{
    const bool withLoop = p.loop.state() == QProcess::Running;
    std::vector<double> ratios, loopRatios, overFloor;
    double toolMs = 0, bareMs = 0, loopMs = 0;
    for (int w = 0; w < windows; ++w) {
        const double tool0 = ProcessCpuMsOf(p.tool.processId()), bare0 = ProcessCpuMsOf(p.bare.processId());
        const double loop0 = withLoop ? ProcessCpuMsOf(p.loop.processId()) : 0;
        Wait(seconds * 1000);
        const double tool = ProcessCpuMsOf(p.tool.processId()) - tool0, bare = ProcessCpuMsOf(p.bare.processId()) - bare0;
        const double loop = withLoop ? ProcessCpuMsOf(p.loop.processId()) - loop0 : 0;
        if (p.tool.state() != QProcess::Running || p.bare.state() != QProcess::Running
            || (withLoop && p.loop.state() != QProcess::Running)) {
            std::fprintf(stderr, "idle_cpu_bench: a process ended during %s\n", name);
            return;
        }
        toolMs += tool;
        bareMs += bare;
        loopMs += loop;
        ratios.push_back(bare > 0 ? tool / bare : 0);
        loopRatios.push_back(bare > 0 ? loop / bare : 0);
        overFloor.push_back(bare + loop > 0 ? tool / (bare + loop) : 0);
    }
    const double perMinute = 60.0 / (double(windows) * seconds);
    std::printf("  %-15s %7.1f ms/min  bare %6.1f ms/min   %5.2fx median  (%4.2f-%4.2fx over %d windows of %d s)\n",
                name, toolMs * perMinute, bareMs * perMinute, Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                windows, seconds);
    if (withLoop)
        std::printf("  %-15s libmodbus loop making the same reads %.1f ms/min, %.2fx the bare window; "
                    "mv3konfig against the two together %.2fx (%4.2f-%4.2fx)\n",
                    "", loopMs * perMinute, Median(loopRatios), Median(overFloor),
                    *std::min_element(overFloor.begin(), overFloor.end()),
                    *std::max_element(overFloor.begin(), overFloor.end()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int windows = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int seconds = argc > 2 ? std::max(2, atoi(argv[2])) : 60;
    std::printf("idle CPU of mv3konfig on mv3sim (loopback TCP) against a bare Qt window ticking every 2 s, "
                "same windows of time, platform %s\n",
                qgetenv("QT_QPA_PLATFORM").constData());
    std::fflush(stdout);

    for (const Case &c : kCases) {
        if (!CaseWanted(c.name))
            continue;
        Pair p;
        if (!StartPair(p, c.page, c.log, c.meters)) {
            StopPair(p);
            return 1;
        }
        Wait(c.warmupMs);
        Measure(p, c.name, windows, seconds);
        StopPair(p);
    }

    if (qEnvironmentVariableIsSet("MV3_BENCH_FLOORS")) {
        // The stock widgets against the bare window: each as the "tool" of a pair.
        for (const char *floor : {"--memo", "--table"}) {
            QProcess stock, bare;
            stock.start(Bin("bare_qt_window"), {QLatin1String(floor)});
            bare.start(Bin("bare_qt_window"), QStringList{});
            if (!stock.waitForStarted(10000) || !bare.waitForStarted(10000))
                return 1;
            Wait(8000);
            std::vector<double> ratios;
            double stockMs = 0, bareMs = 0;
            for (int w = 0; w < windows; ++w) {
                const double s0 = ProcessCpuMsOf(stock.processId()), b0 = ProcessCpuMsOf(bare.processId());
                Wait(seconds * 1000);
                const double s = ProcessCpuMsOf(stock.processId()) - s0, b = ProcessCpuMsOf(bare.processId()) - b0;
                stockMs += s;
                bareMs += b;
                ratios.push_back(b > 0 ? s / b : 0);
            }
            std::printf("  %-15s %7.1f ms/min  bare %6.1f ms/min   %5.2fx median  (%4.2f-%4.2fx)\n",
                        floor[2] == 'm' ? "stock memo" : "stock table", stockMs * 60.0 / (windows * seconds),
                        bareMs * 60.0 / (windows * seconds), Median(ratios),
                        *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
            std::fflush(stdout);
            Stop(stock);
            Stop(bare);
        }
    }

    if (CaseWanted("wakeups")) {
        Pair p;
        if (!StartPair(p, 1, false, 0)) {
            StopPair(p);
            return 1;
        }
        Wait(8000);
        const Switches tool0 = MainThreadSwitches(p.tool.processId()), bare0 = MainThreadSwitches(p.bare.processId());
        Wait(20000);
        const Switches tool = MainThreadSwitches(p.tool.processId()), bare = MainThreadSwitches(p.bare.processId());
        const long toolWakes = tool.voluntary - tool0.voluntary, bareWakes = bare.voluntary - bare0.voluntary;
        std::printf("main thread over 20 s on the configuration page: mv3konfig %ld wake-ups (%ld preempted), "
                    "bare window %ld (%ld preempted): %.2fx\n",
                    toolWakes, tool.involuntary - tool0.involuntary, bareWakes, bare.involuntary - bare0.involuntary,
                    bareWakes > 0 ? double(toolWakes) / double(bareWakes) : 0.0);
        std::fflush(stdout);
        StopPair(p);
    }
    return 0;
}
