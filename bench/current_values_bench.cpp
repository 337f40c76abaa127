// CPU cost on the UI thread of one whole current-values cycle over 250 meters, through the real
// handler path: the window's own NuskaitytiEsamas hands 250 block reads to its component, the
// in-process line answers each from a register map, PriimtosEsamos stores and shows every reply,
// and the paint that reply scheduled runs before the next reply is handled (as on a real line,
// where replies come tens of milliseconds apart). Every reply carries new values, so every row
// changes once per cycle.
//
// For comparison it also times the page's plain rebuild (every cell of every row rewritten after
// every reply, the whole grid repainted) on the same grid.
//
// Release build: cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//                cmake --build build-release --target bench

#include "support/converter_test_access.h"
#include "bench_clock.h"
#include "bench_window.h"
#include "app/main_window.h"
#include "core/converter_registers.h"
#include "core/float_order.h"
#include "core/value_text.h"
#include "support/inprocess_transport.h"
#include "support/register_map_backend.h"
#include "widgets/string_grid.h"
#include "bench_settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kMeters = MaxMeters;
constexpr int kRuns = 15;

float ValueOf(int meter, int k, int round)
{
    return k == 9 ? 0.0f : float(12345.67 + meter * 13.1 + k * 101.3 + round * 0.37);
}

// New values and a new read time in every block.
void FillBlocks(RegisterMapBackend &r, int round)
{
    for (int i = 0; i < kMeters; ++i) {
        const auto base = uint16_t(RegEsamos + EsamuBlokas * i);
        r.SetRegister(base, i % 17 == 5 && round % 2 ? 0x0000 : 0xFFFF);
        for (int k = 0; k < 12; ++k) {
            uint8_t b[4];
            FloatToBytes(ValueOf(i, k, round), 0, b);
            r.SetRegister(uint16_t(base + 1 + 2 * k), uint16_t(b[0] << 8 | b[1]));
            r.SetRegister(uint16_t(base + 2 + 2 * k), uint16_t(b[2] << 8 | b[3]));
        }
        const uint32_t t = 834842096u + uint32_t(round * 60 + i);
        r.SetRegister(uint16_t(base + 25), uint16_t(t >> 16));
        r.SetRegister(uint16_t(base + 26), uint16_t(t & 0xFFFF));
    }
}

// Paints whatever the last reply scheduled.
void PaintNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Figures {
    double median;
    double worst;
};

Figures Summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString config = WriteBenchSettings(dir, "[SERIAL]\nCOMM=1\n");
    if (config.isEmpty())
        return 1;
    RegisterMapBackend registers;
    FillBlocks(registers, 0);
    InProcessLine line(&registers);
    TFormOptions options;
    options.configPath = config;
    options.transportFactory = InProcessTransport::Factory(&line);
    options.messageSink = [](const ShownMessage &) {};

    TForm1 form(nullptr, options);
    ShowValuesPage(form, kMeters);
    QCoreApplication::processEvents();

    PaintCounter counter;
    form.GridEsamos->viewport()->installEventFilter(&counter);
    QObject::connect(form.Keitiklis->Supervisor(), &LinkSupervisor::ReplyCame, &form, [](uint32_t, uint32_t) {
        PaintNow();   // the previous reply's paint, before this reply is handled
    });

    auto runCycle = [&](int round, int *paints) {
        if (round >= 0)
            FillBlocks(registers, round);
        QCoreApplication::processEvents();
        counter.paints = 0;
        const double start = ThreadCpuMs();
        form.NuskaitytiEsamas();
        while (form.Data().EsamuApklausaVyksta || form.Keitiklis->Busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        PaintNow();
        const double cost = ThreadCpuMs() - start;
        *paints = counter.paints;
        return cost;
    };

    std::printf("current values: %d meters, window %dx%d, grid viewport %dx%d, %d runs\n", kMeters, form.width(),
                form.height(), form.GridEsamos->viewport()->width(), form.GridEsamos->viewport()->height(), kRuns);

    int paints = 0;
    runCycle(1, &paints);   // warm-up: first texts, glyph caches
    std::vector<double> cycles;
    for (int run = 0; run < kRuns; ++run)
        cycles.push_back(runCycle(2 + run, &paints));
    const Figures real = Summarise(cycles);
    std::printf("one cycle through PriimtosEsamos (250 replies, each shown and painted):\n"
                "    CPU median %7.2f ms   worst %7.2f ms   (%d paints of the grid per cycle)\n",
                real.median, real.worst, paints);

    // The same with nothing new in the blocks: what the line, the component and the handlers
    // cost without a row to write or a cell to paint.
    std::vector<double> still;
    for (int run = 0; run < kRuns; ++run)
        still.push_back(runCycle(-1, &paints));
    const Figures idle = Summarise(still);
    std::printf("one cycle whose replies change nothing (line, component, handlers):\n"
                "    CPU median %7.2f ms   worst %7.2f ms   (%d paints of the grid per cycle)\n",
                idle.median, idle.worst, paints);

    // --cycles-only: without the reference below (for profiling the window's own path).
    if (QCoreApplication::arguments().contains(QStringLiteral("--cycles-only")))
        return 0;

    // The plain rebuild on the same grid: after every reply all 250 x 14 cells rewritten from
    // freshly formatted texts, and the whole grid repainted.
    TAdvStringGrid *grid = form.GridEsamos;
    std::vector<double> plain;
    for (int run = 0; run < 5; ++run) {
        const int round = 100 + run;
        counter.paints = 0;
        const double start = ThreadCpuMs();
        for (int reply = 0; reply < kMeters; ++reply) {
            SkaitiklioReiksmes &m = TEST_DATA(form).SkaitikliuReiksmes[size_t(reply)];
            for (int k = 0; k < 12; ++k)
                m.Reiksmes[size_t(k)] = ValueOf(reply, k, round);
            m.NuskaitymoLaikas = m.NuskaitymoLaikas.addSecs(60);
            grid->SetRowCountEx(kMeters + 1);
            for (int i = 0; i < kMeters; ++i) {
                const SkaitiklioReiksmes &e = form.Data().SkaitikliuReiksmes[size_t(i)];
                const auto texts = CurrentValuesRow(i, e.Galioja, e.Reiksmes, e.NuskaitymoLaikas);
                for (int c = 0; c < CurrentValuesColumns; ++c)
                    grid->SetCellEx(c, i + 1, texts[size_t(c)]);
            }
            grid->viewport()->update();
            PaintNow();
        }
        plain.push_back(ThreadCpuMs() - start);
        paints = counter.paints;
    }
    const Figures reference = Summarise(plain);
    std::printf("the same cycle with the plain rebuild after every reply (reference):\n"
                "    CPU median %7.2f ms   worst %7.2f ms   (%d paints of the grid per cycle)\n",
                reference.median, reference.worst, paints);
    return 0;
}
