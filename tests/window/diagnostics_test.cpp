// The diagnostics page on the in-process line: the three counters shown unsigned, the capture
// read only for a length above 10 and never longer than one read, the log line's format and the
// memo's 100-line rule.

#include "core/converter_registers.h"
#include "support/request_expectations.h"
#include "support/window_harness.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Byte p of the captured sequence in the register map.
uint8_t CaptureByte(int p)
{
    return uint8_t(p * 37 + 0x68);
}

// The converter's counters, and a captured sequence of `length` (what register 13000 says) with
// 150 registers of bytes behind it.
void FillConverter(RegisterMapBackend &r, uint16_t length)
{
    r.SetRegisters(RegStatistika, {0x0000, 0x0007, 0x0000, 0x0000, 0x0000, 0x0001});
    r.SetRegister(RegGrupesIlgis, length);
    for (int j = 0; j < GrupesTalpa / 2; ++j)
        r.SetRegister(uint16_t(RegGrupe + j), uint16_t(CaptureByte(2 * j) << 8 | CaptureByte(2 * j + 1)));
}

TForm1 &StartOnDiagnosticsPage(WindowHarness &h)
{
    // A converter whose configuration reads back whole, so that no read-back is run again.
    FillReadableConverter(h.registers);
    TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
    form.PgMain->setCurrentWidget(form.TabDiagnostika);
    h.line.ClearLog();
    return form;
}

void Tick(TForm1 &form)
{
    QMetaObject::invokeMethod(form.Timer1, "timeout");
    WaitIdle(form);
}

QStringList MemoLines(const TForm1 &form)
{
    const QString text = form.MemoGrupe->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// The hex part of a log line for the first n bytes of the sequence.
QString ExpectedHex(int n, bool cut = false)
{
    QString hex;
    for (int p = 0; p < n; ++p)
        hex += QStringLiteral("%1 ").arg(CaptureByte(p), 2, 16, QLatin1Char('0')).toUpper();
    return cut ? hex + QStringLiteral("...") : hex;
}

const QRegularExpression kStamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d -- "));

} // namespace

class DiagnosticsTest : public QObject {
    Q_OBJECT

private slots:
    void countersShowUnsigned()
    {
        WindowHarness h;
        FillConverter(h.registers, 0);
        h.registers.SetRegisters(RegStatistika, {0xFFFF, 0xFFFF, 0x8000, 0x0001, 0x0000, 0x0000});
        TForm1 &form = StartOnDiagnosticsPage(h);
        Tick(form);
        COMPARE_REQUESTS(h.Requests(), (QList<RequestRecord>{Read(RegStatistika, 6), Read(RegGrupesIlgis, 1)}));
        QCOMPARE(form.RxOk->text(), QStringLiteral("4294967295"));
        QCOMPARE(form.RxBadCRC->text(), QStringLiteral("2147483649"));
        QCOMPARE(form.RxTimeOut->text(), QStringLiteral("0"));
        QCOMPARE(form.PriimtaTeisingai, 4294967295u);

        // Unanswered and refused reads change nothing; every tick asks again.
        h.registers.SetRegisters(RegStatistika, {0, 12, 0, 3, 0, 4});
        h.line.RejectNext(4);
        h.line.RejectNext(4);
        Tick(form);
        QCOMPARE(form.RxOk->text(), QStringLiteral("4294967295"));
        h.line.SetSilent(true);
        Tick(form);
        QCOMPARE(form.RxOk->text(), QStringLiteral("4294967295"));
        QCOMPARE(form.RxTimeOut->text(), QStringLiteral("0"));
        QVERIFY(form.MemoGrupe->toPlainText().isEmpty());
        h.line.SetSilent(false);
        Tick(form);
        QCOMPARE(form.RxOk->text() + form.RxBadCRC->text() + form.RxTimeOut->text(), QStringLiteral("1234"));
    }

