// What the traffic log costs the reply path: CPU time on the UI thread of one current-values
// cycle (250 block reads of 27 registers through the window's own NuskaitytiEsamas and
// PriimtosEsamos on the in-process line, the replies changing nothing on screen), with
//   - the log never opened (nobody listens: the component tests a null pointer),
//   - its window opened once and closed again (the same, after it has listened),
//   - its window open and following the end (500 lines a cycle, synced and painted),
//   - --traffic-log to a file, the window closed (every line formatted and written),
// each on a window of its own, the four interleaved round by round so that all see the same load
// of the machine. The window's lines run past its 10,000 after 20 rounds, so the ring turns over.
// The in-process line frames requests and replies for the log only while it listens, as the
// serial and socket transports do.
//
//   traffic_log_bench [ROUNDS]     rounds after the warm-up (default 60)
//
// Release build for the figures: cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//                                cmake --build build-release --target traffic_log_bench

#include "bench_clock.h"
#include "bench_window.h"
#include "app/main_window.h"
#include "core/converter_registers.h"
#include "core/float_order.h"
#include "monitor/traffic_log.h"
#include "app/traffic_log_window.h"
#include "support/inprocess_transport.h"
#include "support/register_map_backend.h"
#include "bench_settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kMeters = MaxMeters;
constexpr int kWarmUp = 5;

void FillBlocks(RegisterMapBackend &r)
{
    for (int i = 0; i < kMeters; ++i) {
        const auto base = uint16_t(RegEsamos + EsamuBlokas * i);
        r.SetRegister(base, 0xFFFF);
        for (int k = 0; k < 12; ++k) {
            uint8_t b[4];
            FloatToBytes(float(1000.5 + i * 3.25 + k), 0, b);
            r.SetRegister(uint16_t(base + 1 + 2 * k), uint16_t(b[0] << 8 | b[1]));
            r.SetRegister(uint16_t(base + 2 + 2 * k), uint16_t(b[2] << 8 | b[3]));
        }
        const uint32_t t = 834842096u + uint32_t(i);
        r.SetRegister(uint16_t(base + 25), uint16_t(t >> 16));
        r.SetRegister(uint16_t(base + 26), uint16_t(t & 0xFFFF));
    }
}

struct Setup {
    explicit Setup(const char *what) : name(what) {}
    const char *name;
    InProcessLine line;
    std::unique_ptr<TForm1> form;
    std::vector<double> cycles;     // the whole cycle
    std::vector<double> replies;    // until the last reply was handled
};

// Lets timers and posted events run for `ms` (the log window's sync and paint among them); the
// CPU they take is counted by the caller, the waiting is not.
void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void Cycle(Setup &s, bool counted)
{
    TForm1 &form = *s.form;
    const double start = ThreadCpuMs();
    form.NuskaitytiEsamas();
    while (form.Data().EsamuApklausaVyksta || form.Keitiklis->Busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const double replied = ThreadCpuMs();
    // Whatever the cycle left to do: the log window's sync a little later, every paint.
    RunEventsFor(2 * TrafficLogModel::SyncIntervalMs);
    if (counted) {
        s.replies.push_back(replied - start);
        s.cycles.push_back(ThreadCpuMs() - start);
    }
}

struct Figures {
    double q1, median, q3;
};

Figures Summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    return {ms[n / 4], ms[n / 2], ms[(3 * n) / 4]};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(4, atoi(argv[1])) : 60;

    QTemporaryDir dir;
    const QString config = WriteBenchSettings(dir, "[SERIAL]\nCOMM=1\n");
    if (config.isEmpty())
        return 1;
    const QString trafficFile = dir.filePath(QStringLiteral("traffic.log"));
    RegisterMapBackend registers;
    FillBlocks(registers);

    std::vector<std::unique_ptr<Setup>> setups;
    for (const char *name :
         {"log never opened", "log opened, then closed", "log window open", "--traffic-log file, window closed"})
        setups.push_back(std::make_unique<Setup>(name));
    for (int i = 0; i < 4; ++i) {
        Setup &s = *setups[size_t(i)];
        s.line.SetBackend(&registers);
        TFormOptions options;
        options.configPath = config;
        options.transportFactory = InProcessTransport::Factory(&s.line);
        options.messageSink = [](const ShownMessage &m) {
            std::fprintf(stderr, "window: %s %s\n", qUtf8Printable(m.text), qUtf8Printable(m.informative));
        };
        if (i == 3)
            options.trafficLogPath = trafficFile;
        s.form = std::make_unique<TForm1>(nullptr, options);
        TForm1 &form = *s.form;
        ShowValuesPage(form, kMeters);
        if (i == 1 || i == 2)
            form.ShowTrafficLog();
        if (i == 1)
            form.RysioZurnalas->close();
        QCoreApplication::processEvents();
    }
    if (setups[0]->form->Keitiklis->TrafficObserverInUse() || setups[1]->form->Keitiklis->TrafficObserverInUse()
        || !setups[2]->form->Keitiklis->TrafficObserverInUse() || !setups[3]->form->Keitiklis->TrafficObserverInUse()) {
        std::fprintf(stderr, "the log listens where it should not, or not where it should\n");
        return 1;
    }

    for (int round = 0; round < kWarmUp + rounds; ++round) {
        for (auto &s : setups)
            Cycle(*s, round >= kWarmUp);
    }

    const TForm1 &open = *setups[2]->form;
    const int linesPerCycle = 2 * kMeters;
    std::printf("traffic log: CPU of the UI thread for one current-values cycle (%d block reads of %d registers,\n"
                "the replies changing nothing on screen; %d lines a cycle while the log listens), median and\n"
                "quartiles of %d interleaved rounds; \"replies\": until the last reply was handled, \"whole\": with\n"
                "what the cycle left for the event loop (the log window's sync and paint):\n",
                kMeters, EsamuBlokas, linesPerCycle, rounds);
    const Figures baseReplies = Summarise(setups[0]->replies);
    const Figures baseWhole = Summarise(setups[0]->cycles);
    for (const auto &s : setups) {
        const Figures r = Summarise(s->replies);
        const Figures w = Summarise(s->cycles);
        std::printf("  %-34s replies %6.2f ms (%.2f .. %.2f)   whole %6.2f ms (%.2f .. %.2f)\n", s->name, r.median,
                    r.q1, r.q3, w.median, w.q1, w.q3);
        if (s != setups[0]) {
            std::printf("  %-34s         %+6.2f ms, %+5.2f us a line      %+6.2f ms, %+5.2f us a line\n", "",
                        r.median - baseReplies.median, 1000.0 * (r.median - baseReplies.median) / linesPerCycle,
                        w.median - baseWhole.median, 1000.0 * (w.median - baseWhole.median) / linesPerCycle);
        }
    }
    std::printf("  the open window holds %d lines (at most %d), %d rows in its table; the file grew to %lld bytes\n",
                open.Traffic()->Size(), open.Traffic()->Capacity(),
                open.RysioZurnalas->TvZurnalas->model()->rowCount(), QFileInfo(trafficFile).size());
    return 0;
}
