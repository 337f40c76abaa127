// The values cycle against the simulated converter: every meter read and decoded in the byte
// order in force, a late reply of an earlier cycle, a cycle cut short and taken up again, and a
// converter gone silent.

#include "controller_bench.h"
#include "core/converter_registers.h"
#include "session/current_values_controller.h"

#include <QSignalSpy>
#include <cmath>

namespace {

constexpr int Meters = 6;

uint16_t BlockStart(int meter)
{
    return uint16_t(RegEsamos + EsamuBlokas * meter);
}

QList<RequestRecord> BlockReads(int first, int end)
{
    QList<RequestRecord> reads;
    for (int i = first; i < end; ++i)
        reads << Read(BlockStart(i), EsamuBlokas);
    return reads;
}

ConverterConfig SixMeters()
{
    ConverterConfig config;
    config.initialMeters = Meters;
    return config;
}

// The window's rule for a read that ended without an answer: unsent when it never went out on
// the line (the log is cleared before each cycle).
CurrentValuesController::EndedUnsentRule WentNowhere(ControllerBench &f)
{
    return [&f](const MODBUS_BODY *reply) {
        return !f.line.Requests().contains(Read(reply->StartRegister, EsamuBlokas));
    };
}

} // namespace

class CurrentValuesControllerTest : public QObject {
    Q_OBJECT

private slots:
    // One cycle reads every meter of the count once, under the cycle's number, and the values
    // come out the same in each of the four byte orders (the converter lays them out as told);
    // read in an order other than the converter's, they do not.
    void everyMeterReadInTheOrderInForce_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("0 big-endian") << 0;
        QTest::newRow("1 bytes swapped") << 1;
        QTest::newRow("2 registers swapped") << 2;
        QTest::newRow("3 little-endian") << 3;
    }

    void everyMeterReadInTheOrderInForce()
    {
        QFETCH(int, layout);
        ControllerBench f(SixMeters());
        QVERIFY(f.Open());
        f.clock.AdvanceMs(30'000);   // every meter polled by the converter at least once
        f.data.SkaitikliuKiekis = Meters;
        CurrentValuesController values(&f.session, &f.data);
        QSignalSpy rows(&values, &CurrentValuesController::MeterRead);

        // The factory order first, as the reference.
        values.NuskaitytiEsamas();
        QVERIFY(f.data.EsamuApklausaVyksta);
        QVERIFY(f.WaitIdle());
        QVERIFY(!f.data.EsamuApklausaVyksta);
        // Valid where the converter's block says so (its simulated line has meters that never
        // answer), and plausible numbers there.
        const auto reference = f.data.SkaitikliuReiksmes;
        int valid = 0;
        for (int i = 0; i < Meters; ++i) {
            const SkaitiklioReiksmes &meter = reference[size_t(i)];
            QCOMPARE(meter.Galioja, f.ModelRegister(BlockStart(i)) == 0xFFFF);
            if (!meter.Galioja)
                continue;
            ++valid;
            QVERIFY(meter.NuskaitymoLaikas.isValid());
            QVERIFY((meter.Reiksmes != std::array<float, 12>{}));
            for (float v : meter.Reiksmes)
                QVERIFY(std::isfinite(v) && std::abs(v) < 1e9f);
        }
        QVERIFY(valid >= 2);

        QVERIFY(f.session.Write({}, RegFloatIsdestymas, {uint16_t(layout)}));
        QVERIFY(f.WaitIdle());
        f.data.FloatIsdestymas = int16_t(layout);
        f.data.SkaitikliuReiksmes.fill({});
        f.line.ClearLog();
        rows.clear();
        values.NuskaitytiEsamas();
        QVERIFY(f.WaitIdle());

        COMPARE_REQUESTS(f.line.Requests(), BlockReads(0, Meters));
        QCOMPARE(rows.size(), Meters);
        for (int i = 0; i < Meters; ++i) {
            QCOMPARE(rows[i][0].toInt(), i);
            QCOMPARE(f.data.SkaitikliuReiksmes[size_t(i)].Galioja, reference[size_t(i)].Galioja);
            if (!reference[size_t(i)].Galioja)
                continue;
            QCOMPARE(f.data.SkaitikliuReiksmes[size_t(i)].Reiksmes, reference[size_t(i)].Reiksmes);
            QCOMPARE(f.data.SkaitikliuReiksmes[size_t(i)].NuskaitymoLaikas, reference[size_t(i)].NuskaitymoLaikas);
        }
        QVERIFY(!f.data.SkaitikliuReiksmes[size_t(Meters)].Galioja);

        // The converter's order and the tool's apart: other numbers.
        f.data.FloatIsdestymas = int16_t((layout + 1) % 4);
        values.NuskaitytiEsamas();
        QVERIFY(f.WaitIdle());
        for (int i = 0; i < Meters; ++i) {
            if (reference[size_t(i)].Galioja)
                QVERIFY(f.data.SkaitikliuReiksmes[size_t(i)].Reiksmes != reference[size_t(i)].Reiksmes);
        }
    }

    // A count beyond the converter's blocks is read up to them; no count, no cycle.
    void countBounds()
    {
        ControllerBench f(SixMeters());
        QVERIFY(f.Open());
        f.UseRegisters();
        f.registers.SetAcceptAnyWrite(true);
        CurrentValuesController values(&f.session, &f.data);
        for (int16_t count : {int16_t(0), int16_t(-3)}) {
            f.data.SkaitikliuKiekis = count;
            values.NuskaitytiEsamas();
            QVERIFY(f.WaitIdle());
            QVERIFY(!f.data.EsamuApklausaVyksta);
            QCOMPARE(f.line.Requests().size(), 0);
        }
        f.data.SkaitikliuKiekis = 400;
        values.NuskaitytiEsamas();
        QVERIFY(f.WaitIdle());
        QCOMPARE(f.line.Requests().size(), MaxMeters);
        QCOMPARE(f.line.Requests().last(), Read(BlockStart(MaxMeters - 1), EsamuBlokas));
        QVERIFY(!f.data.EsamuApklausaVyksta);
    }

    // A second cycle started while the first's replies are still on their way: the first's
    // replies store their values but end nothing; the second ends with its own last reply.
    void lateRepliesOfAnEarlierCycleEndNothing()
    {
        ControllerBench f(SixMeters());
        QVERIFY(f.Open());
        f.clock.AdvanceMs(30'000);
        f.data.SkaitikliuKiekis = Meters;
        CurrentValuesController values(&f.session, &f.data);
        QList<bool> runningAtRow;
        connect(&values, &CurrentValuesController::MeterRead, this,
                [&] { runningAtRow << f.data.EsamuApklausaVyksta; });

        values.NuskaitytiEsamas();
        const uint16_t first = values.Cycle();
        values.NuskaitytiEsamas();
        QCOMPARE(values.Cycle(), uint16_t(first + 1));
        QCOMPARE(f.session.InFlight(RequestOwner::CurrentValues, first), Meters);
        QVERIFY(f.WaitIdle());

        COMPARE_REQUESTS(f.line.Requests(), BlockReads(0, Meters) + BlockReads(0, Meters));
        QCOMPARE(runningAtRow.size(), 2 * Meters);
        // Every reply of the first cycle, its last meter's too, came while the second ran.
        for (int k = 0; k < 2 * Meters; ++k)
            QVERIFY2(runningAtRow[k], qPrintable(QString::number(k)));
        QVERIFY(!f.data.EsamuApklausaVyksta);
    }

    // A read that timed out ends the cycle, and the reads waiting behind it end unsent; the next
    // cycle takes up from the first of those. While the converter counts as silent only a probe
    // goes out, so each cycle gets one meter further until all have had their turn; then cycles
    // start at the first meter again.
    void cutShortCycleIsTakenUp()
    {
        ControllerBench f(SixMeters());
        QVERIFY(f.Open());
        f.clock.AdvanceMs(30'000);
        f.data.SkaitikliuKiekis = Meters;
        CurrentValuesController values(&f.session, &f.data, WentNowhere(f));
        values.NuskaitytiEsamas();
        QVERIFY(f.WaitIdle());

        f.line.SilenceNext(1);
        // The first meter's read goes unanswered.
        const QList<QList<RequestRecord>> cycles{BlockReads(0, 1), BlockReads(1, 2), BlockReads(2, Meters),
                                                 BlockReads(0, Meters)};
        for (const QList<RequestRecord> &expected : cycles) {
            f.line.ClearLog();
            values.NuskaitytiEsamas();
            QVERIFY(f.WaitIdle());
            QVERIFY(!f.data.EsamuApklausaVyksta);
            COMPARE_REQUESTS(f.line.Requests(), expected);
        }
    }

    // Answers that cannot be used leave the converter counted as silent: no read of a cycle is
    // taken as gone out. Two such cycles in a row and the meter they start at is passed over, so
    // that one meter cannot hold up all the others.
    void stalledCyclesPassOverTheirFirstMeter()
    {
        ControllerBench f(SixMeters());
        QVERIFY(f.Open());
        f.clock.AdvanceMs(30'000);
        f.data.SkaitikliuKiekis = Meters;
        bool refused = true;
        CurrentValuesController values(&f.session, &f.data, [&](const MODBUS_BODY *) { return refused; });
        for (int cycle = 0; cycle < 2; ++cycle) {
            f.line.ShortenNext(Meters);
            f.line.ClearLog();
            values.NuskaitytiEsamas();
            QVERIFY(f.WaitIdle());
            QVERIFY(!f.data.EsamuApklausaVyksta);
            QVERIFY(!f.line.Requests().isEmpty());
            QCOMPARE(f.line.Requests().first(), Read(BlockStart(0), EsamuBlokas));
        }
        refused = false;
        f.line.ClearLog();
        values.NuskaitytiEsamas();
        QVERIFY(f.WaitIdle());
        QVERIFY(!f.line.Requests().isEmpty());
        QCOMPARE(f.line.Requests().first(), Read(BlockStart(1), EsamuBlokas));
    }

    // Another converter: no value is valid any more, and the next cycle starts at the first
    // meter even where the last one was cut short.
    void forgetStartsOver()
    {
        ControllerBench f(SixMeters());
        QVERIFY(f.Open());
        f.clock.AdvanceMs(30'000);
        f.data.SkaitikliuKiekis = Meters;
        CurrentValuesController values(&f.session, &f.data, WentNowhere(f));
        QSignalSpy all(&values, &CurrentValuesController::AllMetersChanged);
        values.NuskaitytiEsamas();
        QVERIFY(f.WaitIdle());
        f.line.SilenceNext(1);
        f.line.ClearLog();
        values.NuskaitytiEsamas();
        QVERIFY(f.WaitIdle());
        COMPARE_REQUESTS(f.line.Requests(), BlockReads(0, 1));
        QVERIFY(f.data.SkaitikliuReiksmes[2].Galioja || f.data.SkaitikliuReiksmes[3].Galioja);

        values.Forget();
        QCOMPARE(all.size(), 1);
        for (const SkaitiklioReiksmes &meter : f.data.SkaitikliuReiksmes)
            QVERIFY(!meter.Galioja);
        f.line.ClearLog();
        values.NuskaitytiEsamas();
        QVERIFY(f.WaitIdle());
        QVERIFY(!f.line.Requests().isEmpty());
        QCOMPARE(f.line.Requests().first(), Read(BlockStart(0), EsamuBlokas));
    }
};

QTEST_GUILESS_MAIN(CurrentValuesControllerTest)
#include "current_values_controller_test.moc"
