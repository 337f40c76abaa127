// The maker-and-type code in words beside both meter grids: manufacturer letters, version and
// medium for known and unknown codes, with the whole identity as the cells' tooltip; the columns
// cannot be edited, follow a typed code, stay out of what is sent, and an exported list with them
// imports back unchanged.

#include "core/grid_captions.h"
#include "core/converter_registers.h"
#include "support/request_expectations.h"
#include "support/window_harness.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A converter of the second layout whose list holds these meters (serial, maker and type).
void FillConverter(RegisterMapBackend &r, const QList<std::array<const char *, 2>> &meters)
{
    const MeterListLayout &layout = SecondMeterListLayout;
    r.SetRegister(uint16_t(layout.count), uint16_t(meters.size()));
    for (int i = 0; i < layout.meterSlots; ++i) {
        SkaitiklioAdresas a{};
        if (i < meters.size()) {
            ParseSerialText(QString::fromLatin1(meters[i][0]), a);
            ParseMakerAndTypeText(QString::fromLatin1(meters[i][1]), a);
        }
        for (int k = 0; k < 4; ++k)
            r.SetRegister(uint16_t(layout.addresses + 4 * i + k), uint16_t(a[size_t(2 * k)] << 8 | a[size_t(2 * k + 1)]));
        r.SetRegister(uint16_t(layout.indexes + i), uint16_t(i));
    }
    r.SetAcceptAnyWrite(true);
    FillReadableConverter(r, 0x0205);
}

QStringList Cells(const TAdvStringGrid *grid, int row, int from, int count)
{
    QStringList cells;
    for (int c = from; c < from + count; ++c)
        cells << grid->GetCellEx(c, row);
    return cells;
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

const QList<std::array<const char *, 2>> kMeters{
    {"12345678", "2D2C0704"},   // KAM, version 7, heat
    {"22222222", "A732070C"},   // LUG, heat at the inlet
    {"33333333", "FFFF0199"},   // no three letters, undefined medium
    {"00000000", "00000000"},   // never filled in
};

} // namespace

