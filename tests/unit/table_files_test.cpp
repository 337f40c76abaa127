// The tables as text for a spreadsheet (tab-separated and CSV), CSV read back, the meter list
// imported from CSV line by line with the table's typing rules, and the operator's files read
// and written with their limits.

#include "core/file_access.h"
#include "core/meter_list_csv.h"
#include "core/table_text.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Lets TextTable be a column type in the data-driven tests below, so that QTest::addColumn and
// QFETCH can carry whole tables.
Q_DECLARE_METATYPE(TextTable)

namespace {

// The UTF-8 byte order mark, which TableToCsv puts first and which ParseCsv and ImportMeterListCsv
// accept and skip.
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray MeterHeader = "Eil. Nr.;Indeksas;Sk. numeris;Gamintojas ir tipas\r\n";

QStringList Refused(const MeterListImport &import)
{
    QStringList lines;
    for (const RefusedLine &line : import.refused)
        lines << QStringLiteral("%1: %2").arg(line.line).arg(line.reason);
    return lines;
}

// One "index serial makerAndType" string per imported meter, in the order the import kept them.
QStringList Imported(const MeterListImport &import)
{
    QStringList meters;
    for (const ImportedMeter &m : import.meters)
        meters << QStringLiteral("%1 %2 %3").arg(m.index, m.serial, m.makerAndType);
    return meters;
}

} // namespace

class TableFilesTest : public QObject {
    Q_OBJECT

private slots:
    // TSV leaves nothing quoted: it turns a newline or tab inside a cell into a space and ends
    // lines with LF. CSV begins with the BOM, ends lines with CRLF, and quotes only cells holding
    // ';', '"' or a newline, doubling the quotes inside. A tab stays as it is, since tabs are not
    // the CSV separator.
    void tablesAsSpreadsheetText()
    {
        const TextTable table{{"Eil. Nr.", "Energija 1", "Grįžtama temperat."},
                              {"1", "1234.50", " "},
                              {"2", "a;b", "say \"hi\""},
                              {"3", "two\nlines", "tab\there"}};
        QCOMPARE(TableToTsv(table),
                 QString::fromUtf8("Eil. Nr.\tEnergija 1\tGrįžtama temperat.\n1\t1234.50\t \n2\ta;b\tsay \"hi\"\n"
                                   "3\ttwo lines\ttab here\n"));
        QCOMPARE(TableToCsv(table),
                 Bom + QString::fromUtf8("Eil. Nr.;Energija 1;Grįžtama temperat.\r\n1;1234.50; \r\n"
                                         "2;\"a;b\";\"say \"\"hi\"\"\"\r\n3;\"two\nlines\";tab\there\r\n")
                           .toUtf8());
        // What the CSV says is what was in the table, blank cell included.
        const CsvRecords back = ParseCsv(TableToCsv(table), 100);
        // An empty error string means the parse succeeded; the rows are only meaningful then.
        QCOMPARE(back.error, QString());
        QCOMPARE(back.rows, table);
        QCOMPARE(back.lines, (QList<int>{1, 2, 3, 4}));   // the line-broken cell takes two lines
    }

