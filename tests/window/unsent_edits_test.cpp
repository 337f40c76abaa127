// What the technician typed and has not sent: marked (its own colour and a tooltip) until the
// converter is read to hold it, kept over every read the tool makes by itself, and given up only
// when the operator says so (closing the window, reading the whole configuration, a count change
// that would hide typed cells). Also the questions before a list with duplicate indexes is sent.
//
// With MV3_SCREENSHOT_DIR set, the marked edits (light and dark palette) and each question are
// saved there as PNGs.

#include "app/message_box.h"
#include "core/converter_registers.h"
#include "support/keyboard.h"
#include "support/request_expectations.h"
#include "support/window_harness.h"
#include "widgets/elided_label.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

constexpr uint16_t PollPeriodRegister = RegApklausosPeriodas;
constexpr uint16_t PausesRegister = RegApklausosPeriodas + 1;
const QString Edited = QStringLiteral("Pakeista ir dar neperduota į keitiklį; buvo ");

// Meter i: serial 1234000i (bytes least significant first), maker and type 2D2C0704, index 10 + i.
QByteArray SlotBytes(int i)
{
    return QByteArray::fromHex(QByteArray::number(i & 0xFF, 16).rightJustified(2, '0') + "0034122d2c0704");
}

QString SerialOf(int i)
{
    return QStringLiteral("1234%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
}

// A converter of the first layout with `meters` meters, settings poll 900 s, pause 5 s, restart
// 120 s, 4800 baud odd, float layout 2; it takes every write.
void FillConverter(RegisterMapBackend &r, int meters)
{
    r.SetRegisters(RegAdresas, {5, 900, 5});
    r.SetRegister(RegPerleidimoPeriodas, 120);
    r.SetRegisters(RegVersija, {0x0199, 0, 7});
    r.SetRegisters(RegGreitis, {4, 1});
    r.SetRegister(RegFloatIsdestymas, 2);
    const MeterListLayout &layout = FirstMeterListLayout;
    r.SetRegister(uint16_t(layout.count), uint16_t(meters));
    for (int i = 0; i < layout.meterSlots; ++i) {
        const QByteArray b = SlotBytes(i);
        for (int k = 0; k < 4; ++k)
            r.SetRegister(uint16_t(layout.addresses + 4 * i + k), uint16_t(uint8_t(b[2 * k]) << 8 | uint8_t(b[2 * k + 1])));
        r.SetRegister(uint16_t(layout.indexes + i), uint16_t(10 + i));
    }
    FillReadableConverter(r, 0x0199);
    r.SetAcceptAnyWrite(true);
}

// The window over RTU on that converter, shown and active, its start-up read-back done.
TForm1 &Start(WindowHarness &h, int meters = 3)
{
    FillConverter(h.registers, meters);
    TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form) || !QTest::qWaitFor([&form] { return form.isActiveWindow(); }))
        qWarning("the window did not become active");
    h.line.ClearLog();
    return form;
}

// Selects a field's text and types over it, as a person does.
void TypeInto(Keyboard &keys, QWidget *field, const QString &text)
{
    field->setFocus(Qt::MouseFocusReason);
    keys.Press(Qt::Key_A, Qt::ControlModifier);
    keys.Type(text);
}

// Types over a cell of the meter list from the grid (typing opens its editor) and takes it.
void TypeCell(Keyboard &keys, TAdvStringGrid *grid, int col, int row, const QString &text)
{
    grid->setFocus(Qt::MouseFocusReason);
    grid->SetCurrentCell(col, row);
    keys.Type(text);
    keys.Press(Qt::Key_Return);
}

bool Marked(QWidget *field)
{
    return field->styleSheet().contains(QLatin1String("background")) && field->toolTip().contains(Edited);
}

void SaveShot(QWidget *widget, const QString &name);

// The converter stops answering (two requests in a row) and answers again: it is read again as
// at start-up, by itself. `shot`: the page saved while the groups are greyed as read earlier.
void SilenceAndReturn(WindowHarness &h, TForm1 &form, const QString &shot = QString())
{
    h.line.SetSilent(true);
    for (int i = 0; i < 2; ++i) {
        form.NuskaitytiLaika();
        WaitIdle(form);
    }
    if (!shot.isEmpty())
        SaveShot(form.PgMain, shot);   // the pages under the no-link notice
    h.line.SetSilent(false);
    form.NuskaitytiLaika();
    WaitIdle(form);
}

