// The configuration controller against the simulated converter in process: the read-back in both
// meter-list layouts, an incomplete run read again for its missing pieces only, requests of other
// owners that share its run number, group writes with their checks, and the address move over
// TCP/IP.

#include "controller_bench.h"
#include "core/converter_registers.h"
#include "core/big_endian.h"
#include "session/clock_controller.h"
#include "session/configuration_controller.h"
#include "session/write_audit.h"

#include <QSignalSpy>

namespace {

// The list's part of a read-back at its simplest: the count, in the layout the version chose.
struct CountOnlyList : MeterListReadBack {
    ConverterSession *session = nullptr;
    ConfigurationController *config = nullptr;
    ConverterData *data = nullptr;
    int count = -1;
    QList<RequestId> asked;

    void ForgetListRead(bool) override { count = -1; }
    bool ListReadWhole() const override { return count >= 0; }
    void ReadMissingList(const RequestId &readBack) override
    {
        asked << readBack;
        session->Read(readBack, uint16_t(data->RegSkaitikliuKiekis), 1,
                      {.OnReply = SessionReply<&CountOnlyList::Reply>(this),
                       .OnNoReply = SessionReply<&ConfigurationController::ReadBackUnanswered>(config),
                       .OnError = SessionError<&ConfigurationController::ReadBackRefused>(config)});
    }
    void Reply(const RequestId &id, MODBUS_BODY *reply)
    {
        count = ReadWordBE(reply->Data);
        config->ReadBackRequestEnded(id, true);
    }
};

struct ConfigBench : ControllerBench {
    ConfigurationRecord record;
    ClockController clock{&session, &data};
    ConfigurationController config;
    CountOnlyList list;
    QSignalSpy ended{&config, &ConfigurationController::ReadBackEnded};
    QSignalSpy status{&config, &ConfigurationController::WriteStatus};

    explicit ConfigBench(const ConverterConfig &converterConfig = {}, bool overTcp = false)
        : ControllerBench(converterConfig, overTcp),
          config(&session, &data, &record, &clock,
                 ConverterAddressLink{.overTcp = [this] { return tcp; },
                                      .address = [this] { return unit; },
                                      .setAddress = [this](int a) { unit = a; }})
    {
        list.session = &session;
        list.config = &config;
        list.data = &data;
        config.SetMeterList(&list);
    }

    QString LastStatus() const { return status.isEmpty() ? QString() : status.last().at(0).toString(); }
};

ConverterConfig Firmware(int major, int minor, int meters = 6)
{
    ConverterConfig c;
    c.firmwareMajor = major;
    c.firmwareMinor = minor;
    c.initialMeters = meters;
    c.pollPeriodSeconds = 900;
    c.pauseSeconds = 5;
    c.modbusAddress = 7;
    return c;
}

} // namespace

