// The window against mv3sim on a line that loses one request in seven (--no-answer-every 7), over
// RTU through a socat pty pair at 9600 baud: the start-up read-back is run again for what it
// missed until the 250-meter list is on the page, and the current-values page reads every meter
// within a bounded time. The time-out is shortened so that the many losses pass quickly; the
// rounds and their statistics are the window tests' (current_values_test, readback_recovery_test).
// After every loss the line counts as out of step for a while, and reads of the lost read's size
// are confirmed by a second read: that roughly doubles the time a round takes here.

#include "core/converter_registers.h"
#include "sim/support/sim_process.h"
#include "support/window_harness.h"
#include "widgets/string_grid.h"

#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <bitset>

namespace {

constexpr int kMeters = 250;
// Far above a reply's turn-around on the pty (the request's wire time and 3.5 characters).
constexpr uint16_t kTimeoutMs = 100;

} // namespace

class LossyLineE2eTest : public QObject {
    Q_OBJECT

private slots:
    void everyMeterIsReadOnALossyLine()
    {
        QTemporaryDir dir;
        SimOnPty converter;
        QVERIFY(converter.Start(dir.path(), {QStringLiteral("--no-answer-every"), QStringLiteral("7"),
                                             QStringLiteral("--meters"), QString::number(kMeters),
                                             QStringLiteral("--pool"), QString::number(kMeters)}));

        std::bitset<kMeters> answered;   // meters whose block read was answered
        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(converter.WindowConfig());
        TForm1 &form = h.Start();
        form.Timer1->stop();
        form.Keitiklis->SetReplyTimeout(kTimeoutMs);
        form.show();
        const auto tick = [&form] { QMetaObject::invokeMethod(form.Timer1, "timeout"); };

        // The configuration page's ticks (clock reads) are answered now and then, and each answer
        // runs the read-back again for what it has not got.
        QElapsedTimer clock;
        clock.start();
        while ((form.ReadBackIncomplete() || !form.ReadBackDone() || form.Keitiklis->Busy())
               && clock.elapsed() < 60000) {
            if (!form.Keitiklis->Busy())
                tick();
            QTest::qWait(20);
        }
        QVERIFY2(!form.ReadBackIncomplete() && form.ReadBackDone(), qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(form.Data().SkaitikliuKiekis, int16_t(kMeters));
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), kMeters + 1);
        const qint64 readBackMs = clock.elapsed();

        // Every meter's block answered at least once.
        QMetaObject::Connection previous;
        previous = QObject::connect(form.Keitiklis->Supervisor(), &LinkSupervisor::ReplyCame, &form, [&answered](uint32_t, uint32_t start) {
            if (start >= RegEsamos && start < RegEsamos + EsamuBlokas * kMeters)
                answered.set((start - RegEsamos) / EsamuBlokas);
        });
        form.PgMain->setCurrentWidget(form.TabEsamos);
        clock.restart();
        while (answered.count() < size_t(kMeters) && clock.elapsed() < 240000) {
            if (!form.Data().EsamuApklausaVyksta)
                tick();
            QTest::qWait(10);
        }
        QStringList missing;
        for (int i = 0; i < kMeters; ++i) {
            if (!answered.test(size_t(i)))
                missing << QString::number(i);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("meters never read in %1 ms: %2")
                                                   .arg(clock.elapsed())
                                                   .arg(missing.join(QLatin1Char(' ')))));
        qInfo("read-back whole after %lld ms, every meter read after %lld ms", readBackMs, clock.elapsed());
        // The simulator did lose its requests.
        int lost = 0;
        for (const QString &line : ReadLines(converter.LogPath()))
            lost += line.contains(QLatin1String("no answer")) ? 1 : 0;
        QVERIFY2(lost > kMeters / 7, qPrintable(QString::number(lost)));
        QVERIFY(h.messages.isEmpty());
        QObject::disconnect(previous);
    }
};

QTEST_MAIN(LossyLineE2eTest)
#include "lossy_line_e2e_test.moc"
