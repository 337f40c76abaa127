// The current-values page on the in-process line: the poll timer's page dispatch, a cycle's
// requests and how a cycle ends, the float byte orders and number texts in the grid, blocks
// without values, and a grid that after every reply holds what a full rebuild would give.

#include "core/converter_registers.h"
#include "core/float_order.h"
#include "core/value_text.h"
#include "support/lossy_backend.h"
#include "support/request_expectations.h"
#include "support/window_harness.h"
#include "support/converter_test_access.h"
#include "widgets/string_grid.h"

#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

using Values = std::array<float, 12>;

RequestRecord BlockRead(int meter)
{
    return Read(uint16_t(RegEsamos + EsamuBlokas * meter), EsamuBlokas);
}

QList<RequestRecord> Cycle(int meters)
{
    QList<RequestRecord> reads;
    for (int i = 0; i < meters; ++i)
        reads << BlockRead(i);
    return reads;
}

bool IsBlockRead(const RequestRecord &r)
{
    return r.function == 3 && r.start >= RegEsamos && r.start < RegEsamos + EsamuBlokas * MaxMeters;
}

int BlockReads(const QList<RequestRecord> &requests)
{
    return int(std::count_if(requests.begin(), requests.end(), IsBlockRead));
}

// Meter `meter`'s block: status word, the twelve values in byte order `code`, the read time.
void SetBlock(RegisterMapBackend &r, int meter, uint16_t status, const Values &values, uint32_t readTime,
              int code = 0)
{
    const auto base = uint16_t(RegEsamos + EsamuBlokas * meter);
    r.SetRegister(base, status);
    for (int k = 0; k < 12; ++k) {
        uint8_t b[4];
        FloatToBytes(values[size_t(k)], code, b);
        r.SetRegister(uint16_t(base + 1 + 2 * k), uint16_t(b[0] << 8 | b[1]));
        r.SetRegister(uint16_t(base + 2 + 2 * k), uint16_t(b[2] << 8 | b[3]));
    }
    r.SetRegister(uint16_t(base + 25), uint16_t(readTime >> 16));
    r.SetRegister(uint16_t(base + 26), uint16_t(readTime & 0xFFFF));
}

// Values that differ per meter and per round, with a zero among them.
Values SomeValues(int meter, int round = 0)
{
    Values v{};
    for (int k = 0; k < 12; ++k)
        v[size_t(k)] = k == 5 ? 0.0f : float(meter * 100 + k) + 0.25f * float(round);
    return v;
}

void FillBlocks(RegisterMapBackend &r, int meters, int round = 0, int minute = 0)
{
    for (int i = 0; i < meters; ++i)
        SetBlock(r, i, 0xFFFF, SomeValues(i, round), uint32_t(834842096 + 60 * minute + i));
}

// The window over RTU on the register map, the timer stopped (the tests tick it), the
// current-values page on view, the start-up exchanges done and the log cleared.
TForm1 &StartOnValuesPage(WindowHarness &h, int meters)
{
    // A converter whose configuration reads back whole, so that no read-back is run again.
    FillReadableConverter(h.registers);
    TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
    form.PgMain->setCurrentWidget(form.TabEsamos);
    TEST_DATA(form).SkaitikliuKiekis = int16_t(meters);
    h.line.ClearLog();
    return form;
}

void Tick(TForm1 &form)
{
    QMetaObject::invokeMethod(form.Timer1, "timeout");
}

QStringList GridRow(const TAdvStringGrid *grid, int row)
{
    QStringList cells;
    for (int c = 0; c < grid->GetColCountEx(); ++c)
        cells << grid->GetCellEx(c, row);
    return cells;
}

// What the page's full rebuild gives from the stored values: the row count, then every row.
QList<QStringList> FullRebuild(const TForm1 &form)
{
    const int count = std::clamp<int>(form.Data().SkaitikliuKiekis, 0, MaxMeters);
    QList<QStringList> rows{{QString::number(count + 1)}};
    for (int i = 0; i < count; ++i) {
        const SkaitiklioReiksmes &m = form.Data().SkaitikliuReiksmes[size_t(i)];
        const auto texts = CurrentValuesRow(i, m.Galioja, m.Reiksmes, m.NuskaitymoLaikas);
        rows << QStringList(texts.begin(), texts.end());
    }
    return rows;
}