class ConfigurationControllerTest : public QObject {
    Q_OBJECT

private slots:
    // A whole read-back fills every field, chooses the list's layout by the version before the
    // list is asked for, and ends once, complete.
    void readBackInBothLayouts_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("countRegister");
        QTest::addColumn<int>("meterSlots");
        QTest::newRow("old firmware 1.40") << 1 << 40 << int(FirstMeterListLayout.count) << 100;
        QTest::newRow("new firmware 2.05") << 2 << 5 << int(SecondMeterListLayout.count) << 250;
    }

    void readBackInBothLayouts()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, countRegister);
        QFETCH(int, meterSlots);
        ConfigBench b(Firmware(major, minor, 4));
        QVERIFY(b.Open());
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(!b.config.ReadBackDone());
        QVERIFY(b.WaitIdle());

        QVERIFY(b.config.ReadBackDone());
        QVERIFY(!b.config.ReadBackIncomplete());
        QCOMPARE(b.ended.size(), 1);
        QCOMPARE(b.ended.first().at(0).toBool(), false);
        QCOMPARE(b.data.RegSkaitikliuKiekis, int16_t(countRegister));
        QCOMPARE(b.data.MaxSkaitikliu, int16_t(meterSlots));
        QCOMPARE(b.list.count, 4);
        QCOMPARE(b.list.asked.size(), 1);
        QCOMPARE(b.list.asked.first(), b.config.ReadBackId());
        QCOMPARE(b.data.ApklausosPeriodas, uint16_t(900));
        QCOMPARE(b.data.ApklausuPauze, int16_t(5));
        QCOMPARE(b.data.JutiklioAdresas, int16_t(7));
        QCOMPARE(b.unit, 7);
        QCOMPARE(b.data.GamyklinisNumeris, 30512345u);
        QCOMPARE(b.data.VersijosTekstas, QStringLiteral("Versija: %1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0')));
        QVERIFY(b.clock.Seconds() > 0);
        // Every group read under the epoch in force, and kept as read.
        for (int g = 0; g < int(ConfigGroup::Count); ++g)
            QCOMPARE(b.record.groupReadEpoch_[size_t(g)], b.record.linkEpoch_);
        QVERIFY(b.record.converterRead_.pollTimes.has_value());
        QCOMPARE(b.record.converterRead_.address, std::optional<int>(7));
        QCOMPARE(b.record.identityReadEpoch_, b.record.linkEpoch_);
    }

    // A run that ends with a piece missing says so, and the next run asks for that piece only;
    // a run that reads nothing new counts towards giving up, after which nothing is asked.
    void incompleteReadBackRunsAgainForTheMissingPiece_data()
    {
        QTest::addColumn<int>("missing");
        QTest::addColumn<bool>("cutShort");
        QTest::newRow("link parameters refused (busy)") << int(RegGreitis) << false;
        QTest::newRow("float layout cut short") << int(RegFloatIsdestymas) << true;
    }

    void incompleteReadBackRunsAgainForTheMissingPiece()
    {
        QFETCH(int, missing);
        QFETCH(bool, cutShort);
        ConfigBench b;
        QVERIFY(b.Open());
        if (cutShort)
            b.line.ShortenNext();   // the float layout is asked first
        else
            b.line.RejectNextAt(uint16_t(missing), 6);
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        QVERIFY(b.config.ReadBackIncomplete());
        QCOMPARE(b.ended.size(), 1);
        QCOMPARE(b.ended.last().at(0).toBool(), true);

        b.line.ClearLog();
        b.config.RetryIncompleteReadBack();
        QVERIFY(b.WaitIdle());
        QCOMPARE(b.Starts(), QList<uint16_t>{uint16_t(missing)});
        QVERIFY(!b.config.ReadBackIncomplete());
        QCOMPARE(b.ended.size(), 2);
        QCOMPARE(b.ended.last().at(0).toBool(), false);
        // Complete: nothing to run again.
        b.line.ClearLog();
        b.config.RetryIncompleteReadBack();
        QVERIFY(b.WaitIdle());
        QVERIFY(b.line.Log().isEmpty());
    }

    void retriesThatReadNothingNewStop()
    {
        ConfigBench b;
        QVERIFY(b.Open());
        b.line.RejectNextAt(RegGreitis, 6);
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        for (int run = 0; run < 3; ++run) {
            b.line.RejectNextAt(RegGreitis, 6);
            b.line.ClearLog();
            b.config.RetryIncompleteReadBack();
            QVERIFY(b.WaitIdle());
            QCOMPARE(b.Starts(), QList<uint16_t>{RegGreitis});
        }
        b.line.ClearLog();
        b.config.RetryIncompleteReadBack();
        QVERIFY(b.WaitIdle());
        QVERIFY(b.line.Log().isEmpty());
        QVERIFY(b.config.ReadBackIncomplete());
        // The operator's read starts afresh.
        b.config.ForgetRetries();
        b.line.ClearLog();
        b.config.RetryIncompleteReadBack();
        QVERIFY(b.WaitIdle());
        QVERIFY(!b.config.ReadBackIncomplete());
    }

    // A request of another owner whose run number equals the read-back's generation ends
    // nothing of the read-back, whether it ends on the line or is handed to it directly.
    void requestOfAnotherOwnerWithTheSameRunChangesNothing()
    {
        ConfigBench b;
        QVERIFY(b.Open());
        b.config.NuskaitytiKonfiguracija();
        const uint32_t run = b.config.ReadBackId().run;
        const RequestId values{RequestOwner::CurrentValues, 0, 0, run};
        const RequestId check = ConfigurationController::WriteCheckId(ConfigGroup::PollTimes);
        QVERIFY(b.session.Read(values, RegEsamos, 27, {}));
        b.config.ReadBackRequestEnded(values, false);
        b.config.ReadBackRequestEnded(RequestId{check.owner, check.purpose, check.item, run}, false);
        b.config.ReadBackRequestEnded(RequestId{RequestOwner::ReadBack, 0, 0, run + 1}, false);
        QVERIFY(!b.config.ReadBackDone());
        QCOMPARE(b.ended.size(), 0);
        QVERIFY(b.WaitIdle());
        QCOMPARE(b.ended.size(), 1);
        QVERIFY(b.config.ReadBackDone());
        QVERIFY(!b.config.ReadBackIncomplete());
        // Nor after the run has ended: it does not end again.
        b.config.ReadBackRequestEnded(values, false);
        b.config.ReadBackUnanswered(values, nullptr);
        QCOMPARE(b.ended.size(), 1);
        QVERIFY(!b.config.ReadBackIncomplete());
        QVERIFY(b.status.isEmpty());
    }

    // A group write is followed by its check read; the status says what the check found, and
    // the audit log of writes records it with the value as read before and the one written.
    void groupWriteIsChecked_data()
    {
        QTest::addColumn<QString>("converterDoes");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("problem");
        QTest::addColumn<QString>("audited");
        QTest::newRow("keeps it") << "keep" << "Įrašyta ir patikrinta" << false << "confirmed";
        QTest::newRow("keeps nothing") << "forget" << "Įrašyta, bet keitiklis laiko kitas reikšmes: 900 vietoj 1200, 5 vietoj 9" << true
                                       << "differs";
        QTest::newRow("check unanswered") << "silent check" << "Įrašas nepatikrintas: keitiklis neatsakė į patikrinimą" << true
                                          << "unconfirmed";
        QTest::newRow("write refused") << "refuse" << "Keitiklis atmetė įrašą į registrą 501" << true << "refused";
    }

    void groupWriteIsChecked()
    {
        QFETCH(QString, converterDoes);
        QFETCH(QString, told);
        QFETCH(bool, problem);
        QFETCH(QString, audited);
        ConfigBench b(Firmware(2, 5));
        QTemporaryDir dir;
        WriteAudit audit(&b.config, nullptr, nullptr, &b.data, &b.record, QStringLiteral("test"),
                         [] { return QStringLiteral("serial:/dev/ttyTEST"); });
        audit.SetLog(AuditLog(dir.filePath(QStringLiteral("audit.jsonl"))));
        b.record.linkEpoch_ = 1;   // a link opened, as the window's does
        WriteFilterBackend &writes = b.FilterWrites();
        QVERIFY(b.Open());
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        if (converterDoes == QLatin1String("forget"))
            writes.ForgetWritesAt(RegApklausosPeriodas);
        else if (converterDoes == QLatin1String("silent check"))
            writes.afterWrite = [&b](int) { b.line.SilenceNext(); };
        else if (converterDoes == QLatin1String("refuse"))
            writes.RefuseEveryWrite(4);
        b.status.clear();
        b.line.ClearLog();
        b.config.PerduotiLaikus(1200, 9);
        QVERIFY(b.WaitIdle());
        QCOMPARE(b.status.size(), 1);
        QVERIFY2(b.LastStatus().startsWith(told), qPrintable(b.LastStatus()));
        QCOMPARE(b.status.last().at(1).toBool(), problem);
        // The write, then (unless refused) its check read of the same registers.
        const QList<uint16_t> expected = converterDoes == QLatin1String("refuse")
            ? QList<uint16_t>{RegApklausosPeriodas}
            : QList<uint16_t>{RegApklausosPeriodas, RegApklausosPeriodas};
        QCOMPARE(b.Starts(), expected);
        // The data is what was read: the value written only once the check read shows it.
        QCOMPARE(b.data.ApklausosPeriodas, converterDoes == QLatin1String("keep") ? uint16_t(1200) : uint16_t(900));
        const AuditLog::ReadResult log = AuditLog(dir.filePath(QStringLiteral("audit.jsonl"))).Read();
        QCOMPARE(log.records.size(), 1);
        const AuditRecord &record = log.records.first();
        QCOMPARE(record.outcome, audited);
        QCOMPARE(record.factory, 30512345u);
        QCOMPARE(record.link, QStringLiteral("serial:/dev/ttyTEST"));
        QVERIFY2(record.oldValue.contains(QStringLiteral("900")) && record.newValue.contains(QStringLiteral("1200")),
                 qPrintable(record.oldValue + QStringLiteral(" -> ") + record.newValue));
    }

    // A float layout or address write the converter refuses is told as refused, and a later
    // read-back does not tell it as written.
    void refusedWriteIsNotToldAsWrittenLater_data()
    {
        QTest::addColumn<bool>("address");
        QTest::newRow("float layout") << false;
        QTest::newRow("address") << true;
    }

    void refusedWriteIsNotToldAsWrittenLater()
    {
        QFETCH(bool, address);
        ConfigBench b(Firmware(2, 5));
        WriteFilterBackend &writes = b.FilterWrites();
        QVERIFY(b.Open());
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        writes.RefuseEveryWrite(4);
        b.status.clear();
        b.ended.clear();
        if (address) {
            b.config.PerduotiAdresa(12);
        } else {
            b.config.PerduotiFloatSeka(2);
        }
        QVERIFY(b.WaitIdle());
        QCOMPARE(b.status.size(), 1);
        QVERIFY2(b.LastStatus().startsWith(QStringLiteral("Keitiklis atmetė įrašą į registrą %1")
                                               .arg(address ? RegAdresas : RegFloatIsdestymas)),
                 qPrintable(b.LastStatus()));
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        QCOMPARE(b.status.size(), 1);
        QCOMPARE(b.ended.size(), 1);
        QCOMPARE(b.unit, 7);
    }

    // Over TCP/IP a new address is written at the old unit id and checked at the new one: the
    // link follows it only when the converter answers there, else it stays at the old one.
    void addressMoveOverTcp_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::newRow("confirmed") << true;
        QTest::newRow("not confirmed") << false;
    }

    void addressMoveOverTcp()
    {
        QFETCH(bool, taken);
        ConfigBench b(Firmware(2, 5), true);
        WriteFilterBackend &writes = b.FilterWrites();
        QVERIFY(b.Open());
        b.config.NuskaitytiKonfiguracija();
        QVERIFY(b.WaitIdle());
        QVERIFY(!b.config.ReadBackIncomplete());
        QCOMPARE(b.unit, 7);
        if (!taken)
            writes.ForgetWritesAt(RegAdresas);
        QSignalSpy saved(&b.config, &ConfigurationController::AddressChanged);
        b.status.clear();
        b.line.ClearLog();
        b.config.PerduotiAdresa(12);
        QVERIFY(b.WaitIdle());

        QCOMPARE(b.converter->ModbusAddress(), uint8_t(taken ? 12 : 7));
        QCOMPARE(b.unit, taken ? 12 : 7);
        QCOMPARE(saved.size(), taken ? 1 : 0);
        const QList<LoggedRequest> &log = b.line.Log();
        QVERIFY(log.size() >= 3);
        // The write at the old unit id, the check at the new one, then a read-back where the
        // converter answers.
        QCOMPARE(log[0].request.slave, uint8_t(7));
        QCOMPARE(log[0].request.function, uint8_t(16));
        QCOMPARE(log[1].request.slave, uint8_t(12));
        QCOMPARE(log[1].request.start, RegAdresas);
        QCOMPARE(log.last().request.slave, uint8_t(taken ? 12 : 7));
        QCOMPARE(b.status.size(), 1);
        QVERIFY2(b.LastStatus().startsWith(taken ? QStringLiteral("Įrašyta ir patikrinta")
                                                 : QStringLiteral("Keitiklis nepatvirtino naujo adreso 12: ryšys lieka su "
                                                                  "adresu 7")),
                 qPrintable(b.LastStatus()));
        // The check's silence left the read-back short where the link stayed; the converter
        // answering again reads the rest there.
        b.config.RetryIncompleteReadBack();
        QVERIFY(b.WaitIdle());
        QVERIFY(!b.config.ReadBackIncomplete());
        QCOMPARE(b.line.Log().last().request.slave, uint8_t(taken ? 12 : 7));
    }
};

QTEST_GUILESS_MAIN(ConfigurationControllerTest)
#include "configuration_controller_test.moc"