class MeterIdentityColumnsTest : public QObject {
    Q_OBJECT

private slots:
    void configurationListShowsIdentities_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("identity");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("known") << 1 << QStringList{"KAM", "7", "šiluma"}
                               << "KAM, versija 7 (0x07), šiluma (tūris matuojamas grąžinamame sraute)";
        QTest::newRow("heat at the inlet") << 2 << QStringList{"LUG", "7", "šiluma (tiek. sr.)"}
                                           << "LUG, versija 7 (0x07), šiluma (tūris matuojamas tiekiamame sraute)";
        QTest::newRow("unknown codes") << 3 << QStringList{"0xFFFF", "1", "nežinomas kodas 0x99"}
                                       << "FFFF (ne trijų raidžių kodas), versija 1 (0x01), nežinomas terpės kodas 99";
        QTest::newRow("empty entry") << 4 << QStringList{"", "", ""} << "Gamintojas ir tipas nenurodyti (00000000)";
    }

    void configurationListShowsIdentities()
    {
        QFETCH(int, row);
        QFETCH(QStringList, identity);
        QFETCH(QString, toolTip);
        WindowHarness h;
        FillConverter(h.registers, kMeters);
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        QCOMPARE(grid->GetColCountEx(), 7);
        QCOMPARE(Cells(grid, row, 4, 3), identity);
        // The code's cell and the three beside it tell the whole identity; the serial's does not.
        for (int col : {3, 4, 5, 6})
            QCOMPARE(grid->CellHint(col, row), toolTip);
        QVERIFY(grid->CellHint(2, row).isEmpty());
        QVERIFY(grid->CellHint(4, 0).isEmpty());
        // Read-only: no editor opens, no text is taken.
        for (int col : {4, 5, 6}) {
            QVERIFY(!grid->StartEditing(col, row));
            QVERIFY(!grid->CommitEdit(col, row, QStringLiteral("ABC")));
            QCOMPARE(Cells(grid, row, 4, 3), identity);
        }
    }

    void typedCodeIsFollowedAndTheSendIgnoresTheColumns()
    {
        WindowHarness h;
        FillConverter(h.registers, kMeters);
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        // Typed as a person does: F2 on the cell, the text, Enter.
        grid->setFocus();
        grid->SetCurrentCell(3, 4);
        QTest::keyClick(grid, Qt::Key_F2);
        QVERIFY(grid->Editor());
        grid->Editor()->selectAll();
        QTest::keyClicks(grid->Editor(), QStringLiteral("ae4c1416"));
        QTest::keyClick(grid->Editor(), Qt::Key_Return);
        QCOMPARE(grid->GetCellEx(3, 4), QStringLiteral("AE4C1416"));
        QCOMPARE(Cells(grid, 4, 4, 3), (QStringList{"SEN", "20", "šaltas vanduo"}));
        QVERIFY(grid->CellMarked(3, 4));
        // A marked cell tells both why it is marked and what the code is.
        QVERIFY(grid->CellHint(3, 4).startsWith(QStringLiteral("Pakeista ir dar neperduota")));
        QVERIFY(grid->CellHint(3, 4).endsWith(QStringLiteral("šaltas vanduo")));

        // The send takes the address columns only: exactly the bytes typed.
        h.line.ClearLog();
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        const QList<RequestRecord> sent = h.Requests();
        QVERIFY(sent.size() >= 3);
        COMPARE_REQUESTS(sent.mid(0, 2), (QList<RequestRecord>{
                                             Write(uint16_t(SecondMeterListLayout.count), "0004"),
                                             Write(uint16_t(SecondMeterListLayout.addresses),
                                                   "785634122d2c070422222222a732070c"
                                                   "33333333ffff019900000000ae4c1416")}));
    }

    void foundListShowsIdentities()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        h.registers.SetRegister(RegPaieskosBusena, 2);
        h.registers.SetRegister(RegRastuKiekis, 2);
        // Serial 78 56 34 12, KAM heat; serial 01 00 00 00, an undefined medium.
        h.registers.SetRegisters(RegRastiAdresai, {0x7856, 0x3412, 0x2D2C, 0x0704, 0x0100, 0x0000, 0xA511, 0x02FE});
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
        form.PgMain->setCurrentWidget(form.TabPaieska);
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        WaitIdle(form);
        TAdvStringGrid *grid = form.GridRasti;
        QCOMPARE(grid->RowCount(), 3);
        QCOMPARE(Cells(grid, 1, 0, 6), (QStringList{"1", "12345678", "2D2C0704", "KAM", "7", "šiluma"}));
        QCOMPARE(Cells(grid, 2, 0, 6), (QStringList{"2", "00000001", "A51102FE", "DME", "2", "nežinomas kodas 0xFE"}));
        QCOMPARE(grid->CellHint(5, 1), QStringLiteral("KAM, versija 7 (0x07), šiluma (tūris matuojamas grąžinamame sraute)"));
        QVERIFY(!grid->StartEditing(3, 1));
    }

    void exportWithIdentitiesImportsBackUnchanged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("skaitikliai.csv"));
        WindowHarness h;
        FillConverter(h.registers, kMeters);
        h.fileAnswer = [&](const FileQuestion &) { return path; };
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
        TAdvStringGrid *grid = form.GridSkaitikliuAdresai;
        QList<QStringList> shown;
        for (int row = 1; row < grid->RowCount(); ++row)
            shown << Cells(grid, row, 0, 7);

        form.AcEksportuotiSkaitiklius->trigger();
        const QByteArray csv = ReadFile(path);
        QVERIFY2(csv.startsWith("\xEF\xBB\xBF"
                                "Eil. Nr.;Indeksas;Sk. numeris;Gamintojas ir tipas;Gamintojas;Versija;Terpė\r\n"
                                "1;0;12345678;2D2C0704;KAM;7;šiluma\r\n"),
                 csv.constData());

        // Imported back: the same rows, no line refused, nothing sent, and nothing typed differs
        // from what the converter holds.
        h.line.ClearLog();
        form.AcImportuotiSkaitiklius->trigger();
        QVERIFY2(h.messages.isEmpty(), qPrintable(h.MessageTexts().join(u'|')));
        QCOMPARE(grid->RowCount(), int(kMeters.size()) + 1);
        for (int row = 1; row < grid->RowCount(); ++row) {
            QCOMPARE(Cells(grid, row, 0, 7), shown[row - 1]);
            for (int col = 1; col <= 3; ++col)
                QVERIFY(!grid->CellMarked(col, row));
        }
        QVERIFY(h.Requests().isEmpty());
        QVERIFY(!form.Marks->MeterListEdited());

        // An identity column whose caption resembles the code's does not stand in for it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Eil. Nr.;Indeksas;Sk. numeris;Gamintojas;Versija;Terpė\r\n1;0;12345678;KAM;7;šiluma\r\n");
        file.close();
        form.AcImportuotiSkaitiklius->trigger();
        QCOMPARE(h.messages.size(), 1);
        QVERIFY(h.messages[0].informative.contains(QStringLiteral("„Gamintojas ir tipas“")));
        QCOMPARE(Cells(grid, 1, 0, 7), shown[0]);
    }
};

QTEST_MAIN(MeterIdentityColumnsTest)
#include "meter_identity_columns_test.moc"
