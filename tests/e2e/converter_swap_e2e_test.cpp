// A converter swapped on the same serial line: the window reads mv3sim (firmware 2.05) over RTU
// through a socat pty pair, that simulator stops and another one (firmware 1.40, another factory
// number, three meters) takes its end of the pair. When it answers, the window reads it as at
// start-up, finds another converter, reads its list in the first layout and writes it there.

#include "sim/support/sim_process.h"
#include "support/window_harness.h"
#include "widgets/elided_label.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class ConverterSwapE2eTest : public QObject {
    Q_OBJECT

private slots:
    void swappedConverterIsReadAsNew()
    {
        QTemporaryDir dir;
        SimOnPty converter;
        QVERIFY(converter.Start(dir.path()));

        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(converter.WindowConfig());
        TForm1 &form = h.Start();
        form.Timer1->stop();
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.ReadBackDone() && !form.Keitiklis->Busy(), 15000);
        QVERIFY(!form.ReadBackIncomplete());
        QCOMPARE(form.Data().MaxSkaitikliu, int16_t(250));
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 7);

        // Unplugged: the clock reads of the configuration page go unanswered.
        QCOMPARE(converter.sim.Stop(), 0);
        for (int i = 0; i < 2; ++i) {
            QMetaObject::invokeMethod(form.Timer1, "timeout");
            QTRY_VERIFY_WITH_TIMEOUT(!form.Keitiklis->Busy(), 10000);
        }
        QVERIFY(form.NoLinkShown());
        QCOMPARE(form.GroupReadState(TForm1::ConfigGroup::PollTimes), TForm1::ReadState::Earlier);

        // The other converter on the same line.
        const QString log = dir.filePath(QStringLiteral("older.log"));
        SimProcess older;
        QVERIFY(older.Start({QStringLiteral("--serial"), converter.pty.SimEnd(), QStringLiteral("--firmware"),
                             QStringLiteral("1.40"), QStringLiteral("--factory-number"), QStringLiteral("30400001"),
                             QStringLiteral("--meters"), QStringLiteral("3"), QStringLiteral("--log"), log}));
        // The configuration page's clock reads, one after another, until one is answered and the
        // read-back it starts has ended.
        QElapsedTimer waited;
        waited.start();
        while (!(form.LbVersija->text() == QLatin1String("Versija: 1.40") && form.ReadBackDone()
                 && !form.Keitiklis->Busy())
               && waited.elapsed() < 20000) {
            if (!form.Keitiklis->Busy())
                QMetaObject::invokeMethod(form.Timer1, "timeout");
            QTest::qWait(20);
        }
        QCOMPARE(form.LbVersija->text(), QStringLiteral("Versija: 1.40"));
        QVERIFY(!form.ReadBackIncomplete());
        QCOMPARE(form.Lb_GamyklinisNumeris->text(), QStringLiteral("Numeris: 30400001"));
        QCOMPARE(form.Data().MaxSkaitikliu, int16_t(100));
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 4);
        QCOMPARE(form.GroupReadState(TForm1::ConfigGroup::PollTimes), TForm1::ReadState::Current);

        // Its list goes where it keeps it, and it takes it.
        form.RxSkaitikliuKiekis->SetValue(2);
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ReadLines(log).join(QLatin1Char('\n')).contains(
                                     QLatin1String("fc=16 start=1500 count=2 data=")),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Keitiklis->Busy(), 10000);
        for (const QString &line : ReadLines(log)) {
            if (line.contains(QLatin1String("fc=16")))
                QVERIFY2(line.contains(QLatin1String(" answered")), qPrintable(line));
        }
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 3);
        QVERIFY(h.messages.isEmpty());
    }
};

QTEST_MAIN(ConverterSwapE2eTest)
#include "converter_swap_e2e_test.moc"