    void readsCsvAsSpreadsheetsWriteIt_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<TextTable>("rows");
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("LF, no BOM, blank lines") << QByteArray("a;b\n\n1;2\n;\n3;4") << TextTable{{"a", "b"}, {"1", "2"}, {"3", "4"}}
                                                 << QList<int>{1, 3, 5};
        QTest::newRow("CRLF and BOM") << Bom + "a;b\r\n1;2\r\n" << TextTable{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
        QTest::newRow("commas when no ';'") << QByteArray("a,b\n\"1,5\",2\n") << TextTable{{"a", "b"}, {"1,5", "2"}}
                                            << QList<int>{1, 2};
        // With tabs as the separator, the comma in "2 ,3" stays inside the cell.
        QTest::newRow("tabs when no ';'") << QByteArray("a\tb\n1\t2 ,3\n") << TextTable{{"a", "b"}, {"1", "2 ,3"}}
                                          << QList<int>{1, 2};
        // ';' is chosen even though the first cell holds a comma, so "a,x" stays one cell.
        QTest::newRow("';' wins over ','") << QByteArray("a,x;b\n1;2\n") << TextTable{{"a,x", "b"}, {"1", "2"}}
                                           << QList<int>{1, 2};
        // A lone CR ends a line just as LF and CRLF do.
        QTest::newRow("old Mac line ends") << QByteArray("a;b\r1;2\r") << TextTable{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    }

    void readsCsvAsSpreadsheetsWriteIt()
    {
        QFETCH(QByteArray, file);
        QFETCH(TextTable, rows);
        QFETCH(QList<int>, lines);
        // The second argument caps the number of rows; refusesWhatIsNoCsvText shows 11 rows
        // refused against a cap of 10.
        const CsvRecords read = ParseCsv(file, 100);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows, rows);
        QCOMPARE(read.lines, lines);
    }

