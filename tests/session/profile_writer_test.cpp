// The profile writer against the simulated converter in process: a whole profile written part by
// part, each step ended by its own write's check (never by other requests on the line), and the
// report of what the converter holds, a refused group and a list it cut short included.

#include "controller_bench.h"
#include "core/converter_registers.h"
#include "core/meter_address.h"
#include "session/clock_controller.h"
#include "session/configuration_controller.h"
#include "session/meter_list_controller.h"
#include "session/profile_writer.h"

#include <QSignalSpy>
#include <algorithm>

Q_DECLARE_METATYPE(ProfileWriteReport)

namespace {

struct WriterBench : ControllerBench {
    ConfigurationRecord record;
    ClockController clock{&session, &data};
    ConfigurationController config;
    MeterListController list;
    ProfileWriter writer;
    QList<ProfileWriteReport> reports;

    explicit WriterBench(const ConverterConfig &converterConfig = Converter())
        : ControllerBench(converterConfig),
          config(&session, &data, &record, &clock,
                 ConverterAddressLink{.overTcp = [] { return false; },
                                      .address = [this] { return unit; },
                                      .setAddress = [this](int a) { unit = a; }}),
          list(&session, &data, &record, &config), writer(&session, &record, &config, &list, [this] { return mb.Connected() && !mb.ConverterSilent(); })
    {
        config.SetMeterList(&list);
        QObject::connect(&writer, &ProfileWriter::Finished, &writer,
                         [this](const ProfileWriteReport &report) { reports << report; });
    }

    static ConverterConfig Converter()
    {
        ConverterConfig c;
        c.initialMeters = 6;
        c.modbusAddress = 7;
        return c;
    }

    bool ReadBack()
    {
        if (!Open())
            return false;
        config.NuskaitytiKonfiguracija();
        return WaitIdle() && !config.ReadBackIncomplete();
    }

    bool ReadAndWrite(const ConverterProfile &profile, bool everything = false)
    {
        if (!ReadBack())
            return false;
        line.ClearLog();
        if (!writer.Start(profile, QStringLiteral("p.json"), false, everything))
            return false;
        return QTest::qWaitFor([this] { return !reports.isEmpty(); }, 10000) && WaitIdle();
    }

    QList<QStringList> Rows() const { return reports.last().table.mid(1); }

    QList<uint16_t> WrittenRegisters() const
    {
        QList<uint16_t> writes;
        for (const LoggedRequest &entry : line.Log()) {
            if (entry.request.function == 16)
                writes << entry.request.start;
        }
        return writes;
    }
};

ConverterProfile WholeProfile(int meters)
{
    ConverterProfile p;
    p.floatLayout = 2;
    p.address = 9;
    p.pollTimes = ProfilePollTimes{1200, 9};
    p.mbusLine = ProfileMbusLine{3, 1};
    p.restartPeriod = 3600;
    std::vector<ProfileMeter> list;
    for (int i = 0; i < meters; ++i)
        list.push_back(ProfileMeter{i, SkaitiklioAdresas{uint8_t(i), 0x11, 0x22, 0x33, 0xA7, 0x32, 0x01, 0x04}});
    p.meters = list;
    return p;
}

} // namespace

