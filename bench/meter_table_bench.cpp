// Cost to the UI thread of the meter table at its full 250 meters: filling it from a whole
// list read (13 address replies, then 5 index replies, each of which rebuilds the table), and
// parsing it for a send. The window is the real one, on the in-process line of the tests.
// Prints median and maximum times.

#include "bench_clock.h"
#include "core/converter_registers.h"
#include "session/meter_list_controller.h"
#include "support/window_harness.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kMeters = MaxMeters;

// Meter i: a distinct serial per slot, a fixed maker-and-type code, index i; `variant` changes
// every serial and index, so that a table filled from one variant changes every cell for the other.
void FillConverter(RegisterMapBackend &r, int variant = 0)
{
    r.SetRegisters(RegVersija, {0x0205, 0, 1});   // second layout, 250 slots
    const MeterListLayout &l = SecondMeterListLayout;
    r.SetRegister(uint16_t(l.count), kMeters);
    for (int i = 0; i < kMeters; ++i) {
        r.SetRegisters(uint16_t(l.addresses + 4 * i), {uint16_t(i << 8 | (0x56 + variant)), 0x3412, 0x2D2C, 0x0704});
        r.SetRegister(uint16_t(l.indexes + i), uint16_t(i + variant));
    }
    r.SetAcceptAnyWrite(true);
}

// The replies of a whole list read as the session hands them to the handlers.
struct Reply {
    RequestId id;
    MODBUS_BODY body;
};
struct Replies {
    std::vector<Reply> addresses;
    std::vector<Reply> indexes;
};

Replies MakeReplies(RegisterMapBackend &r)
{
    const MeterListLayout &l = SecondMeterListLayout;
    auto reply = [&](uint16_t start, int count, int first) {
        Reply made{RequestId{RequestOwner::MeterList, 0, uint16_t(first)}, MODBUS_BODY{}};
        MODBUS_BODY &body = made.body;
        body.FunctionCode = 3;
        body.StartRegister = start;
        body.RegisterCount = uint8_t(count);
        for (int k = 0; k < count; ++k) {
            const uint16_t v = r.Register(uint16_t(start + k));
            body.Data[2 * k] = uint8_t(v >> 8);
            body.Data[2 * k + 1] = uint8_t(v);
        }
        return made;
    };
    Replies replies;
    for (int b = 0; b < kMeters; b += 20)
        replies.addresses.push_back(reply(uint16_t(l.addresses + 4 * b), 4 * std::min(20, kMeters - b), b));
    for (int s = 0; s < kMeters; s += 50)
        replies.indexes.push_back(reply(uint16_t(l.indexes + s), 50, s));
    return replies;
}

// CPU time of this thread: on a loaded machine the wall-clock maximum is mostly other processes'
// time slices, the thread's CPU time is what the UI thread itself spent.
double ThreadCpuUs()
{
    return ThreadCpuMs() * 1000.0;
}

struct Stats {
    double median;
    double max;
    double cpuMedian;
    double cpuMax;
};

Stats Measure(int reps, const std::function<void(int)> &run, const std::function<void()> &between = {})
{
    std::vector<double> us;
    std::vector<double> cpu;
    us.reserve(size_t(reps));
    cpu.reserve(size_t(reps));
    QElapsedTimer t;
    for (int i = 0; i < reps; ++i) {
        const double cpuStart = ThreadCpuUs();
        t.start();
        run(i);
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
        cpu.push_back(ThreadCpuUs() - cpuStart);
        if (between)
            between();
    }
    std::sort(us.begin(), us.end());
    std::sort(cpu.begin(), cpu.end());
    return {us[us.size() / 2], us.back(), cpu[cpu.size() / 2], cpu.back()};
}

void Print(const char *what, Stats s)
{
    std::printf("%-62s wall median %6.3f max %6.3f ms | thread CPU median %6.3f max %6.3f ms\n", what,
                s.median / 1000.0, s.max / 1000.0, s.cpuMedian / 1000.0, s.cpuMax / 1000.0);
}

void DrainLine(TForm1 &form)
{
    while (form.Keitiklis->Busy())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    WindowHarness h;
    FillConverter(h.registers);
    h.WriteConfig("[SERIAL]\nCOMM=1\n");
    TForm1 &form = h.Start();
    form.Timer1->stop();
    form.resize(1180, 720);
    form.show();
    DrainLine(form);
    std::printf("meter table: %d rows shown, %d meter slots\n", form.GridSkaitikliuAdresai->RowCount() - 1,
                int(form.Data().MaxSkaitikliu));
    if (form.GridSkaitikliuAdresai->RowCount() != kMeters + 1) {
        std::fprintf(stderr, "the start-up read did not fill the table\n");
        return 1;
    }

    Replies replies[2];
    replies[0] = MakeReplies(h.registers);
    RegisterMapBackend other;
    FillConverter(other, 1);
    replies[1] = MakeReplies(other);
    // Alternating between the two lists, every reply changes what the table shows.
    auto fillFromReplies = [&](int i) {
        for (Reply &r : replies[i % 2].addresses)
            form.Keitiklis->MeterList()->PriimtiSkaitikliuAdresai(r.id, &r.body);
        for (Reply &r : replies[i % 2].indexes)
            form.Keitiklis->MeterList()->PriimtiSkaitikliuIndeksai(r.id, &r.body);
    };

    // What a real line leaves to the UI thread for a whole read: the 18 list replies' handlers.
    Print("fill: the 18 reply handlers of a full read (5 table rebuilds)",
          Measure(200, [&](int i) { fillFromReplies(i); }));
    Print("fill: the same, list unchanged since the last read",
          Measure(200, [&](int) { fillFromReplies(0); }));
    Print("fill: one index reply (50 indexes stored, 250 rows rebuilt)",
          Measure(500, [&](int i) {
              Reply &r = replies[(i / 5) % 2].indexes[size_t(i % 5)];
              form.Keitiklis->MeterList()->PriimtiSkaitikliuIndeksai(r.id, &r.body);
          }));
    Print("fill: the 18 reply handlers + the one paint they schedule",
          Measure(100, [&](int i) {
              fillFromReplies(i);
              QCoreApplication::processEvents();
          }));
    // The same read end to end on the in-process line: the component, the line's answers and the
    // handlers, all on this thread.
    Print("fill: full read on the in-process line (19 requests, all of it)",
          Measure(50, [&](int) {
              form.NuskaitytiSkaitikliuAdresus();
              DrainLine(form);
          }));

    // The send: the grid parsed back into the stored list, then the whole click handler
    // (parse and 19 requests handed over); the line is drained between runs, untimed.
    Print("send: parse 250 rows (SurinktiSkaitikliuLentele)",
          Measure(500, [&](int) { form.SurinktiSkaitikliuLentele(); }));
    Print("send: click handler (parse + 19 writes handed over)",
          Measure(50, [&](int) { form.PerduotiSkaitikliuAdresus(form.LMDButton5); }, [&] { DrainLine(form); }));
    return 0;
}
