// The two grids as a spreadsheet takes them: the current values and the meter list copied to the
// clipboard and exported to CSV with the texts the screen shows; a meter list exported, edited and
// imported into a window on another converter with its refused lines listed, then sent with
// "Perduoti"; the menu button and the grids' context menus that hold these actions.

#include "core/converter_registers.h"
#include "core/table_text.h"
#include "core/float_order.h"
#include "support/request_expectations.h"
#include "support/small_disk.h"
#include "support/window_harness.h"
#include "widgets/elided_label.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void AppendToFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(bytes);
}

// Meter `meter`'s current-values block: status word, twelve values (byte order 0), read time.
void SetBlock(RegisterMapBackend &r, int meter, uint16_t status, const std::array<float, 12> &values, uint32_t readTime)
{
    const auto base = uint16_t(RegEsamos + EsamuBlokas * meter);
    r.SetRegister(base, status);
    for (int k = 0; k < 12; ++k) {
        uint8_t b[4];
        FloatToBytes(values[size_t(k)], 0, b);
        r.SetRegister(uint16_t(base + 1 + 2 * k), uint16_t(b[0] << 8 | b[1]));
        r.SetRegister(uint16_t(base + 2 + 2 * k), uint16_t(b[2] << 8 | b[3]));
    }
    r.SetRegister(uint16_t(base + 25), uint16_t(readTime >> 16));
    r.SetRegister(uint16_t(base + 26), uint16_t(readTime & 0xFFFF));
}

// A converter of `version` whose list holds `meters` (serial, maker and type, index), every slot
// of its layout readable.
void FillConverter(RegisterMapBackend &r, uint16_t version, const QList<std::array<const char *, 3>> &meters)
{
    const MeterListLayout &layout = version >= 0x0200 ? SecondMeterListLayout : FirstMeterListLayout;
    r.SetRegister(uint16_t(layout.count), uint16_t(meters.size()));
    for (int i = 0; i < layout.meterSlots; ++i) {
        SkaitiklioAdresas a{};
        uint16_t index = 0;
        if (i < meters.size()) {
            ParseSerialText(QString::fromLatin1(meters[i][0]), a);
            ParseMakerAndTypeText(QString::fromLatin1(meters[i][1]), a);
            index = uint16_t(QByteArray(meters[i][2]).toInt());
        }
        for (int k = 0; k < 4; ++k)
            r.SetRegister(uint16_t(layout.addresses + 4 * i + k), uint16_t(a[size_t(2 * k)] << 8 | a[size_t(2 * k + 1)]));
        r.SetRegister(uint16_t(layout.indexes + i), index);
    }
    r.SetAcceptAnyWrite(true);
    FillReadableConverter(r, version);
}

TForm1 &StartOn(WindowHarness &h)
{
    return h.StartShown("[SERIAL]\nCOMM=1\n");
}

QStringList GridRow(const TAdvStringGrid *grid, int row)
{
    QStringList cells;
    // The list's own columns: the identity columns beside them are checked by meter_identity_columns_test.
    const int identity = grid->objectName() == QLatin1String("GridSkaitikliuAdresai") || grid->objectName() == QLatin1String("GridRasti") ? 3 : 0;
    for (int c = 0; c < grid->GetColCountEx() - identity; ++c)
        cells << grid->GetCellEx(c, row);
    return cells;
}

QStringList ActionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *a : actions)
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

const QByteArray CurrentValuesHeader = "Eil. Nr.;Nuskaitymo laikas;Energija 1;Energija 2;Kiekis 1;Kiekis 2;Galia 1;"
                                       "Galia 2;Srautas 1;Srautas 2;Paduod. temerat.;Grįžtama temperat.;Laikas 1;"
                                       "Laikas 2\r\n";

} // namespace