class ProfileWriterTest : public QObject {
    Q_OBJECT

private slots:
    // Every part written and checked; the converter holds the file; the address goes last.
    void writesEveryPartAndFindsNoDifference()
    {
        WriterBench b;
        QVERIFY(b.ReadAndWrite(WholeProfile(30)));
        QCOMPARE(b.reports.size(), 1);
        QVERIFY2(b.Rows().isEmpty(), qPrintable(b.Rows().value(0).join(QLatin1Char('|'))));
        QVERIFY2(b.reports.last().status.startsWith(QStringLiteral("Profilis „p.json“ įrašytas ir patikrintas")),
                 qPrintable(b.reports.last().status));
        QVERIFY(!b.reports.last().problem);
        QVERIFY(b.reports.last().informative.contains(QStringLiteral("įrašyta ir patikrinta: „")));
        QCOMPARE(b.converter->Register(RegFloatIsdestymas), std::optional<uint16_t>(2));
        QCOMPARE(b.converter->Register(RegApklausosPeriodas), std::optional<uint16_t>(1200));
        QCOMPARE(b.converter->Register(RegGreitis), std::optional<uint16_t>(3));
        QCOMPARE(b.converter->Register(RegPerleidimoPeriodas), std::optional<uint16_t>(3600));
        QCOMPARE(b.converter->MeterCount(), 30);
        QCOMPARE(b.converter->ModbusAddress(), uint8_t(9));
        QList<uint16_t> writes;
        for (const LoggedRequest &entry : b.line.Log()) {
            if (entry.request.function == 16)
                writes << entry.request.start;
        }
        QCOMPARE(writes.first(), RegFloatIsdestymas);
        QCOMPARE(writes.last(), RegAdresas);
        QVERIFY(!b.writer.Running());
    }

    // Only the parts the converter does not hold as the file has them are written, the rest named
    // as left; asked for, every part is written. A group read beyond its limits (shown clamped)
    // is written even when the file holds the clamped value, and a file the converter holds
    // whole writes nothing.
    void writesOnlyWhatDiffers_data()
    {
        QTest::addColumn<bool>("everything");
        QTest::addColumn<bool>("pollPeriodBeyondItsLimit");
        QTest::addColumn<bool>("restartPeriodChanged");
        QTest::addColumn<QList<uint16_t>>("written");
        QTest::newRow("two parts differ") << false << false << true
                                          << QList<uint16_t>{RegApklausosPeriodas, RegPerleidimoPeriodas};
        QTest::newRow("nothing differs") << false << false << false << QList<uint16_t>{};
        QTest::newRow("read clamped") << false << true << false << QList<uint16_t>{RegApklausosPeriodas};
        const MeterListLayout &list = SecondMeterListLayout;
        QTest::newRow("everything") << true << false << false
                                    << QList<uint16_t>{RegFloatIsdestymas, RegApklausosPeriodas, RegGreitis,
                                                       RegPerleidimoPeriodas, uint16_t(list.count),
                                                       uint16_t(list.addresses), uint16_t(list.indexes), RegAdresas};
    }

    void writesOnlyWhatDiffers()
    {
        QFETCH(bool, everything);
        QFETCH(bool, pollPeriodBeyondItsLimit);
        QFETCH(bool, restartPeriodChanged);
        QFETCH(QList<uint16_t>, written);
        ConverterConfig c = WriterBench::Converter();
        if (pollPeriodBeyondItsLimit)
            c.registers.push_back({RegApklausosPeriodas, 30000});
        WriterBench b(c);
        b.record.linkEpoch_ = 1;   // a link opened, as the converter's does
        QVERIFY(b.ReadBack());
        // The converter's own profile as read (poll period clamped to 28800 when beyond it).
        ConverterProfile file = ConverterAsRead(b.record, false);
        file.identity.reset();
        QVERIFY(file.pollTimes && file.restartPeriod && file.meters && file.address && file.floatLayout && file.mbusLine);
        if (pollPeriodBeyondItsLimit)
            QCOMPARE(file.pollTimes->period, 28800);
        if (restartPeriodChanged) {
            file.pollTimes->period = 1800;
            *file.restartPeriod = 7200;
        }
        const ProfileWritePlan plan = b.writer.Plan(file, false, everything);
        b.line.ClearLog();
        QVERIFY(b.writer.Start(file, QStringLiteral("p.json"), false, everything));
        QVERIFY(QTest::qWaitFor([&b] { return !b.reports.isEmpty(); }, 10000) && b.WaitIdle());
        QList<uint16_t> starts = b.WrittenRegisters();
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        QCOMPARE(starts, written);

        const ProfileWriteReport &report = b.reports.last();
        QVERIFY2(b.Rows().isEmpty(), qPrintable(b.Rows().value(0).join(QLatin1Char('|'))));
        QCOMPARE(report.partsWritten, int(written.isEmpty() ? 0 : (everything ? 6 : written.size())));
        QCOMPARE(ProfileWriter::PartNames(plan.unchanged), report.unchanged);
        if (everything) {
            QVERIFY(report.unchanged.isEmpty());
        } else {
            QVERIFY2(report.informative.contains(QStringLiteral("Palikta kaip buvo, nes keitiklis jau laikė taip, kaip faile: ")
                                                 + report.unchanged),
                     qPrintable(report.informative));
            QVERIFY(report.unchanged.contains(QStringLiteral("skaitiklių sąrašas (6)")));
        }
        if (written.isEmpty()) {
            QCOMPARE(report.text, QStringLiteral("Keitiklis jau laikė tai, kas yra faile „p.json“: nieko neįrašyta."));
            QVERIFY(!report.problem);
        }
        if (restartPeriodChanged) {
            QCOMPARE(b.converter->Register(RegApklausosPeriodas), std::optional<uint16_t>(1800));
            QCOMPARE(b.converter->Register(RegPerleidimoPeriodas), std::optional<uint16_t>(7200));
        }
        if (pollPeriodBeyondItsLimit)
            QCOMPARE(b.converter->Register(RegApklausosPeriodas), std::optional<uint16_t>(28800));
    }