    void captureReadByItsLength_data()
    {
        QTest::addColumn<uint16_t>("length");          // register 13000
        QTest::addColumn<int>("registersRead");        // 0: no sequence read
        QTest::addColumn<int>("bytesShown");
        QTest::addColumn<bool>("cut");                 // the line says the sequence was longer
        QTest::newRow("10: too short") << uint16_t(10) << 0 << 0 << false;
        QTest::newRow("0xFFFF reads as -1") << uint16_t(0xFFFF) << 0 << 0 << false;
        QTest::newRow("0x8000 reads as negative") << uint16_t(0x8000) << 0 << 0 << false;
        QTest::newRow("11: the twelfth byte not shown") << uint16_t(11) << 6 << 11 << false;
        QTest::newRow("12") << uint16_t(12) << 6 << 12 << false;
        QTest::newRow("250: one full read") << uint16_t(250) << 125 << 250 << false;
        QTest::newRow("251: beyond one read") << uint16_t(251) << 125 << 250 << true;
        QTest::newRow("300") << uint16_t(300) << 125 << 250 << true;
        QTest::newRow("0x7FFF") << uint16_t(0x7FFF) << 125 << 250 << true;
    }

    void captureReadByItsLength()
    {
        QFETCH(uint16_t, length);
        QFETCH(int, registersRead);
        QFETCH(int, bytesShown);
        QFETCH(bool, cut);
        WindowHarness h;
        FillConverter(h.registers, length);
        TForm1 &form = StartOnDiagnosticsPage(h);
        Tick(form);

        QList<RequestRecord> expected{Read(RegStatistika, 6), Read(RegGrupesIlgis, 1)};
        if (registersRead > 0)
            expected << Read(RegGrupe, uint16_t(registersRead));
        COMPARE_REQUESTS(h.Requests(), expected);
        QCOMPARE(form.GrupesIlgis, int16_t(length));

        const QStringList lines = MemoLines(form);
        QCOMPARE(lines.size(), bytesShown > 0 ? 1 : 0);
        if (bytesShown == 0)
            return;
        QVERIFY2(kStamp.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        QCOMPARE(lines[0].mid(23), ExpectedHex(bytesShown, cut));
        // The copy holds what was shown and nothing beyond it.
        for (int p = 0; p < GrupesTalpa; ++p)
            QCOMPARE(form.GrupesBaitai[size_t(p)], p < bytesShown ? CaptureByte(p) : uint8_t(0));
    }

    void sequenceShowsTheLengthItWasReadFor()
    {
        // A line backed up past a tick: the next length (30) is answered between the read of an
        // 11-byte sequence and its reply; that reply still shows its own 11 bytes.
        WindowHarness h;
        FillConverter(h.registers, 11);
        TForm1 &form = StartOnDiagnosticsPage(h);
        const auto previous = form.MB->OnReceived;
        bool ticked = false;
        form.MB->OnReceived = [&](uint32_t tag, uint32_t start) {
            if (start == RegGrupesIlgis && !ticked) {
                ticked = true;
                QMetaObject::invokeMethod(form.Timer1, "timeout");
                h.registers.SetRegister(RegGrupesIlgis, 30);
            }
            previous(tag, start);
        };
        Tick(form);
        COMPARE_REQUESTS(h.Requests(), (QList<RequestRecord>{Read(RegStatistika, 6), Read(RegGrupesIlgis, 1),
                                                             Read(RegStatistika, 6), Read(RegGrupesIlgis, 1),
                                                             Read(RegGrupe, 6), Read(RegGrupe, 15)}));
        const QStringList lines = MemoLines(form);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].mid(23), ExpectedHex(11));
        QCOMPARE(lines[1].mid(23), ExpectedHex(30));
    }

    void memoEmptiedBeforeItsHundredAndSecondLine()
    {
        WindowHarness h;
        FillConverter(h.registers, 11);
        TForm1 &form = StartOnDiagnosticsPage(h);
        for (int n = 0; n < 100; ++n)
            form.MemoGrupe->appendPlainText(QStringLiteral("line %1").arg(n));
        QCOMPARE(MemoLines(form).size(), 100);

        Tick(form);   // 100 lines: the 101st is added
        QStringList lines = MemoLines(form);
        QCOMPARE(lines.size(), 101);
        QCOMPARE(lines[0], QStringLiteral("line 0"));
        QVERIFY(kStamp.match(lines[100]).hasMatch());

        Tick(form);   // more than 100: emptied first, then the new line stands alone
        lines = MemoLines(form);
        QCOMPARE(lines.size(), 1);
        QVERIFY(kStamp.match(lines[0]).hasMatch());
        QCOMPARE(lines[0].mid(23), ExpectedHex(11));
    }

    void aScrollingMemoPaintsOnlyItsNewLine()
    {
        WindowHarness h;
        FillConverter(h.registers, 40);
        TForm1 &form = StartOnDiagnosticsPage(h);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QPlainTextEdit *memo = form.MemoGrupe;
        QScrollBar *bar = memo->verticalScrollBar();
        // Full enough to scroll, and far from the 100 lines at which it is emptied.
        while (bar->maximum() < 3)
            Tick(form);
        QVERIFY(memo->document()->blockCount() < 90);
        QTest::qWait(30);

        PaintTally tally;
        tally.Watch(&form);
        const int lineHeight = memo->fontMetrics().lineSpacing();
        const int width = memo->viewport()->width();
        for (int tick = 0; tick < 3; ++tick) {
            // Lines of changing length move the horizontal scroll bar as well.
            h.registers.SetRegister(RegGrupesIlgis, uint16_t(30 + 37 * tick));
            tally.Clear();
            Tick(form);
            QTest::qWait(30);   // the repaints the tick asked for
            QCOMPARE(bar->value(), bar->maximum());
            // The lines above scrolled up as pixels: what is painted anew is the new line and
            // the lines it touches, never the whole memo.
            QVERIFY2(tally.Pixels(QStringLiteral("qt_scrollarea_viewport")) <= 3 * (lineHeight + 1) * width,
                     qPrintable(tally.Listed()));
            // The scroll bars repaint on their own, not the memo's frame behind them.
            for (const char *behind : {"MemoGrupe", "qt_scrollarea_vcontainer", "qt_scrollarea_hcontainer"})
                QVERIFY2(tally.Pixels(QLatin1String(behind)) == 0, qPrintable(tally.Listed()));
            QVERIFY2(tally.Pixels(QStringLiteral("TQuietScrollBar")) < bar->width() * bar->height() + 2 * 14 * width,
                     qPrintable(tally.Listed()));
            // And the operator sees what a full repaint draws.
            for (QWidget *part : {memo->viewport(), static_cast<QWidget *>(bar),
                                  static_cast<QWidget *>(memo->horizontalScrollBar())}) {
                const QImage shown = ShownPixels(part);
                QVERIFY(!shown.isNull());
                QVERIFY2(shown == FreshPixels(part), part->metaObject()->className());
            }
        }
        QCOMPARE(MemoLines(form).last().mid(23), ExpectedHex(30 + 37 * 2));
    }

    void repliesAfterLeavingThePageStillShow()
    {
        WindowHarness h;
        FillConverter(h.registers, 12);
        TForm1 &form = StartOnDiagnosticsPage(h);
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        form.PgMain->setCurrentWidget(form.TabEsamos);
        WaitIdle(form);
        QCOMPARE(form.RxOk->text(), QStringLiteral("7"));
        QCOMPARE(MemoLines(form).size(), 1);

        // The next tick on another page asks nothing of the diagnostics registers.
        h.line.ClearLog();
        Tick(form);
        for (const RequestRecord &r : h.Requests())
            QVERIFY(r.start != RegStatistika && r.start != RegGrupesIlgis && r.start != RegGrupe);
    }
};

QTEST_MAIN(DiagnosticsTest)
#include "diagnostics_test.moc"