class TableExportsTest : public QObject {
    Q_OBJECT

private slots:
    void currentValuesCopiedAndExportedAsShown()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("esamos.csv"));
        WindowHarness h;
        FillConverter(h.registers, 0x0205, {{"00000001", "2D2C0704", "0"}, {"00000002", "2D2C0704", "1"}});
        SetBlock(h.registers, 0, 0xFFFF, {1234.5f, -2.5f, 0.0f, 1e10f, 1, 2, 3, 4, 5, 6, 7, 8}, 0);
        SetBlock(h.registers, 1, 0x0000, {}, 0);   // a meter that gave the converter nothing
        h.fileAnswer = [&](const FileQuestion &) { return path; };
        TForm1 &form = StartOn(h);

        // Before the first reply the page shows its empty design rows: nothing to copy but the header.
        form.AcKopijuotiEsamas->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(CurrentValuesHeader).replace(u';', u'\t').remove(u'\r'));

        form.PgMain->setCurrentWidget(form.TabEsamos);
        QMetaObject::invokeMethod(form.Timer1, "timeout");
        WaitIdle(form);
        const QByteArray rows = "1;1998-01-01 00:00:00;1234.50;-2.50; ;1E+10;1.00;2.00;3.00;4.00;5.00;6.00;7.00;8.00\r\n"
                                "2;;;;;;;;;;;;;\r\n";
        // The texts on screen are the texts in the file: a zero is the screen's single blank,
        // a row without values is its number alone.
        QCOMPARE(GridRow(form.GridEsamos, 1).join(u';') + QStringLiteral("\r\n") + GridRow(form.GridEsamos, 2).join(u';')
                     + QStringLiteral("\r\n"),
                 QString::fromUtf8(rows));

        // Ctrl+C on the grid copies it, tab-separated.
        QGuiApplication::clipboard()->clear();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.GridEsamos->setFocus();
        QTest::keyClick(form.GridEsamos, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromUtf8(CurrentValuesHeader + rows).replace(u';', u'\t').remove(u'\r'));
        // A block chosen with Shift is what Ctrl+C copies; the read-only grid takes no paste and
        // no Delete, and Ctrl+A with Ctrl+C is the table again.
        form.GridEsamos->SetCurrentCell(2, 1);
        QTest::keyClick(form.GridEsamos, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(form.GridEsamos, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1234.50\t-2.50\n"));
        QTest::keyClick(form.GridEsamos, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(form.GridEsamos, Qt::Key_Delete);
        QCOMPARE(form.GridEsamos->GetCellEx(2, 1), QStringLiteral("1234.50"));
        QTest::keyClick(form.GridEsamos, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.GridEsamos, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromUtf8(CurrentValuesHeader + rows).replace(u';', u'\t').remove(u'\r'));

        form.AcEksportuotiEsamas->trigger();
        QCOMPARE(h.fileQuestions.size(), 1);
        QVERIFY(h.fileQuestions[0].save);
        QCOMPARE(h.fileQuestions[0].suffix, QStringLiteral("csv"));
        QCOMPARE(ReadFile(path), QByteArray("\xEF\xBB\xBF") + CurrentValuesHeader + rows);
        QVERIFY(h.messages.isEmpty());
    }

    // A table exported to a full disk: nothing under the file's name, a box with the reason, and
    // no "rows written" on the status line.
    void anExportToAFullDiskIsNotTakenForDone()
    {
        SmallDisk disk(64);
        if (!disk.Problem().isEmpty())
            QSKIP(qPrintable(disk.Problem()));
        disk.Fill();
        const QString path = disk.Path(QStringLiteral("esamos.csv"));
        WindowHarness h;
        FillConverter(h.registers, 0x0205, {{"00000001", "2D2C0704", "0"}});
        h.fileAnswer = [&](const FileQuestion &) { return path; };
        TForm1 &form = StartOn(h);
        form.AcEksportuotiEsamas->trigger();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(h.messages.size(), 1);
        QVERIFY2(h.messages.first().informative.contains(QStringLiteral("diske nebeliko vietos")),
                 qPrintable(h.messages.first().informative));
        QVERIFY2(!form.LbIrasymas->FullText().contains(QStringLiteral("įrašyta")), qPrintable(form.LbIrasymas->FullText()));
    }

    void meterListRoundTripWithARefusedLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("skaitikliai.csv"));

        // Exported from a converter of 250 slots...
        {
            WindowHarness source;
            FillConverter(source.registers, 0x0205,
                          {{"12345678", "2D2C0704", "0"}, {"0000ABCD", "A5A5A5A5", "42"}, {"87654321", "11223344", "99"}});
            source.fileAnswer = [&](const FileQuestion &) { return path; };
            TForm1 &form = StartOn(source);
            form.AcEksportuotiSkaitiklius->trigger();
            QCOMPARE(ReadFile(path), QByteArray("\xEF\xBB\xBF"
                                                "Eil. Nr.;Indeksas;Sk. numeris;Gamintojas ir tipas;Gamintojas;Versija;Terpė\r\n"
                                                "1;0;12345678;2D2C0704;KAM;7;šiluma\r\n"
                                                "2;42;0000ABCD;A5A5A5A5;0xA5A5;165;nežinomas kodas 0xA5\r\n"
                                                "3;99;87654321;11223344;HPQ;51;nežinomas kodas 0x44\r\n"));
        }
        // ...edited in a spreadsheet: one line typed wrong, one in lower case...
        AppendToFile(path, "4;5;1234567;2D2C0704\r\n5;7;aabbccdd;eeff0011\r\n");

        // ...and imported into a window on a converter of 100 slots with a list of its own.
        WindowHarness h;
        FillConverter(h.registers, 0x0199, {{"11111111", "22222222", "1"}});
        h.fileAnswer = [&](const FileQuestion &) { return path; };
        TForm1 &form = StartOn(h);
        h.line.ClearLog();
        form.AcImportuotiSkaitiklius->trigger();
        QVERIFY(h.Requests().isEmpty());
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 5);
        QCOMPARE(int(form.RxSkaitikliuKiekis->Value()), 4);
        QCOMPARE(GridRow(form.GridSkaitikliuAdresai, 2), (QStringList{"2", "42", "0000ABCD", "A5A5A5A5"}));
        QCOMPARE(GridRow(form.GridSkaitikliuAdresai, 4), (QStringList{"4", "7", "AABBCCDD", "EEFF0011"}));
        QCOMPARE(form.Data().SkaitikliuKiekis, int16_t(1));   // the stored list waits for "Perduoti"
        QVERIFY(form.PanSkaitikliuKonfig->toolTip().contains(QStringLiteral("įkeltas iš failo „skaitikliai.csv“")));

        QCOMPARE(h.messages.size(), 1);
        const ShownMessage &report = h.messages[0];
        QCOMPARE(report.kind, ShownMessage::Report);
        QCOMPARE(report.text, QStringLiteral("Iš „skaitikliai.csv“ įkelta skaitiklių: 4; atmesta eilučių: 1."));
        QCOMPARE(report.table, (QList<QStringList>{{"Eilutė", "Priežastis", "Eilutės tekstas"},
                                                   {"5", "„1234567“: ilgis turi būti 8, o yra 7 (stulpelis „Sk. numeris“)",
                                                    "4; 5; 1234567; 2D2C0704"}}));

        // Sent as any edit of the table, and read back.
        QTest::mouseClick(form.LMDButton5, Qt::LeftButton);
        WaitIdle(form);
        QList<RequestRecord> expected{Write(1000, "0004"),
                                      Write(1001, "785634122d2c0704cdab0000a5a5a5a52143658711223344"
                                                  "ddccbbaaeeff0011"),
                                      Write(1500, "0000002a00630007"), Read(1000, 1)};
        for (int first = 0; first < 100; first += 20)
            expected << Read(uint16_t(1001 + 4 * first), 80);
        expected << Read(1500, 100);
        COMPARE_REQUESTS(h.Requests(), expected);
        QCOMPARE(form.Data().SkaitikliuKiekis, int16_t(4));
        QCOMPARE(GridRow(form.GridSkaitikliuAdresai, 3), (QStringList{"3", "99", "87654321", "11223344"}));
        QVERIFY(form.PanSkaitikliuKonfig->toolTip().isEmpty());
    }

    void importRefusedWholeChangesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("be-antrastes.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1;0;12345678;2D2C0704\r\n");
        file.close();
        WindowHarness h;
        FillConverter(h.registers, 0x0199, {{"11111111", "22222222", "1"}});
        h.fileAnswer = [&](const FileQuestion &) { return path; };
        TForm1 &form = StartOn(h);
        form.AcImportuotiSkaitiklius->trigger();
        QCOMPARE(h.MessageTexts(), QStringList{"Skaitiklių sąrašo iš „be-antrastes.csv“ įkelti nepavyko"});
        QVERIFY(h.messages[0].informative.contains(QStringLiteral("Pirmoje eilutėje")));
        QCOMPARE(GridRow(form.GridSkaitikliuAdresai, 1), (QStringList{"1", "1", "11111111", "22222222"}));
        QVERIFY(form.PanSkaitikliuKonfig->toolTip().isEmpty());

        // A cancelled file dialog does nothing at all.
        h.fileAnswer = [](const FileQuestion &) { return QString(); };
        form.AcImportuotiSkaitiklius->trigger();
        form.AcEksportuotiSkaitiklius->trigger();
        form.AcIkeltiProfili->trigger();
        QCOMPARE(h.messages.size(), 1);
    }

    // A file that holds no meter, whatever else it holds, says so in a box and leaves the table,
    // the meter count and the link as they were.
    void importOfNoMetersSaysSoAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("size");   // > 0: a sparse file of this size instead
        QTest::addColumn<QString>("says");
        const QByteArray header = "\xEF\xBB\xBF" "Eil. Nr.;Indeksas;Sk. numeris;Gamintojas ir tipas\r\n";
        QTest::newRow("header only") << header << qint64(0) << "nėra nė vieno skaitiklio";
        QTest::newRow("empty") << QByteArray() << qint64(0) << "Failas tuščias.";
        QTest::newRow("blank lines") << QByteArray("\r\n\r\n") << qint64(0) << "tik tuščios eilutės";
        QTest::newRow("another program's file") << QByteArray("{\"formatas\": 1}\n") << qint64(0) << "Pirmoje eilutėje";
        QTest::newRow("huge") << QByteArray() << qint64(200) * 1024 * 1024 << "per didelis";
    }

    void importOfNoMetersSaysSoAndChangesNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, size);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sarasas.csv"));
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
            if (size > 0)
                QVERIFY(out.resize(size));
        }
        WindowHarness h;
        FillConverter(h.registers, 0x0205, {{"11111111", "22222222", "1"}, {"33333333", "44444444", "2"}});
        h.fileAnswer = [&](const FileQuestion &) { return path; };
        TForm1 &form = StartOn(h);
        const QString status = form.LbIrasymas->FullText();
        h.line.ClearLog();
        form.AcImportuotiSkaitiklius->trigger();
        QCOMPARE(h.MessageTexts(), QStringList{"Skaitiklių sąrašo iš „sarasas.csv“ įkelti nepavyko"});
        QVERIFY2(h.messages[0].informative.contains(says), qPrintable(h.messages[0].informative));
        QCOMPARE(form.GridSkaitikliuAdresai->RowCount(), 3);
        QCOMPARE(GridRow(form.GridSkaitikliuAdresai, 2), (QStringList{"2", "2", "33333333", "44444444"}));
        QCOMPARE(int(form.RxSkaitikliuKiekis->Value()), 2);
        QVERIFY(form.PanSkaitikliuKonfig->toolTip().isEmpty());
        QCOMPARE(form.LbIrasymas->FullText(), status);
        QVERIFY(h.Requests().isEmpty());
    }

    void menuButtonAndContextMenus()
    {
        WindowHarness h;
        h.WriteConfig("[MODBUS]\nTIPAS=1\n");
        TForm1 &form = h.Start();
        QCOMPARE(form.BtMeniu->parentWidget(), form.PgMain->cornerWidget(Qt::TopRightCorner));
        QVERIFY(form.BtMeniu->isVisibleTo(&form));
        QCOMPARE(form.BtMeniu->text(), QStringLiteral("Meniu"));
        QVERIFY(!form.BtMeniu->toolTip().isEmpty());
        QMenu *menu = form.BtMeniu->menu();
        // The commissioning report, the fleet window and the traffic log's window follow, after a
        // separator.
        QCOMPARE(ActionTexts(menu->actions()), (QStringList{"Keitiklio profilis", "Esamos reikšmės", "Skaitiklių sąrašas", "-",
                                                            "Ataskaita…", "Keitiklių sąrašas…", "Ryšio žurnalas"}));
        const QList<QStringList> items{{"Išsaugoti į failą", "Įkelti iš failo", "Įrašyti įkeltą visą"},
                                       {"Kopijuoti lentelę", "Eksportuoti į CSV failą", "-", "Tendencijos…",
                                        "Eksportuoti žurnalą…", "Stebėjimo taisyklės…"},
                                       {"Kopijuoti lentelę", "Eksportuoti į CSV failą", "Importuoti iš CSV failo"}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(ActionTexts(menu->actions()[i]->menu()->actions()), items[i]);
            for (const QAction *action : menu->actions()[i]->menu()->actions())
                QVERIFY2(action->isSeparator() || (!action->toolTip().isEmpty() && action->toolTip() != action->text()), qPrintable(action->text()));
        }
        // Each grid's context menu is its part of the menu.
        QCOMPARE(form.GridEsamos->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(form.GridEsamos->actions(), menu->actions()[1]->menu()->actions());
        QCOMPARE(form.GridSkaitikliuAdresai->contextMenuPolicy(), Qt::ActionsContextMenu);
        // The meter list's then has the table's own keys.
        QCOMPARE(form.GridSkaitikliuAdresai->actions().mid(0, 3), menu->actions()[2]->menu()->actions());
        QCOMPARE(ActionTexts(form.GridSkaitikliuAdresai->actions().mid(3)),
                 (QStringList{"-", "Įklijuoti\tCtrl+V", "Išvalyti langelius\tDel", "Įterpti eilutes\tCtrl++",
                              "Pašalinti eilutes\tCtrl+-"}));
    }
};

QTEST_MAIN(TableExportsTest)
#include "table_exports_test.moc"
