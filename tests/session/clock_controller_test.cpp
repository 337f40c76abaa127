// The clock controller against a converter in process: what it reads, refuses and sets.

#include "controller_bench.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#include "core/audit_log.h"
#include "session/clock_controller.h"
#include "session/configuration_record.h"
#include "session/write_audit.h"

#include <QTemporaryDir>

#include <QSignalSpy>

Q_DECLARE_METATYPE(WriteVerdict)

class ClockControllerTest : public QObject {
    Q_OBJECT

private slots:
    // A reading within the converter's calendar is taken; one past it is refused, the time read
    // before stays, and the next good one clears the refusal.
    void readsAndRefusesByTheCalendar()
    {
        ControllerBench b(std::nullopt);
        QVERIFY(b.Open());
        ClockController clock(&b.session, &b.data);
        QSignalSpy read(&clock, &ClockController::ClockRead);
        QSignalSpy refused(&clock, &ClockController::ClockRefusedChanged);

        const uint32_t good = 836000000u;
        const uint32_t past = LastClockSecond + 1;
        const struct {
            uint32_t held;
            qint64 seconds;
            QString refusedValue;
        } steps[] = {
            {good, good, QString()},
            {past, good, QString::number(past)},
            {LastClockSecond, LastClockSecond, QString()},
        };
        for (const auto &step : steps) {
            b.registers.SetRegisters(RegLaikas, {uint16_t(step.held >> 16), uint16_t(step.held & 0xFFFF)});
            clock.NuskaitytiLaika();
            QVERIFY(b.WaitIdle());
            QCOMPARE(clock.Seconds(), step.seconds);
            QCOMPARE(clock.RefusedValue(), step.refusedValue);
        }
        QCOMPARE(read.size(), 2);
        QCOMPARE(refused.size(), 2);   // the refusal, and its end
    }

    // The set command writes the time given, high word first; the converter's clock runs from it.
    void setsTheConvertersClock()
    {
        ControllerBench b;
        QVERIFY(b.Open());
        ClockController clock(&b.session, &b.data);
        QSignalSpy set(&clock, &ClockController::ClockSet);
        const uint32_t when = DateTimeToDeviceTime(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
        clock.NustatytiLaika(when);
        QVERIFY(b.WaitIdle());
        QCOMPARE(set.size(), 1);
        clock.NuskaitytiLaika();
        QVERIFY(b.WaitIdle());
        QVERIFY2(std::abs(clock.Seconds() - qint64(when)) <= 1, qPrintable(QString::number(clock.Seconds())));
    }

    // A set the converter refuses or leaves unanswered says so, and nothing is taken as set.
    void failedSetIsReported_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("refused") << true;
        QTest::newRow("unanswered") << false;
    }

    void failedSetIsReported()
    {
        QFETCH(bool, refuse);
        ControllerBench b;
        QVERIFY(b.Open());
        ClockController clock(&b.session, &b.data);
        QSignalSpy set(&clock, &ClockController::ClockSet);
        QSignalSpy unanswered(&clock, &ClockController::SetUnanswered);
        QSignalSpy refused(&clock, &ClockController::SetRefused);
        if (refuse)
            b.line.RejectNextAt(RegLaikas, 4);
        else
            b.line.SilenceNext();
        clock.NustatytiLaika(1000);
        QVERIFY(b.WaitIdle());
        QCOMPARE(set.size(), 0);
        QCOMPARE(unanswered.size(), refuse ? 0 : 1);
        QCOMPARE(refused.size(), refuse ? 1 : 0);
        if (refuse) {
            QCOMPARE(refused.first().at(0).toUInt(), 4u);
            QCOMPARE(refused.first().at(1).toUInt(), uint(RegLaikas));
        }
    }

    // An answered set is judged by the clock's read after it, and the audit log says the same:
    // held (confirmed), another time kept (differs), or the read not answered (unconfirmed).
    void answeredSetIsCheckedByTheReadAfterIt_data()
    {
        QTest::addColumn<QString>("converterDoes");
        QTest::addColumn<WriteVerdict>("verdict");
        QTest::newRow("keeps it") << "keep" << WriteVerdict::Confirmed;
        QTest::newRow("keeps its own") << "forget" << WriteVerdict::Differs;
        QTest::newRow("check refused") << "refuse check" << WriteVerdict::Unconfirmed;
    }

    void answeredSetIsCheckedByTheReadAfterIt()
    {
        QFETCH(QString, converterDoes);
        QFETCH(WriteVerdict, verdict);
        ControllerBench b;
        ClockController clock(&b.session, &b.data);
        ConfigurationRecord record;
        QTemporaryDir dir;
        WriteAudit audit(nullptr, nullptr, &clock, &b.data, &record, QStringLiteral("test"),
                         [] { return QStringLiteral("serial:/dev/ttyTEST"); });
        audit.SetLog(AuditLog(dir.filePath(QStringLiteral("audit.jsonl"))));
        WriteFilterBackend &writes = b.FilterWrites();
        QVERIFY(b.Open());
        if (converterDoes == QLatin1String("forget"))
            writes.ForgetWritesAt(RegLaikas);
        QObject::connect(&clock, &ClockController::ClockSet, &clock, [&] {
            if (converterDoes == QLatin1String("refuse check"))
                b.line.RejectNextAt(RegLaikas, 6);
        });
        QSignalSpy judged(&clock, &ClockController::SetJudged);
        b.line.ClearLog();
        clock.NustatytiLaika(DateTimeToDeviceTime(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))));
        QVERIFY(b.WaitIdle());
        QCOMPARE(b.Starts(), (QList<uint16_t>{RegLaikas, RegLaikas}));   // the set, then its check read
        QCOMPARE(judged.size(), 1);
        QCOMPARE(judged.first().at(0).value<WriteVerdict>(), verdict);
        const AuditLog::ReadResult log = AuditLog(dir.filePath(QStringLiteral("audit.jsonl"))).Read();
        QCOMPARE(log.records.size(), 1);
        QCOMPARE(log.records.first().group, QStringLiteral("clock"));
        QCOMPARE(log.records.first().outcome, WriteVerdictText(verdict));
    }
};

QTEST_GUILESS_MAIN(ClockControllerTest)
#include "clock_controller_test.moc"
