// The meter list controller against the simulated converter in process: the list read in both
// register layouts (on its own and as the last piece of a read-back), and the list written with
// the read after it telling what the converter holds.

#include "controller_bench.h"
#include "core/converter_registers.h"
#include "core/meter_address.h"
#include "core/big_endian.h"
#include "session/clock_controller.h"
#include "session/configuration_controller.h"
#include "session/meter_list_controller.h"

#include <QSignalSpy>

namespace {

// Bench with a configuration controller and a meter list controller sharing the base bench's
// session, data and one configuration record. Members are built in declaration order, so the clock
// exists before the configuration controller takes it, and the list exists before the status spy
// attaches to it.
struct ListBench : ControllerBench {
    ConfigurationRecord record;
    ClockController clock{&session, &data};
    ConfigurationController config;
    MeterListController list;
    QSignalSpy status{&list, &MeterListController::WriteStatus};

    // The address link reports a serial link, never TCP, and reads and changes the converter
    // address through the bench's own unit.
    explicit ListBench(const ConverterConfig &converterConfig)
        : ControllerBench(converterConfig),
          config(&session, &data, &record, &clock,
                 ConverterAddressLink{.overTcp = [] { return false; },
                                      .address = [this] { return unit; },
                                      .setAddress = [this](int a) { unit = a; }}),
          list(&session, &data, &record, &config)
    {
        // Once the list is attached to the configuration, the configuration read-back reads the
        // list as its last piece, so the tests below can check both through one read-back.
        config.SetMeterList(&list);
    }

    // Gives an empty string when no status was emitted; otherwise it gives the text argument of
    // the last WriteStatus.
    QString LastStatus() const { return status.isEmpty() ? QString() : status.last().at(0).toString(); }

    // Meter i as the converter holds it.
    std::pair<int, SkaitiklioAdresas> Held(int i)
    {
        // Rebuilds meter i from the converter's registers, so tests compare against what the
        // converter holds, not against what the controller read.
        SkaitiklioAdresas address{};
        // A layout value of 2 picks the second register layout; any other value picks the first.
        const MeterListLayout layout = converter->Layout() == 2 ? SecondMeterListLayout : FirstMeterListLayout;
        for (int r = 0; r < RegistersPerAddress; ++r) {
            // Registers the converter lacks count as 0. Each register gives two address bytes,
            // high byte first, so 0x1234 at r = 0 fills bytes 0 and 1 with 0x12 and 0x34.
            const uint16_t word = converter->Register(uint16_t(layout.addresses + RegistersPerAddress * i + r)).value_or(0);
            address[size_t(2 * r)] = uint8_t(word >> 8);
            address[size_t(2 * r + 1)] = uint8_t(word & 0xFF);
        }
        // The index register is cast to int16_t, so a stored 0xFFFF compares as -1, matching the
        // signed indexes in the data.
        return {int(int16_t(converter->Register(uint16_t(layout.indexes + i)).value_or(0))), address};
    }

    // A list of `count` meters unlike any the converter holds.
    // The list a write sends.
    std::vector<ProfileMeter> List(int count) const
    {
        // Index (i * 7) % count scrambles the order; with 45 meters, i = 7 gives 49 % 45 = 4. A
        // count of 0 skips the loop, so there is no modulo by zero. The first address byte i makes
        // each address distinct.
        std::vector<ProfileMeter> list;
        for (int i = 0; i < count; ++i)
            list.push_back({(i * 7) % count, {uint8_t(i), 0x12, 0x34, 0x56, 0xA7, 0x32, 0x01, 0x04}});
        return list;
    }
};

// The meter pool is never smaller than 12, even when fewer meters are held.
ConverterConfig Converter(int major, int minor, int meters)
{
    ConverterConfig c;
    c.firmwareMajor = major;
    c.firmwareMinor = minor;
    c.initialMeters = meters;
    c.meterPool = std::max(meters, 12);
    return c;
}

} // namespace

