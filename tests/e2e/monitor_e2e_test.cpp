// The current-values and diagnostics pages against a running mv3sim, over RTU through a socat pty
// pair and over TCP on loopback: the values page fills with the simulator's meters in each of the
// four float byte orders (each written with the float layout's "Perduoti" and read back), showing
// the same values every time; the diagnostics page shows the counters and a captured frame.
// With MV3_SCREENSHOT_DIR set, the RTU run also saves the two pages there as PNGs (the pictures
// in docs/ come from MV3_SCREENSHOT_DIR=docs).

#include "core/converter_registers.h"
#include "sim/support/sim_process.h"
#include "support/window_harness.h"
#include "support/converter_test_access.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"
#include "widgets/line_memo.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kMeters = 6;   // the simulator's meter list at power-up

QList<QStringList> GridRows(const TAdvStringGrid *grid)
{
    QList<QStringList> rows;
    for (int r = 1; r < grid->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->GetColCountEx(); ++c)
            cells << grid->GetCellEx(c, r);
        rows << cells;
    }
    return rows;
}

// Follows the block replies: which cycles have been answered in full.
struct CycleWatch {
    QElapsedTimer clock;        // since the simulator started
    uint32_t startedCycle = 0;  // cycle of the last reply of meter 0
    qint64 startedAt = -1;
    uint32_t doneCycle = 0;     // cycle of the last reply of the last meter
    qint64 doneCycleStartedAt = -1;
    int done = 0;

    void Attach(TForm1 &form)
    {
        QMetaObject::Connection previous;
        previous = QObject::connect(form.Keitiklis->Supervisor(), &LinkSupervisor::ReplyCame, &form, [this, &form](uint32_t tag, uint32_t) {
            const RequestId *id = form.Keitiklis->Session()->IdentityOf(tag);
            if (id && id->owner == RequestOwner::CurrentValues) {
                const int meter = int(id->item);
                if (meter == 0) {
                    startedCycle = id->run;
                    startedAt = clock.elapsed();
                }
                if (meter == kMeters - 1 && id->run == startedCycle) {
                    doneCycle = startedCycle;
                    doneCycleStartedAt = startedAt;
                    ++done;
                }
            }
        });
    }
};

} // namespace

