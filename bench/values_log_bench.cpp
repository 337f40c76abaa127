// What keeping the readings costs the values page's reply path: one whole 250-meter cycle through
// the real handlers (as current_values_bench runs it), every meter read anew each cycle, with
// "Įrašinėti reikšmes" off, on, and on with a broker publisher that reaches nobody; the modes
// interleaved round by round. The UI thread's CPU is what the replies wait for; the log's own
// thread is reported beside it. Then the cycle's end alone (new readings taken and handed over).
//
//   values_log_bench [--rounds N] [--soak SECONDS [--sample SECONDS]]
//
// --soak runs cycles back to back for that long with logging on and a trend series fed live,
// printing the process's resident memory and the log's size every --sample seconds (10), so that
// memory can be seen not to grow with the log.
//
// Release build: cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//                cmake --build build-release --target values_log_bench

#include "bench_clock.h"
#include "bench_settings.h"
#include "bench_window.h"
#include "support/converter_test_access.h"
#include "app/main_window.h"
#include "app/values_log_bar.h"
#include "core/converter_registers.h"
#include "core/float_order.h"
#include "support/inprocess_transport.h"
#include "support/register_map_backend.h"
#include "trend/trend_window.h"
#ifdef MV3_WITH_MQTT
#include "publish/mqtt_publisher.h"
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kMeters = MaxMeters;

