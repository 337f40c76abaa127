// Meter address texts, the hex and decimal parsing of the meter table's cells, and the chunks
// the list travels in.

#include "core/meter_address.h"

#include <QtTest>

namespace {

// Builds an address from hex text by copying at most the first eight decoded bytes into a
// value-initialised address, so a shorter text leaves the trailing bytes zero and a longer one
// loses everything past byte 8.
SkaitiklioAdresas Bytes(const char *hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    SkaitiklioAdresas address{};
    for (int i = 0; i < 8 && i < raw.size(); ++i)
        address[size_t(i)] = uint8_t(raw.at(i));
    return address;
}

// Shows all eight bytes as lower-case pairs separated by single blanks, such as "11 22 33 44 55 66
// 77 88", which is the form the expected strings in shortAndBadCellTexts use.
QString Hex(const SkaitiklioAdresas &address)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(address.data()), 8).toHex(' '));
}

} // namespace

class MeterAddressTest : public QObject {
    Q_OBJECT

private slots:
    // In each row the serial text reads bytes 3, 2, 1, 0 and the maker-and-type text reads bytes 4
    // to 7 in order, both in upper case: "7856341211223344" gives "12345678" and "11223344".
    void textsAndBack_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("makerAndType");
        QTest::newRow("serial least significant byte first") << "7856341211223344" << "12345678" << "11223344";
        QTest::newRow("upper-case letters") << "efcdab0a2d2c0704" << "0AABCDEF" << "2D2C0704";
        QTest::newRow("zeros") << "0000000000000000" << "00000000" << "00000000";
        QTest::newRow("all ones") << "ffffffffffffffff" << "FFFFFFFF" << "FFFFFFFF";
    }

    void textsAndBack()
    {
        QFETCH(QString, bytes);
        QFETCH(QString, serial);
        QFETCH(QString, makerAndType);
        const SkaitiklioAdresas address = Bytes(bytes.toLatin1());
        QCOMPARE(SerialText(address), serial);
        QCOMPARE(MakerAndTypeText(address), makerAndType);

        // Parsing the two texts gives the same eight bytes, whatever was stored before.
        SkaitiklioAdresas parsed = Bytes("a5a5a5a5a5a5a5a5");
        // The a5 fill shows that full eight-character texts overwrite every byte, so no earlier
        // value can show through.
        ParseSerialText(serial, parsed);
        ParseMakerAndTypeText(makerAndType, parsed);
        // Both sides are compared as hex text so that a failure prints readable bytes.
        QCOMPARE(Hex(parsed), Hex(address));
    }

    // The -1 sentinel means that a refused text must leave the output at its seed. For "12345"
    // each digit shifts the value four bits left and only 16 bits are kept: 0x12345 becomes
    // 0x2345.
    void hexNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");   // -1: left untouched (starts as 0x5A5A)
        QTest::newRow("empty is 0") << "" << true << 0;
        QTest::newRow("blanks only") << " \t " << true << 0;
        QTest::newRow("pair") << "1F" << true << 0x1F;
        QTest::newRow("blanks and control characters around") << " \t7C\r\n" << true << 0x7C;
        QTest::newRow("one digit") << "9" << true << 9;
        QTest::newRow("older digits shift out of 16 bits") << "12345" << true << 0x2345;
        QTest::newRow("lower case refused") << "1f" << false << -1;
        QTest::newRow("G refused") << "G1" << false << -1;
        QTest::newRow("blank inside refused") << "A B" << false << -1;
        QTest::newRow("no-break space is no blank") << QString::fromUtf8("\u00A01") << false << -1;
        QTest::newRow("full-width digit refused") << QString::fromUtf8("\uFF11") << false << -1;
    }

    void hexNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        // The seed is not 0 so that "left untouched" can be told apart from "parsed as 0".
        uint16_t result = 0x5A5A;
        QCOMPARE(HexSkaicius(text, result), ok);
        QCOMPARE(int(result), value < 0 ? 0x5A5A : value);
    }

    // Only 0-9 and A-F in upper case are accepted. The final check that value is still 15 shows
    // that a refused character never writes its output. The range-for over the u"" array also
    // visits its terminating zero, so U+0000 is tested as refused too.
    void hexDigits()
    {
        int value = -1;
        for (int i = 0; i < 16; ++i) {
            QVERIFY(HexSkaitmuo(QChar(u"0123456789ABCDEF"[i]), value));
            QCOMPARE(value, i);
        }
        for (char16_t c : u"aforGg /:@`")
            QVERIFY(!HexSkaitmuo(QChar(c), value));
        QCOMPARE(value, 15);
    }

    void shortAndBadCellTexts_data()
    {
        // Stored before: 11 22 33 44 55 66 77 88. Serial pairs go to bytes 3, 2, 1, 0; maker-and-
        // type pairs to 4, 5, 6, 7. A missing pair stores 0, a bad pair keeps its byte.
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("makerAndType");
        QTest::addColumn<QString>("bytes");
        // "1234567" splits into 12, 34, 56, 7, which go to bytes 3, 2, 1, 0, so the lone digit
        // becomes byte 0 = 07.
        QTest::newRow("seven characters: the last pair is one digit") << "1234567" << "ABCDEF0"
                                                                   << "07 56 34 12 ab cd ef 00";
        // "1234" fills bytes 3 and 2 only, so bytes 1 and 0 are missing and become 00; "AB" sets
        // byte 4, and bytes 5 to 7 become 00.
        QTest::newRow("four characters: two pairs missing") << "1234" << "AB" << "00 00 34 12 ab 00 00 00";
        QTest::newRow("empty: all zero") << "" << "" << "00 00 00 00 00 00 00 00";
        // In "12G45678" the pair G4 is bad, so byte 2 keeps 33. In "AB cdEF1" the pairs " c" and
        // "dE" fail on lower case, so bytes 5 and 6 keep 66 and 77.
        QTest::newRow("bad pairs keep their bytes") << "12G45678" << "AB cdEF1" << "78 56 33 12 ab 66 77 f1";
        // The pair "1 " is trimmed to "1" and gives byte 3 = 01; " 1" likewise gives byte 4 = 01.
        QTest::newRow("blank inside a pair is trimmed") << "1 345678" << " 1234567" << "78 56 34 01 01 23 45 67";
        // Only the first eight characters count: "123456789A" is read as 12 34 56 78, and
        // "ABCDEF012" as AB CD EF 01.
        QTest::newRow("longer texts: only eight characters count") << "123456789A" << "ABCDEF012" << "78 56 34 12 ab cd ef 01";
    }

    void shortAndBadCellTexts()
    {
        QFETCH(QString, serial);
        QFETCH(QString, makerAndType);
        QFETCH(QString, bytes);
        // The distinct seed bytes show which positions were kept and which were zeroed.
        SkaitiklioAdresas address = Bytes("1122334455667788");
        ParseSerialText(serial, address);
        ParseMakerAndTypeText(makerAndType, address);
        QCOMPARE(Hex(address), bytes);
    }

    // The tooLarge flag is set only for positive overflow; "-99999999999" fails without it.
    void decimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("zero") << "0" << true << 0 << false;
        QTest::newRow("bound") << "249" << true << 249 << false;
        QTest::newRow("leading zeros") << "0099" << true << 99 << false;
        QTest::newRow("blanks around") << " 12\t" << true << 12 << false;
        QTest::newRow("signs") << "-5" << true << -5 << false;
        QTest::newRow("plus") << "+7" << true << 7 << false;
        QTest::newRow("largest int") << "2147483647" << true << 2147483647 << false;
        QTest::newRow("empty") << "" << false << 0 << false;
        QTest::newRow("sign alone") << "-" << false << 0 << false;
        QTest::newRow("blank inside") << "1 2" << false << 0 << false;
        QTest::newRow("letters") << "1a" << false << 0 << false;
        QTest::newRow("hex prefix is no decimal") << "$10" << false << 0 << false;
        QTest::newRow("decimal point") << "1.0" << false << 0 << false;
        QTest::newRow("too many digits") << "99999999999999999999" << false << 0 << true;
        QTest::newRow("just past int") << "2147483648" << false << 0 << true;
        QTest::newRow("hugely negative") << "-99999999999" << false << 0 << false;
    }

    void decimal()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        QFETCH(bool, tooLarge);
        // The flag is seeded with the opposite of the expected value, so each row proves that
        // ParseDecimal writes it in both directions.
        bool large = !tooLarge;
        const std::optional<int> parsed = ParseDecimal(text, &large);
        QCOMPARE(parsed.has_value(), ok);
        if (ok)
            QCOMPARE(*parsed, value);
        QCOMPARE(large, tooLarge);
    }

    // Each chunk starts where the previous one ended, and the last chunk takes the remainder: 250
    // = 12 × 20 + 10 gives a final 240+10. A total of 0 gives no chunks, and so does a size of 0.
    void chunks_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("chunks");   // first+count, space-separated
        QTest::newRow("100 addresses") << 100 << 20 << "0+20 20+20 40+20 60+20 80+20";
        QTest::newRow("250 addresses") << 250 << 20
                                       << "0+20 20+20 40+20 60+20 80+20 100+20 120+20 140+20 160+20 180+20 200+20 220+20 240+10";
        QTest::newRow("45 addresses") << 45 << 20 << "0+20 20+20 40+5";
        QTest::newRow("45 indexes") << 45 << 50 << "0+45";
        QTest::newRow("one meter") << 1 << 20 << "0+1";
        QTest::newRow("none") << 0 << 20 << "";
        QTest::newRow("no chunk size") << 10 << 0 << "";
    }

    void chunks()
    {
        QFETCH(int, total);
        QFETCH(int, size);
        QFETCH(QString, chunks);
        QStringList got;
        for (const ItemChunk &chunk : SplitIntoChunks(total, size))
            got << QStringLiteral("%1+%2").arg(chunk.first).arg(chunk.count);
        QCOMPARE(got.join(' '), chunks);
    }

    // With 250 slots the indexes are read 50 at a time; with 100 slots all 100 are read at once.
    void indexReadsPerLayout()
    {
        QCOMPARE(IndexesPerRead(250), 50);
        QCOMPARE(IndexesPerRead(100), 100);
    }
};

// QTEST_MAIN supplies main() and the application object the slots run in.
QTEST_MAIN(MeterAddressTest)
#include "meter_address_test.moc"