void SaveShot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("MV3_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(widget->grab().save(QDir(dir).filePath(name)));
}

// The question as its box shows it.
void SaveQuestionShot(TForm1 &form, const ShownMessage &question, const QString &name)
{
    if (qEnvironmentVariable("MV3_SCREENSHOT_DIR").isEmpty())
        return;
    const std::unique_ptr<QMessageBox> box =
        MakeMessageBox(&form, question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("Taip"));
    box->button(QMessageBox::No)->setText(QStringLiteral("Ne"));
    box->show();
    SaveShot(box.get(), name);
    box->hide();
}

// The configuration page under a dark palette, as a dark desktop shows it (given to every widget:
// some take no palette from their parents).
void SaveDarkShot(TForm1 &form, const QString &name)
{
    if (qEnvironmentVariable("MV3_SCREENSHOT_DIR").isEmpty())
        return;
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Mid, QColor(120, 120, 120));
    dark.setColor(QPalette::Link, QColor(110, 170, 255));
    dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
    dark.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    QList<QWidget *> widgets = form.findChildren<QWidget *>();
    widgets << &form;
    QList<QPalette> kept;
    for (QWidget *w : widgets) {
        kept << w->palette();
        w->setPalette(dark);
    }
    QCoreApplication::processEvents();
    SaveShot(&form, name);
    for (int i = 0; i < widgets.size(); ++i)
        widgets[i]->setPalette(kept[i]);
    QCoreApplication::processEvents();
}

} // namespace

class UnsentEditsTest : public QObject {
    Q_OBJECT

private slots:
    void editedFieldStaysMarkedUntilTheConverterHoldsIt()
    {
        WindowHarness h;
        TForm1 &form = Start(h);
        Keyboard keys(&form, Keyboard::Route::Window);
        QVERIFY(!Marked(form.RxApklausosPeriodas));
        QVERIFY(!form.RxApklausosPeriodas->toolTip().isEmpty());   // its own hint

        // Typed: marked, the tooltip tells what the converter holds, under the field's own hint.
        TypeInto(keys, form.RxApklausosPeriodas, QStringLiteral("1800"));
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 1800);
        QVERIFY(Marked(form.RxApklausosPeriodas));
        QVERIFY(form.RxApklausosPeriodas->toolTip().endsWith(Edited + QStringLiteral("900.")));
        QVERIFY(form.RxApklausosPeriodas->toolTip().startsWith(QStringLiteral("Nustatyti kas kiek laiko")));
        // Typed back to the converter's value it is no edit.
        TypeInto(keys, form.RxApklausosPeriodas, QStringLiteral("900"));
        QVERIFY(!Marked(form.RxApklausosPeriodas));
        TypeInto(keys, form.RxApklausosPeriodas, QStringLiteral("1800"));
        // A radio item clicked: the item chosen carries the mark.
        QRadioButton *baud2400 = form.RgGreitis->Button(3);
        QTest::mouseClick(baud2400, Qt::LeftButton, {}, QPoint(8, baud2400->height() / 2));
        QCOMPARE(form.RgGreitis->ItemIndex(), 3);
        QVERIFY(Marked(baud2400));
        QVERIFY(baud2400->toolTip().endsWith(Edited + QStringLiteral("4800.")));
        QVERIFY(!Marked(form.RgGreitis->Button(4)));
        QVERIFY(h.Requests().isEmpty());
        SaveShot(&form, QStringLiteral("edits-configuration.png"));
        SaveDarkShot(form, QStringLiteral("edits-configuration-dark.png"));

