// The reading log at the size a utility meets: a week of 250 meters read every 60 s (10,080
// cycles, 2.52 million readings) written cycle by cycle as the values page would, then one meter's
// week read back as a trend opens it.
//
//   reading_log_bench [--days N] [--meters N] [--keep FILE]
//
// Prints the file's size, the CPU per cycle appended (median and 99th percentile over the run)
// and the time to read one meter's readings of the whole span, cold (the file just opened).

#include "store/reading_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int days = 7, meters = 250;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--days"))
            days = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--meters"))
            meters = std::clamp(args[i + 1].toInt(), 1, 250);
        else if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1];
    }
    QTemporaryDir dir;
    const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("week.mv3log")) : keep;
    QFile::remove(path);
    ReadingLog log;
    QString error;
    if (!log.Open(path, &error)) {
        std::fprintf(stderr, "reading_log_bench: %s\n", qPrintable(error));
        return 1;
    }
    const int cycles = days * 24 * 60;
    const uint32_t start = 820000000;   // the converter's seconds
    std::vector<double> cpu;
    cpu.reserve(size_t(cycles));
    QList<LoggedReading> cycle(meters);
    uint32_t seed = 12345;
    QElapsedTimer wall;
    wall.start();
    for (int c = 0; c < cycles; ++c) {
        for (int m = 0; m < meters; ++m) {
            LoggedReading &r = cycle[m];
            r.converter = 30512345;
            r.meterIndex = m;
            r.serial = QString::number(36137989 + m);
            r.readTime = start + uint32_t(c) * 60 + uint32_t(m / 4);
            r.loggedAt = 1765000000 + qint64(c) * 60 + 3;
            // Values that move as a meter's do: no two readings alike.
            for (float &v : r.values) {
                seed = seed * 1664525u + 1013904223u;
                v = float(seed >> 8) / 64.0f;
            }
        }
        const double before = ThreadCpuMs();
        if (!log.AppendCycle(cycle, &error)) {
            std::fprintf(stderr, "reading_log_bench: %s\n", qPrintable(error));
            return 1;
        }
        cpu.push_back(ThreadCpuMs() - before);
    }
    const double writeSeconds = wall.elapsed() / 1000.0;
    log.Close();
    // The size a user sees once the log is closed (the WAL folded in).
    const double megabytes = QFileInfo(path).size() / 1e6;
    ReadingLog reopened;
    if (!reopened.Open(path, &error))
        return 1;
    QElapsedTimer query;
    query.start();
    const QList<LoggedReading> week = reopened.Readings(30512345, {17}, start, start + uint32_t(cycles) * 60);
    const double queryMs = query.nsecsElapsed() / 1e6;
    std::printf("reading log, %d meters every 60 s for %d days: %d cycles, %lld readings (%.0f s to write)\n", meters, days,
                cycles, reopened.ReadingCount(), writeSeconds);
    std::printf("  file size               %8.1f MB\n", megabytes);
    std::printf("  CPU per cycle appended  %8.3f ms median, %.3f ms 99th percentile\n", Percentile(cpu, 0.5),
                Percentile(cpu, 0.99));
    std::printf("  one meter's %d days     %8.1f ms (%lld readings, file just opened)\n", days, queryMs,
                qint64(week.size()));
    return 0;
}
