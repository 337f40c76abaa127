// The read-back when the line or the converter lets it down, on the in-process line with the
// simulated converter behind it: a read-back run again asks only for what is missing (so a lossy
// line still reads everything, the meter list included), a lost reply is no silence, a converter
// that restarts or falls silent is read again when it answers, and another converter found on the
// same port is read as a new one, its list in the layout of its own firmware.

#include "core/converter_registers.h"
#include "model/converter_model.h"
#include "support/lossy_backend.h"
#include "support/request_expectations.h"
#include "support/window_harness.h"
#include "widgets/elided_label.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

using G = TForm1::ConfigGroup;
using S = TForm1::ReadState;

ConverterConfig ConverterSetup(int major, int minor, uint32_t factoryNumber, int meters)
{
    ConverterConfig config;
    config.firmwareMajor = major;
    config.firmwareMinor = minor;
    config.factoryNumber = factoryNumber;
    config.initialMeters = meters;
    config.meterPool = std::max(meters, config.meterPool);
    config.pollPeriodSeconds = 900;
    return config;
}

// A simulated converter (its clock moved by the test) behind a line that can lose requests.
struct Bench {
    explicit Bench(const ConverterConfig &config) : converter(config, &clock), lossy(&converter)
    {
        h.line.SetBackend(&lossy);
    }
    ManualSimClock clock{QDateTime(QDate(2024, 6, 15), QTime(12, 34, 56), Qt::LocalTime)};
    ConverterModel converter;
    LossyBackend lossy;
    WindowHarness h;

    TForm1 &Start() { return h.StartShown("[SERIAL]\nCOMM=1\n"); }
    // One tick of the poll timer (the clock read on the configuration page), its replies in.
    void Tick()
    {
        clock.AdvanceMs(2000);
        QMetaObject::invokeMethod(h.Form().Timer1, "timeout");
        WaitIdle(h.Form());
    }
};

QList<RequestRecord> ListChunks(const MeterListLayout &layout, int firstAddressChunk)
{
    QList<RequestRecord> reads;
    for (int first = 20 * firstAddressChunk; first < layout.meterSlots; first += 20)
        reads << Read(uint16_t(layout.addresses + 4 * first), uint16_t(4 * std::min(20, layout.meterSlots - first)));
    const int perRead = layout.meterSlots > 100 ? layout.meterSlots / 5 : layout.meterSlots;
    for (int first = 0; first < layout.meterSlots; first += perRead)
        reads << Read(uint16_t(layout.indexes + first), uint16_t(perRead));
    return reads;
}

const QList<RequestRecord> SettingsReadBack{Read(657, 1), Read(500, 1), Read(600, 3), Read(75, 2),
                                            Read(501, 2), Read(620, 2), Read(531, 1)};
// The poll timer's clock read on the configuration page.
const QList<RequestRecord> ClockRead{Read(75, 2)};

// A whole read-back: the settings, then the list in the layout given.
QList<RequestRecord> WholeReadBack(const MeterListLayout &layout)
{
    return SettingsReadBack + QList<RequestRecord>{Read(uint16_t(layout.count), 1)} + ListChunks(layout, 0);
}

void ExpectAllCurrent(TForm1 &form)
{
    for (int g = 0; g < int(G::Count); ++g)
        QVERIFY2(form.GroupReadState(G(g)) == S::Current, qPrintable(QString::number(g)));
}

} // namespace

class ReadbackRecoveryTest : public QObject {
    Q_OBJECT

private slots:
    void runAgainAsksOnlyForWhatIsMissing()
    {
        Bench b(ConverterSetup(2, 5, 30512345, 250));
        // The second address chunk is lost: the chunks after it are not sent while the converter
        // counts as silent.
        b.lossy.SilenceNextAt(21081);
        TForm1 &form = b.Start();
        QVERIFY(form.ReadBackIncomplete());
        COMPARE_REQUESTS(b.h.Requests(),
                         (SettingsReadBack + QList<RequestRecord>{Read(21000, 1), Read(21001, 80), Read(21081, 80)}));

        // The next tick runs it again, before any clock read (an unfinished read-back keeps the
        // line): only the chunks still missing.
        b.h.line.ClearLog();
        b.Tick();
        COMPARE_REQUESTS(b.h.Requests(), ListChunks(SecondMeterListLayout, 1));
        QVERIFY(!form.ReadBackIncomplete());
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 251);
        QVERIFY(form.LbIrasymas->FullText().startsWith(QStringLiteral("Konfigūracija perskaityta")));

