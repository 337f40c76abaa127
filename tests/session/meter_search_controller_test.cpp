// The meter search against the simulated converter and a register map: started, followed while
// it runs, its list fetched once when it has finished, a chunk lost on the way, and the meters
// found adopted.

#include "controller_bench.h"
#include "core/converter_registers.h"
#include "core/meter_address.h"
#include "session/meter_search_controller.h"

#include <QSignalSpy>

namespace {

const RequestRecord StateRead = Read(RegPaieskosBusena, 1);
const RequestRecord ProgressRead = Read(RegPaieskosEiga, PaieskosEigosIlgis);
const RequestRecord CountRead = Read(RegRastuKiekis, 1);

QList<RequestRecord> ChunkReads(int found)
{
    QList<RequestRecord> reads;
    for (int first = 0; first < found; first += FoundAddressesPerChunk)
        reads << Read(uint16_t(RegRastiAdresai + 4 * first), uint16_t(4 * std::min(FoundAddressesPerChunk, found - first)));
    return reads;
}

// Found meter k's address as the register map holds it: bytes k, 1, 2 ... 7.
void SetFound(RegisterMapBackend &r, int found)
{
    r.SetRegister(RegPaieskosBusena, MeterSearchController::Finished);
    r.SetRegister(RegRastuKiekis, uint16_t(found));
    for (int k = 0; k < MaxRastu; ++k)
        r.SetRegisters(uint16_t(RegRastiAdresai + 4 * k), {uint16_t(k << 8 | 1), 0x0203, 0x0405, 0x0607});
}

} // namespace

class MeterSearchControllerTest : public QObject {
    Q_OBJECT

