// The meter table on the configuration page against an in-process converter: the list read in
// either register layout, the table it shows, the cells' editors and validation, the count field,
// and the send with its exact bytes and read-backs.

#include "core/converter_registers.h"
#include "support/keyboard.h"
#include "support/request_expectations.h"
#include "support/window_harness.h"
#include "support/converter_test_access.h"
#include "support/write_filter_backend.h"
#include "widgets/elided_label.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Meter i of the converter's list: serial 1234xxxx (xxxx = i in hex), maker and type 2D2C0704,
// index 7 + i, except meter 0 whose index is 300 (written back as 01 2C).
QByteArray SlotBytes(int i)
{
    return QByteArray::fromHex(QByteArray::number(i & 0xFF, 16).rightJustified(2, '0')
                               + QByteArray::number(i >> 8, 16).rightJustified(2, '0') + "34122d2c0704");
}

uint16_t SlotIndex(int i)
{
    return i == 0 ? 300 : uint16_t(7 + i);
}

QString SerialOf(int i)
{
    return QStringLiteral("1234%1").arg(i, 4, 16, QLatin1Char('0')).toUpper();
}

QByteArray IndexBytes(uint16_t index)
{
    return QByteArray(1, char(index >> 8)) + QByteArray(1, char(index & 0xFF));
}

void FillConverter(RegisterMapBackend &r, uint16_t version)
{
    r.SetRegisters(RegLaikas, {0x31C2, 0xADF0});
    r.SetRegisters(RegAdresas, {1, 60, 2});
    r.SetRegister(RegPerleidimoPeriodas, 3600);
    r.SetRegisters(RegVersija, {version, 0, 1});
    r.SetRegisters(RegGreitis, {5, 0});
    r.SetRegister(RegFloatIsdestymas, 0);
}

// Every slot of the layout filled; the count register says `reported`.
void FillMeterList(RegisterMapBackend &r, const MeterListLayout &layout, uint16_t reported, bool withIndexes = true)
{
    r.SetRegister(uint16_t(layout.count), reported);
    for (int i = 0; i < layout.meterSlots; ++i) {
        const QByteArray b = SlotBytes(i);
        for (int k = 0; k < 4; ++k)
            r.SetRegister(uint16_t(layout.addresses + 4 * i + k), uint16_t(uint8_t(b[2 * k]) << 8 | uint8_t(b[2 * k + 1])));
        if (withIndexes)
            r.SetRegister(uint16_t(layout.indexes + i), SlotIndex(i));
    }
}

const QList<RequestRecord> SettingsReadBack{Read(657, 1), Read(500, 1), Read(600, 3), Read(75, 2),
                                            Read(501, 2), Read(620, 2), Read(531, 1)};

// The reads of a whole list after its count: every address chunk, then every index chunk.
QList<RequestRecord> ListReads(const MeterListLayout &layout)
{
    QList<RequestRecord> reads;
    for (int first = 0; first < layout.meterSlots; first += 20)
        reads << Read(uint16_t(layout.addresses + 4 * first), uint16_t(4 * std::min(20, layout.meterSlots - first)));
    const int perRead = layout.meterSlots > 100 ? layout.meterSlots / 5 : layout.meterSlots;
    for (int first = 0; first < layout.meterSlots; first += perRead)
        reads << Read(uint16_t(layout.indexes + first), uint16_t(perRead));
    return reads;
}

const MeterListLayout &LayoutOf(uint16_t version)
{
    return version >= 0x0200 ? SecondMeterListLayout : FirstMeterListLayout;
}

// The window over RTU on a converter with `reported` meters; its start-up read-back done.
TForm1 &StartOnConverter(WindowHarness &h, uint16_t version, uint16_t reported)
{
    FillConverter(h.registers, version);
    FillMeterList(h.registers, LayoutOf(version), reported);
    h.registers.SetAcceptAnyWrite(true);
    return h.StartShown("[SERIAL]\nCOMM=1\n");
}

QStringList Row(TAdvStringGrid *grid, int row)
{
    QStringList cells;
    // The list's own columns: the identity columns beside them are checked by meter_identity_columns_test.
    const int identity = grid->objectName() == QLatin1String("GridSkaitikliuAdresai") || grid->objectName() == QLatin1String("GridRasti") ? 3 : 0;
    for (int c = 0; c < grid->GetColCountEx() - identity; ++c)
        cells << grid->GetCellEx(c, row);
    return cells;
}

