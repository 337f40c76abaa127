// The diagnostics page on the in-process line: the three counters shown unsigned, the capture
// read only for a length above 10 and never longer than one read, the log line's format and the
// memo's 100-line rule.

#include "core/converter_registers.h"
#include "support/request_expectations.h"
#include "mbus/mbus_frame.h"
#include "mbus/mbus_text.h"
#include "model/simulated_meter.h"
#include "support/window_harness.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPushButton>
#include <QToolButton>

#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include "widgets/line_memo.h"
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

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
    return form.MemoGrupe->Lines();
}

// The hex part of a log line for the first n bytes of the sequence.
QString ExpectedHex(int n, bool cut = false)
{
    QString hex;
    for (int p = 0; p < n; ++p)
        hex += QStringLiteral("%1 ").arg(CaptureByte(p), 2, 16, QLatin1Char('0')).toUpper();
    return cut ? hex + QStringLiteral("...") : hex;
}

// The converter's capture holding these bytes.
void SetCapture(RegisterMapBackend &r, const QByteArray &bytes)
{
    r.SetRegister(RegGrupesIlgis, uint16_t(bytes.size()));
    for (int j = 0; 2 * j < bytes.size(); ++j) {
        const auto low = 2 * j + 1 < bytes.size() ? uint8_t(bytes[2 * j + 1]) : uint8_t(0);
        r.SetRegister(uint16_t(RegGrupe + j), uint16_t(uint8_t(bytes[2 * j]) << 8 | low));
    }
}

// A frame as the simulated converter captures it from one of its heat meters.
QByteArray SimulatorFrame()
{
    const SimulatedMeter meter(AddressFromSerial(0x30512345, ManufacturerCode("KAM"), 27, 0x04), 7, false);
    return meter.ResponseFrame(120.5, 900000000, 5);
}

// Picks memo line `line` (0-based) with a click on it.
void ClickLine(TForm1 &form, int line)
{
    TLineMemo *memo = form.MemoGrupe;
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(30, memo->LineRect(line).center().y()));
}

void SaveShot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("MV3_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(widget->grab().save(QDir(dir).filePath(name)));
}

// Lets the repaints asked for so far happen without waiting on the clock: a pixel of `viewport`
// is marked dirty and its paint waited for (bounded), twice, so that what the first round queued
// (a scroll bar's arrows looked at again) is painted too.
class PaintProbe : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && static_cast<QPaintEvent *>(event)->region().contains(QPoint(0, 0)))
            seen = true;
        return false;
    }
};