    void refusesWhatIsNoCsvText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not UTF-8") << QByteArray("Indeksas;Sk. numeris\n1;\xe0\xe8\n") << "nėra UTF-8";
        QTest::newRow("NUL bytes") << QByteArray("a;b\n1;\0\n", 8) << "nulinių baitų";
        QTest::newRow("unclosed quote") << QByteArray("a;b\n1;2\n\"3;4\n5;6\n") << "atidarytos 3 eilutėje";
        // Eleven one-cell rows against the cap of 10 passed in the test below.
        QTest::newRow("too many rows") << QByteArray("a\n").repeated(11) << "daugiau kaip 10";
    }

    void refusesWhatIsNoCsvText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const CsvRecords read = ParseCsv(file, 10);
        // Only the telling part of each message is checked. QVERIFY2 prints the whole message when
        // it is not there.
        QVERIFY2(read.error.contains(reason), qPrintable(read.error));
        // On any error no rows come back at all, not even those read before it.
        QVERIFY(read.rows.isEmpty());
    }

    // Cells are trimmed and lower-case hex is raised to upper case. "007" becomes index 7, and it
    // is kept even though row 2 already has index 7, so a repeated index is not refused here. The
    // all-empty row is neither imported nor refused.
    void importsMeterLinesByTheTypingRules()
    {
        const QByteArray file = Bom + MeterHeader
            + "1;0;12345678;2D2C0704\r\n"
              "2;7;00abcdef;2d2c0704\r\n"          // letters typed in lower case become upper case
              "3; 12 ; 11112222 ;33334444\r\n"     // blanks a spreadsheet left around cells
              "4;99;1234567;2D2C0704\r\n"          // seven digits
              "5;3;12345678;2D2C07G4\r\n"          // not hex
              "6;100;12345678;2D2C0704\r\n"        // index beyond a 100-slot converter
              "7;-1;12345678;2D2C0704\r\n"         // the index editor takes digits only
              "8;x;12345678;2D2C0704\r\n"
              "9;5;12345678\r\n"                   // a column short
              ";;;\r\n"                            // an empty spreadsheet row
              "10;007;87654321;AAAABBBB\r\n";
        // 100 is the converter's slot count, so indexes run from 0 to 99 and row 6's index 100 is
        // refused.
        const MeterListImport import = ImportMeterListCsv(file, 100);
        QCOMPARE(import.error, QString());
        QCOMPARE(Imported(import), (QStringList{"0 12345678 2D2C0704", "7 00ABCDEF 2D2C0704", "12 11112222 33334444",
                                                "7 87654321 AAAABBBB"}));
        QCOMPARE(Refused(import),
                 (QStringList{"5: „1234567“: ilgis turi būti 8, o yra 7 (stulpelis „Sk. numeris“)",
                              "6: „2D2C07G4“: leidžiami tik skaitmenys 0–9 ir raidės A–F (stulpelis „Gamintojas ir tipas“)",
                              "7: skaitiklio indeksas gali būti nuo 0 iki 99",
                              "8: indeksas „-1“ nėra sveikasis skaičius be ženklo",
                              "9: indeksas „x“ nėra sveikasis skaičius be ženklo",
                              "10: trūksta stulpelio „Gamintojas ir tipas“"}));
        QCOMPARE(import.refused.first().text, QStringLiteral("4; 99; 1234567; 2D2C0704"));
    }

    // Header names match regardless of case, the unknown "Pastaba" column is ignored, and the
    // separator here is a comma.
    void importsColumnsByTheirHeaders()
    {
        // Another order, another separator, no row numbers: the headers say where each column is.
        const MeterListImport import =
            ImportMeterListCsv("gamintojas ir tipas,Pastaba,Sk. numeris,Indeksas\n2D2C0704,x,12345678,4\n", 250);
        QCOMPARE(import.error, QString());
        QCOMPARE(Imported(import), QStringList{"4 12345678 2D2C0704"});

        // Without a header row, the error lists the three column names it needs.
        const MeterListImport headless = ImportMeterListCsv("1;0;12345678;2D2C0704\n", 250);
        QVERIFY2(headless.error.contains(QStringLiteral("„Indeksas“, „Sk. numeris“, „Gamintojas ir tipas“")),
                 qPrintable(headless.error));
        // A file holding only the BOM counts as empty.
        QCOMPARE(ImportMeterListCsv(Bom, 250).error, QStringLiteral("Failas tuščias."));
    }

    // Files a person may pick by mistake or leave half-made: each says what it holds, and none
    // yields a meter.
    void degenerateFilesSayWhatTheyHold_data()
    {
        // Each file fails as a whole: the error tells what the file seems to hold, before any line
        // is judged.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("says");
        const QString noMeters = QStringLiteral("nėra nė vieno skaitiklio");
        const QByteArray header = "Eil. Nr.;Indeksas;Sk. numeris;Gamintojas ir tipas";
        QTest::newRow("empty") << QByteArray() << "Failas tuščias.";
        QTest::newRow("byte order mark only") << Bom << "Failas tuščias.";
        // Lines holding only spaces or tabs count as blank, just like empty ones.
        QTest::newRow("blank lines only") << QByteArray("\r\n\n   \r\n\t\n") << "tik tuščios eilutės";
        QTest::newRow("empty spreadsheet rows") << QByteArray(";;;\r\n;;;\r\n") << "tik tuščios eilutės";
        QTest::newRow("header, LF") << header + "\n" << noMeters;
        QTest::newRow("header, CRLF") << header + "\r\n" << noMeters;
        QTest::newRow("header, no line end") << header << noMeters;
        QTest::newRow("header with BOM") << Bom + header + "\r\n" << noMeters;
        QTest::newRow("header, then blank and empty rows") << Bom + header + "\r\n\r\n;;;\r\n ; ; ;\r\n" << noMeters;
        // English headers are recognised as well as the Lithuanian ones.
        QTest::newRow("header in English, commas") << QByteArray("No.,Index,Serial no.,Manufacturer and type\n") << noMeters;
        // A JSON file has no header names on its first line, so it gets the same message as a
        // spreadsheet export of other columns.
        QTest::newRow("a converter profile") << QByteArray("{\n  \"formatas\": 1,\n  \"modbus_adresas\": 1\n}\n")
                                             << "Pirmoje eilutėje nėra stulpelių antraščių";
        QTest::newRow("the current values export") << Bom + "Eil. Nr.;Nuskaitymo laikas;Energija 1\r\n1;;\r\n"
                                                   << "Pirmoje eilutėje nėra stulpelių antraščių";
        // The explicit length 22 keeps the NUL bytes inside the array. The FF FE start is refused
        // as not UTF-8 rather than as NUL bytes.
        QTest::newRow("spreadsheet's Unicode text (UTF-16)")
            << QByteArray("\xFF\xFEI\0n\0d\0e\0k\0s\0a\0s\0\r\0\n\0", 22) << "nėra UTF-8";
        // An explicit length of 16 is needed here too, because the literal holds NUL bytes.
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "nėra UTF-8";
        // 6001 lines in all, refused by count before any row is judged, so nothing is refused line
        // by line.
        QTest::newRow("a log of 6000 lines") << header + "\n" + QByteArray("1;2;3;4\n").repeated(6000) << "per daug eilučių";
    }

    void degenerateFilesSayWhatTheyHold()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, says);
        // 250 slots, so no index used in these files is out of range.
        const MeterListImport import = ImportMeterListCsv(file, 250);
        QVERIFY2(import.error.contains(says), qPrintable(import.error));
        QVERIFY(import.meters.isEmpty());
        QVERIFY(import.refused.isEmpty());
    }

    void importStopsAtTheConverterSlots()
    {
        QByteArray file = MeterHeader;
        for (int i = 0; i < 102; ++i)
            file += QByteArray::number(i + 1) + ";" + QByteArray::number(i % 100) + ";12345678;2D2C0704\n";
        const MeterListImport import = ImportMeterListCsv(file, 100);
        QCOMPARE(import.meters.size(), 100);
        QCOMPARE(Refused(import), (QStringList{"102: netelpa: keitiklis talpina ne daugiau kaip 100 skaitiklių",
                                               "103: netelpa: keitiklis talpina ne daugiau kaip 100 skaitiklių"}));
    }

    // WriteOperatorFile returns an empty string on success and a message otherwise.
    // ReadOperatorFile returns a FileRead holding either the bytes or an error.
    void readsOnlySmallRegularFiles()
    {
        QTemporaryDir dir;
        const QString small = dir.filePath(QStringLiteral("small.csv"));
        QCOMPARE(WriteOperatorFile(small, "a;b\r\n"), QString());
        const FileRead read = ReadOperatorFile(small);
        QVERIFY(read.Ok());
        QCOMPARE(read.bytes, QByteArray("a;b\r\n"));

        // 50 MB (sparse: nothing is written to disk), refused by its size before it is read.
        const QString big = dir.filePath(QStringLiteral("big.json"));
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(50 * 1024 * 1024));
        }
        // The second call is made only to print its message when the check fails.
        QVERIFY2(ReadOperatorFile(big).error.contains(QStringLiteral("per didelis")), qPrintable(ReadOperatorFile(big).error));

        // A folder, a pipe that nobody writes into (opening it would wait for ever), nothing.
        QVERIFY(ReadOperatorFile(dir.path()).error.contains(QStringLiteral("aplankas ar įrenginys")));
#ifdef Q_OS_UNIX
        const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
        // mkfifo returns 0 when the pipe is made; only the owner may read and write it.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // A pipe gets the same refusal as a folder, without being opened.
        QVERIFY(ReadOperatorFile(fifo).error.contains(QStringLiteral("aplankas ar įrenginys")));
#endif
        // A missing file gets this exact message, not the folder or size one.
        QCOMPARE(ReadOperatorFile(dir.filePath(QStringLiteral("none.json"))).error, QStringLiteral("Tokio failo nėra."));

        // A write replaces the file whole; one into a folder that is not there tells why.
        QCOMPARE(WriteOperatorFile(small, "new"), QString());
        QCOMPARE(ReadOperatorFile(small).bytes, QByteArray("new"));
        // The message for a missing folder is checked only for its key word.
        QVERIFY(WriteOperatorFile(dir.filePath(QStringLiteral("no/such/folder.csv")), "x").contains(QStringLiteral("nepavyko")));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TableFilesTest)
#include "table_files_test.moc"