QList<QStringList> Shown(const TAdvStringGrid *grid)
{
    QList<QStringList> rows{{QString::number(grid->RowCount())}};
    for (int r = 1; r < grid->RowCount(); ++r)
        rows << GridRow(grid, r);
    return rows;
}

// Calls `action(n)` as the n-th answer (0-based) of the test arrives, before its handler runs;
// records the cycle flag at that moment and the answer's request identity and start register.
struct AnswerWatch {
    QList<bool> flagBefore;
    QList<RequestId> tags;
    QList<uint32_t> starts;
    std::function<void(int)> action;

    void Attach(TForm1 &form)
    {
        QMetaObject::Connection previous;
        previous = QObject::connect(form.Keitiklis->Supervisor(), &LinkSupervisor::ReplyCame, &form, [this, &form](uint32_t tag, uint32_t start) {
            const int n = int(tags.size());
            flagBefore << form.Data().EsamuApklausaVyksta;
            const RequestId *id = form.Keitiklis->Session()->IdentityOf(tag);
            tags << (id ? *id : RequestId{});
            starts << start;
            if (action)
                action(n);
        });
    }
};

} // namespace

class CurrentValuesTest : public QObject {
    Q_OBJECT

private slots:
    void timerPollsThePageOnView_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<RequestRecord>>("expected");
        QTest::newRow("current values") << 0 << Cycle(3);
        QTest::newRow("configuration: the clock") << 1 << QList<RequestRecord>{Read(RegLaikas, 2)};
        QTest::newRow("diagnostics") << 3 << QList<RequestRecord>{Read(RegStatistika, 6), Read(RegGrupesIlgis, 1)};
    }

    void timerPollsThePageOnView()
    {
        QFETCH(int, page);
        QFETCH(QList<RequestRecord>, expected);
        WindowHarness h;
        FillBlocks(h.registers, 3);
        TForm1 &form = StartOnValuesPage(h, 3);
        form.PgMain->setCurrentIndex(page);
        Tick(form);
        WaitIdle(form);
        COMPARE_REQUESTS(h.Requests(), expected);
    }

    void searchPageAsksNothingOfTheOtherPages()
    {
        WindowHarness h;
        FillBlocks(h.registers, 3);
        TForm1 &form = StartOnValuesPage(h, 3);
        form.PgMain->setCurrentWidget(form.TabPaieska);
        Tick(form);
        WaitIdle(form);
        for (const RequestRecord &r : h.Requests()) {
            QVERIFY(!IsBlockRead(r));
            QVERIFY(r.start != RegLaikas && r.start != RegStatistika && r.start != RegGrupesIlgis);
        }
    }

    void cycleReadsEveryMeterOnce()
    {
        WindowHarness h;
        FillBlocks(h.registers, 3);
        TForm1 &form = StartOnValuesPage(h, 0);

        // No meters: nothing asked, the grid keeps its design rows.
        Tick(form);
        WaitIdle(form);
        QVERIFY(h.Requests().isEmpty());
        QVERIFY(!form.Data().EsamuApklausaVyksta);
        QCOMPARE(form.GridEsamos->RowCount(), 80);

        // A count set later is polled on the next tick: one read per meter, identified by its meter
        // and its cycle.
        TEST_DATA(form).SkaitikliuKiekis = 3;
        AnswerWatch watch;
        watch.Attach(form);
        Tick(form);
        QVERIFY(form.Data().EsamuApklausaVyksta);
        Tick(form);   // the cycle is still out: this tick asks nothing
        WaitIdle(form);
        COMPARE_REQUESTS(h.Requests(), Cycle(3));
        QCOMPARE(watch.starts, (QList<uint32_t>{5000, 5027, 5054}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(watch.tags[i].item, uint16_t(i));
        QVERIFY(watch.tags[0].run == watch.tags[2].run);
        QCOMPARE(watch.flagBefore, (QList<bool>{true, true, true}));
        QVERIFY(!form.Data().EsamuApklausaVyksta);
        QCOMPARE(form.GridEsamos->RowCount(), 4);
        QCOMPARE(GridRow(form.GridEsamos, 3).mid(0, 4),
                 (QStringList{"3", "2024-06-15 12:34:58", "200.00", "201.00"}));

        // The next cycle carries another cycle number.
        Tick(form);
        WaitIdle(form);
        QCOMPARE(BlockReads(h.Requests()), 6);
        QVERIFY(watch.tags[3].run != watch.tags[0].run);
        QCOMPARE(watch.tags[3].item, uint16_t(0));
    }

    void countOutsideTheConverterIsBounded()
    {
        // The count comes from the converter: more meters than it has blocks for are not asked
        // for, and a negative count asks nothing.
        WindowHarness h;
        FillBlocks(h.registers, MaxMeters);
        TForm1 &form = StartOnValuesPage(h, 300);
        Tick(form);
        WaitIdle(form);
        COMPARE_REQUESTS(h.Requests(), Cycle(MaxMeters));
        QVERIFY(!form.Data().EsamuApklausaVyksta);
        QCOMPARE(form.GridEsamos->RowCount(), MaxMeters + 1);
        QCOMPARE(form.GridEsamos->GetCellEx(0, MaxMeters), QStringLiteral("250"));

        h.line.ClearLog();
        TEST_DATA(form).SkaitikliuKiekis = -3;
        Tick(form);
        WaitIdle(form);
        QVERIFY(h.Requests().isEmpty());
        QVERIFY(!form.Data().EsamuApklausaVyksta);
    }

    // How a cycle ends. `script` says what happens as answer n arrives (n = -1: before the
    // tick that starts the cycle): "n:grow N", "n:lower N",
    // "n:short" (the next answer is cut short, so it ends without an answer), "n:silence" (the
    // next request gets no answer) or "n:tick".
    void cycleAlwaysEnds_data()
    {
        QTest::addColumn<int>("meters");
        QTest::addColumn<int>("missingBlock");    // its read is refused (-1: none)
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QList<bool>>("flagBefore");   // the cycle flag as each answer arrives
        QTest::addColumn<int>("nextCycle");       // reads of the next tick
        QTest::addColumn<int>("rows");            // grid rows at the end

        QTest::newRow("by the last reply") << 3 << -1 << QStringList{} << QList<bool>{true, true, true} << 3 << 4;
        QTest::newRow("by a refused last read") << 3 << 2 << QStringList{} << QList<bool>{true, true, true} << 3 << 4;
        QTest::newRow("a refused read in between ends nothing")
            << 3 << 1 << QStringList{} << QList<bool>{true, true, true} << 3 << 4;
        // Meter 0 ends without an answer: the cycle ends there, and a tick while the replies of
        // meters 1 and 2 are still to come starts the next one; those late replies do not end the
        // new cycle. (The next request is on the line before a reply's handler runs, so the
        // answer to cut short is arranged before the tick: step -1.)
        QTest::newRow("by a reply that cannot be used")
            << 3 << -1 << QStringList{"-1:short", "0:tick"} << QList<bool>{false, true, true, true, true} << 3 << 4;
        // After a time-out the component puts one read on the line as a probe and ends the rest
        // of that tick's cycle at once; the poll still goes on.
        QTest::newRow("by a time-out") << 3 << -1 << QStringList{"0:silence"} << QList<bool>{true} << 1 << 4;
        QTest::newRow("count grown while out") << 3 << -1 << QStringList{"0:grow 5"}
                                              << QList<bool>{true, true, true} << 5 << 6;
        // From 10 to 4: meter 3's reply ends the cycle; the rest still come and are stored.
        QTest::newRow("count lowered while out")
            << 10 << -1 << QStringList{"1:lower 4"}
            << QList<bool>{true, true, true, true, false, false, false, false, false, false} << 4 << 5;
    }

    void cycleAlwaysEnds()
    {
        QFETCH(int, meters);
        QFETCH(int, missingBlock);
        QFETCH(QStringList, script);
        QFETCH(QList<bool>, flagBefore);
        QFETCH(int, nextCycle);
        QFETCH(int, rows);

        WindowHarness h;
        for (int i = 0; i < 10; ++i) {
            if (i != missingBlock)
                SetBlock(h.registers, i, 0xFFFF, SomeValues(i), uint32_t(834842096 + i));
        }
        TForm1 &form = StartOnValuesPage(h, meters);
        AnswerWatch watch;
        watch.action = [&](int n) {
            for (const QString &step : script) {
                const QStringList parts = step.split(QLatin1Char(':'));
                if (parts[0].toInt() != n)
                    continue;
                const QString what = parts[1];
                if (what.startsWith(QLatin1String("grow")) || what.startsWith(QLatin1String("lower")))
                    TEST_DATA(form).SkaitikliuKiekis = int16_t(what.section(QLatin1Char(' '), 1).toInt());
                else if (what == QLatin1String("short"))
                    h.line.ShortenNext();
                else if (what == QLatin1String("silence"))
                    h.line.SilenceNext();
                else if (what == QLatin1String("tick"))
                    Tick(form);
            }
        };
        watch.Attach(form);
        watch.action(-1);
        Tick(form);
        WaitIdle(form);
        QCOMPARE(watch.flagBefore.mid(0, flagBefore.size()), flagBefore);
        QVERIFY(!form.Data().EsamuApklausaVyksta);
        QCOMPARE(form.GridEsamos->RowCount(), rows);

        // The poll goes on at the next tick.
        h.line.ClearLog();
        watch.action = nullptr;
        Tick(form);
        WaitIdle(form);
        QCOMPARE(BlockReads(h.Requests()), nextCycle);
        QVERIFY(!form.Data().EsamuApklausaVyksta);
    }

    // A time-out cuts a cycle short: the next cycle takes it up after the meter that failed, and the
    // reads the converter's silence kept from going out are no failures (their meters come next).
    void cycleCutShortIsTakenUpAfterTheFailedMeter()
    {
        WindowHarness h;
        FillBlocks(h.registers, 10);
        TForm1 &form = StartOnValuesPage(h, 10);
        LossyBackend lossy(&h.registers);
        h.line.SetBackend(&lossy);
        lossy.SilenceNextAt(uint16_t(RegEsamos + EsamuBlokas * 3));

        const QList<QList<int>> expected{
            {0, 1, 2, 3},   // meter 3 times out; 4..9 are not sent
            {4},            // the converter is silent: 4 goes out alone, 5..9 are not sent
            {5, 6, 7, 8, 9},
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},   // every meter has had its turn: a whole cycle again
        };
        for (const QList<int> &meters : expected) {
            h.line.ClearLog();
            Tick(form);
            WaitIdle(form);
            QList<RequestRecord> reads;
            for (int i : meters)
                reads << BlockRead(i);
            COMPARE_REQUESTS(h.Requests(), reads);
            QVERIFY(!form.Data().EsamuApklausaVyksta);
        }
        for (int i = 0; i < 10; ++i)
            QCOMPARE(GridRow(form.GridEsamos, i + 1)[3], QString::number(i * 100 + 1) + QStringLiteral(".00"));
    }

    // While the converter counts as silent one read goes out alone. An answer that cannot be used
    // counts as none: the meter after it has the next turn, none is held up.
    void meterWithoutUsableAnswerHoldsUpNoOther()
    {
        WindowHarness h;
        FillBlocks(h.registers, 3);
        TForm1 &form = StartOnValuesPage(h, 3);
        LossyBackend lossy(&h.registers);
        h.line.SetBackend(&lossy);
        lossy.SilenceNextAt(RegEsamos);
        const QList<QList<int>> expected{{0}, {1}, {2}};
        for (int tick = 0; tick < expected.size(); ++tick) {
            if (tick == 1 || tick == 2)
                h.line.ShortenNext();
            h.line.ClearLog();
            Tick(form);
            WaitIdle(form);
            QList<RequestRecord> reads;
            for (int i : expected[tick])
                reads << BlockRead(i);
            COMPARE_REQUESTS(h.Requests(), reads);
            QVERIFY(!form.Data().EsamuApklausaVyksta);
        }
        // Meter 0's turn again, and it answers: the converter is heard again.
        h.line.ClearLog();
        Tick(form);
        WaitIdle(form);
        QCOMPARE(h.Requests().value(0), BlockRead(0));
        QVERIFY(form.ConverterAnswering());
    }

    // On a line that loses every Nth request every meter is still shown, within a bounded number
    // of ticks. A round over all meters takes two ticks per N meters (N - 1 read and one lost, then
    // one read alone while the converter counts as silent); a meter lost in one round is read in
    // the next.
    void lossyLineShowsEveryMeter_data()
    {
        QTest::addColumn<int>("every");
        QTest::newRow("one block in 37") << 37;
        QTest::newRow("one request in 7") << 7;
    }

    void lossyLineShowsEveryMeter()
    {
        QFETCH(int, every);
        const int round = 2 * ((MaxMeters + every - 1) / every);
        const int maxTicks = 2 * round + 4;
        WindowHarness h;
        FillBlocks(h.registers, MaxMeters);
        TForm1 &form = StartOnValuesPage(h, MaxMeters);
        LossyBackend lossy(&h.registers, every);
        h.line.SetBackend(&lossy);
        int ticks = 0;
        auto shown = [&form] {
            int n = 0;
            for (const SkaitiklioReiksmes &meter : form.Data().SkaitikliuReiksmes)
                n += meter.Galioja ? 1 : 0;
            return n;
        };
        while (shown() < MaxMeters && ticks < maxTicks) {
            Tick(form);
            WaitIdle(form);
            ++ticks;
        }
        QVERIFY2(shown() == MaxMeters,
                 qPrintable(QStringLiteral("%1 meters shown after %2 ticks").arg(shown()).arg(ticks)));
        QVERIFY(lossy.Lost() > 0);
        QCOMPARE(GridRow(form.GridEsamos, MaxMeters)[0], QStringLiteral("250"));
        QVERIFY(!GridRow(form.GridEsamos, MaxMeters)[1].isEmpty());
    }

    // Each byte order, with value 0 laid out byte by byte as the converter sends it (8.0), the
    // rest in the same order; the number texts as the page shows them.
    void valuesInEveryByteOrder_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("eight");
        QTest::newRow("0 E M1 M2 M3") << 0 << QByteArray::fromHex("41000000");
        QTest::newRow("1 M1 E M3 M2") << 1 << QByteArray::fromHex("00410000");
        QTest::newRow("2 M2 M3 E M1") << 2 << QByteArray::fromHex("00004100");
        QTest::newRow("3 M3 M2 M1 E") << 3 << QByteArray::fromHex("00000041");
    }

    void valuesInEveryByteOrder()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, eight);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const Values values{8.0f, 0.0f, -0.0f, 1234.5f, -2.5f, nan, inf, -inf, 1.0e10f, 0.125f, 61.25f, -0.001f};

        WindowHarness h;
        SetBlock(h.registers, 0, 0xFFFF, values, 0, code);
        h.registers.SetRegisters(RegEsamos + 1, {uint16_t(uint8_t(eight[0]) << 8 | uint8_t(eight[1])),
                                                 uint16_t(uint8_t(eight[2]) << 8 | uint8_t(eight[3]))});
        TForm1 &form = StartOnValuesPage(h, 1);
        TEST_DATA(form).FloatIsdestymas = int16_t(code);
        Tick(form);
        WaitIdle(form);
        QCOMPARE(GridRow(form.GridEsamos, 1),
                 (QStringList{"1", "1998-01-01 00:00:00", "8.00", " ", " ", "1234.50", "-2.50", " ", "∞", "-∞",
                              "1E+10", "0.13", "61.25", "0.00"}));
    }

    void unknownByteOrderReadsAsTheFirst()
    {
        // The code comes from the converter and may be anything; it decodes as code 0.
        WindowHarness h;
        SetBlock(h.registers, 0, 0xFFFF, SomeValues(0), 0, 0);
        TForm1 &form = StartOnValuesPage(h, 1);
        TEST_DATA(form).FloatIsdestymas = 7;
        Tick(form);
        WaitIdle(form);
        QCOMPARE(GridRow(form.GridEsamos, 1).mid(3, 2), (QStringList{"1.00", "2.00"}));
    }

    void blockWithoutValuesShowsOnlyItsNumber_data()
    {
        QTest::addColumn<uint16_t>("status");
        QTest::newRow("0xFFFE") << uint16_t(0xFFFE);
        QTest::newRow("0x0000") << uint16_t(0x0000);
        QTest::newRow("0x7FFF") << uint16_t(0x7FFF);
    }

    void blockWithoutValuesShowsOnlyItsNumber()
    {
        QFETCH(uint16_t, status);
        WindowHarness h;
        FillBlocks(h.registers, 2);
        TForm1 &form = StartOnValuesPage(h, 2);
        Tick(form);
        WaitIdle(form);
        const QStringList good = GridRow(form.GridEsamos, 2);
        QCOMPARE(good[2], QStringLiteral("100.00"));

        // Status word not 0xFFFF: the row shows its number only; memory keeps the last values,
        // even though the block now holds others.
        SetBlock(h.registers, 1, status, SomeValues(7), 5);
        Tick(form);
        WaitIdle(form);
        QStringList onlyNumber(14);
        onlyNumber[0] = QStringLiteral("2");
        QCOMPARE(GridRow(form.GridEsamos, 2), onlyNumber);
        QVERIFY(!form.Data().SkaitikliuReiksmes[1].Galioja);
        QCOMPARE(form.Data().SkaitikliuReiksmes[1].Reiksmes, SomeValues(1));

        // A good block shows again; the same values as before come back as they were.
        SetBlock(h.registers, 1, 0xFFFF, SomeValues(1), 834842097);
        Tick(form);
        WaitIdle(form);
        QCOMPARE(GridRow(form.GridEsamos, 2), good);
    }

    // After every reply the grid holds what a full rebuild from the stored values gives.
    void gridEqualsFullRebuildAfterEveryReply_data()
    {
        QTest::addColumn<QString>("story");
        QTest::newRow("values changing every cycle") << "values";
        QTest::newRow("bad status words coming and going") << "status";
        QTest::newRow("count lowered mid-cycle, then raised") << "count";
        QTest::newRow("byte order switched mid-cycle") << "order";
    }

    void gridEqualsFullRebuildAfterEveryReply()
    {
        QFETCH(QString, story);
        constexpr int kMeters = 12;
        WindowHarness h;
        FillBlocks(h.registers, kMeters);
        TForm1 &form = StartOnValuesPage(h, kMeters);

        int mismatches = 0;
        QString firstMismatch;
        auto check = [&](const char *when) {
            if (Shown(form.GridEsamos) != FullRebuild(form) && mismatches++ == 0)
                firstMismatch = QString::fromLatin1(when);
        };
        int round = 0;
        AnswerWatch watch;
        watch.action = [&](int n) {
            // Until the first reply the grid shows its design rows.
            if (n > 0)
                check("before an answer");
            const int i = int(watch.tags[n].item);
            if (story == QLatin1String("status") && i == 3) {
                // Meters take turns at holding no values, from the middle of a cycle on.
                for (int m = 0; m < kMeters; ++m)
                    SetBlock(h.registers, m, (m + round) % 3 == 0 ? 0x0000 : 0xFFFF, SomeValues(m, round % 2),
                             uint32_t(1000 + m));
            } else if (story == QLatin1String("count") && i == 5 && form.Data().SkaitikliuKiekis == kMeters) {
                TEST_DATA(form).SkaitikliuKiekis = 4;
            } else if (story == QLatin1String("count") && i == 2 && form.Data().SkaitikliuKiekis == 4) {
                TEST_DATA(form).SkaitikliuKiekis = kMeters;   // the stored values of meters 4.. show again
            } else if (story == QLatin1String("order") && i == 6) {
                // Values decoded in the wrong order are anything: huge, NaN, infinite.
                TEST_DATA(form).FloatIsdestymas = int16_t((form.Data().FloatIsdestymas + 1) % 4);
            }
        };
        watch.Attach(form);
        for (round = 0; round < 5; ++round) {
            if (story == QLatin1String("values"))
                FillBlocks(h.registers, kMeters, round % 3, round / 2);   // values or time alike now and then
            Tick(form);
            WaitIdle(form);
            check("after a cycle");
        }
        QVERIFY(watch.tags.size() > 3 * 4);
        QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1 mismatches, the first %2").arg(mismatches).arg(firstMismatch)));
    }

    void gridIsReadOnlyWithCentredHeaders()
    {
        WindowHarness h;
        FillBlocks(h.registers, 2);
        TForm1 &form = StartOnValuesPage(h, 2);
        TAdvStringGrid *grid = form.GridEsamos;
        const QList<int> designWidths{35, 130, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65};
        QList<int> widths;
        for (int c = 0; c < 14; ++c)
            widths << grid->ColWidth(c);
        QCOMPARE(widths, designWidths);

        Tick(form);
        WaitIdle(form);
        QVERIFY(!grid->StartEditing(2, 1));
        QVERIFY(!grid->CommitEdit(2, 1, QStringLiteral("5")));
        bool canEdit = true;
        grid->OnCanEditCell(grid, 1, 2, canEdit);   // refused even where editing were on
        QVERIFY(!canEdit);
        QCOMPARE(grid->HorizontalAlignmentFor(0, 5), Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(grid->HorizontalAlignmentFor(2, 0), Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(grid->HorizontalAlignmentFor(2, 5), Qt::Alignment(Qt::AlignLeft));
    }

    void columnsWidenToShowWholeTexts()
    {
        // A value cut off at the cell's edge would read as another number.
        WindowHarness h;
        Values wide = SomeValues(0);
        wide[0] = 9999998976.0f;   // "9999998976.00"
        wide[1] = -3.0e38f;        // "-3.000000054E+38"
        SetBlock(h.registers, 0, 0xFFFF, SomeValues(0), 834842096);
        SetBlock(h.registers, 1, 0xFFFF, wide, 834842096);
        TForm1 &form = StartOnValuesPage(h, 2);
        TAdvStringGrid *grid = form.GridEsamos;
        Tick(form);
        WaitIdle(form);
        // Laid out, each text fits between the cell's 3-pixel margins and its grid line.
        const QFontMetrics metrics = grid->viewport()->fontMetrics();
        for (int c = 0; c < 14; ++c) {
            for (int r = 1; r <= 2; ++r) {
                const QString text = grid->GetCellEx(c, r);
                QVERIFY2(grid->ColWidth(c) >= metrics.horizontalAdvance(text) + 7, qPrintable(text));
            }
        }
        QVERIFY(grid->ColWidth(2) > 65);
        QVERIFY(grid->ColWidth(3) > grid->ColWidth(2));
        QCOMPARE(grid->ColWidth(4), 65);

        // The wide texts gone, the columns go back to their design widths.
        SetBlock(h.registers, 1, 0x0000, wide, 834842096);
        Tick(form);
        WaitIdle(form);
        QCOMPARE(grid->ColWidth(2), 65);
        QCOMPARE(grid->ColWidth(3), 65);
    }
};

QTEST_MAIN(CurrentValuesTest)
#include "current_values_test.moc"