void FillBlocks(RegisterMapBackend &r, int round)
{
    for (int i = 0; i < kMeters; ++i) {
        const auto base = uint16_t(RegEsamos + EsamuBlokas * i);
        r.SetRegister(base, 0xFFFF);
        for (int k = 0; k < 12; ++k) {
            uint8_t b[4];
            FloatToBytes(float(12345.67 + i * 13.1 + k * 101.3 + round * 0.37), 0, b);
            r.SetRegister(uint16_t(base + 1 + 2 * k), uint16_t(b[0] << 8 | b[1]));
            r.SetRegister(uint16_t(base + 2 + 2 * k), uint16_t(b[2] << 8 | b[3]));
        }
        const uint32_t t = 834842096u + uint32_t(round * 60 + (i % 60));
        r.SetRegister(uint16_t(base + 25), uint16_t(t >> 16));
        r.SetRegister(uint16_t(base + 26), uint16_t(t & 0xFFFF));
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

long RssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 15, soak = 0, sample = 10;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(3, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--soak"))
            soak = std::max(0, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--sample"))
            sample = std::max(1, args[i + 1].toInt());
    }

    QTemporaryDir dir;
    const QString config = WriteBenchSettings(dir, "[SERIAL]\nCOMM=1\n");
    const QString logPath = dir.filePath(QStringLiteral("bench.sqlite"));
    if (config.isEmpty())
        return 1;
    RegisterMapBackend registers;
    FillBlocks(registers, 0);
    InProcessLine line(&registers);
    TFormOptions options;
    options.configPath = config;
    options.transportFactory = InProcessTransport::Factory(&line);
    options.messageSink = [](const ShownMessage &m) { std::fprintf(stderr, "box: %s %s\n", qPrintable(m.text), qPrintable(m.informative)); };
    options.fileNameSink = [&](const FileQuestion &) { return logPath; };

    TForm1 form(nullptr, options);
    ShowValuesPage(form, kMeters);
    QCoreApplication::processEvents();
    QObject::connect(form.Keitiklis->Supervisor(), &LinkSupervisor::ReplyCame, &form, [](uint32_t, uint32_t) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    });
    ValuesLogBar *bar = form.LogBar;
#ifdef MV3_WITH_MQTT
    MqttOptions nowhere;
    nowhere.port = 1;   // nothing listens: the publisher keeps trying, as with a broker gone
    nowhere.flushWaitMs = 0;
    MqttPublisher publisher(nowhere);
    QString error;
    publisher.Start(&error);
#endif

    int round = 0;
    // One cycle with every meter read anew: the UI thread's CPU, and the whole process's.
    auto runCycle = [&](double *process) {
        line.ClearLog();   // the in-process line's own record of requests would grow without end
        FillBlocks(registers, ++round);
        QCoreApplication::processEvents();
        const double startProcess = ProcessCpuMs();
        const double start = ThreadCpuMs();
        form.NuskaitytiEsamas();
        while (form.Data().EsamuApklausaVyksta || form.Keitiklis->Busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const double cost = ThreadCpuMs() - start;
        // The log's thread finishes the cycle (not the replies' wait, but the machine's work).
        QElapsedTimer drain;
        drain.start();
        while (bar->Writer().Pending() > 0 && drain.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (process)
            *process = ProcessCpuMs() - startProcess;
        return cost;
    };

    enum Mode { Off, Log, LogAndBroker, Modes };
    const char *names[Modes] = {"logging off", "logging on", "logging on, publisher to nowhere"};
    auto setMode = [&](int mode) {
        if (mode == Off) {
            bar->StopLogging();
        } else if (!bar->Logging()) {
            bar->StartLogging();
        }
#ifdef MV3_WITH_MQTT
        bar->Keeper().SetPublisher(mode == LogAndBroker ? &publisher : nullptr);
#endif
    };

    if (soak > 0) {
        setMode(Log);
        TrendWindow *trends = bar->ShowTrends(0, 0);
        QElapsedTimer clock;
        clock.start();
        qint64 nextSample = 0;
        int cycles = 0;
        std::printf("soak: %d s, 250 meters read anew every cycle, logging on, one trend series live\n", soak);
        std::printf("%8s %8s %12s %10s %10s\n", "s", "cycles", "readings", "log MB", "RSS MB");
        while (clock.elapsed() < qint64(soak) * 1000) {
            runCycle(nullptr);
            ++cycles;
            if (clock.elapsed() >= nextSample) {
                std::printf("%8lld %8d %12lld %10.1f %10.1f\n", clock.elapsed() / 1000, cycles, bar->Writer().Kept(),
                            double(QFileInfo(logPath).size() + QFileInfo(logPath + QStringLiteral("-wal")).size()) / 1e6,
                            double(RssKb()) / 1024.0);
                std::fflush(stdout);
                nextSample += qint64(sample) * 1000;
            }
        }
        std::printf("trend series points: %d; logging %s\n", trends->PointCount(0), bar->Logging() ? "on" : "STOPPED");
        return bar->Logging() ? 0 : 1;
    }

    // Warm-up in each mode: texts, glyph caches, the log's first pages.
    for (int mode = 0; mode < Modes; ++mode) {
        setMode(mode);
        runCycle(nullptr);
    }
    std::vector<double> ui[Modes], process[Modes];
    for (int r = 0; r < rounds; ++r) {
        for (int mode = 0; mode < Modes; ++mode) {
            setMode(mode);
            double p = 0;
            ui[mode].push_back(runCycle(&p));
            process[mode].push_back(p);
        }
    }
    std::printf("one values cycle, %d meters each read anew, %d rounds interleaved (UI thread CPU; whole process incl. the log's thread):\n",
                kMeters, rounds);
    for (int mode = 0; mode < Modes; ++mode)
        std::printf("    %-34s UI median %6.2f ms  worst %6.2f ms   process median %6.2f ms   (%+.2f ms UI against off)\n",
                    names[mode], Median(ui[mode]), Worst(ui[mode]), Median(process[mode]),
                    Median(ui[mode]) - Median(ui[Off]));

    // The cycle's end alone: what the handler does on the UI thread (take the new readings, build
    // the cycle, hand it over), each mode, 250 new readings each time.
    std::vector<double> end[Modes];
    for (int r = 0; r < rounds; ++r) {
        for (int mode = 0; mode < Modes; ++mode) {
            setMode(mode);
            for (int i = 0; i < kMeters; ++i)
                TEST_DATA(form).SkaitikliuReiksmes[size_t(i)].NuskaitymoLaikas = form.Data().SkaitikliuReiksmes[size_t(i)].NuskaitymoLaikas.addSecs(60);
            const double start = ThreadCpuMs();
            bar->CycleEnded();
            end[mode].push_back(ThreadCpuMs() - start);
            while (bar->Writer().Pending() > 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
    }
    std::printf("the cycle's end alone (UI thread):\n");
    for (int mode = 0; mode < Modes; ++mode)
        std::printf("    %-34s median %7.3f ms  worst %7.3f ms\n", names[mode], Median(end[mode]), Worst(end[mode]));
    std::printf("log: %lld readings, %.1f MB\n", bar->Writer().Kept(), double(QFileInfo(logPath).size()) / 1e6);
    setMode(Off);
    return 0;
}