    static QList<RequestRecord> PollOnce(ControllerBench &f, MeterSearchController &search)
    {
        f.line.ClearLog();
        search.Poll();
        if (!f.WaitIdle())
            qWarning("the poll did not end");
        return f.line.Requests();
    }

private slots:
    // Idle, started, running (progress and count followed), finished (the list fetched once),
    // adopted: the converter's list is then the meters found.
    void wholeSearch()
    {
        ConverterConfig config;
        config.initialMeters = 2;
        config.meterPool = 25;
        ControllerBench f(config);
        QVERIFY(f.Open());
        f.data.SetMeterListLayout(SecondMeterListLayout);
        MeterSearchController search(&f.session, &f.data);
        QList<RequestRecord> polled;   // evaluated once, whatever the comparison prints
        QSignalSpy states(&search, &MeterSearchController::StateRead);
        QSignalSpy progress(&search, &MeterSearchController::ProgressRead);
        QSignalSpy counts(&search, &MeterSearchController::FoundCountRead);
        QSignalSpy lists(&search, &MeterSearchController::FoundListChanged);

        polled = PollOnce(f, search);
        COMPARE_REQUESTS(polled, QList<RequestRecord>{StateRead});
        QCOMPARE(f.data.PaieskosBusena, int16_t(MeterSearchController::Idle));
        QCOMPARE(states.size(), 1);

        f.line.ClearLog();
        f.data.RastiNuskaityti = true;
        search.Start();
        QVERIFY(f.WaitIdle());
        COMPARE_REQUESTS(f.line.Requests(), QList<RequestRecord>{Write(RegPaieskosBusena, "0000")});
        QVERIFY(!f.data.RastiNuskaityti);
        QCOMPARE(f.converter->SearchState(), 1);

        f.clock.AdvanceMs(10'000);
        polled = PollOnce(f, search);
        COMPARE_REQUESTS(polled, (QList<RequestRecord>{StateRead, ProgressRead, CountRead}));
        QCOMPARE(f.data.PaieskosBusena, int16_t(MeterSearchController::Running));
        QCOMPARE(progress.size(), 1);
        QCOMPARE(search.Position(), int(f.ModelRegister(RegPaieskosEiga) & 0xFF));
        QCOMPARE(counts.size(), 1);
        QCOMPARE(lists.size(), 0);

        f.clock.AdvanceMs(15'000);
        QCOMPARE(f.converter->SearchState(), 2);
        const int found = f.ModelRegister(RegRastuKiekis);
        QVERIFY(found > FoundAddressesPerChunk);
        polled = PollOnce(f, search);
        COMPARE_REQUESTS(polled, (QList<RequestRecord>{StateRead, CountRead} + ChunkReads(found)));
        QCOMPARE(f.data.RastuKiekis, int16_t(found));
        QCOMPARE(counts.last()[0].toInt(), found);
        QVERIFY(f.data.RastiNuskaityti);
        for (int k = 0; k < found; ++k) {
            for (int w = 0; w < 4; ++w) {
                const uint16_t reg = f.ModelRegister(uint16_t(RegRastiAdresai + 4 * k + w));
                QCOMPARE(f.data.RastiAdresai[size_t(k)][size_t(2 * w)], uint8_t(reg >> 8));
                QCOMPARE(f.data.RastiAdresai[size_t(k)][size_t(2 * w + 1)], uint8_t(reg & 0xFF));
            }
        }
        // Fetched once: later polls ask for the state alone.
        polled = PollOnce(f, search);
        COMPARE_REQUESTS(polled, QList<RequestRecord>{StateRead});

        f.line.ClearLog();
        QSignalSpy adopted(&search, &MeterSearchController::AdoptEnded);
        search.Adopt();
        QVERIFY(f.WaitIdle());
        COMPARE_REQUESTS(f.line.Requests(), QList<RequestRecord>{Write(uint16_t(SecondMeterListLayout.adopt), "0000")});
        QCOMPARE(f.converter->MeterCount(), found);
        // Answered: the audit log hears of it as written, not yet confirmed by a read.
        QCOMPARE(adopted.size(), 1);
        QCOMPARE(adopted.first().at(0).value<WriteVerdict>(), WriteVerdict::Unconfirmed);
        // Refused: told as refused.
        f.line.RejectNext(4);
        search.Adopt();
        QVERIFY(f.WaitIdle());
        QCOMPARE(adopted.size(), 2);
        QCOMPARE(adopted.last().at(0).value<WriteVerdict>(), WriteVerdict::Refused);
    }

    // The count as the converter may report it: how much of the list is fetched.
    void foundCounts_data()
    {
        QTest::addColumn<uint16_t>("countRegister");
        QTest::addColumn<int>("fetched");
        QTest::newRow("45: three chunks") << uint16_t(45) << 45;
        QTest::newRow("300: the first 250") << uint16_t(300) << 250;
        QTest::newRow("0: nothing") << uint16_t(0) << 0;
        QTest::newRow("0x8000 reads negative") << uint16_t(0x8000) << 0;
    }

    void foundCounts()
    {
        QFETCH(uint16_t, countRegister);
        QFETCH(int, fetched);
        ControllerBench f;
        QVERIFY(f.Open());
        f.UseRegisters();
        SetFound(f.registers, 0);
        f.registers.SetRegister(RegRastuKiekis, countRegister);
        MeterSearchController search(&f.session, &f.data);
        QList<RequestRecord> polled;   // evaluated once, whatever the comparison prints
        QSignalSpy counts(&search, &MeterSearchController::FoundCountRead);
        QSignalSpy lists(&search, &MeterSearchController::FoundListChanged);

        polled = PollOnce(f, search);
        COMPARE_REQUESTS(polled, (QList<RequestRecord>{StateRead, CountRead} + ChunkReads(fetched)));
        QCOMPARE(f.data.RastuKiekis, int16_t(fetched));
        QCOMPARE(counts.size(), 1);
        QCOMPARE(counts[0][0].toInt(), std::max(0, int(int16_t(countRegister))));
        QVERIFY(lists.size() >= 1);
        // A finished search that found nothing has its list, an empty one.
        QVERIFY(f.data.RastiNuskaityti);
        if (fetched > 0)
            QCOMPARE(f.data.RastiAdresai[size_t(fetched - 1)][0], uint8_t(fetched - 1));
    }

    // A chunk refused on the way leaves the list unfetched: the next poll fetches it again, and
    // a late chunk of the earlier fetch changes nothing.
    void lostChunkFetchedAgain()
    {
        ControllerBench f;
        QVERIFY(f.Open());
        f.UseRegisters();
        SetFound(f.registers, 45);
        MeterSearchController search(&f.session, &f.data);
        QList<RequestRecord> polled;   // evaluated once, whatever the comparison prints
        const QList<RequestRecord> fetch = QList<RequestRecord>{StateRead, CountRead} + ChunkReads(45);

        f.line.RejectNextAt(uint16_t(RegRastiAdresai + 4 * 40), 2);
        polled = PollOnce(f, search);
        COMPARE_REQUESTS(polled, fetch);
        QVERIFY(!f.data.RastiNuskaityti);
        QCOMPARE(f.data.RastiAdresai[40], SkaitiklioAdresas{});
        polled = PollOnce(f, search);
        COMPARE_REQUESTS(polled, fetch);
        QVERIFY(f.data.RastiNuskaityti);
        QCOMPARE(f.data.RastiAdresai[44][0], uint8_t(44));
        polled = PollOnce(f, search);
        COMPARE_REQUESTS(polled, QList<RequestRecord>{StateRead});

        MODBUS_BODY late{};
        late.RegisterCount = 4;
        search.PriimtiRastiAdresai(MakeRequestId(RequestOwner::MeterSearch, MeterSearchController::Purpose::FoundList,
                                                 uint16_t(0), 1),
                                   &late);
        QCOMPARE(f.data.RastiAdresai[0][0], uint8_t(0));
        QCOMPARE(f.data.RastiAdresai[0][1], uint8_t(1));
    }
};

QTEST_GUILESS_MAIN(MeterSearchControllerTest)
#include "meter_search_controller_test.moc"