class MeterListControllerTest : public QObject {
    Q_OBJECT

private slots:
    // The read-back reads the list whole (every slot of the layout the version chose), holds it
    // as the converter does, and keeps it as read.
    void readBackReadsTheListInEitherLayout_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("meters");
        QTest::addColumn<int>("meterSlots");
        // The chosen firmware version decides the layout: 1.40 gives 100 slots and 2.05 gives 250.
        // This is what MaxSkaitikliu is checked against.
        QTest::newRow("old firmware 1.40") << 1 << 40 << 12 << 100;
        QTest::newRow("new firmware 2.05") << 2 << 5 << 30 << 250;
    }

    void readBackReadsTheListInEitherLayout()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, meters);
        QFETCH(int, meterSlots);
        ListBench b(Converter(major, minor, meters));
        QVERIFY(b.Open());
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        QVERIFY(!b.config.ReadBackIncomplete());
        QVERIFY(b.list.MeterListReadWhole());
        QCOMPARE(int(b.data.MaxSkaitikliu), meterSlots);
        QCOMPARE(int(b.data.SkaitikliuKiekis), meters);
        for (int i = 0; i < meters; ++i) {
            const auto [index, address] = b.Held(i);
            QCOMPARE(int(b.data.SkaitikliuIndeksai[size_t(i)]), index);
            QCOMPARE(b.data.SkaitikliuAdresai[size_t(i)], address);
        }
        QVERIFY(b.record.converterRead_.meters.has_value());
        QCOMPARE(int(b.record.converterRead_.meters->size()), meters);
        // Equal epochs show that the kept list was read on the link that is open now.
        QCOMPARE(b.record.meterListReadEpoch_, b.record.linkEpoch_);
    }

    // A read-back whose list read lost a chunk asks again for that chunk only.
    void lostChunkIsReadAgainAlone()
    {
        ListBench b(Converter(2, 5, 30));
        QVERIFY(b.Open());
        // First register of the second chunk of addresses: each chunk covers AddressesPerChunk
        // addresses of RegistersPerAddress registers each.
        const uint16_t secondChunk = uint16_t(SecondMeterListLayout.addresses + RegistersPerAddress * AddressesPerChunk);
        // Only the next request at this start is refused. The read-back therefore ends incomplete,
        // and the retry below is answered.
        b.line.RejectNextAt(secondChunk, 6);
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        QVERIFY(b.config.ReadBackIncomplete());
        QVERIFY(!b.list.MeterListReadWhole());
        b.line.ClearLog();
        b.config.RetryIncompleteReadBack();
        QVERIFY(b.WaitIdle());
        QCOMPARE(b.Starts(), QList<uint16_t>{secondChunk});
        QVERIFY(!b.config.ReadBackIncomplete());
        // Entry AddressesPerChunk + 1 lies in the re-read chunk, so it shows that the retry filled
        // the gap.
        QCOMPARE(b.data.SkaitikliuAdresai[size_t(AddressesPerChunk + 1)], b.Held(AddressesPerChunk + 1).second);
    }

    // A count beyond the layout's slots (or one that reads negative) is cut to the slots: those
    // entries are read, the list counts as read whole, and the count as read is noted.
    void countBeyondTheLayoutIsCutToTheSlots_data()
    {
        QTest::addColumn<uint16_t>("count");
        QTest::newRow("251") << uint16_t(251);
        QTest::newRow("300") << uint16_t(300);
        QTest::newRow("0x8000") << uint16_t(0x8000);
        QTest::newRow("0xFFFF") << uint16_t(0xFFFF);
    }

    void countBeyondTheLayoutIsCutToTheSlots()
    {
        QFETCH(uint16_t, count);
        ListBench b(Converter(2, 5, 6));
        QVERIFY(b.Open());
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        // This register map holds every one of the 250 slots: index i, and address words i + r. It
        // lets the cut count still read real entries up to the last slot.
        RegisterMapBackend liar;
        liar.SetRegister(SecondMeterListLayout.count, count);
        for (int i = 0; i < SecondMeterListLayout.meterSlots; ++i) {
            liar.SetRegister(uint16_t(SecondMeterListLayout.indexes + i), uint16_t(i));
            for (int r = 0; r < RegistersPerAddress; ++r)
                liar.SetRegister(uint16_t(SecondMeterListLayout.addresses + RegistersPerAddress * i + r), uint16_t(i + r));
        }
        // The backend is swapped only after the honest read-back, so only the list read sees the
        // false count.
        b.line.SetBackend(&liar);
        b.line.ClearLog();
        b.list.NuskaitytiSkaitikliuAdresus();
        QVERIFY(b.WaitIdle());
        // The count as read is kept as its unsigned decimal, so 0x8000 is noted as 32768 even
        // though it reads negative.
        QCOMPARE(b.list.CountRefused(), QString::number(count));
        QCOMPARE(int(b.data.SkaitikliuKiekis), SecondMeterListLayout.meterSlots);
        QVERIFY(b.list.MeterListReadWhole());
        // Slot 249 is the last slot of the second layout, so a filled slot there shows the read
        // ran to the end.
        QCOMPARE(b.data.SkaitikliuIndeksai[size_t(249)], int16_t(249));
        QVERIFY(b.record.converterRead_.meters.has_value());
        QCOMPARE(int(b.record.converterRead_.meters->size()), SecondMeterListLayout.meterSlots);
        // The count once, then the slots' chunks, nothing asked twice.
        const int slots250 = SecondMeterListLayout.meterSlots;
        QCOMPARE(int(b.line.Log().size()), 1 + int(SplitIntoChunks(slots250, AddressesPerChunk).size()) + 5);
    }

    // A list written is read back; the status tells what the converter holds of it.
    void listWriteIsChecked_data()
    {
        QTest::addColumn<QString>("converterDoes");
        QTest::addColumn<int>("meters");
        QTest::addColumn<QString>("told");
        QTest::newRow("keeps it") << "keep" << 45 << "Įrašyta ir patikrinta";
        QTest::newRow("an empty list") << "keep" << 0 << "Įrašyta ir patikrinta";
        QTest::newRow("keeps one chunk of addresses not") << "forget chunk" << 45
                                                          << "Skaitiklių sąrašas įrašytas ne visas: keitiklis laiko 25 iš 45 "
                                                             "įrašų kaip išsiųsta, skaitiklių kiekis 45";
        QTest::newRow("refuses it") << "refuse" << 45
                                    << "Keitiklis atmetė skaitiklių sąrašą (registras 21000: ";
        QTest::newRow("check unanswered") << "silent check" << 45
                                          << "Skaitiklių sąrašas nepatikrintas: keitiklis neatsakė į patikrinimą; "
                                             "patvirtinta įrašų 45 iš 45";
    }

    void listWriteIsChecked()
    {
        QFETCH(QString, converterDoes);
        QFETCH(int, meters);
        QFETCH(QString, told);
        ListBench b(Converter(2, 5, 6));
        WriteFilterBackend &writes = b.FilterWrites();
        QVERIFY(b.Open());
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        // With 45 meters the expected partial status counts 25 of 45, which is the list less the
        // one forgotten chunk.
        const int writeCount = meters == 0 ? 1 : 1 + 3 + 1;   // count, 3 address chunks, 1 index chunk
        if (converterDoes == QLatin1String("forget chunk"))
            writes.ForgetWritesAt(uint16_t(SecondMeterListLayout.addresses + RegistersPerAddress * AddressesPerChunk));
        else if (converterDoes == QLatin1String("refuse"))
            writes.RefuseEveryWrite(4);
        else if (converterDoes == QLatin1String("silent check"))
            writes.afterWrite = [&b, writeCount](int n) {
                // The callback fires after the list's last write, so the check read that follows
                // goes unanswered while every write is confirmed.
                if (n == writeCount)
                    b.line.SilenceNext();
            };
        // Returns true when the write is accepted and started; the write then runs until the line
        // goes idle.
        QVERIFY(b.list.PerduotiSkaitikliuAdresus(b.List(meters)));
        QVERIFY(b.list.WriteRunning());
        QVERIFY(b.WaitIdle());
        QVERIFY(!b.list.WriteRunning());
        QCOMPARE(b.status.size(), 1);
        QVERIFY2(b.LastStatus().startsWith(told), qPrintable(b.LastStatus()));
        // The second WriteStatus argument flags a problem in every case except a kept list.
        QCOMPARE(b.status.last().at(1).toBool(), converterDoes != QLatin1String("keep"));
        if (converterDoes == QLatin1String("keep")) {
            // When the list is kept, the converter's count and the entries confirmed by writes
            // both equal the list sent, an empty list included.
            QCOMPARE(b.converter->MeterCount(), meters);
            QCOMPARE(b.list.ListEntriesConfirmedByWrites(), meters);
        }
    }

    // More meters than the layout's slots are never sent.
    void listLongerThanTheSlotsIsNotSent()
    {
        // Firmware 1.40 uses the first layout, whose 100 slots the 101-meter list exceeds. The
        // write is refused before any request, so the log stays empty and the converter keeps its
        // 6 meters.
        ListBench b(Converter(1, 40, 6));
        QVERIFY(b.Open());
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        b.line.ClearLog();
        QVERIFY(!b.list.PerduotiSkaitikliuAdresus(b.List(101)));
        QVERIFY(b.WaitIdle());
        QVERIFY(b.line.Log().isEmpty());
        QCOMPARE(b.converter->MeterCount(), 6);
    }
};

QTEST_GUILESS_MAIN(MeterListControllerTest)
#include "meter_list_controller_test.moc"
