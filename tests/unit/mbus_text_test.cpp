// The M-Bus decoding in words: the meter identity of the meter list, hex typed by hand, exact
// decimal scaling, the copyable text and the JSON of a frame, and the English translation.

#include "core/ui_language.h"
#include "mbus/mbus_frame.h"
#include "mbus/mbus_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTranslator>
#include <QtTest>

using namespace mbus;

namespace {

// Builds test bytes from readable hex. QByteArray::fromHex skips characters that are not hex
// digits, so the blanks in the constants below do no harm.
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The documentation's RSP_UD example (see mbus_frame_test.cpp).
const char *const DocumentationRspUd = "68 1F 1F 68 08 02 72 78 56 34 12 24 40 01 07 55 00 00 00 "
                                      "03 13 15 31 00 DA 02 3B 13 01 8B 60 04 37 18 02 18 16";

// Wraps data in a long frame: 68 L L 68, then C, A, CI and the data, then the checksum and the 16
// stop byte. L counts C, A, CI and the data. So 10 data bytes give L = 13 and a frame of 19 bytes.
QByteArray LongFrame(uint8_t c, uint8_t a, uint8_t ci, const QByteArray &data)
{
    QByteArray body;
    body.append(char(c)).append(char(a)).append(char(ci)).append(data);
    // The checksum is the sum of the body bytes (C through the last data byte), modulo 256.
    // uint8_t arithmetic makes the wrap-around happen.
    uint8_t sum = 0;
    for (char b : body)
        sum = uint8_t(sum + uint8_t(b));
    QByteArray frame;
    // L is written twice because the long-frame header repeats the length.
    frame.append(char(0x68)).append(char(body.size())).append(char(body.size())).append(char(0x68));
    return frame.append(body).append(char(sum)).append(char(0x16));
}

} // namespace

