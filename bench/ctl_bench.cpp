// mv3ctl as a script or a utility's scheduler meets it, whole processes timed:
//
//   read    `mv3ctl read` of one converter over loopback TCP against a bare libmodbus client
//           process making the same reads (learnt from the simulator's request log), rounds
//           interleaved; the median of each and their ratio; beside them a process that only
//           starts Qt Core (what any Qt program pays before its first request);
//   fleet   `mv3ctl backup --inventory … --parallel P` of N simulated converters (one mv3sim
//           process serving them all, a port each): wall time and the peak resident memory of the
//           mv3ctl process, for each N given, against the time of one converter's backup scaled to
//           the fleet (single × N / P); medians of 3 runs (9 for the single converter), each into a
//           fresh store, the peak RSS the largest of them.
//
//   ctl_bench [--rounds N] [--fleet 1,50,200] [--parallel 32] [--no-read] [--no-fleet]
//
// The programs are taken from the folder of this one (mv3ctl, mv3sim, modbus_reads_client).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

struct Measured {
    int exitCode = -1;
    double wallMs = 0;
    long maxRssKb = 0;
};

// Runs a program to its end and measures it as the system accounts for it.
Measured Run(const QString &program, const QStringList &arguments, const QString &outputFile = QString())
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = QFile::encodeName(outputFile.isEmpty() ? QStringLiteral("/dev/null") : outputFile);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Measured m;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return m;
    }
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    m.wallMs = clock.nsecsElapsed() / 1e6;
    m.maxRssKb = usage.ru_maxrss;
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return m;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString Bin(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// mv3sim started with these arguments; its TCP ports from its banner (one line per converter).
struct Sim {
    QProcess process;
    QList<quint16> ports;
    bool Start(const QStringList &arguments, int converters)
    {
        process.start(Bin(QStringLiteral("mv3sim")), arguments);
        if (!process.waitForStarted(10000))
            return false;
        static const QRegularExpression banner(QStringLiteral("Modbus TCP on 127\\.0\\.0\\.1:(\\d+)"));
        QString output;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 60000) {
            process.waitForReadyRead(200);
            output += QString::fromLocal8Bit(process.readAllStandardOutput());
            ports.clear();
            for (auto it = banner.globalMatch(output); it.hasNext();)
                ports << it.next().captured(1).toUShort();
            if (ports.size() >= converters)
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }
    ~Sim()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
};

// The reads a `mv3ctl read` makes, from the simulator's request log: "START:COUNT,…".
QString ReadsOfCtlRead(const QString &config, const QString &folder)
{
    const QString log = folder + QStringLiteral("/requests.log");
    Sim sim;
    if (!sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--log"), log}, 1))
        return QString();
    const Measured m = Run(Bin(QStringLiteral("mv3ctl")), {QStringLiteral("read"), QStringLiteral("--config"), config,
                                                           QStringLiteral("--tcp"),
                                                           QStringLiteral("127.0.0.1:%1").arg(sim.ports.value(0))});
    if (m.exitCode != 0)
        return QString();
    QThread::msleep(200);
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QStringList reads;
    static const QRegularExpression read(QStringLiteral("fc=3 start=(\\d+) count=(\\d+)"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const auto match = read.match(line);
        if (match.hasMatch())
            reads << match.captured(1) + QLatin1Char(':') + match.captured(2);
    }
    return reads.join(QLatin1Char(','));
}

bool BenchRead(int rounds, const QString &config, const QString &folder)
{
    const QString reads = ReadsOfCtlRead(config, folder);
    if (reads.isEmpty()) {
        std::fprintf(stderr, "ctl_bench: mv3ctl read did not work against mv3sim\n");
        return false;
    }
    Sim sim;
    if (!sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}, 1))
        return false;
    const QString port = QString::number(sim.ports.value(0));
    std::vector<double> ctl, reference, bareQt;
    for (int i = 0; i < rounds; ++i) {
        const Measured a = Run(Bin(QStringLiteral("modbus_reads_client")), {port, QStringLiteral("1"), reads});
        const Measured q = Run(Bin(QStringLiteral("bare_qt_core_process")), {});
        const Measured b = Run(Bin(QStringLiteral("mv3ctl")),
                               {QStringLiteral("read"), QStringLiteral("--config"), config, QStringLiteral("--tcp"),
                                QStringLiteral("127.0.0.1:") + port});
        if (a.exitCode != 0 || b.exitCode != 0) {
            std::fprintf(stderr, "ctl_bench: a read failed (client %d, mv3ctl %d)\n", a.exitCode, b.exitCode);
            return false;
        }
        reference.push_back(a.wallMs);
        ctl.push_back(b.wallMs);
        bareQt.push_back(q.wallMs);
    }
    const double r = Median(reference), c = Median(ctl), q = Median(bareQt);
    std::printf("read of one converter over loopback TCP, %d reads, whole process, median of %d rounds\n",
                int(reads.count(QLatin1Char(',')) + 1), rounds);
    std::printf("  libmodbus client %8.2f ms\n  mv3ctl read      %8.2f ms   (%.2fx the client)\n", r, c, c / r);
    std::printf("  Qt Core alone    %8.2f ms   (%.2fx the client: a process that starts Qt and ends)\n", q, q / r);
    return true;
}

bool BenchFleet(const QList<int> &sizes, int parallel, const QString &config, const QString &folder)
{
    std::printf("backup of a fleet over loopback TCP, --parallel %d (one mv3sim serving all)\n", parallel);
    double single = 0;
    for (int n : sizes) {
        Sim sim;
        if (!sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                        QString::number(n)},
                       n))
            return false;
        const QString inventory = folder + QStringLiteral("/fleet-%1.csv").arg(n);
        QFile file(inventory);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("name,link\n");
        for (int i = 0; i < n; ++i)
            file.write(QStringLiteral("substation-%1,tcp:127.0.0.1:%2\n").arg(i + 1).arg(sim.ports[i]).toUtf8());
        file.close();
        // Each run into a store of its own (a first backup of every converter), the median of them;
        // one converter alone is run more often, its time being the yardstick.
        const int runs = n == 1 ? 9 : 3;
        std::vector<double> times;
        Measured m;
        for (int run = 0; run < runs; ++run) {
            const QString store = folder + QStringLiteral("/store-%1-%2").arg(n).arg(run);
            const Measured one = Run(Bin(QStringLiteral("mv3ctl")),
                                     {QStringLiteral("backup"), QStringLiteral("--config"), config, QStringLiteral("--inventory"),
                                      inventory, QStringLiteral("--store"), store, QStringLiteral("--parallel"),
                                      QString::number(parallel)});
            if (one.exitCode != 0) {
                std::fprintf(stderr, "ctl_bench: backup of %d converters ended with %d\n", n, one.exitCode);
                return false;
            }
            times.push_back(one.wallMs);
            m.maxRssKb = std::max(m.maxRssKb, one.maxRssKb);
        }
        m.wallMs = Median(times);
        if (n == 1)
            single = m.wallMs;
        const double bound = single * double(n) / double(std::min(n, parallel));
        std::printf("  %4d converters %9.0f ms  peak RSS %6.1f MB", n, m.wallMs, m.maxRssKb / 1024.0);
        if (single > 0 && n > 1)
            std::printf("   (%.2fx one converter's time x %d/%d)", m.wallMs / bound, n, std::min(n, parallel));
        std::printf("\n");
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 30, parallel = 32;
    QList<int> sizes{1, 50, 200};
    bool read = true, fleet = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--parallel") && i + 1 < args.size())
            parallel = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--fleet") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString &n : args[++i].split(QLatin1Char(',')))
                sizes << std::max(1, n.toInt());
            if (!sizes.contains(1))
                sizes.prepend(1);
        } else if (args[i] == QLatin1String("--no-read"))
            read = false;
        else if (args[i] == QLatin1String("--no-fleet"))
            fleet = false;
        else {
            std::fprintf(stderr, "usage: ctl_bench [--rounds N] [--fleet 1,50,200] [--parallel 32] [--no-read] [--no-fleet]\n");
            return 2;
        }
    }
    QTemporaryDir folder;
    // An empty settings file: the window's defaults, whatever this machine's own konfig.ini says;
    // over TCP the simulator answers unit 1.
    const QString config = folder.filePath(QStringLiteral("konfig.ini"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("[SERIAL]\nAdresas=1\n");
    file.close();
    bool ok = true;
    if (read)
        ok = BenchRead(rounds, config, folder.path()) && ok;
    if (fleet)
        ok = BenchFleet(sizes, parallel, config, folder.path()) && ok;
    return ok ? 0 : 1;
}