    // A group the converter refuses and a list it keeps only part of: the report names both, the
    // rest is written and checked.
    void reportsARefusedGroupAndAListCutShort()
    {
        WriterBench b;
        WriteFilterBackend &writes = b.FilterWrites();
        writes.ForgetWritesAt(uint16_t(SecondMeterListLayout.addresses + RegistersPerAddress * AddressesPerChunk));
        // The group's own write is refused (reads of it before, by the read-back after the float
        // layout's write, are answered).
        QObject::connect(&b.writer, &ProfileWriter::StepStarted, &b.writer, [&b](ProfilePart part) {
            if (part == ProfilePart::MbusLine)
                b.line.RejectNextAt(RegGreitis, 4);
        });
        QVERIFY(b.Open());
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        QVERIFY(b.writer.Start(WholeProfile(30), QStringLiteral("p.json"), false));
        QVERIFY(QTest::qWaitFor([&b] { return !b.reports.isEmpty(); }, 10000));

        const QList<QStringList> rows = b.Rows();
        QVERIFY(b.reports.last().problem);
        // The list in a word, the line's parity the converter kept, then the list's ten meters
        // the converter does not hold as the file has them (number and maker-and-type each).
        QCOMPARE(rows.size(), 1 + 1 + 2 * 10);
        QCOMPARE(rows[0], (QStringList{ProfilePartName(ProfilePart::MeterList), QStringLiteral("30 skaitiklių"),
                                       QStringLiteral("kaip faile: 20 iš 30")}));
        QCOMPARE(rows[1], (QStringList{QStringLiteral("Paritetas"), QStringLiteral("ODD"), QStringLiteral("EVEN")}));
        QVERIFY(rows[2].at(0).startsWith(QStringLiteral("Skaitiklis 21: ")));
        QVERIFY(rows.last().at(0).startsWith(QStringLiteral("Skaitiklis 30: ")));
        QCOMPARE(b.converter->Register(RegParitetas), std::optional<uint16_t>(3));
        QVERIFY2(b.reports.last().status.startsWith(
                     QStringLiteral("Profilis „p.json“ įrašytas, bet keitiklis laiko kitas reikšmes, skirtumų: 22")),
                 qPrintable(b.reports.last().status));
        QVERIFY(!b.reports.last().listNotChecked);
        // The other parts were written and checked.
        QCOMPARE(b.converter->Register(RegApklausosPeriodas), std::optional<uint16_t>(1200));
        QCOMPARE(b.converter->ModbusAddress(), uint8_t(9));
    }