QStringList SlotRow(int i)
{
    return {QString::number(i + 1), QString::number(SlotIndex(i)), SerialOf(i), QStringLiteral("2D2C0704")};
}

} // namespace

class MeterListTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheListInEitherLayout_data()
    {
        QTest::addColumn<uint16_t>("version");
        QTest::addColumn<uint16_t>("reported");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QList<RequestRecord>>("listReads");
        QTest::newRow("first layout, 3 meters")
            << uint16_t(0x0199) << uint16_t(3) << 3
            << QList<RequestRecord>{Read(1000, 1), Read(1001, 80), Read(1081, 80), Read(1161, 80), Read(1241, 80),
                                    Read(1321, 80), Read(1500, 100)};
        QTest::newRow("second layout, every slot counted")
            << uint16_t(0x0205) << uint16_t(250) << 250
            << QList<RequestRecord>{Read(21000, 1),  Read(21001, 80), Read(21081, 80), Read(21161, 80),
                                    Read(21241, 80), Read(21321, 80), Read(21401, 80), Read(21481, 80),
                                    Read(21561, 80), Read(21641, 80), Read(21721, 80), Read(21801, 80),
                                    Read(21881, 80), Read(21961, 40), Read(23000, 50), Read(23050, 50),
                                    Read(23100, 50), Read(23150, 50), Read(23200, 50)};
    }

    void readsTheListInEitherLayout()
    {
        QFETCH(uint16_t, version);
        QFETCH(uint16_t, reported);
        QFETCH(int, shown);
        QFETCH(QList<RequestRecord>, listReads);
        WindowHarness h;
        TForm1 &form = StartOnConverter(h, version, reported);

        // The read-back of the settings ends with the meter list.
        COMPARE_REQUESTS(h.Requests(), SettingsReadBack + listReads);
        QVERIFY(form.PanSkaitikliuKonfig->isVisible());
        QVERIFY(form.GridSkaitikliuAdresai->isVisible());
        QCOMPARE(form.Data().SkaitikliuKiekis, int16_t(shown));
        QCOMPARE(int(form.RxSkaitikliuKiekis->Value()), shown);
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), shown + 1);
        // Each chunk landed in its own slots: first, a chunk's edge and the last row.
        for (int i : {0, 1, 19, 20, shown - 1})
            if (i < shown)
                QCOMPARE(Row(form.GridSkaitikliuAdresai, i + 1), SlotRow(i));
        // Beyond the count the stored list mirrors the converter's slots too.
        const int slotCount = LayoutOf(version).meterSlots;
        QCOMPARE(SerialText(form.Data().SkaitikliuAdresai[size_t(slotCount - 1)]), SerialOf(slotCount - 1));
        QCOMPARE(form.Data().SkaitikliuIndeksai[size_t(slotCount - 1)], int16_t(SlotIndex(slotCount - 1)));
        QVERIFY(h.messages.isEmpty());
    }

    // An empty list: nothing to show; once shown, an empty list read leaves the table as it is.
    void noCountLeavesTheTable()
    {
        WindowHarness h;
        TForm1 &form = StartOnConverter(h, 0x0199, 0);
        // Nothing to show yet: the read ended at the count and the panel stays hidden.
        COMPARE_REQUESTS(h.Requests(), SettingsReadBack + QList<RequestRecord>{Read(1000, 1)});
        QVERIFY(!form.PanSkaitikliuKonfig->isVisible());
        QCOMPARE(form.Data().SkaitikliuKiekis, int16_t(0));

        h.registers.SetRegister(1000, 2);
        form.NuskaitytiSkaitikliuAdresus();
        WaitIdle(form);
        QVERIFY(form.PanSkaitikliuKonfig->isVisible());
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 3);
    }

    // More meters than the layout's slots (or a count that reads negative) is cut to the slots:
    // the list is read and shown whole, and the count as read is said.
    void countBeyondTheSlotsIsCutToThem_data()
    {
        QTest::addColumn<uint16_t>("countRegister");
        QTest::newRow("101") << uint16_t(101);
        QTest::newRow("300") << uint16_t(300);
        QTest::newRow("32768") << uint16_t(0x8000);
        QTest::newRow("65535") << uint16_t(0xFFFF);
    }

    void countBeyondTheSlotsIsCutToThem()
    {
        QFETCH(uint16_t, countRegister);
        WindowHarness h;
        TForm1 &form = StartOnConverter(h, 0x0199, countRegister);
        COMPARE_REQUESTS(h.Requests(), SettingsReadBack + QList<RequestRecord>{Read(1000, 1)} + ListReads(FirstMeterListLayout));
        QVERIFY(!form.ReadBackIncomplete());
        QVERIFY(form.PanSkaitikliuKonfig->isVisible());
        QCOMPARE(form.Data().SkaitikliuKiekis, int16_t(100));
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 101);
        QCOMPARE(int(form.RxSkaitikliuKiekis->Value()), 100);
        QCOMPARE(Row(form.GridSkaitikliuAdresai, 100), SlotRow(99));
        QVERIFY2(form.PanSkaitikliuKonfig->toolTip().contains(QString::number(countRegister)),
                 qPrintable(form.PanSkaitikliuKonfig->toolTip()));
        QVERIFY(!form.Marks->MeterListEdited());
    }

    void sendsTheList_data()
    {
        QTest::addColumn<uint16_t>("version");
        QTest::addColumn<int>("meters");
        QTest::newRow("1 meter") << uint16_t(0x0205) << 1;
        QTest::newRow("45 meters, first layout") << uint16_t(0x0199) << 45;
        QTest::newRow("250 meters, second layout") << uint16_t(0x0205) << 250;
    }

    void sendsTheList()
    {
        QFETCH(uint16_t, version);
        QFETCH(int, meters);
        const MeterListLayout &layout = LayoutOf(version);
        WindowHarness h;
        TForm1 &form = StartOnConverter(h, version, uint16_t(std::min<int>(meters + 5, layout.meterSlots)));
        form.RxSkaitikliuKiekis->SetValue(meters);
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), meters + 1);
        // The operator's edits in the last row: a new serial and index.
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        QVERIFY(grid->CommitEdit(2, meters, QStringLiteral("87654321")));
        QVERIFY(grid->CommitEdit(1, meters, QStringLiteral("42")));
        // Index 42 is also meter 36's in the longer lists: the send is confirmed.
        h.answer = [](const ShownMessage &) { return true; };
        h.line.ClearLog();

        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);

        QByteArray addresses;
        QByteArray indexes;
        for (int i = 0; i < meters; ++i) {
            addresses += i == meters - 1 ? QByteArray::fromHex("21436587") + SlotBytes(i).mid(4) : SlotBytes(i);
            indexes += IndexBytes(i == meters - 1 ? 42 : SlotIndex(i));
        }
        QList<RequestRecord> expected{Write(uint16_t(layout.count), IndexBytes(uint16_t(meters)).toHex())};
        for (int a = 0; a < meters; a += 20)
            expected << WriteBytes(uint16_t(layout.addresses + 4 * a), addresses.mid(8 * a, 8 * std::min(20, meters - a)));
        int indexChunks = 0;
        for (int s = 0; s < meters; s += 50, ++indexChunks)
            expected << WriteBytes(uint16_t(layout.indexes + s), indexes.mid(2 * s, 2 * std::min(50, meters - s)));
        // One read-back per index chunk: their count reads queue behind the writes.
        for (int k = 0; k < indexChunks; ++k)
            expected << Read(uint16_t(layout.count), 1);
        for (int k = 0; k < indexChunks; ++k)
            expected << ListReads(layout);
        COMPARE_REQUESTS(h.Requests(), expected);
        QVERIFY(h.messages.isEmpty());

        // Read back: the converter's list with the edits.
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), meters + 1);
        QCOMPARE(Row(grid, meters), (QStringList{QString::number(meters), "42", "87654321", "2D2C0704"}));
        if (meters > 1)
            QCOMPARE(Row(grid, 1), SlotRow(0));
    }

    void overlongListIsRefused()
    {
        WindowHarness h;
        TForm1 &form = StartOnConverter(h, 0x0199, 3);
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        form.RxSkaitikliuKiekis->SetValue(120);
        QVERIFY(grid->CommitEdit(2, 2, QStringLiteral("AAAABBBB")));
        h.line.ClearLog();

        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        QVERIFY(h.Requests().isEmpty());
        QCOMPARE(h.MessageTexts(), QStringList{QStringLiteral("Keitiklis talpina ne daugiau kaip 100 skaitiklių; "
                                                              "sąraše yra 120. Sumažinkite skaitiklių kiekį.")});
        QCOMPARE(h.messages.first().caption, QStringLiteral("Klaida"));

        // Lowering the count as told keeps the edit, and the list goes out.
        form.RxSkaitikliuKiekis->SetValue(100);
        QCOMPARE(grid->GetCellEx(2, 2), QStringLiteral("AAAABBBB"));
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.Requests().first(), Write(1000, "0064"));
        QCOMPARE(h.messages.size(), 1);
    }

    void cellValidation_data()
    {
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        const QString index = QStringLiteral("Skaitiklio indeksas gali būti nuo 0 iki ");
        const QString length = QStringLiteral("Ilgis turi būti 8");
        QTest::newRow("index 99 of 100") << 100 << 1 << "99" << true << "";
        QTest::newRow("index 100 of 100") << 100 << 1 << "100" << false << index + "99";
        QTest::newRow("index 249 of 250") << 250 << 1 << "249" << true << "";
        QTest::newRow("index 250 of 250") << 250 << 1 << "250" << false << index + "249";
        QTest::newRow("index 0") << 100 << 1 << "0" << true << "";
        QTest::newRow("index too long for a number") << 250 << 1 << "99999999999999" << false << index + "249";
        QTest::newRow("empty index") << 100 << 1 << "" << false << "";
        QTest::newRow("index with letters") << 100 << 1 << "1a" << false << "";
        QTest::newRow("serial") << 100 << 2 << "0123ABCD" << true << "";
        QTest::newRow("serial of 7") << 100 << 2 << "0123ABC" << false << length;
        QTest::newRow("serial of 9") << 100 << 2 << "0123ABCDE" << false << length;
        QTest::newRow("empty serial") << 100 << 2 << "" << false << length;
        QTest::newRow("serial with G") << 100 << 2 << "0123ABCG" << false << "";
        QTest::newRow("serial in lower case") << 100 << 2 << "0123abcd" << false << "";
        QTest::newRow("maker of 7") << 250 << 3 << "2D2C070" << false << length;
        QTest::newRow("maker with a blank") << 250 << 3 << "2D2C 704" << false << "";
        QTest::newRow("maker") << 250 << 3 << "FFFFFFFF" << true << "";
        QTest::newRow("row number column untested") << 100 << 0 << "x" << true << "";
    }

    void cellValidation()
    {
        QFETCH(int, slotCount);
        QFETCH(int, col);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        WindowHarness h;
        h.WriteConfig("[MODBUS]\nTIPAS=1\n");
        TForm1 &form = h.Start();
        TEST_DATA(form).SetMeterListLayout(slotCount == 100 ? FirstMeterListLayout : SecondMeterListLayout);

        bool accepted = true;
        form.GridSkaitikliuAdresaiCellValidate(form.GridSkaitikliuAdresai, col, 1, text, accepted);
        QCOMPARE(accepted, valid);
        QCOMPARE(h.MessageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        for (const ShownMessage &m : h.messages)
            QCOMPARE(m.caption, QStringLiteral("Klaida"));
    }

    void editorsAndAlignment()
    {
        WindowHarness h;
        TForm1 &form = StartOnConverter(h, 0x0199, 3);
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        QCOMPARE(grid->EditorTypeFor(1, 1), edPositiveNumeric);
        QCOMPARE(grid->EditorTypeFor(2, 1), edUpperCase);
        QCOMPARE(grid->EditorTypeFor(3, 1), edUpperCase);
        QCOMPARE(grid->HorizontalAlignmentFor(0, 2), Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(grid->HorizontalAlignmentFor(2, 0), Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(grid->HorizontalAlignmentFor(2, 1), Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(grid->HorizontalAlignmentFor(2, 2), Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(grid->HorizontalAlignmentFor(2, 3), Qt::Alignment(Qt::AlignLeft));

        // Typed in lower case, taken in upper case; a sign never reaches the index.
        QVERIFY(grid->CommitEdit(2, 1, QStringLiteral("abcdef01")));
        QCOMPARE(grid->GetCellEx(2, 1), QStringLiteral("ABCDEF01"));
        QVERIFY(!grid->CommitEdit(1, 1, QStringLiteral("-1")));
        QCOMPARE(grid->GetCellEx(1, 1), QStringLiteral("300"));

        // In place: a refused index keeps its editor open with the text selected; Escape
        // restores the cell.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        grid->setFocus();
        grid->SetCurrentCell(1, 2);
        QTest::keyClicks(grid, "100");
        QTest::keyClick(grid->Editor(), Qt::Key_Return);
        QCOMPARE(h.MessageTexts(), QStringList{QStringLiteral("Skaitiklio indeksas gali būti nuo 0 iki 99")});
        QVERIFY(grid->IsEditing());
        QCOMPARE(grid->Editor()->selectedText(), QStringLiteral("100"));
        QTest::keyClick(grid->Editor(), Qt::Key_Escape);
        QVERIFY(!grid->IsEditing());
        QCOMPARE(grid->GetCellEx(1, 2), QString::number(SlotIndex(1)));
        // Typed over with a good one, Down accepts it and moves on.
        QTest::keyClicks(grid, "99");
        QTest::keyClick(grid->Editor(), Qt::Key_Down);
        QCOMPARE(grid->GetCellEx(1, 2), QStringLiteral("99"));
        QCOMPARE(grid->CurrentRow(), 3);
        QCOMPARE(h.messages.size(), 1);
    }

    void editingWithTheKeysAPersonUses_data()
    {
        QTest::addColumn<Keyboard::Route>("route");
        QTest::addColumn<bool>("windowActive");
        QTest::addColumn<bool>("gridTakesFocus");   // the first key of an edit finds the focus on the grid
        QTest::newRow("keyboard") << Keyboard::Route::Window << true << false;
        QTest::newRow("window not active") << Keyboard::Route::Window << false << false;
        QTest::newRow("bare events") << Keyboard::Route::Events << true << false;
        QTest::newRow("grid takes the focus") << Keyboard::Route::Window << true << true;
    }

    void editingWithTheKeysAPersonUses()
    {
        QFETCH(Keyboard::Route, route);
        QFETCH(bool, windowActive);
        QFETCH(bool, gridTakesFocus);
        WindowHarness h;
        TForm1 &form = StartOnConverter(h, 0x0199, 3);
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(form.isActiveWindow());
        QWidget otherWindow;
        if (!windowActive) {
            otherWindow.resize(100, 50);
            otherWindow.show();
            otherWindow.activateWindow();
            QTRY_VERIFY(!form.isActiveWindow());
        }
        Keyboard keys(&form, route);
        bool gridTookFocus = false;
        if (gridTakesFocus) {
            keys.beforeKey = [&] {
                if (grid->IsEditing() && !gridTookFocus)
                    grid->setFocus(Qt::MouseFocusReason);
                gridTookFocus = grid->IsEditing();
            };
        }
        QClipboard *clipboard = QGuiApplication::clipboard();

        // A serial number typed as a technician does, with Shift for the letters; the modifiers
        // alone and the combinations the editor has no use for change nothing.
        const QPoint serialOfRow1(grid->ColWidth(0) + grid->ColWidth(1) + grid->ColWidth(2) / 2, 40 + 12);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, serialOfRow1);
        QVERIFY(grid->IsEditing());
        QCOMPARE(grid->Editor()->text(), SerialOf(0));
        keys.Press(Qt::Key_A, Qt::ControlModifier);
        keys.Type("A732070c");
        for (Qt::Key modifier : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_AltGr, Qt::Key_Meta})
            keys.Press(modifier);
        keys.Press(Qt::Key_X, Qt::AltModifier);
        keys.Press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(grid->Editor()->text(), QStringLiteral("A732070C"));
        keys.Press(Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(grid->Editor()->selectedText(), QStringLiteral("A732070C"));
        // Ctrl+C in the editor copies its text, not the table.
        keys.Press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("A732070C"));
        keys.Press(Qt::Key_Return);
        QVERIFY(!grid->IsEditing());
        QCOMPARE(grid->GetCellEx(2, 1), QStringLiteral("A732070C"));
        QVERIFY(h.messages.isEmpty());

        // The maker's code with F2: seven characters bring the length message and keep the
        // editor; a non-hex letter is refused without one.
        keys.Press(Qt::Key_Right);
        keys.Press(Qt::Key_F2);
        QVERIFY(grid->IsEditing());
        keys.Press(Qt::Key_A, Qt::ControlModifier);
        keys.Type("2d2c070");
        keys.Press(Qt::Key_Return);
        QCOMPARE(h.MessageTexts(), QStringList{QStringLiteral("Ilgis turi būti 8")});
        QVERIFY(grid->IsEditing());
        QCOMPARE(grid->Editor()->selectedText(), QStringLiteral("2D2C070"));
        keys.Press(Qt::Key_End);
        keys.Type("g");
        keys.Press(Qt::Key_Return);
        QVERIFY(grid->IsEditing());
        QCOMPARE(h.messages.size(), 1);
        keys.Press(Qt::Key_End);
        keys.Press(Qt::Key_Backspace);
        keys.Press(Qt::Key_4, Qt::ShiftModifier | Qt::AltModifier);   // types nothing
        keys.Type("4");
        keys.Press(Qt::Key_Tab);
        QVERIFY(!grid->IsEditing());
        QCOMPARE(grid->GetCellEx(3, 1), QStringLiteral("2D2C0704"));

        // The index by typing into the cell: digits only, a pasted text with a letter refused
        // whole; an index past the layout's 100 meters brings its message, Escape restores.
        keys.Press(Qt::Key_Home);
        keys.Press(Qt::Key_Down);
        QCOMPARE(QPoint(grid->CurrentCol(), grid->CurrentRow()), QPoint(1, 2));
        keys.Type("1");
        QVERIFY(grid->IsEditing());
        keys.Type("xA2");
        clipboard->setText(QStringLiteral("3a"));
        keys.Press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(grid->Editor()->text(), QStringLiteral("12"));
        keys.Press(Qt::Key_Enter);
        QCOMPARE(grid->GetCellEx(1, 2), QStringLiteral("12"));
        keys.Type("100");
        keys.Press(Qt::Key_Return);
        QCOMPARE(h.messages.size(), 2);
        QCOMPARE(h.messages.last().text, QStringLiteral("Skaitiklio indeksas gali būti nuo 0 iki 99"));
        keys.Press(Qt::Key_Escape);
        QVERIFY(!grid->IsEditing());
        QCOMPARE(grid->GetCellEx(1, 2), QStringLiteral("12"));

        // A serial pasted in lower case lands in upper case; Shift+Tab takes it and moves left.
        clipboard->setText(QStringLiteral("a732070d"));
        keys.Press(Qt::Key_Right);
        keys.Press(Qt::Key_F2);
        keys.Press(Qt::Key_A, Qt::ControlModifier);
        keys.Press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(grid->Editor()->text(), QStringLiteral("A732070D"));
        keys.Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(!grid->IsEditing());
        QCOMPARE(grid->GetCellEx(2, 2), QStringLiteral("A732070D"));
        QCOMPARE(grid->CurrentCol(), 1);
        QCOMPARE(h.messages.size(), 2);

        // What goes to the converter is what the cells show.
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(Row(grid, 1), (QStringList{"1", QString::number(SlotIndex(0)), "A732070C", "2D2C0704"}));
        QCOMPARE(Row(grid, 2), (QStringList{"2", "12", "A732070D", "2D2C0704"}));
        QCOMPARE(h.messages.size(), 2);
    }

    // The table with the keys of a spreadsheet: a block pasted cell by cell (the cells refused
    // named in one box, a row added for what runs past the list), rows inserted and removed with
    // the count and the edit marks following, Delete, F2 then Ctrl+V, and the send of what the
    // table shows.
    void spreadsheetKeysOnTheMeterTable()
    {
        WindowHarness h;
        TForm1 &form = StartOnConverter(h, 0x0199, 3);
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(form.isActiveWindow());
        Keyboard keys(&form, Keyboard::Route::Window);
        QClipboard *clipboard = QGuiApplication::clipboard();
        grid->setFocus();
        grid->SetCurrentCell(1, 2);

        clipboard->setText(QStringLiteral("20\t0000aaaa\t2D2C0704\r\n21\t0000BBB\t2D2C0704\r\n22\t0000CCCC\tA5A5A5A5\r\n"));
        keys.Press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(grid->RowCount(), 5);
        QCOMPARE(Row(grid, 2), (QStringList{"2", "20", "0000AAAA", "2D2C0704"}));
        QCOMPARE(Row(grid, 3), (QStringList{"3", "21", SerialOf(2), "2D2C0704"}));
        QCOMPARE(Row(grid, 4), (QStringList{"4", "22", "0000CCCC", "A5A5A5A5"}));
        QCOMPARE(int(form.RxSkaitikliuKiekis->Value()), 4);
        QCOMPARE(h.messages.size(), 1);
        QVERIFY2(h.messages[0].informative.contains(QStringLiteral("„Sk. numeris“, 3 eilutė: „0000BBB“ – ilgis turi būti 8")),
                 qPrintable(h.messages[0].informative));
        QVERIFY(grid->CellMarked(1, 2) && grid->CellMarked(2, 4) && grid->CellMarked(3, 4));
        QVERIFY(!grid->CellMarked(2, 3) && !grid->CellMarked(3, 2));
        QVERIFY(!form.RxSkaitikliuKiekis->styleSheet().isEmpty());   // the count is an edit too
        // The pasted block stays chosen; its look in a light and a dark palette.
        QCOMPARE(grid->Selection(), (TAdvStringGrid::CellRange{1, 2, 3, 4}));
        if (const QString shots = qEnvironmentVariable("MV3_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(grid->grab().save(QDir(shots).filePath(QStringLiteral("meter-table-pasted-light.png"))));
            QPalette dark;
            dark.setColor(QPalette::Base, QColor(30, 30, 30));
            dark.setColor(QPalette::Text, QColor(230, 230, 230));
            dark.setColor(QPalette::Highlight, QColor(40, 90, 160));
            dark.setColor(QPalette::HighlightedText, Qt::white);
            const QPalette kept = grid->palette();
            grid->setPalette(dark);
            QVERIFY(grid->grab().save(QDir(shots).filePath(QStringLiteral("meter-table-pasted-dark.png"))));
            grid->setPalette(kept);
        }

        // Ctrl++ above the first row: a row of zeros under an index no other row has.
        grid->SetCurrentCell(1, 1);
        keys.Press(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(grid->RowCount(), 6);
        QCOMPARE(Row(grid, 1), (QStringList{"1", "0", "00000000", "00000000"}));
        QCOMPARE(Row(grid, 2), (QStringList{"2", "300", SerialOf(0), "2D2C0704"}));
        QCOMPARE(Row(grid, 5), (QStringList{"5", "22", "0000CCCC", "A5A5A5A5"}));
        QCOMPARE(int(form.RxSkaitikliuKiekis->Value()), 5);
        QVERIFY(grid->CellMarked(2, 2));   // slot 2 holds another meter now
        // Ctrl+- takes it out again: the rows are the converter's once more where they were.
        keys.Press(Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(grid->RowCount(), 5);
        QCOMPARE(Row(grid, 1), SlotRow(0));
        QVERIFY(!grid->CellMarked(2, 1) && !grid->CellMarked(1, 1));
        QVERIFY(grid->CellMarked(1, 2));

        // Delete clears a cell to what an entry never written holds.
        grid->SetCurrentCell(3, 4);
        keys.Press(Qt::Key_Delete);
        QCOMPARE(grid->GetCellEx(3, 4), QStringLiteral("00000000"));

        // F2, then Ctrl+V: the serial pasted takes the cell's place; a length refused names the cell.
        grid->SetCurrentCell(2, 1);
        clipboard->setText(QStringLiteral("a7320700"));
        keys.Press(Qt::Key_F2);
        keys.Press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(grid->Editor()->text(), QStringLiteral("A7320700"));
        keys.Press(Qt::Key_Backspace);
        keys.Press(Qt::Key_Return);
        QCOMPARE(h.messages.size(), 2);
        QCOMPARE(h.messages[1].text, QStringLiteral("Ilgis turi būti 8"));
        QVERIFY2(h.messages[1].informative.startsWith(QStringLiteral("Eilutė 1, stulpelis „Sk. numeris“: įvesta „A732070“")),
                 qPrintable(h.messages[1].informative));
        keys.Press(Qt::Key_End);
        keys.Type("0");
        keys.Press(Qt::Key_Return);
        QVERIFY(!grid->IsEditing());

        // What goes to the converter is what the table shows, and then no mark is left.
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.messages.size(), 2);
        QCOMPARE(h.registers.Register(FirstMeterListLayout.count), uint16_t(4));
        QCOMPARE(Row(grid, 1), (QStringList{"1", "300", "A7320700", "2D2C0704"}));
        QCOMPARE(Row(grid, 2), (QStringList{"2", "20", "0000AAAA", "2D2C0704"}));
        QCOMPARE(Row(grid, 3), (QStringList{"3", "21", SerialOf(2), "2D2C0704"}));
        QCOMPARE(Row(grid, 4), (QStringList{"4", "22", "0000CCCC", "00000000"}));
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 3; ++c)
                QVERIFY(!grid->CellMarked(c, r));
        QVERIFY(form.RxSkaitikliuKiekis->styleSheet().isEmpty());
    }

    void countChangeRestoresStoredRows()
    {
        WindowHarness h;
        TForm1 &form = StartOnConverter(h, 0x0199, 3);
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        QVERIFY(grid->CommitEdit(2, 2, QStringLiteral("99999999")));
        QVERIFY(grid->CommitEdit(1, 2, QStringLiteral("5")));

        // Edits not sent give way to the stored list, once the operator agrees; new rows show the
        // converter's slots.
        h.answer = [](const ShownMessage &) { return true; };
        form.RxSkaitikliuKiekis->SetValue(5);
        QCOMPARE(h.questions.size(), 1);
        QCOMPARE(grid->RowCount(), 6);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(Row(grid, i + 1), SlotRow(i));
        // Past the converter's 100 slots nothing was ever read: zeros.
        form.RxSkaitikliuKiekis->SetValue(102);
        QCOMPARE(Row(grid, 101), (QStringList{"101", "0", "00000000", "00000000"}));
        QCOMPARE(Row(grid, 100), SlotRow(99));
        QCOMPARE(h.Requests().size(), SettingsReadBack.size() + 7);   // nothing was asked for
    }

    // What became of a list sent is told on the status line once the list read after it says:
    // written and checked, written in part, or refused with the converter's reason, and the table
    // shows what the converter holds.
    void listWriteOutcomeIsTold_data()
    {
        QTest::addColumn<QString>("converter");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("problem");
        QTest::addColumn<QString>("secondRowIndex");   // what the table shows for meter 2 afterwards
        QTest::newRow("takes it") << "takes" << "Įrašyta ir patikrinta " << false << "42";
        QTest::newRow("busy") << "busy"
                              << "Keitiklis atmetė skaitiklių sąrašą (registras 1000: įrenginys užimtas (6)); jis laiko 2 iš 3 "
                                 "įrašų kaip išsiųsta, skaitiklių kiekis 3"
                              << true << "8";
        QTest::newRow("keeps no indexes") << "forgets"
                                          << "Skaitiklių sąrašas įrašytas ne visas: keitiklis laiko 2 iš 3 įrašų kaip "
                                             "išsiųsta, skaitiklių kiekis 3"
                                          << true << "8";
    }

    void listWriteOutcomeIsTold()
    {
        QFETCH(QString, converter);
        QFETCH(QString, told);
        QFETCH(bool, problem);
        QFETCH(QString, secondRowIndex);
        WindowHarness h;
        TForm1 &form = StartOnConverter(h, 0x0199, 3);
        WriteFilterBackend filter(&h.registers);
        h.line.SetBackend(&filter);
        if (converter == u"busy")
            filter.RefuseEveryWrite(6);
        else if (converter == u"forgets")
            filter.ForgetWritesAt(FirstMeterListLayout.indexes);

        // Meter 2's index typed as 42, and the list sent.
        form.GridSkaitikliuAdresai->SetCellEx(1, 2, QStringLiteral("42"));
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        const QString status = form.LbIrasymas->FullText();
        QVERIFY2(status.startsWith(told), qPrintable(status));
        QCOMPARE(form.LbIrasymas->property("problem").toBool(), problem);
        QCOMPARE(Row(form.GridSkaitikliuAdresai, 2).value(1), secondRowIndex);
    }

    void indexWriteOutcomeDecidesTheReadBack()
    {
        WindowHarness h;
        TForm1 &form = StartOnConverter(h, 0x0199, 1);

        // The count write gets no answer: the writes waiting behind it end unanswered, and the
        // index write's read-back still follows.
        h.line.ClearLog();
        h.line.SilenceNext();
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        COMPARE_REQUESTS(h.Requests(), QList<RequestRecord>{Write(1000, "0001")} + QList<RequestRecord>{Read(1000, 1)}
                                           + ListReads(FirstMeterListLayout));

        // A converter that refuses the index write: the list is read back all the same, so that
        // the table shows what the converter holds, and the refusal is told with its reason.
        h.registers.Clear();
        FillMeterList(h.registers, FirstMeterListLayout, 1, false);
        h.registers.SetAcceptAnyWrite(false);
        h.line.ClearLog();
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        COMPARE_REQUESTS(h.Requests(), (QList<RequestRecord>{Write(1000, "0001"), WriteBytes(1001, SlotBytes(0)),
                                                             Write(1500, "012c"), Read(1000, 1)}
                                        + ListReads(FirstMeterListLayout)));
        QVERIFY2(form.LbIrasymas->FullText().startsWith(QStringLiteral("Keitiklis atmetė skaitiklių sąrašą (registras ")),
                 qPrintable(form.LbIrasymas->FullText()));
    }
};

QTEST_MAIN(MeterListTest)
#include "meter_list_test.moc"