        // Meanwhile the converter's poll period and pause were changed elsewhere. It goes silent
        // and answers again: the tool reads it by itself and asks nothing. The edits stay, marked
        // against the converter's new values; the field not edited shows the new pause.
        h.registers.SetRegisters(PollPeriodRegister, {600, 7});
        SilenceAndReturn(h, form, QStringLiteral("edits-configuration-read-earlier.png"));
        QVERIFY(h.Requests().contains(Read(PollPeriodRegister, 2)));
        QVERIFY(h.questions.isEmpty());
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 1800);
        QVERIFY(form.RxApklausosPeriodas->toolTip().endsWith(Edited + QStringLiteral("600.")));
        QCOMPARE(int(form.RxApklausuPauze->Value()), 7);
        QVERIFY(!Marked(form.RxApklausuPauze));
        QCOMPARE(form.RgGreitis->ItemIndex(), 3);
        QVERIFY(Marked(baud2400));

        // Its group written and read back holding it: the mark goes. The other group's edit was
        // not sent and stays.
        h.line.ClearLog();
        QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.Requests().first(), Write(PollPeriodRegister, "07080007"));
        QCOMPARE(int(form.RxApklausosPeriodas->Value()), 1800);
        QVERIFY(!Marked(form.RxApklausosPeriodas));
        QCOMPARE(form.RgGreitis->ItemIndex(), 3);
        QVERIFY(Marked(baud2400));

        // A float layout written is followed by a read of the whole configuration: it keeps the
        // edit of the other group too, and the layout the converter took is no edit.
        QRadioButton *layout0 = form.RgFloatIsdestymas->Button(0);
        QTest::mouseClick(layout0, Qt::LeftButton, {}, QPoint(8, layout0->height() / 2));
        QVERIFY(Marked(layout0));
        h.line.ClearLog();
        QTest::mouseClick(form.LMDButton8, Qt::LeftButton);
        WaitIdle(form);
        QVERIFY(h.Requests().contains(Read(RegGreitis, 2)));
        QVERIFY(!Marked(layout0));
        QCOMPARE(form.RgGreitis->ItemIndex(), 3);
        QVERIFY(Marked(baud2400));
        QVERIFY(h.questions.isEmpty());
    }

    void writeNotConfirmedKeepsTheEdit_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refused") << true;
        QTest::newRow("unanswered") << false;
    }

    void writeNotConfirmedKeepsTheEdit()
    {
        QFETCH(bool, refused);
        WindowHarness h;
        TForm1 &form = Start(h);
        Keyboard keys(&form, Keyboard::Route::Window);
        TypeInto(keys, form.RxPerleidimoPeriodas, QStringLiteral("300"));
        if (refused)
            h.line.RejectNextAt(RegPerleidimoPeriodas, 4);
        else
            h.line.SilenceNext();
        QTest::mouseClick(form.LMDButton4, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.Requests().first(), Write(RegPerleidimoPeriodas, "012c"));
        // An unanswered write is read back: the converter still holds 120, and the typed value
        // stays on screen, marked against it.
        QCOMPARE(h.Requests().contains(Read(RegPerleidimoPeriodas, 1)), !refused);
        QCOMPARE(int(form.RxPerleidimoPeriodas->Value()), 300);
        // Marked still, and its tooltip tells how the write ended: it was sent.
        QVERIFY(form.RxPerleidimoPeriodas->styleSheet().contains(QLatin1String("background")));
        const QString tip = form.RxPerleidimoPeriodas->toolTip();
        QVERIFY2(!tip.contains(QStringLiteral("neperduota")), qPrintable(tip));
        if (refused)
            QVERIFY2(tip.contains(QStringLiteral("keitiklis atmetė šios reikšmės įrašymą")) && tip.endsWith(QStringLiteral("ir laiko 120.")),
                     qPrintable(tip));
        else
            QVERIFY2(tip.contains(QStringLiteral("siųsta į keitiklį")) && tip.contains(QStringLiteral("120.")), qPrintable(tip));
        // Typed anew, it is an edit not sent again.
        Keyboard again(&form, Keyboard::Route::Window);
        TypeInto(again, form.RxPerleidimoPeriodas, QStringLiteral("400"));
        QVERIFY(form.RxPerleidimoPeriodas->toolTip().endsWith(Edited + QStringLiteral("120.")));
    }

    void typedCellsStayMarkedOverReadsUntilSent()
    {
        WindowHarness h;
        TForm1 &form = Start(h);
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        Keyboard keys(&form, Keyboard::Route::Window);

        TypeCell(keys, grid, 2, 2, QStringLiteral("aabbccdd"));
        QCOMPARE(grid->GetCellEx(2, 2), QStringLiteral("AABBCCDD"));
        QVERIFY(grid->CellMarked(2, 2));
        QCOMPARE(grid->CellToolTip(2, 2), Edited + SerialOf(1) + QLatin1Char('.'));
        QVERIFY(!grid->CellMarked(3, 2) && !grid->CellMarked(2, 1));
        // Typed back as it was: no edit. An index typed with a leading zero is the same index.
        TypeCell(keys, grid, 2, 2, SerialOf(1));
        QVERIFY(!grid->CellMarked(2, 2));
        TypeCell(keys, grid, 1, 3, QStringLiteral("012"));
        QVERIFY(!grid->CellMarked(1, 3));
        TypeCell(keys, grid, 2, 2, QStringLiteral("AABBCCDD"));
        TypeCell(keys, grid, 1, 3, QStringLiteral("42"));
        QVERIFY(grid->CellMarked(1, 3));
        SaveShot(&form, QStringLiteral("edits-meter-list.png"));
        SaveDarkShot(form, QStringLiteral("edits-meter-list-dark.png"));

        // Read by the tool itself (a silence and back): the typed cells stay, marked; the other
        // cells show what the converter holds now.
        h.registers.SetRegister(uint16_t(FirstMeterListLayout.indexes), 77);
        SilenceAndReturn(h, form);
        QVERIFY(h.Requests().contains(Read(1500, 100)));
        QVERIFY(h.questions.isEmpty());
        QCOMPARE(grid->GetCellEx(2, 2), QStringLiteral("AABBCCDD"));
        QCOMPARE(grid->GetCellEx(1, 3), QStringLiteral("42"));
        QVERIFY(grid->CellMarked(2, 2) && grid->CellMarked(1, 3));
        QCOMPARE(grid->GetCellEx(1, 1), QStringLiteral("77"));
        QVERIFY(!grid->CellMarked(1, 1));

        // Sent, but the converter refuses the indexes: the list is read back, the serial it took
        // shows as the converter's, and the refused index stays as typed, marked.
        h.line.ClearLog();
        h.line.RejectNextAt(1500, 4);
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        QVERIFY(h.Requests().contains(WriteBytes(1001, SlotBytes(0) + QByteArray::fromHex("ddccbbaa2d2c0704")
                                                           + SlotBytes(2))));
        QVERIFY(h.Requests().contains(Read(1500, 100)));
        QCOMPARE(grid->GetCellEx(2, 2), QStringLiteral("AABBCCDD"));
        QVERIFY(!grid->CellMarked(2, 2));
        QCOMPARE(grid->GetCellEx(1, 3), QStringLiteral("42"));
        QVERIFY(grid->CellMarked(1, 3));
        QVERIFY2(grid->CellToolTip(1, 3).contains(QStringLiteral("keitiklis atmetė šios reikšmės įrašymą")),
                 qPrintable(grid->CellToolTip(1, 3)));
        // The stored list holds what the converter holds now: a count change would show its index
        // in place of the typed one, so it asks first; Yes shows the stored rows.
        h.answer = [](const ShownMessage &) { return true; };
        form.RxSkaitikliuKiekis->setFocus(Qt::MouseFocusReason);
        keys.Press(Qt::Key_Up);
        QCOMPARE(h.questions.size(), 1);
        QCOMPARE(grid->RowCount(), 5);
        QCOMPARE(grid->GetCellEx(2, 2), QStringLiteral("AABBCCDD"));
        QCOMPARE(grid->GetCellEx(1, 3), QStringLiteral("12"));
        QVERIFY(!grid->CellMarked(1, 3));
        QVERIFY(Marked(form.RxSkaitikliuKiekis));
        QCOMPARE(form.RxSkaitikliuKiekis->toolTip(), Edited + QStringLiteral("3."));
        h.questions.clear();

        // Sent again and taken: read back holding it, no mark is left.
        h.line.ClearLog();
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.Requests().first(), Write(1000, "0004"));
        QCOMPARE(grid->GetCellEx(2, 2), QStringLiteral("AABBCCDD"));
        for (int row = 1; row < grid->RowCount(); ++row)
            for (int col = 1; col < 4; ++col)
                QVERIFY2(!grid->CellMarked(col, row), qPrintable(QStringLiteral("%1,%2").arg(col).arg(row)));
        QVERIFY(!Marked(form.RxSkaitikliuKiekis));
        QVERIFY(!form.Marks->HasUnsentEdits());
    }

    void readOfAShorterListKeepsTypedRowsInView()
    {
        WindowHarness h;
        TForm1 &form = Start(h);
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        Keyboard keys(&form, Keyboard::Route::Window);
        TypeCell(keys, grid, 2, 3, QStringLiteral("AABBCCDD"));
        // Someone else left the converter two meters; the tool reads it again by itself.
        h.registers.SetRegister(uint16_t(FirstMeterListLayout.count), 2);
        SilenceAndReturn(h, form);
        QCOMPARE(grid->RowCount(), 4);
        QCOMPARE(grid->GetCellEx(2, 3), QStringLiteral("AABBCCDD"));
        QVERIFY(grid->CellMarked(2, 3));
        QCOMPARE(int(form.RxSkaitikliuKiekis->Value()), 3);
        QCOMPARE(form.RxSkaitikliuKiekis->toolTip(), Edited + QStringLiteral("2."));
        QVERIFY(h.questions.isEmpty());
    }

    void countChangeThatHidesTypedCellsAsks()
    {
        WindowHarness h;
        TForm1 &form = Start(h);
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        Keyboard keys(&form, Keyboard::Route::Window);
        TypeCell(keys, grid, 2, 3, QStringLiteral("AABBCCDD"));

        // Typed whole and taken with Enter: one question, not one per digit.
        bool answer = false;
        h.answer = [&answer](const ShownMessage &) { return answer; };
        TypeInto(keys, form.RxSkaitikliuKiekis, QStringLiteral("12"));
        QCOMPARE(grid->RowCount(), 4);
        keys.Press(Qt::Key_Return);
        QCOMPARE(h.questions.size(), 1);
        QCOMPARE(h.questions.first().text,
                 QStringLiteral("Pakeisti skaitiklių kiekį ir atmesti neperduotus lentelės pakeitimus?"));
        QVERIFY2(h.questions.first().informative.contains(QStringLiteral("eilutėse 3 bus prarasti")),
                 qPrintable(h.questions.first().informative));
        QVERIFY(h.questions.first().informative.endsWith(QStringLiteral("kad kiekis liktų 3.")));
        SaveQuestionShot(form, h.questions.first(), QStringLiteral("question-count.png"));
        // "No": the count stays, so does the typed cell.
        QCOMPARE(int(form.RxSkaitikliuKiekis->Value()), 3);
        QCOMPARE(grid->RowCount(), 4);
        QCOMPARE(grid->GetCellEx(2, 3), QStringLiteral("AABBCCDD"));
        QVERIFY(grid->CellMarked(2, 3));

        // Lowered below the typed row with the arrow key, "Yes": the rows show the stored list.
        answer = true;
        form.RxSkaitikliuKiekis->setFocus(Qt::MouseFocusReason);
        keys.Press(Qt::Key_Down);
        QCOMPARE(h.questions.size(), 2);
        QCOMPARE(grid->RowCount(), 3);
        keys.Press(Qt::Key_Up);
        QCOMPARE(h.questions.size(), 2);
        QCOMPARE(grid->GetCellEx(2, 3), SerialOf(2));
        QVERIFY(!grid->CellMarked(2, 3));
        QVERIFY(!form.Marks->HasUnsentEdits());
        QVERIFY(h.Requests().isEmpty());
    }

    void readingTheWholeConfigurationAsksBeforeReplacingEdits()
    {
        WindowHarness h;
        TForm1 &form = Start(h);
        Keyboard keys(&form, Keyboard::Route::Window);
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        QVERIFY(h.questions.isEmpty());   // nothing edited: read at once
        QVERIFY(!h.Requests().isEmpty());

        TypeInto(keys, form.RxApklausuPauze, QStringLiteral("9"));
        TypeCell(keys, form.GridSkaitikliuAdresai, 1, 1, QStringLiteral("55"));
        h.line.ClearLog();
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.questions.size(), 1);
        const ShownMessage question = h.questions.first();
        QCOMPARE(question.text, QStringLiteral("Nuskaityti konfigūraciją iš keitiklio ir atmesti neperduotus pakeitimus?"));
        QVERIFY2(question.informative.contains(QStringLiteral("„Apklausos laikai“, skaitiklių sąrašas")),
                 qPrintable(question.informative));
        SaveQuestionShot(form, question, QStringLiteral("question-read-back.png"));
        // "No": nothing is read, the edits stay.
        QVERIFY(h.Requests().isEmpty());
        QCOMPARE(int(form.RxApklausuPauze->Value()), 9);
        QCOMPARE(form.GridSkaitikliuAdresai->GetCellEx(1, 1), QStringLiteral("55"));

        // "Yes": the converter's values replace them.
        h.answer = [](const ShownMessage &) { return true; };
        QTest::mouseClick(form.LMDButton6, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.questions.size(), 2);
        QVERIFY(h.Requests().contains(Read(PollPeriodRegister, 2)));
        QCOMPARE(int(form.RxApklausuPauze->Value()), 5);
        QVERIFY(!Marked(form.RxApklausuPauze));
        QCOMPARE(form.GridSkaitikliuAdresai->GetCellEx(1, 1), QStringLiteral("10"));
        QVERIFY(!form.GridSkaitikliuAdresai->CellMarked(1, 1));
    }

    void closingAsksWhileEditsAreUnsent()
    {
        WindowHarness h;
        TForm1 &form = Start(h);
        Keyboard keys(&form, Keyboard::Route::Window);
        TypeInto(keys, form.EdJutiklioAdresas, QStringLiteral("9"));
        TypeCell(keys, form.GridSkaitikliuAdresai, 3, 1, QStringLiteral("11223344"));
        h.line.ClearLog();

        // "No" stays: the window, the edits, and the settings file as it was.
        const QByteArray settings = h.ReadConfig();
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        QCOMPARE(h.questions.size(), 1);
        QCOMPARE(h.questions.first().text, QStringLiteral("Uždaryti programą neperdavus pakeitimų į keitiklį?"));
        QVERIFY2(h.questions.first().informative.contains(QStringLiteral("„MV-3 ModBus adresas“, skaitiklių sąrašas")),
                 qPrintable(h.questions.first().informative));
        SaveQuestionShot(form, h.questions.first(), QStringLiteral("question-close.png"));
        QCOMPARE(int(form.EdJutiklioAdresas->Value()), 9);
        QCOMPARE(form.GridSkaitikliuAdresai->GetCellEx(3, 1), QStringLiteral("11223344"));
        QCOMPARE(h.ReadConfig(), settings);

        // "Yes" closes; nothing is sent either way.
        h.answer = [](const ShownMessage &) { return true; };
        QVERIFY(form.close());
        QVERIFY(!form.isVisible());
        QCOMPARE(h.questions.size(), 2);
        QVERIFY(h.Requests().isEmpty());
    }

    void closingWithNothingEditedAsksNothing()
    {
        WindowHarness h;
        TForm1 &form = Start(h);
        Keyboard keys(&form, Keyboard::Route::Window);
        // Typed and typed back: nothing left to lose.
        TypeInto(keys, form.RxApklausuPauze, QStringLiteral("9"));
        TypeInto(keys, form.RxApklausuPauze, QStringLiteral("5"));
        QVERIFY(form.close());
        QVERIFY(h.questions.isEmpty());
    }

    void duplicateIndexesAreListedBeforeSending()
    {
        WindowHarness h;
        TForm1 &form = Start(h, 6);
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        Keyboard keys(&form, Keyboard::Route::Window);
        // Meters 1, 4 and 6 under index 10, meters 2 and 5 under 11.
        TypeCell(keys, grid, 1, 4, QStringLiteral("10"));
        TypeCell(keys, grid, 1, 6, QStringLiteral("10"));
        TypeCell(keys, grid, 1, 5, QStringLiteral("11"));
        h.line.ClearLog();

        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.questions.size(), 1);
        const ShownMessage question = h.questions.first();
        QCOMPARE(question.text, QStringLiteral("Keli skaitikliai turi tą patį indeksą. Vis tiek perduoti sąrašą?"));
        QVERIFY2(question.informative.endsWith(
                     QStringLiteral("Pasikartoja: indeksas 10: eilutės 1, 4, 6; indeksas 11: eilutės 2, 5.")),
                 qPrintable(question.informative));
        SaveQuestionShot(form, question, QStringLiteral("question-duplicates.png"));
        // "No": nothing goes out and the edits stay.
        QVERIFY(h.Requests().isEmpty());
        QVERIFY(grid->CellMarked(1, 4));

        h.answer = [](const ShownMessage &) { return true; };
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.questions.size(), 2);
        QVERIFY(h.Requests().contains(Write(1500, "000a000b000c000a000b000a")));

        // Distinct indexes go out without a question.
        TypeCell(keys, grid, 1, 6, QStringLiteral("15"));
        TypeCell(keys, grid, 1, 5, QStringLiteral("14"));
        TypeCell(keys, grid, 1, 4, QStringLiteral("13"));
        h.line.ClearLog();
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.questions.size(), 2);
        QVERIFY(h.Requests().contains(Write(1500, "000a000b000c000d000e000f")));
    }

    void adoptingFoundMetersAsksFirst()
    {
        WindowHarness h;
        // A finished search that found two meters; the converter's list holds three.
        h.registers.SetRegister(RegPaieskosBusena, 2);
        h.registers.SetRegister(RegRastuKiekis, 2);
        for (int k = 0; k < 2; ++k) {
            const QByteArray b = SlotBytes(0x40 + k);
            for (int w = 0; w < 4; ++w)
                h.registers.SetRegister(uint16_t(RegRastiAdresai + 4 * k + w),
                                        uint16_t(uint8_t(b[2 * w]) << 8 | uint8_t(b[2 * w + 1])));
        }
        TForm1 &form = Start(h);
        Keyboard keys(&form, Keyboard::Route::Window);
        TypeCell(keys, form.GridSkaitikliuAdresai, 1, 2, QStringLiteral("50"));
        form.PgMain->setCurrentWidget(form.TabPaieska);
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        WaitIdle(form);
        QVERIFY(form.BtFiksuotiSurastus->isEnabled());
        h.line.ClearLog();

        QTest::mouseClick(form.BtFiksuotiSurastus, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.questions.size(), 1);
        const ShownMessage question = h.questions.first();
        QCOMPARE(question.text, QStringLiteral("Pakeisti keitiklio skaitiklių sąrašą surastais skaitikliais?"));
        QVERIFY2(question.informative.startsWith(
                     QStringLiteral("Keitiklio sąraše dabar skaitiklių: 3; paieška rado skaitiklių: 2. Iš sąrašo išeis "
                                    "skaitikliai, kurių paieška nerado: eil. 1: 12340000; eil. 2: 12340001; eil. 3: "
                                    "12340002. Keitiklis gali suteikti skaitikliams naujus indeksus")),
                 qPrintable(question.informative));
        QVERIFY(question.informative.endsWith(QStringLiteral("Neperduoti skaitiklių sąrašo pakeitimai bus atmesti.")));
        SaveQuestionShot(form, question, QStringLiteral("question-adopt.png"));
        // "No": nothing is written, the list and its edit stay.
        QVERIFY(h.Requests().isEmpty());
        QCOMPARE(form.GridSkaitikliuAdresai->GetCellEx(1, 2), QStringLiteral("50"));

        // "Yes": the converter adopts them and its list is read back in place of the edited one.
        h.answer = [](const ShownMessage &) { return true; };
        h.registers.SetRegister(uint16_t(FirstMeterListLayout.count), 2);
        QTest::mouseClick(form.BtFiksuotiSurastus, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.Requests().first(), Write(uint16_t(FirstMeterListLayout.adopt), "0000"));
        QCOMPARE(h.Requests().at(1), Read(uint16_t(FirstMeterListLayout.count), 1));
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 3);
        QCOMPARE(form.GridSkaitikliuAdresai->GetCellEx(1, 2), QStringLiteral("11"));
        QVERIFY(!form.Marks->HasUnsentEdits());
    }

    // Adopting the meters found names every meter that leaves the list (one typed by hand and
    // not sent among them), and says how the adoption ended: taken (the list read after it holds
    // every meter found), not taken, or refused.
    void adoptionNamesTheMetersLeavingAndSaysTheOutcome_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("problem");
        QTest::newRow("taken") << "taken" << "Surasti užfiksuoti: sąraše skaitiklių 2" << false;
        QTest::newRow("not taken") << "not taken" << "Keitiklis neperėmė surastų: 12340040"
                                   << true;
        QTest::newRow("refused") << "refused" << "Keitiklis atmetė fiksavimą: " << true;
    }

    void adoptionNamesTheMetersLeavingAndSaysTheOutcome()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, status);
        QFETCH(bool, problem);
        WindowHarness h;
        // The converter's list holds meters 0, 1 and 2; the search found 1 and 0x40.
        h.registers.SetRegister(RegPaieskosBusena, 2);
        h.registers.SetRegister(RegRastuKiekis, 2);
        const QByteArray found[] = {SlotBytes(1), SlotBytes(0x40)};
        for (int k = 0; k < 2; ++k) {
            for (int w = 0; w < 4; ++w)
                h.registers.SetRegister(uint16_t(RegRastiAdresai + 4 * k + w),
                                        uint16_t(uint8_t(found[k][2 * w]) << 8 | uint8_t(found[k][2 * w + 1])));
        }
        TForm1 &form = Start(h);
        Keyboard keys(&form, Keyboard::Route::Window);
        TypeCell(keys, form.GridSkaitikliuAdresai, 2, 3, QStringLiteral("abcdef01"));
        form.PgMain->setCurrentWidget(form.TabPaieska);
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        WaitIdle(form);
        QVERIFY(form.BtFiksuotiSurastus->isEnabled());

        h.answer = [](const ShownMessage &) { return true; };
        const MeterListLayout &layout = FirstMeterListLayout;
        if (outcome == QLatin1String("taken")) {
            // The converter's list once it has taken them.
            h.registers.SetRegister(uint16_t(layout.count), 2);
            for (int k = 0; k < 2; ++k) {
                for (int w = 0; w < 4; ++w)
                    h.registers.SetRegister(uint16_t(layout.addresses + 4 * k + w),
                                            uint16_t(uint8_t(found[k][2 * w]) << 8 | uint8_t(found[k][2 * w + 1])));
            }
        } else if (outcome == QLatin1String("refused")) {
            h.line.RejectNextAt(uint16_t(layout.adopt), 4);
        }
        h.line.ClearLog();
        QTest::mouseClick(form.BtFiksuotiSurastus, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.questions.size(), 1);
        const QString informative = h.questions.first().informative;
        QVERIFY2(informative.contains(QStringLiteral("Iš sąrašo išeis skaitikliai, kurių paieška nerado: eil. 1: 12340000; "
                                                     "eil. 3: ABCDEF01 (įvestas ranka, neperduotas).")),
                 qPrintable(informative));
        QVERIFY(!informative.contains(SerialOf(1)));
        QCOMPARE(h.Requests().first(), Write(uint16_t(layout.adopt), "0000"));
        QVERIFY2(form.LbIrasymas->FullText().startsWith(status), qPrintable(form.LbIrasymas->FullText()));
        QCOMPARE(form.LbIrasymas->property("problem").toBool(), problem);
        if (outcome == QLatin1String("taken")) {
            const std::unique_ptr<QMessageBox> box =
                MakeMessageBox(&form, h.questions.first(), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
            box->show();
            SaveLightAndDarkShots(box.get(), QStringLiteral("question-adopt-leaving"));
            box->hide();
        }
        SaveLightAndDarkShots(&form, QStringLiteral("adopt-") + QString(outcome).replace(u' ', u'-'));
    }
};

QTEST_MAIN(UnsentEditsTest)
#include "unsent_edits_test.moc"