// Each test function with a _data partner runs once per row added there. QFETCH reads the row's
// columns by the names given to addColumn.
class MbusTextTest : public QObject {
    Q_OBJECT

private slots:
    // The four bytes behind "Gamintojas ir tipas": manufacturer (low byte first), version, medium.
    void identity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The first two bytes are the manufacturer, low byte first, so 2D 2C becomes 0x2C2D. Split
        // into three 5-bit letters (bits 14–10, 9–5, 4–0), that is 11, 1 and 13, shown here as
        // KAM. The third byte is the version, printed in decimal and hex (0x1B is 27). The fourth
        // is the medium code.
        QTest::newRow("KAM heat at the outlet") << Hex("2D2C1B04")
                                                << "KAM, versija 27 (0x1B), šiluma (tūris matuojamas grąžinamame sraute)";
        QTest::newRow("SEN heat at the inlet") << Hex("AE4C140C")
                                               << "SEN, versija 20 (0x14), šiluma (tūris matuojamas tiekiamame sraute)";
        QTest::newRow("PAD water (documentation)") << Hex("24400107") << "PAD, versija 1 (0x01), vanduo";
        QTest::newRow("AAA warm water") << Hex("210400" "06") << "AAA, versija 0 (0x00), karštas vanduo (30–90 °C)";
        QTest::newRow("ZZZ cold water") << Hex("5A6BFF16") << "ZZZ, versija 255 (0xFF), šaltas vanduo";
        QTest::newRow("gas") << Hex("2D2C0103") << "KAM, versija 1 (0x01), dujos";
        QTest::newRow("electricity") << Hex("2D2C0102") << "KAM, versija 1 (0x01), elektra";
        QTest::newRow("cooling") << Hex("2D2C010A")
                                 << "KAM, versija 1 (0x01), vėsinimas (tūris matuojamas grąžinamame sraute)";
        QTest::newRow("heat / cooling") << Hex("2D2C010D") << "KAM, versija 1 (0x01), šiluma / vėsinimas";
        QTest::newRow("medium 0F is defined as unknown") << Hex("2D2C010F") << "KAM, versija 1 (0x01), nežinoma terpė";
        // Unknown codes are shown as such, never guessed.
        QTest::newRow("reserved medium 3F") << Hex("2D2C013F") << "KAM, versija 1 (0x01), nežinomas terpės kodas 3F";
        QTest::newRow("reserved medium 10") << Hex("2D2C0110") << "KAM, versija 1 (0x01), nežinomas terpės kodas 10";
        // Codes that cannot be three letters are printed as the raw manufacturer word in hex.
        // Examples are 0000, a word with bit 15 set (AC2D), and 043B, whose last 5-bit field is
        // 27, past the 26 letters.
        QTest::newRow("manufacturer 0000") << Hex("00000107") << "0000 (ne trijų raidžių kodas), versija 1 (0x01), vanduo";
        QTest::newRow("manufacturer top bit") << Hex("2DAC0107") << "AC2D (ne trijų raidžių kodas), versija 1 (0x01), vanduo";
        QTest::newRow("letter 27") << Hex("3B040107") << "043B (ne trijų raidžių kodas), versija 1 (0x01), vanduo";
    }

    void identity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // QByteArray::at returns a possibly signed char. Casting to uint8_t keeps bytes such as AE
        // from turning into negative values before they reach IdentityFromBytes.
        const auto b = [&](int i) { return uint8_t(bytes.at(i)); };
        QCOMPARE(IdentityText(IdentityFromBytes(b(0), b(1), b(2), b(3))), text);
    }

    void parseHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        // Failure reasons are only checked for containing this fragment, not for equality. Where
        // two fields are given, they are the offending character and its position counted from 1.
        // In "68 0G" the G is character 5.
        QTest::addColumn<QString>("error");   // a part of the reason
        QTest::newRow("pairs with blanks") << "68 0A e5" << true << Hex("680AE5") << "";
        QTest::newRow("one run") << "680AE5" << true << Hex("680AE5") << "";
        QTest::newRow("0x prefixes") << "0x68 0X0a" << true << Hex("680A") << "";
        QTest::newRow("tabs and lines") << "\t68\r\n0A  \n" << true << Hex("680A") << "";
        // Input that is only blanks is valid and gives an empty array, not an error.
        QTest::newRow("nothing") << "   " << true << QByteArray() << "";
        QTest::newRow("split pair") << "6 8" << false << QByteArray() << "„6“";
        QTest::newRow("odd run") << "680" << false << QByteArray() << "„680“";
        QTest::newRow("not hex") << "68 0G" << false << QByteArray() << "„G“ 5";
        QTest::newRow("comma") << "68,0A" << false << QByteArray() << "„,“ 3";
        QTest::newRow("0x alone") << "0x" << false << QByteArray() << "„0x“";
        // The limit of 4 passed to ParseHexBytes in parseHex makes five bytes a failure. The
        // reason names the limit.
        QTest::newRow("more than allowed") << "01 02 03 04 05" << false << QByteArray() << "daugiausia 4";
    }

    void parseHex()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QString why;
        // On success the reason string is not checked. On failure the returned optional is empty
        // and only why carries the explanation.
        const std::optional<QByteArray> parsed = ParseHexBytes(text, &why, 4);
        QCOMPARE(parsed.has_value(), ok);
        if (ok)
            QCOMPARE(*parsed, bytes);
        else
            QVERIFY2(why.contains(error), qPrintable(why));
    }

    // ScaledDigits scales a decimal digit string by a power of ten as text, without converting
    // through a number. That keeps results exact.
    void scaledDigits_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<int>("exponent");
        QTest::addColumn<QString>("text");
        // With "021837" and exponent -2, the point goes two places from the right. Leading zeros
        // before it are dropped, giving 218.37.
        QTest::newRow("two places") << "021837" << false << -2 << "218.37";
        // A shift past the available digits pads with zeros, so 5 × 10^-3 becomes 0.005.
        QTest::newRow("leading zeros kept after the point") << "5" << false << -3 << "0.005";
        QTest::newRow("zero with places") << "0" << false << -2 << "0.00";
        QTest::newRow("negative zero shows no sign") << "0000" << true << 0 << "0";
        QTest::newRow("positive exponent") << "12" << false << 3 << "12000";
        QTest::newRow("negative") << "00012" << true << -1 << "-1.2";
        // This is the largest unsigned 64-bit value. A double cannot represent all 20 digits, so
        // the exact text shows that no floating-point step is involved.
        QTest::newRow("20 digits") << "18446744073709551615" << false << -3 << "18446744073709551.615";
    }

    void scaledDigits()
    {
        QFETCH(QString, digits);
        QFETCH(bool, negative);
        QFETCH(int, exponent);
        QFETCH(QString, text);
        QCOMPARE(ScaledDigits(digits, negative, exponent), text);
    }

    // What the technician copies: one fact a line, each record with its bytes.
    void frameText()
    {
        const QString text = FrameText(DecodeFrame(Hex(DocumentationRspUd)));
        // Each expected line must appear exactly as a whole line. Their order and any other lines
        // are not checked, but the final line is.
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Record 1 has DIF 03, a 24-bit integer. Its data 15 31 00, read low byte first, is
        // 0x003115 = 12565, shown as 12.565 m³. Record 2's BCD digits 0113 show as 0.113 m³/h.
        // Record 3's digits 021837 show as 218.37 kWh.
        for (const char *line : {
                 "Kadras: ilgasis kadras (68 L L 68 C A CI duomenys CS 16)",
                 "C 08: RSP_UD: atsakas su naudotojo duomenimis (pavaldusis → pagrindinis; ACD 0, DFC 0)",
                 "A 02: pirminis adresas 2",
                 "CI 72: kintamos struktūros atsakas, ilgoji antraštė",
                 "Identifikavimo numeris: 12345678",
                 "Gamintojas: PAD",
                 "Versija: 1 (0x01)",
                 "Terpė: 07 – vanduo",
                 "Prieigos numeris: 85",
                 "Būsena: 00 – klaidų nėra",
                 "1. [03 13 | 15 31 00] tūris: 12.565 m³",
                 "    momentinė reikšmė; atmintis 0, tarifas 0, įrenginio dalis 0; 24 bitų sveikasis skaičius",
                 "2. [DA 02 3B | 13 01] tūrio debitas: 0.113 m³/h",
                 "    didžiausia reikšmė; atmintis 5, tarifas 0, įrenginio dalis 0; 4 skaitmenų BCD",
                 "3. [8B 60 04 | 37 18 02] energija: 218.37 kWh",
                 "    momentinė reikšmė; atmintis 0, tarifas 2, įrenginio dalis 1; 6 skaitmenų BCD",
             })
            QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
        QCOMPARE(lines.last(), QStringLiteral("Kadras iššifruotas visas."));
    }

    // Undecodable parts are shown with their reason and bytes, never dropped.
    void problemText()
    {
        // The documentation frame is 37 bytes long. Index size - 2 is its checksum byte, 18, just
        // before the 16 stop byte. Writing 19 there makes the frame fail the checksum, while its
        // length and start bytes stay valid.
        QByteArray badSum = Hex(DocumentationRspUd);
        badSum[badSum.size() - 2] = char(0x19);
        QString text = FrameText(DecodeFrame(badSum));
        // A failed checksum classifies the whole frame as not M-Bus. The problem text still gives
        // the bad byte with its offset (35) and value.
        QVERIFY2(text.contains(QStringLiteral("Kadras: ne M-Bus kadras")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Neiššifruota: Kontrolinė suma 19, o baitų suma 18.\n"
                                              "    baitai nuo 35: 19")),
                 qPrintable(text));
        QVERIFY(text.startsWith(QStringLiteral("Baitai (37): 68 1F 1F 68")));

        // A record cut short: the records before it decode, the rest is hex with the reason.
        text = FrameText(DecodeFrame(LongFrame(0x08, 0x01, 0x78, Hex("0413E8030000" "0C13" "7856"))));
        // CI 78 puts records right after CI. The first record takes frame bytes 7 to 12 and
        // decodes E8 03 00 00 = 1000 as 1.000 m³. The next record, DIF 0C, needs 6 bytes from
        // offset 13, but only 4 remain.
        QVERIFY2(text.contains(QStringLiteral("1. [04 13 | E8 03 00 00] tūris: 1.000 m³")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Neiššifruota: Įrašui reikia baitų: 6, liko: 4.\n"
                                              "    baitai nuo 13: 0C 13 78 56")),
                 qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("Kadras iššifruotas ne visas: problemų 1.")));

        // Status bits in words; an unknown VIF keeps its value and says what it does not know.
        text = FrameText(DecodeFrame(LongFrame(0x08, 0x01, 0x7A, Hex("01FD0000" "026F0700"))));
        // CI 7A uses the short header. Status FD sets bits 0, 2, 3 and 4, each named in words, and
        // the top three bits, E0, are reported as manufacturer bits. Bit 1 is clear, so it adds no
        // word.
        QVERIFY2(text.contains(QStringLiteral("Būsena: FD – programa užimta; žema maitinimo įtampa; nuolatinė klaida; "
                                              "laikina klaida; gamintojo bitai E0")),
                 qPrintable(text));
        // An unknown VIF still yields the raw value: data 07 00 is the 16-bit integer 7. The
        // problem is attached under the record, indented, instead of dropping it.
        QVERIFY2(text.contains(QStringLiteral("1. [02 6F | 07 00] nežinomas VIF 6F: 7\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("    Neiššifruota: Nežinomas VIF kodas 6F.")), qPrintable(text));
    }

    void json()
    {
        QJsonObject o = FrameJson(DecodeFrame(Hex(DocumentationRspUd)));
        // These JSON keys and code values are fixed identifiers. The english test checks that
        // translation leaves them unchanged.
        QCOMPARE(o.value("decoded").toBool(), true);
        QCOMPARE(o.value("frame").toString(), QStringLiteral("long"));
        QCOMPARE(o.value("c").toObject().value("value").toString(), QStringLiteral("08"));
        QCOMPARE(o.value("ci").toObject().value("value").toString(), QStringLiteral("72"));
        const QJsonObject header = o.value("header").toObject();
        QCOMPARE(header.value("id").toString(), QStringLiteral("12345678"));
        QCOMPARE(header.value("manufacturer").toString(), QStringLiteral("PAD"));
        QCOMPARE(header.value("medium").toString(), QStringLiteral("07"));
        QCOMPARE(header.value("accessNumber").toInt(), 0x55);
        const QJsonArray records = o.value("records").toArray();
        QCOMPARE(records.size(), 3);
        const QJsonObject energy = records.at(2).toObject();
        QCOMPARE(energy.value("quantity").toString(), QStringLiteral("energy"));
        QCOMPARE(energy.value("coding").toString(), QStringLiteral("bcd"));
        QCOMPARE(energy.value("raw").toString(), QStringLiteral("021837"));
        // The exponent applies to the raw BCD digits, 21837 × 10^1. The value and unit fields
        // carry the result already converted to kWh.
        QCOMPARE(energy.value("exponent").toInt(), 1);
        QCOMPARE(energy.value("value").toDouble(), 218.37);
        QCOMPARE(energy.value("unit").toString(), QStringLiteral("kWh"));
        QCOMPARE(energy.value("tariff").toInt(), 2);
        QCOMPARE(energy.value("subUnit").toInt(), 1);
        QCOMPARE(records.at(1).toObject().value("function").toString(), QStringLiteral("maximum"));
        QCOMPARE(records.at(1).toObject().value("storage").toInt(), 5);
        QVERIFY(o.value("problems").toArray().isEmpty());

        // A bad frame: no fields, the problem with its code, bytes and reason.
        o = FrameJson(DecodeFrame(Hex("105B015D16")));
        // The short frame 10 5B 01 5D 16 carries checksum 5D, but C + A = 5B + 01 = 5C. So
        // decoding fails and no header or records are produced.
        QCOMPARE(o.value("decoded").toBool(), false);
        QCOMPARE(o.value("frame").toString(), QStringLiteral("invalid"));
        const QJsonObject problem = o.value("problems").toArray().at(0).toObject();
        QCOMPARE(problem.value("code").toString(), QStringLiteral("badChecksum"));
        QCOMPARE(problem.value("bytes").toString(), QStringLiteral("5D"));
        QCOMPARE(problem.value("reason").toString(), QStringLiteral("Kontrolinė suma 5D, o baitų suma 5C."));

        // Values JSON cannot hold as numbers: NaN is null with its text; a 64-bit raw stays exact.
        o = FrameJson(DecodeFrame(LongFrame(0x08, 0x01, 0x78, Hex("052B0000C07F" "0713FFFFFFFFFFFFFF7F"))));
        const QJsonArray values = o.value("records").toArray();
        // JSON has no NaN. The value becomes null, and the text field keeps what a reader would
        // see.
        QVERIFY(values.at(0).toObject().value("value").isNull());
        QCOMPARE(values.at(0).toObject().value("text").toString(), QStringLiteral("NaN W"));
        // toInteger is used because the raw value must be stored as an exact 64-bit integer. A
        // double would round it.
        QCOMPARE(values.at(1).toObject().value("raw").toInteger(), std::numeric_limits<qint64>::max());
        // The text form parses back as JSON.
        QJsonParseError error;
        QJsonDocument::fromJson(FrameJsonText(DecodeFrame(Hex(DocumentationRspUd))), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }

    // The decoder's words come from the built-in English translation; JSON keys and codes do not.
    void english()
    {
        // The translator must be installed on the application before FrameText runs. The decoder's
        // words are looked up through the installed translators at call time.
        const std::unique_ptr<QTranslator> english = LoadUiTranslator(UiLanguage::English);
        QVERIFY(english);
        QVERIFY(QCoreApplication::installTranslator(english.get()));
        const Frame f = DecodeFrame(Hex(DocumentationRspUd));
        const QString text = FrameText(f);
        QVERIFY2(text.contains(QStringLiteral("3. [8B 60 04 | 37 18 02] energy: 218.37 kWh")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("    instantaneous value; storage 0, tariff 2, sub-unit 1; 6-digit BCD")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Medium: 07 – water")), qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("The whole frame is decoded.")));
        QCOMPARE(IdentityText(IdentityFromBytes(0xAE, 0x4C, 0x14, 0x0C)),
                 QStringLiteral("SEN, version 20 (0x14), heat at the inlet (volume measured at the inlet)"));
        QByteArray badSum = Hex(DocumentationRspUd);
        badSum[badSum.size() - 2] = char(0x19);
        // With the translator still installed, even the failure summary comes out in English.
        QVERIFY(FrameText(DecodeFrame(badSum)).endsWith(QStringLiteral("not fully decoded: 1 problem.")));
        const QJsonObject o = FrameJson(f);
        QCOMPARE(o.value("records").toArray().at(2).toObject().value("quantity").toString(), QStringLiteral("energy"));
        // quantity stays a fixed code whatever the language. quantityText is the translated word,
        // which in English happens to equal the code.
        QCOMPARE(o.value("records").toArray().at(2).toObject().value("quantityText").toString(),
                 QStringLiteral("energy"));
        // The translator is removed so later tests keep the default Lithuanian text. The
        // unique_ptr then deletes it when the function ends.
        QVERIFY(QCoreApplication::removeTranslator(english.get()));
    }
};

// A QCoreApplication is created without a GUI. installTranslator in the english test needs such an
// application object to exist.
QTEST_GUILESS_MAIN(MbusTextTest)
#include "mbus_text_test.moc"