class MonitorE2eTest : public QObject {
    Q_OBJECT

private slots:
    void pagesFollowTheSimulator_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("rtu") << "rtu";
        QTest::newRow("tcp") << "tcp";
    }

    void pagesFollowTheSimulator()
    {
        QFETCH(QString, link);
        const bool rtu = link == QLatin1String("rtu");
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("mv3sim.log"));
        PtyPair pty;
        // Meters read one a second, and a round long enough that no meter is read twice here.
        QStringList arguments{QStringLiteral("--pause"), QStringLiteral("1"), QStringLiteral("--poll-period"),
                              QStringLiteral("3600"), QStringLiteral("--log"), log};
        if (rtu) {
            QVERIFY(pty.Start(dir.path()));
            arguments << QStringLiteral("--serial") << pty.SimEnd();
        } else {
            arguments << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:0");
        }
        SimProcess sim;
        CycleWatch cycles;
        cycles.clock.start();
        QVERIFY(sim.Start(arguments));

        WindowHarness h;
        h.realTransports = true;
        if (rtu) {
            h.WriteConfig("[SERIAL]\nCOMM=1\nCOM1=" + pty.ClientEnd().toUtf8() + "\n");
        } else {
            h.WriteConfig("[SERIAL]\nAdresas=1\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\nPortas="
                          + QByteArray::number(sim.TcpPort()) + "\n");
        }
        TForm1 &form = h.Start();
        form.show();
        if (!rtu)
            QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(form.RxApklausosPeriodas->Value(), 3600.0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(form.Keitiklis->PendingRequests(), 0, 5000);

        // The list's count as the meter list read would set it.
        TEST_DATA(form).SkaitikliuKiekis = kMeters;
        cycles.Attach(form);
        form.PgMain->setCurrentWidget(form.TabEsamos);
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        // Every meter has been read by the simulator 6 s after its start; take a cycle begun after.
        QTRY_VERIFY_WITH_TIMEOUT(cycles.doneCycleStartedAt >= 6000, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Data().EsamuApklausaVyksta, 5000);
        const QList<QStringList> reference = GridRows(form.GridEsamos);
        QCOMPARE(reference.size(), kMeters);
        int withValues = 0;
        const QRegularExpression number(QStringLiteral("^(-?\\d{1,10}\\.\\d\\d| )$"));
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        for (int i = 0; i < kMeters; ++i) {
            const QStringList &row = reference[i];
            QCOMPARE(row[0], QString::number(i + 1));
            if (row[1].isEmpty())
                continue;   // a meter that has not answered the simulated converter
            ++withValues;
            QVERIFY2(stamp.match(row[1]).hasMatch(), qPrintable(row.join(QLatin1Char('|'))));
            for (int k = 2; k < 14; ++k)
                QVERIFY2(number.match(row[k]).hasMatch(), qPrintable(row.join(QLatin1Char('|'))));
        }
        QVERIFY2(withValues >= 4, qPrintable(QString::number(withValues)));

        // Each byte order: written with "Perduoti", read back, and the same values shown.
        for (int code : {1, 2, 3, 0}) {
            form.PgMain->setCurrentWidget(form.TabKonfiguravimas);
            QTRY_VERIFY_WITH_TIMEOUT(!form.Data().EsamuApklausaVyksta && !form.Keitiklis->Busy(), 5000);
            form.RgFloatIsdestymas->Button(code)->click();
            QTest::mouseClick(form.LMDButton8, Qt::LeftButton);
            const QString written = QStringLiteral("%1 slave=%2 fc=16 start=657 count=1 data=000%3 answered")
                                        .arg(link).arg(rtu ? 254 : 1).arg(code);
            QTRY_VERIFY_WITH_TIMEOUT(ReadLines(log).join(QLatin1Char('\n')).contains(written), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!form.Keitiklis->Busy() && form.LbVersija->text().contains(QLatin1String("2.05")),
                                     5000);
            QCOMPARE(form.Data().FloatIsdestymas, int16_t(code));
            QCOMPARE(form.RgFloatIsdestymas->ItemIndex(), code);

            const uint32_t before = cycles.doneCycle;
            form.PgMain->setCurrentWidget(form.TabEsamos);
            QMetaObject::invokeMethod(form.Timer1, "timeout");
            QTRY_VERIFY_WITH_TIMEOUT(cycles.doneCycle != before && cycles.startedCycle == cycles.doneCycle, 10000);
            QCOMPARE(GridRows(form.GridEsamos), reference);
        }

        // Diagnostics: the counters and a captured M-Bus frame, whole.
        form.PgMain->setCurrentWidget(form.TabDiagnostika);
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        QTRY_VERIFY_WITH_TIMEOUT(!form.MemoGrupe->IsEmpty(), 10000);
        QVERIFY(form.RxOk->text().toUInt() > 0);
        QVERIFY(form.RxTimeOut->text().toUInt() > 0);   // one of the simulator's meters never answers
        bool numeric = false;
        form.RxBadCRC->text().toUInt(&numeric);
        QVERIFY(numeric);
        const QString line = form.MemoGrupe->Line(0);
        const QRegularExpression frame(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d -- 68 ([0-9A-F]{2} )+16 $"));
        QVERIFY2(frame.match(line).hasMatch(), qPrintable(line));
        const QStringList bytes = line.mid(23).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(bytes.size(), bytes[1].toInt(nullptr, 16) + 6);   // start, L, L, start, body, sum, stop
        QVERIFY(h.messages.isEmpty());

        // Screenshots for the documentation, when asked for.
        const QString shots = qEnvironmentVariable("MV3_SCREENSHOT_DIR");
        if (!shots.isEmpty() && rtu) {
            QTRY_VERIFY_WITH_TIMEOUT(form.MemoGrupe->LineCount() >= 3, 10000);
            QVERIFY(form.grab().save(shots + QStringLiteral("/diagnostics-page.png")));
            form.PgMain->setCurrentWidget(form.TabEsamos);
            QVERIFY(form.grab().save(shots + QStringLiteral("/current-values-page.png")));
        }
    }
};

QTEST_MAIN(MonitorE2eTest)
#include "monitor_e2e_test.moc"