        // A settings group lost: the run again reads that group and what its silence kept back.
        b.lossy.SilenceNextAt(501);
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        QVERIFY(form.ReadBackIncomplete());
        b.h.line.ClearLog();
        b.Tick();
        COMPARE_REQUESTS(b.h.Requests(), (QList<RequestRecord>{Read(501, 2), Read(620, 2), Read(531, 1), Read(21000, 1)}
                                          + ListChunks(SecondMeterListLayout, 0)));
        QVERIFY(!form.ReadBackIncomplete());
        ExpectAllCurrent(form);
    }

    // One request in seven lost: every run again gets a few more pieces, and the whole
    // configuration with its 250-meter list is read within a few ticks.
    // A values cycle in flight beside a read-back, numbered as the read-back's run: its replies
    // are the values page's alone, and the read-back still ends, counted whole.
    void valuesCycleOfTheReadBacksNumberLeavesItAlone()
    {
        Bench b(ConverterSetup(2, 5, 30512345, 6));
        TForm1 &form = b.Start();
        form.Timer1->stop();
        QVERIFY(form.ReadBackDone());
        QCOMPARE(form.Data().SkaitikliuKiekis, int16_t(6));
        // The start-up read-back was the first run, the button's is the second; so is the cycle.
        form.EsamuCiklas = 1;
        b.h.line.ClearLog();
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        form.NuskaitytiEsamas();
        QCOMPARE(form.EsamuCiklas, uint16_t(2));
        WaitIdle(form);
        QCOMPARE(b.h.Requests().size(), WholeReadBack(SecondMeterListLayout).size() + 6);
        QVERIFY(!form.Data().EsamuApklausaVyksta);
        QVERIFY(form.ReadBackDone());
        QVERIFY(!form.ReadBackIncomplete());
        QVERIFY2(form.LbIrasymas->FullText().startsWith(QStringLiteral("Konfigūracija perskaityta")),
                 qPrintable(form.LbIrasymas->FullText()));
    }

    void lossyLineReadsTheWholeConfiguration()
    {
        Bench b(ConverterSetup(2, 5, 30512345, 250));
        b.lossy = LossyBackend(&b.converter, 7);
        TForm1 &form = b.Start();
        QVERIFY(form.ReadBackIncomplete());
        int ticks = 0;
        while ((form.ReadBackIncomplete() || !form.ReadBackDone()) && ticks < 20) {
            b.Tick();
            ++ticks;
        }
        QVERIFY2(!form.ReadBackIncomplete(), qPrintable(QString::number(ticks)));
        QVERIFY(b.lossy.Lost() >= 3);
        ExpectAllCurrent(form);
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 900);
        QCOMPARE(form.Data().SkaitikliuKiekis, int16_t(250));
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 251);
        // Nothing that came was asked for again: each settings read went out once more for every
        // time it was lost at most.
        int settingsReads = 0;
        for (const LoggedRequest &r : b.h.line.Log())
            settingsReads += (r.request.start >= 500 && r.request.start <= 657) ? 1 : 0;
        QVERIFY2(settingsReads <= 6 + b.lossy.Lost(), qPrintable(QString::number(settingsReads)));
    }

    // One reply lost is no silence: what was read stays current and nothing is read again. Two
    // requests in a row unanswered are: everything is marked as read before, and read again as at
    // start-up when the converter answers.
    void silenceIsReadAgainButALostReplyIsNot()
    {
        Bench b(ConverterSetup(2, 5, 30512345, 6));
        TForm1 &form = b.Start();
        ExpectAllCurrent(form);

        b.lossy.SilenceNextAt(75);
        b.Tick();
        QVERIFY(form.NoLinkShown());
        ExpectAllCurrent(form);
        b.h.line.ClearLog();
        b.Tick();
        QVERIFY(!form.NoLinkShown());
        COMPARE_REQUESTS(b.h.Requests(), ClockRead);

        b.h.line.SetSilent(true);
        b.Tick();
        b.Tick();
        QCOMPARE(form.GroupReadState(G::PollTimes), S::Earlier);
        QVERIFY(form.GrApklausosLaikai->toolTip().contains(QStringLiteral("Perskaityta")));
        QVERIFY(form.PanSkaitikliuKonfig->toolTip().contains(QStringLiteral("anksčiau")));
        b.h.line.SetSilent(false);
        b.h.line.ClearLog();
        b.Tick();
        COMPARE_REQUESTS(b.h.Requests(), (ClockRead + WholeReadBack(SecondMeterListLayout)));
        ExpectAllCurrent(form);
        QVERIFY(form.PanSkaitikliuKonfig->toolTip().isEmpty());
        QVERIFY(form.LbIrasymas->FullText().startsWith(QStringLiteral("Konfigūracija perskaityta")));
    }

    // After "Perleisti" the converter is silent while it restarts; its first time-out is already
    // a silence, and it is read again as at start-up when it answers.
    void restartedConverterIsReadAgain()
    {
        Bench b(ConverterSetup(2, 5, 30512345, 6));
        b.h.answer = [](const ShownMessage &) { return true; };
        TForm1 &form = b.Start();
        QTest::mouseClick(form.LMDButton7, Qt::LeftButton);
        WaitIdle(form);
        QVERIFY(b.converter.Restarting());

        b.Tick();
        QVERIFY(form.NoLinkShown());
        QCOMPARE(form.GroupReadState(G::LinkParams), S::Earlier);
        b.clock.AdvanceMs(b.converter.Config().restartSilenceMs);
        b.h.line.ClearLog();
        b.Tick();
        QVERIFY(!form.NoLinkShown());
        COMPARE_REQUESTS(b.h.Requests(), (ClockRead + WholeReadBack(SecondMeterListLayout)));
        ExpectAllCurrent(form);
        QVERIFY(!form.ReadBackIncomplete());
    }

    // The converter on the port is swapped for one with older firmware and another factory number:
    // when it answers it is read as a new converter, its list in the first layout, and the list
    // is written there.
    void anotherConverterIsReadAsNew()
    {
        Bench b(ConverterSetup(2, 5, 30512345, 6));
        ConverterModel older(ConverterSetup(1, 40, 30400001, 3), &b.clock);
        b.h.answer = [](const ShownMessage &) { return true; };
        TForm1 &form = b.Start();
        QCOMPARE(form.Data().MaxSkaitikliu, SecondMeterListLayout.meterSlots);
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 7);
        // The values page has shown the first converter's meters.
        form.PgMain->setCurrentWidget(form.TabEsamos);
        b.Tick();
        QVERIFY(form.Data().SkaitikliuReiksmes[0].Galioja);
        form.PgMain->setCurrentWidget(form.TabKonfiguravimas);

        // Unplugged, the other one plugged in.
        b.h.line.SetSilent(true);
        b.Tick();
        b.Tick();
        b.lossy.SetInner(&older);
        b.h.line.SetSilent(false);
        b.h.line.ClearLog();
        b.Tick();
        // It has no float layout register (the read is refused) and keeps its list from 1000.
        COMPARE_REQUESTS(b.h.Requests(), (ClockRead + WholeReadBack(FirstMeterListLayout)));
        QCOMPARE(form.LbVersija->text(), QStringLiteral("Versija: 1.40"));
        QCOMPARE(form.Data().MaxSkaitikliu, FirstMeterListLayout.meterSlots);
        QCOMPARE(form.Data().RegSkaitikliuKiekis, FirstMeterListLayout.count);
        QCOMPARE(form.Data().RegFiksuotiRastus, FirstMeterListLayout.adopt);
        QCOMPARE(form.Data().SkaitikliuKiekis, int16_t(3));
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 4);
        ExpectAllCurrent(form);
        QVERIFY(form.PanSkaitikliuKonfig->toolTip().isEmpty());
        QVERIFY2(form.LbIrasymas->FullText().startsWith(QStringLiteral("Prijungtas kitas keitiklis")),
                 qPrintable(form.LbIrasymas->FullText()));
        // What the values page showed was the other converter's meters.
        for (const SkaitiklioReiksmes &meter : form.Data().SkaitikliuReiksmes)
            QVERIFY(!meter.Galioja);

        // "Perduoti" writes the list where this converter keeps it, and it takes it.
        form.RxSkaitikliuKiekis->SetValue(2);
        b.h.line.ClearLog();
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        const QList<LoggedRequest> log = b.h.line.Log();
        QVERIFY(log.size() >= 4);
        QCOMPARE(log[0].request.start, uint16_t(1000));
        QCOMPARE(log[1].request.start, uint16_t(1001));
        QCOMPARE(log[2].request.start, uint16_t(1500));
        for (const LoggedRequest &r : log)
            QVERIFY2(r.outcome == QLatin1String("answered"), qPrintable(r.outcome));
        QCOMPARE(older.MeterCount(), 2);
        QVERIFY(b.h.messages.isEmpty());
    }

    // A list write the converter refuses is told, not passed over in silence.
    void refusedListWriteIsTold()
    {
        Bench b(ConverterSetup(2, 5, 30512345, 6));
        TForm1 &form = b.Start();
        b.h.line.RejectNextAt(21000, 4);
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        const QString status = form.LbIrasymas->FullText();
        QVERIFY2(status.startsWith(QStringLiteral("Keitiklis atmetė skaitiklių sąrašą (registras 21000: įrenginio klaida")),
                 qPrintable(status));
    }
};

QTEST_MAIN(ReadbackRecoveryTest)
#include "readback_recovery_test.moc"
