// The fleet window as a district's engineer meets it, against N simulated converters (one mv3sim
// process serving them all, a port each):
//
//   first table  `mv3konfig --inventory` started as a process: from its start until every
//                converter has had its first turn (its rows hold what was read);
//   at rest      once the first round is over and one more period has passed, the whole process's
//                CPU over windows of one whole period each, against a bare libmodbus loop
//                (modbus_fleet_poller) making the same reads every period, started beside it and
//                measured over the same windows: the ratio of each window, and their median and
//                spread (one window alone can be luck: a turn's burst cut by a window's edge, a
//                neighbour's build); and the process's peak resident memory;
//   keys         in this process, a fleet window on the same converters: a key press (Down, Up)
//                posted to its table every 25 ms while the first round runs and a while after,
//                and how long until the table's current row moved.
//
//   fleet_bench [--converters 200] [--period 60] [--windows 3] [--meters 2]
//
// The defaults are the goal's case (200 converters read every 60 s); `--period 10 --windows 3`
// is a quicker look at the work of each request. (`--measure S` is taken as S / period windows.)
// The programs are taken from the folder of this one (mv3konfig, mv3sim, modbus_fleet_poller).

#include "app/fleet_window.h"
#include "process_cpu.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int Option(const QStringList &args, const QString &name, int fallback)
{
    const int at = int(args.indexOf(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

long StatusKb(qint64 pid, const char *key)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    }
    return -1;
}

void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool WaitForLine(QProcess &p, QByteArray *all, const QByteArray &needle, int timeoutMs, bool stderrToo)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        p.waitForReadyRead(100);
        *all += p.readAllStandardOutput();
        if (stderrToo)
            *all += p.readAllStandardError();
        if (all->contains(needle))
            return true;
        if (p.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int n = Option(args, QStringLiteral("--converters"), 200);
    const int periodS = std::max(1, Option(args, QStringLiteral("--period"), 60));
    const int measureS = Option(args, QStringLiteral("--measure"), 0);
    const int windows = std::max(1, Option(args, QStringLiteral("--windows"), measureS > 0 ? measureS / periodS : 3));
    const int meters = Option(args, QStringLiteral("--meters"), 2);
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir dir;

    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(bin + QStringLiteral("/mv3sim"), {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                                                QStringLiteral("--converters"), QString::number(n),
                                                QStringLiteral("--meters"), QString::number(meters)});
    QByteArray simOut;
    QList<quint16> ports;
    QElapsedTimer t;
    t.start();
    static const QRegularExpression banner(QStringLiteral("Modbus TCP on 127\\.0\\.0\\.1:(\\d+)"));
    while (ports.size() < n && t.elapsed() < 30000) {
        sim.waitForReadyRead(200);
        simOut += sim.readAll();
        ports.clear();
        for (auto it = banner.globalMatch(QString::fromUtf8(simOut)); it.hasNext();)
            ports << it.next().captured(1).toUShort();
    }
    if (ports.size() < n) {
        std::fprintf(stderr, "fleet_bench: the simulator served %lld of %d converters\n", qlonglong(ports.size()), n);
        return 1;
    }
    QFile inventory(dir.filePath(QStringLiteral("fleet.csv")));
    QFile portsFile(dir.filePath(QStringLiteral("ports.txt")));
    QFile ini(dir.filePath(QStringLiteral("konfig.ini")));
    if (!inventory.open(QIODevice::WriteOnly) || !portsFile.open(QIODevice::WriteOnly) || !ini.open(QIODevice::WriteOnly))
        return 1;
    QList<FleetMember> members;
    for (int i = 0; i < n; ++i) {
        inventory.write(QStringLiteral("k%1,tcp:127.0.0.1:%2\n").arg(i + 1).arg(ports[i]).toUtf8());
        portsFile.write(QByteArray::number(ports[i]) + '\n');
        FleetMember m;
        m.name = QStringLiteral("k%1").arg(i + 1);
        m.link.host = QStringLiteral("127.0.0.1");
        m.link.port = ports[i];
        m.link.unit = 1;
        members << m;
    }
    ini.write("[SERIAL]\nAdresas=1\n");
    inventory.close();
    portsFile.close();
    ini.close();

    // ---- The program as a process ----
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MV3_STARTUP_TIMING"), QStringLiteral("1"));
    tool.setProcessEnvironment(env);
    const qint64 spawned = QDeadlineTimer::current().deadline();
    tool.start(bin + QStringLiteral("/mv3konfig"), {QStringLiteral("--config"), ini.fileName(), QStringLiteral("--inventory"),
                                                    inventory.fileName(), QStringLiteral("--period"), QString::number(periodS)});
    QByteArray toolOut;
    if (!WaitForLine(tool, &toolOut, "fleet first-round", 120000, true)) {
        std::fprintf(stderr, "fleet_bench: no first round: %s\n", toolOut.constData());
        return 1;
    }
    static const QRegularExpression firstRound(QStringLiteral("fleet first-round (\\d+)"));
    const qint64 firstMs = firstRound.match(QString::fromUtf8(toolOut)).captured(1).toLongLong() - spawned;
    // ---- The reference loop, beside it ----
    QProcess poller;
    poller.start(bin + QStringLiteral("/modbus_fleet_poller"),
                 {portsFile.fileName(), QString::number(n), QStringLiteral("1"), QString::number(meters),
                  QString::number(periodS * 1000)});
    QByteArray pollerOut;
    if (!WaitForLine(poller, &pollerOut, "polling", 30000, false)) {
        std::fprintf(stderr, "fleet_bench: the reference loop did not start\n");
        return 1;
    }
    // One whole period for both to settle (the loop's first round, the window's turns spread out).
    Wait(periodS * 1000);
    std::vector<double> toolCpu;
    std::vector<double> refCpu;
    std::vector<double> ratios;
    double toolAt = ProcessCpuMsOf(tool.processId());
    double refAt = ProcessCpuMsOf(poller.processId());
    for (int w = 0; w < windows; ++w) {
        Wait(periodS * 1000);
        const double toolNow = ProcessCpuMsOf(tool.processId());
        const double refNow = ProcessCpuMsOf(poller.processId());
        toolCpu.push_back(toolNow - toolAt);
        refCpu.push_back(refNow - refAt);
        ratios.push_back(refCpu.back() > 0 ? toolCpu.back() / refCpu.back() : 0);
        toolAt = toolNow;
        refAt = refNow;
    }
    const long toolPeakKb = StatusKb(tool.processId(), "VmHWM:");
    const long refPeakKb = StatusKb(poller.processId(), "VmHWM:");
    const bool toolLived = tool.state() == QProcess::Running && poller.state() == QProcess::Running;
    tool.kill();
    tool.waitForFinished(5000);
    poller.kill();
    poller.waitForFinished(5000);
    if (!toolLived) {
        std::fprintf(stderr, "fleet_bench: a process ended while measured\n");
        return 1;
    }

    // ---- Keys while the converters are read, in this process ----
    FleetWindowOptions options;
    options.form.messageSink = [](const ShownMessage &) {};
    options.monitor.periodMs = periodS * 1000;
    FleetWindow window(members, options);
    window.resize(1280, 800);
    window.show();
    QTableView *table = window.Table();
    table->setFocus();
    std::vector<double> firstRoundKeys;
    std::vector<double> laterKeys;
    bool roundDone = false;
    qint64 inProcessFirstMs = -1;
    QElapsedTimer since;
    since.start();
    QObject::connect(window.Monitor(), &FleetMonitor::FirstRoundDone, [&] {
        roundDone = true;
        inProcessFirstMs = since.elapsed();
    });
    QElapsedTimer keyClock;
    bool waiting = false;
    bool down = true;
    QObject::connect(table->selectionModel(), &QItemSelectionModel::currentChanged, [&] {
        if (!waiting)
            return;
        waiting = false;
        (roundDone ? laterKeys : firstRoundKeys).push_back(double(keyClock.nsecsElapsed()) / 1e6);
    });
    QTimer keys;
    keys.setInterval(25);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (waiting)
            return;
        waiting = true;
        keyClock.start();
        const Qt::Key key = down ? Qt::Key_Down : Qt::Key_Up;
        down = !down;
        QCoreApplication::postEvent(table, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        QCoreApplication::postEvent(table, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
    });
    keys.start();
    QElapsedTimer run;
    run.start();
    // Two periods after the first round, at most 20 s: the turns that follow it are what a key meets.
    const qint64 after = std::min<qint64>(qint64(periodS) * 2000, 20000);
    while ((!roundDone || run.elapsed() < after + inProcessFirstMs) && run.elapsed() < 180000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    keys.stop();

    std::printf("fleet of %d converters, %d meters each, period %d s, CPU at rest over %d windows of one period\n", n,
                meters, periodS, windows);
    std::printf("  first table (process start to every row read): %lld ms   goal <= 5000\n", qlonglong(firstMs));
    for (int w = 0; w < windows; ++w) {
        std::printf("  window %d: mv3konfig --inventory %.1f ms, libmodbus loop %.1f ms, ratio %.2f\n", w + 1,
                    toolCpu[size_t(w)], refCpu[size_t(w)], ratios[size_t(w)]);
    }
    std::printf("  CPU at rest, ratio: median %.2f (%.2f-%.2f)   goal <= 1.5\n", Percentile(ratios, 0.5),
                Percentile(ratios, 0.0), Percentile(ratios, 1.0));
    std::printf("  CPU per converter and period: mv3konfig %.3f ms (%.3f-%.3f), libmodbus loop %.3f ms (%.3f-%.3f)\n",
                Percentile(toolCpu, 0.5) / n, Percentile(toolCpu, 0.0) / n, Percentile(toolCpu, 1.0) / n,
                Percentile(refCpu, 0.5) / n, Percentile(refCpu, 0.0) / n, Percentile(refCpu, 1.0) / n);
    std::printf("  peak memory: mv3konfig %.1f MB, libmodbus loop %.1f MB   goal <= 150\n", double(toolPeakKb) / 1024.0,
                double(refPeakKb) / 1024.0);
    std::printf("  keys during the first round (%zu): median %.1f ms, p99 %.1f ms, max %.1f ms\n", firstRoundKeys.size(),
                Percentile(firstRoundKeys, 0.5), Percentile(firstRoundKeys, 0.99), Percentile(firstRoundKeys, 1.0));
    std::printf("  keys during later periods (%zu): median %.1f ms, p99 %.1f ms, max %.1f ms   goal <= 50\n",
                laterKeys.size(), Percentile(laterKeys, 0.5), Percentile(laterKeys, 0.99), Percentile(laterKeys, 1.0));
    std::printf("  in-process first round: %lld ms\n", qlonglong(inProcessFirstMs));
    sim.kill();
    sim.waitForFinished(5000);
    return 0;
}
