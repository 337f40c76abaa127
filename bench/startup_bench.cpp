// Start-up of mv3konfig against mv3sim over RTU (a socat pty pair): from the moment the process is
// started to main(), to the application made, the window built and shown, its first paint begun,
// its first frame drawn (painted and flushed to the screen), the first request on the line and
// the whole configuration read-back done; and, for comparison, a bare Qt window's first paint
// and first frame (this program started again as that window), measured the same way. Medians of
// several starts, the tool and the bare window taking turns.
//
//   startup_bench [RUNS]          (default 9; needs socat)
// Run it under the platform the figures are for, e.g. QT_QPA_PLATFORM=xcb xvfb-run -a ...

#include "bench_settings.h"

#include <QApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// The process's CPU time so far, in ms.
double CpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// The bare window: shows itself, says when it first painted and when that frame was flushed (a
// call queued during the paint runs after the paint and the flush of the backing store), quits.
class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!painted_) {
            painted_ = true;
            std::fprintf(stderr, "bare painted %lld %.1f\n", QDeadlineTimer::current().deadline(), CpuMs());
            std::fflush(stderr);
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::fprintf(stderr, "bare flushed %lld %.1f\n", QDeadlineTimer::current().deadline(), CpuMs());
                    std::fflush(stderr);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
    }

private:
    bool painted_ = false;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Moment {
    double ms = -1;    // from the process's start
    double cpu = -1;   // its CPU time by then
};

// Starts a program, collects "... <event> <ms> [<cpu ms>]" lines from its standard error until
// `last` is seen.
std::map<QString, Moment> Run(const QString &program, const QStringList &arguments, const QString &last,
                              const QProcessEnvironment &env)
{
    std::map<QString, Moment> at;
    QProcess process;
    process.setProcessEnvironment(env);
    const qint64 started = QDeadlineTimer::current().deadline();
    process.start(program, arguments);
    const QRegularExpression line(QStringLiteral("(?:startup|bare) (\\S+) (\\d+)(?: ([0-9.]+))?"));
    QString text;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000 && at.find(last) == at.end()) {
        process.waitForReadyRead(100);
        text += QString::fromLocal8Bit(process.readAllStandardError());
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            at[m.captured(1)] = {double(m.captured(2).toLongLong() - started),
                                 m.captured(3).isEmpty() ? -1.0 : m.captured(3).toDouble()};
        }
    }
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(1000);
    return at;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--bare") {
        QApplication app(argc, argv);
        BareWindow window;
        window.resize(1180, 720);
        window.show();
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const QString bin = QCoreApplication::applicationDirPath();

    QTemporaryDir dir;
    QProcess socat;
    const QString simEnd = dir.filePath(QStringLiteral("sim")), toolEnd = dir.filePath(QStringLiteral("tool"));
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + simEnd,
                                          QStringLiteral("pty,raw,echo=0,link=") + toolEnd});
    for (int i = 0; i < 100 && !(QFile::exists(simEnd) && QFile::exists(toolEnd)); ++i)
        QThread::msleep(20);
    QProcess sim;
    sim.start(bin + QStringLiteral("/mv3sim"), {QStringLiteral("--serial"), simEnd});
    sim.waitForReadyRead(5000);
    if (!QFile::exists(toolEnd) || sim.state() != QProcess::Running) {
        std::fprintf(stderr, "startup_bench: socat or mv3sim did not start\n");
        return 1;
    }
    const QString config = WriteBenchSettings(dir, "[SERIAL]\nCOMM=1\nCOM1=" + toolEnd.toUtf8() + "\n[MODBUS]\nTIPAS=0\n");
    if (config.isEmpty())
        return 1;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MV3_STARTUP_TIMING"), QStringLiteral("1"));
    std::map<QString, std::vector<Moment>> tool, bare;
    for (int i = 0; i < runs; ++i) {
        for (const auto &[k, v] : Run(bin + QStringLiteral("/mv3konfig"), {QStringLiteral("--config"), config},
                                      QStringLiteral("read-back-done"), env))
            tool[k].push_back(v);
        for (const auto &[k, v] : Run(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare")},
                                      QStringLiteral("flushed"), env))
            bare[k].push_back(v);
    }
    const auto median = [](const std::vector<Moment> &moments, double Moment::*field) {
        std::vector<double> values;
        for (const Moment &m : moments) {
            if (m.*field >= 0)
                values.push_back(m.*field);
        }
        return Median(values);
    };
    const auto row = [&](const char *who, const char *event, const std::vector<Moment> &moments) {
        const double cpu = median(moments, &Moment::cpu);
        if (cpu < 0)
            std::printf("  %-18s %-15s %7.1f\n", who, event, median(moments, &Moment::ms));
        else
            std::printf("  %-18s %-15s %7.1f  %7.1f\n", who, event, median(moments, &Moment::ms), cpu);
    };
    std::printf("start-up (median of %d), RTU 9600 baud over a pty pair: ms from the process's start, and the\n"
                "process's CPU time by then\n",
                runs);
    std::printf("  %-34s %7s  %7s\n", "", "ms", "CPU ms");
    row("bare Qt window", "painted", bare["painted"]);
    row("bare Qt window", "flushed", bare["flushed"]);
    for (const char *event : {"main", "application", "constructed", "first-request", "shown", "painted", "flushed",
                              "read-back-done"})
        row("mv3konfig", event, tool[QString::fromLatin1(event)]);
    // Each start's first frame against the bare window's of the same round.
    std::vector<double> behind, behindCpu;
    const std::vector<Moment> &toolFrames = tool["flushed"], &bareFrames = bare["flushed"];
    for (size_t i = 0; i < toolFrames.size() && i < bareFrames.size(); ++i) {
        behind.push_back(toolFrames[i].ms - bareFrames[i].ms);
        behindCpu.push_back(toolFrames[i].cpu - bareFrames[i].cpu);
    }
    std::printf("  first frame after the bare window's: %+.1f ms (median of the rounds; from %+.1f to %+.1f), "
                "%+.1f ms more CPU\n",
                Median(behind), behind.empty() ? 0.0 : *std::min_element(behind.begin(), behind.end()),
                behind.empty() ? 0.0 : *std::max_element(behind.begin(), behind.end()), Median(behindCpu));
    sim.terminate();
    sim.waitForFinished(3000);
    socat.terminate();
    socat.waitForFinished(3000);
    return 0;
}