bool RepaintsDone(QWidget *viewport)
{
    PaintProbe probe;
    viewport->installEventFilter(&probe);
    for (int round = 0; round < 2; ++round) {
        probe.seen = false;
        viewport->update(QRect(0, 0, 1, 1));
        if (!QTest::qWaitFor([&] { return probe.seen; }, 5000))
            return false;
    }
    return true;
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
        QCOMPARE(form.Data().PriimtaTeisingai, 4294967295u);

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
        QVERIFY(form.MemoGrupe->IsEmpty());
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
        QCOMPARE(form.Data().GrupesIlgis, int16_t(length));

        const QStringList lines = MemoLines(form);
        QCOMPARE(lines.size(), bytesShown > 0 ? 1 : 0);
        if (bytesShown == 0)
            return;
        QVERIFY2(kStamp.match(lines[0]).hasMatch(), qPrintable(lines[0]));
        QCOMPARE(lines[0].mid(23), ExpectedHex(bytesShown, cut));
        // The copy holds what was shown and nothing beyond it.
        for (int p = 0; p < GrupesTalpa; ++p)
            QCOMPARE(form.Data().GrupesBaitai[size_t(p)], p < bytesShown ? CaptureByte(p) : uint8_t(0));
    }

    void sequenceShowsTheLengthItWasReadFor()
    {
        // A line backed up past a tick: the next length (30) is answered between the read of an
        // 11-byte sequence and its reply; that reply still shows its own 11 bytes.
        WindowHarness h;
        FillConverter(h.registers, 11);
        TForm1 &form = StartOnDiagnosticsPage(h);
        QMetaObject::Connection previous;
        bool ticked = false;
        previous = QObject::connect(form.Keitiklis->Supervisor(), &LinkSupervisor::ReplyCame, &form, [&](uint32_t, uint32_t start) {
            if (start == RegGrupesIlgis && !ticked) {
                ticked = true;
                QMetaObject::invokeMethod(form.Timer1, "timeout");
                h.registers.SetRegister(RegGrupesIlgis, 30);
            }
        });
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
            form.MemoGrupe->AppendLine(QStringLiteral("line %1").arg(n));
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

    // The memo jump-scrolls: a line that finds room under the last one paints itself alone; one
    // that would fall below the view brings the last line up to the middle, the lines above moving
    // as pixels. Either way the newest line is in view, and the operator sees what a full repaint
    // draws.
    void aScrollingMemoPaintsOnlyItsNewLine()
    {
        WindowHarness h;
        FillConverter(h.registers, 40);
        TForm1 &form = StartOnDiagnosticsPage(h);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TLineMemo *memo = form.MemoGrupe;
        QScrollBar *bar = memo->verticalScrollBar();
        // Scrolled once, and far from the 100 lines at which it is emptied.
        while (bar->value() == 0)
            Tick(form);
        QVERIFY(memo->LineCount() < 60);
        QVERIFY(RepaintsDone(memo->viewport()));

        PaintTally tally;
        tally.Watch(&form);
        const int lineHeight = memo->fontMetrics().lineSpacing();
        const int width = memo->viewport()->width();
        const int shownLines = memo->viewport()->height() / lineHeight;
        int jumps = 0;
        const int ticks = shownLines + 2;   // at least one jump, more lines that fit under it
        for (int tick = 0; tick < ticks; ++tick) {
            // Lines of changing length move the horizontal scroll bar as well.
            h.registers.SetRegister(RegGrupesIlgis, uint16_t(30 + 37 * (tick % 3)));
            tally.Clear();
            const int before = bar->value();
            Tick(form);
            QVERIFY(RepaintsDone(memo->viewport()));   // the repaints the tick asked for
            const QRect last = memo->LineRect(memo->LineCount() - 1);
            QVERIFY2(last.top() >= 0 && last.bottom() <= memo->viewport()->height(),
                     qPrintable(QStringLiteral("%1-%2").arg(last.top()).arg(last.bottom())));
            const qint64 painted = tally.Pixels(QStringLiteral("qt_scrollarea_viewport"));
            if (bar->value() == before) {
                // Into the room under the last line: the new line and the one it follows.
                QVERIFY2(painted <= 3 * (lineHeight + 1) * width, qPrintable(tally.Listed()));
            } else {
                // A jump: what came into view, about half of it.
                ++jumps;
                QVERIFY2(painted <= (memo->viewport()->height() / 2 + 3 * (lineHeight + 1)) * width,
                         qPrintable(tally.Listed()));
            }
            // The scroll bars repaint on their own, not the memo's frame behind them.
            for (const char *behind : {"MemoGrupe", "qt_scrollarea_vcontainer", "qt_scrollarea_hcontainer"})
                QVERIFY2(tally.Pixels(QLatin1String(behind)) == 0, qPrintable(tally.Listed()));
            QVERIFY2(tally.Pixels(QStringLiteral("TQuietScrollBar")) < bar->width() * bar->height() + 2 * 14 * width,
                     qPrintable(tally.Listed()));
            for (QWidget *part : {memo->viewport(), static_cast<QWidget *>(bar),
                                  static_cast<QWidget *>(memo->horizontalScrollBar())}) {
                const QImage shown = ShownPixels(part);
                QVERIFY(!shown.isNull());
                QVERIFY2(shown == FreshPixels(part), part->metaObject()->className());
            }
        }
        // A jump leaves about half a view of room: two or three jumps for a view's worth of lines.
        QVERIFY2(jumps >= 1 && jumps <= 3, qPrintable(QString::number(jumps)));
        SaveLightAndDarkShots(memo, QStringLiteral("diagnostics-memo-jump-scrolled"));
        QCOMPARE(MemoLines(form).last().mid(23), ExpectedHex(30 + 37 * ((ticks - 1) % 3)));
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

    // A memo line picked with the mouse or the keys shows its frame decoded below the memo; a
    // line that is no M-Bus frame shows its bytes with the reason, a line that is no hex says why.
    void pickedLineShowsItsDecoding()
    {
        WindowHarness h;
        const QByteArray frame = SimulatorFrame();
        QVERIFY(mbus::DecodeFrame(frame).FullyDecoded());
        FillConverter(h.registers, 0);
        SetCapture(h.registers, frame);
        TForm1 &form = StartOnDiagnosticsPage(h);
        form.resize(1024, 600);
        Tick(form);
        // Not M-Bus: 11 bytes starting like a long frame.
        QByteArray notMbus;
        for (int p = 0; p < 11; ++p)
            notMbus += char(CaptureByte(p));
        SetCapture(h.registers, notMbus);
        Tick(form);
        QCOMPARE(MemoLines(form).size(), 2);
        // Lines the program adds open nothing.
        QVERIFY(form.Diagnostics->CaptureDecodingPanel->isHidden());

        ClickLine(form, 0);
        QVERIFY(form.Diagnostics->CaptureDecodingPanel->isVisible());
        const QString stamp = MemoLines(form)[0].left(19);
        QCOMPARE(form.Diagnostics->CaptureDecodingTitle->text(), QStringLiteral("Eilutė 1, užfiksuota %1").arg(stamp));
        const QString decoded = form.Diagnostics->CaptureDecoding->toPlainText();
        QCOMPARE(decoded, mbus::FrameText(mbus::DecodeFrame(frame)));
        for (const char *fact : {"Kadras: ilgasis", "Gamintojas: KAM", "Identifikavimo numeris: 30512345",
                                 "Kadras iššifruotas visas."})
            QVERIFY2(decoded.contains(QString::fromUtf8(fact)), fact);
        SaveShot(&form, QStringLiteral("diagnostics-decoding-1024x600.png"));
        form.resize(1280, 800);
        SaveShot(&form, QStringLiteral("diagnostics-decoding-1280x800.png"));

        // The keys move to the next line: the bytes that are no frame, with why.
        form.MemoGrupe->setFocus();
        QTest::keyClick(form.MemoGrupe, Qt::Key_Down);
        QVERIFY(form.Diagnostics->CaptureDecodingTitle->text().startsWith(QStringLiteral("Eilutė 2, ")));
        const QString notDecoded = form.Diagnostics->CaptureDecoding->toPlainText();
        QVERIFY2(notDecoded.contains(QStringLiteral("Neiššifruota: ")), qPrintable(notDecoded));
        QVERIFY2(notDecoded.contains(ExpectedHex(11).trimmed()), qPrintable(notDecoded));
        QVERIFY(notDecoded.endsWith(QStringLiteral("Kadras iššifruotas ne visas: problemų 1.")));

        // Copied whole with the button; the view itself is read-only and selectable.
        QApplication::clipboard()->clear();
        QTest::mouseClick(form.Diagnostics->CopyDecodingButton, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), form.Diagnostics->CaptureDecodingTitle->text() + u'\n' + notDecoded);
        QVERIFY(form.Diagnostics->CaptureDecoding->isReadOnly());
        QVERIFY(form.Diagnostics->CaptureDecoding->textInteractionFlags() & Qt::TextSelectableByKeyboard);

        // A line typed into the memo that is not hex (the operator is back in the memo).
        form.MemoGrupe->setFocus();
        QTest::keyClick(form.MemoGrupe, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(form.MemoGrupe, Qt::Key_Return);
        QTest::keyClicks(form.MemoGrupe, QStringLiteral("68 zz"));
        QVERIFY2(form.Diagnostics->CaptureDecoding->toPlainText().startsWith(QStringLiteral("Eilutė neiššifruota: ")),
                 qPrintable(form.Diagnostics->CaptureDecoding->toPlainText()));
        // Delete changes the line without moving the caret: decoded again.
        QTest::keyClick(form.MemoGrupe, Qt::Key_Home);
        for (int n = 0; n < 3; ++n)
            QTest::keyClick(form.MemoGrupe, Qt::Key_Delete);
        QVERIFY2(form.Diagnostics->CaptureDecoding->toPlainText().endsWith(QStringLiteral("Eilutės tekstas: zz")),
                 qPrintable(form.Diagnostics->CaptureDecoding->toPlainText()));

        // Closed, it stays closed while lines come.
        QTest::mouseClick(form.Diagnostics->CloseDecodingButton, Qt::LeftButton);
        QVERIFY(form.Diagnostics->CaptureDecodingPanel->isHidden());
        Tick(form);
        QVERIFY(form.Diagnostics->CaptureDecodingPanel->isHidden());
        QCOMPARE(form.MemoGrupe->MarkedLine(), -1);
    }

    // The decoding follows the newest line while that is the one shown, and stays on an older
    // line picked.
    void decodingFollowsOnlyTheNewestLine()
    {
        WindowHarness h;
        FillConverter(h.registers, 0);
        SetCapture(h.registers, SimulatorFrame());
        TForm1 &form = StartOnDiagnosticsPage(h);
        Tick(form);
        Tick(form);
        ClickLine(form, 1);
        QVERIFY(form.Diagnostics->CaptureDecodingTitle->text().startsWith(QStringLiteral("Eilutė 2, ")));
        Tick(form);
        QVERIFY(form.Diagnostics->CaptureDecodingTitle->text().startsWith(QStringLiteral("Eilutė 3, ")));
        QCOMPARE(form.MemoGrupe->MarkedLine(), 2);

        ClickLine(form, 0);
        const QString shown = form.Diagnostics->CaptureDecoding->toPlainText();
        Tick(form);
        QVERIFY(form.Diagnostics->CaptureDecodingTitle->text().startsWith(QStringLiteral("Eilutė 1, ")));
        QCOMPARE(form.Diagnostics->CaptureDecoding->toPlainText(), shown);
        QCOMPARE(MemoLines(form).size(), 4);
    }

    // The shares of polls with errors and without an answer since the page was opened, and
    // where they go, from the counters as the converter gives them.
    void healthSharesAndTrend()
    {
        WindowHarness h;
        FillConverter(h.registers, 0);
        qint64 now = 0;
        h.registers.SetRegisters(RegStatistika, {0, 100, 0, 10, 0, 5});
        TForm1 &form = StartOnDiagnosticsPage(h);
        form.Diagnostics->HealthClockMs = [&] { return now; };
        form.PgMain->setCurrentWidget(form.TabKonfiguravimas);
        form.PgMain->setCurrentWidget(form.TabDiagnostika);
        const auto shown = [&] {
            return QStringList{form.Diagnostics->ErrorShareLabel->text(), form.Diagnostics->ErrorTrendLabel->text(),
                               form.Diagnostics->MissingShareLabel->text(), form.Diagnostics->MissingTrendLabel->text()};
        };
        QCOMPARE(shown(), (QStringList{"", "", "", ""}));

        // The first reading starts the count: no polls yet, nothing divided by zero.
        Tick(form);
        QCOMPARE(shown(), (QStringList{"—", "—", "—", "—"}));
        QVERIFY(form.Diagnostics->HealthToolTip(form.Diagnostics->HealthSinceLabel).endsWith(QStringLiteral("apklausų 0.")));

        now = 2000;
        h.registers.SetRegisters(RegStatistika, {0, 180, 0, 15, 0, 10});   // 90 polls: 5 and 5
        Tick(form);
        QCOMPARE(shown(), (QStringList{"5.6 %", "—", "5.6 %", "—"}));
        QVERIFY(form.Diagnostics->HealthToolTip(form.Diagnostics->ErrorShareLabel).endsWith(QStringLiteral(": 5 iš 90 apklausų.")));

        // A minute on: the last minute had half its polls with errors and none missing.
        now = 64000;
        h.registers.SetRegisters(RegStatistika, {0, 200, 0, 35, 0, 10});
        Tick(form);
        QCOMPARE(shown(), (QStringList{"19.2 %", "↑ didėja", "3.8 %", "↓ mažėja"}));
        QVERIFY(form.Diagnostics->HealthToolTip(form.Diagnostics->ErrorTrendLabel).startsWith(QStringLiteral("Per paskutinę minutę 50.0 % (20 iš 40 apklausų)")));

        // The converter restarted (its counters went back): counted anew.
        now = 66000;
        h.registers.SetRegisters(RegStatistika, {0, 4, 0, 0, 0, 0});
        Tick(form);
        QCOMPARE(shown(), (QStringList{"—", "—", "—", "—"}));
        now = 68000;
        h.registers.SetRegisters(RegStatistika, {0, 1004, 0, 0, 0, 1});
        Tick(form);
        QCOMPARE(shown(), (QStringList{"0.0 %", "—", "< 0.1 %", "—"}));
    }

    // The labels that fill their own background (so that a new count repaints no more than
    // them) show the group box's inside, in a light and a dark palette alike.
    void countLabelsLookAsTheirGroup()
    {
        WindowHarness h;
        FillConverter(h.registers, 0);
        TForm1 &form = StartOnDiagnosticsPage(h);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Tick(form);
        const QPalette light = form.GroupBox6->palette();
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(45, 45, 48));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        for (const QPalette &palette : {dark, light}) {
            form.GroupBox6->setPalette(palette);
            QApplication::processEvents();
            const QImage box = form.GroupBox6->grab().toImage();
            for (QLabel *label : {form.RxOk, form.Diagnostics->ErrorShareLabel, form.Diagnostics->MissingTrendLabel}) {
                QVERIFY(label->autoFillBackground());
                // The label's top left corner (no text there) and the group's inside just left of it.
                const QPoint at = label->geometry().topLeft();
                QCOMPARE(box.pixelColor(at), box.pixelColor(at - QPoint(2, 0)));
            }
            QVERIFY(box.pixelColor(form.RxOk->geometry().topLeft()) != palette.color(QPalette::Window));
        }
    }

    // A tick whose counters are those already shown changes nothing on the page: no label is
    // given a text or a tooltip and none repaints. The tooltips are made when hovered, from the
    // counts as they are then.
    void unchangedCountersRedrawNothing()
    {
        WindowHarness h;
        FillConverter(h.registers, 0);
        h.registers.SetRegisters(RegStatistika, {0, 100, 0, 10, 0, 5});
        TForm1 &form = StartOnDiagnosticsPage(h);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.PgMain->setCurrentWidget(form.TabKonfiguravimas);
        form.PgMain->setCurrentWidget(form.TabDiagnostika);
        Tick(form);
        h.registers.SetRegisters(RegStatistika, {0, 180, 0, 15, 0, 10});
        Tick(form);
        QVERIFY(RepaintsDone(form.GroupBox6));

        DiagnosticsView *view = form.Diagnostics;
        QLabel *const labels[] = {form.RxOk, form.RxBadCRC, form.RxTimeOut, view->ErrorShareLabel,
                                  view->MissingShareLabel, view->ErrorTrendLabel, view->MissingTrendLabel,
                                  view->HealthSinceLabel};
        struct Changes : QObject {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                count += event->type() == QEvent::ToolTipChange || event->type() == QEvent::Paint;
                return false;
            }
        } changes;
        for (QLabel *label : labels)
            label->installEventFilter(&changes);
        for (int tick = 0; tick < 3; ++tick) {
            Tick(form);
            QVERIFY(RepaintsDone(form.GroupBox6));
        }
        QCOMPARE(changes.count, 0);

        // New counts are drawn: the labels repaint alone, not the group box behind them, and a
        // hover shows the tooltip of the counts as they are now.
        PaintTally tally;
        tally.Watch(form.GroupBox6);
        h.registers.SetRegisters(RegStatistika, {0, 200, 0, 20, 0, 10});
        Tick(form);
        QVERIFY(RepaintsDone(form.GroupBox6));
        QVERIFY(changes.count > 0);
        QVERIFY2(tally.Pixels(QStringLiteral("RxOk")) > 0, qPrintable(tally.Listed()));
        QVERIFY2(tally.Pixels(QStringLiteral("GroupBox6")) <= 2, qPrintable(tally.Listed()));   // the probes
        QCOMPARE(ShownPixels(form.GroupBox6), FreshPixels(form.GroupBox6));
        QCOMPARE(form.RxOk->text(), QStringLiteral("200"));
        QCOMPARE(view->ErrorShareLabel->text(), QStringLiteral("8.7 %"));
        const QString tip = view->HealthToolTip(view->ErrorShareLabel);
        QVERIFY2(tip.endsWith(QStringLiteral(": 10 iš 115 apklausų.")), qPrintable(tip));
        QVERIFY(view->ErrorShareLabel->toolTip().isEmpty());
        QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), view->ErrorShareLabel->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(view->ErrorShareLabel, &hover);
        QTRY_COMPARE(QToolTip::text(), tip);
        QToolTip::hideText();
    }
};

QTEST_MAIN(DiagnosticsTest)
#include "diagnostics_test.moc"