    // Clock reads and value reads on the line meanwhile, with the part's number as their run,
    // item and purpose, end no step, even when they end in the configuration's own handlers:
    // each part's write ends once, after its check.
    void otherRequestsOnTheLineEndNoStep()
    {
        WriterBench b;
        QSignalSpy ended(&b.config, &ConfigurationController::GroupWriteEnded);
        QSignalSpy status(&b.config, &ConfigurationController::WriteStatus);
        QObject::connect(&b.writer, &ProfileWriter::StepStarted, &b.writer, [&b](ProfilePart part) {
            const RequestId values{RequestOwner::CurrentValues, uint16_t(ParameterWritePurpose::Check), uint16_t(part),
                                   uint32_t(part)};
            const RequestHandlers intoConfiguration{
                .OnNoReply = SessionReply<&ConfigurationController::ReadBackUnanswered>(&b.config),
                .OnError = SessionError<&ConfigurationController::ReadBackRefused>(&b.config)};
            b.line.ShortenNext();   // the next read: this one
            b.session.Read(values, RegEsamos, 27, intoConfiguration);
            b.line.RejectNextAt(RegEsamos + 27, 4);
            b.session.Read(values, RegEsamos + 27, 27, intoConfiguration);
            b.clock.NuskaitytiLaika();
        });
        ConverterProfile p = WholeProfile(0);
        p.address.reset();
        QVERIFY(b.ReadAndWrite(p));
        QVERIFY2(b.Rows().isEmpty(), qPrintable(b.Rows().value(0).join(QLatin1Char('|'))));
        QCOMPARE(ended.size(), 4);   // float layout, poll times, line, restart period
        for (const QList<QVariant> &told : status)
            QVERIFY2(told.at(0).toString().startsWith(QStringLiteral("Įrašyta ir patikrinta")), qPrintable(told.at(0).toString()));
        // After each settings group's write, its check read comes before the next write.
        const QList<LoggedRequest> &log = b.line.Log();
        for (uint16_t start : {RegApklausosPeriodas, RegGreitis, RegPerleidimoPeriodas}) {
            int write = -1;
            for (int i = 0; i < log.size(); ++i) {
                if (log[i].request.function == 16 && log[i].request.start == start)
                    write = i;
            }
            QVERIFY(write >= 0);
            int k = write + 1;
            while (k < log.size() && log[k].request.function != 16 && log[k].request.start != start)
                ++k;
            QVERIFY2(k < log.size() && log[k].request.function == 3 && log[k].request.start == start,
                     qPrintable(QString::number(start)));
        }
        QCOMPARE(b.converter->MeterCount(), 0);
    }

    // A converter that stops answering stops the write: the parts not reached are "neįrašyta".
    void silenceStopsTheWrite()
    {
        WriterBench b;
        QObject::connect(&b.writer, &ProfileWriter::StepStarted, &b.writer, [&b](ProfilePart part) {
            if (part == ProfilePart::PollTimes)
                b.line.SetSilent(true);
        });
        QVERIFY(b.ReadAndWrite(WholeProfile(3)));
        const ProfileWriteReport &report = b.reports.last();
        QVERIFY(report.informative.startsWith(QStringLiteral("Keitiklis nustojo atsakyti, todėl likusios dalys neįrašytos.")));
        QStringList notWritten;
        for (const QStringList &row : b.Rows()) {
            if (row.at(2) == QStringLiteral("neįrašyta"))
                notWritten << row.at(0);
        }
        QVERIFY2(notWritten.size() >= 3, qPrintable(notWritten.join(QLatin1Char('|'))));
        QCOMPARE(b.converter->Register(RegFloatIsdestymas), std::optional<uint16_t>(2));
        QVERIFY(!b.writer.Running());
    }
};

QTEST_GUILESS_MAIN(ProfileWriterTest)
#include "profile_writer_test.moc"
