// The M-Bus decoder against frames whose decoding is known: the examples of the M-Bus
// documentation (m-bus.com, "The M-Bus: A Documentation", chapters 5 and 6) and records built by
// hand from the tables of EN 13757-3 (each case says which table or annex it follows). The values
// are checked as the tool writes them (Lithuanian, no translator installed).

#include "mbus/mbus_frame.h"
#include "mbus/mbus_text.h"

#include <QtTest>

using namespace mbus;

namespace {

QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// 68 L L 68 C A CI data CS 16, with the right length and checksum.
QByteArray LongFrame(uint8_t c, uint8_t a, uint8_t ci, const QByteArray &data)
{
    QByteArray body;
    body.append(char(c)).append(char(a)).append(char(ci)).append(data);
    uint8_t sum = 0;
    for (char b : body)
        sum = uint8_t(sum + uint8_t(b));
    QByteArray frame;
    frame.append(char(0x68)).append(char(body.size())).append(char(body.size())).append(char(0x68));
    frame.append(body).append(char(sum)).append(char(0x16));
    return frame;
}

// One or more records in an RSP_UD without a header (CI 78).
QByteArray RecordFrame(const char *records)
{
    return LongFrame(0x08, 0x01, 0x78, Hex(records));
}

// The public RSP_UD example of the M-Bus documentation (variable data structure, mode 1): slave
// 2, identification 12345678, manufacturer PAD, generation 1, water, access number 55h, and three
// records: 12565 l (24-bit integer), maximum volume flow 113 l/h at storage 5 (4-digit BCD),
// 218.37 kWh at tariff 2, unit 1 (6-digit BCD).
const char *const DocumentationRspUd = "68 1F 1F 68 08 02 72 78 56 34 12 24 40 01 07 55 00 00 00 "
                                      "03 13 15 31 00 DA 02 3B 13 01 8B 60 04 37 18 02 18 16";
// The documentation's fixed data structure answer (CI 73h), which this decoder leaves as hex.
const char *const DocumentationFixed = "68 13 13 68 08 05 73 78 56 34 12 0A 00 E9 7E 01 00 00 00 35 "
                                       "01 00 00 3C 16";

} // namespace

class MbusFrameTest : public QObject {
    Q_OBJECT

private slots:
    // Frame formats, the C, A and CI fields, and frames that are not frames.
    void frames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("function");     // LinkFunction
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("ci");
        QTest::addColumn<int>("problem");      // first ProblemCode, -1 for none

        const int none = -1;
        auto k = [](FrameKind kind) { return int(kind); };
        auto fn = [](LinkFunction f) { return int(f); };
        auto pr = [](ProblemCode p) { return int(p); };

        // Chapter 5 of the documentation: E5, the short frame REQ_UD2 to address 1, SND_NKE to
        // the broadcast address, the control frame "application reset" and "set baud rate to
        // 9600" (CI 50h, BDh), SND_UD with FCB set.
        QTest::newRow("E5") << Hex("E5") << k(FrameKind::Ack) << fn(LinkFunction::Unknown) << 0 << 0 << none;
        QTest::newRow("REQ_UD2 to 1") << Hex("105B015C16") << k(FrameKind::Short)
                                      << fn(LinkFunction::ReqUd2) << 1 << 0 << none;
        QTest::newRow("REQ_UD2 FCB set") << Hex("107B017C16") << k(FrameKind::Short)
                                         << fn(LinkFunction::ReqUd2) << 1 << 0 << none;
        QTest::newRow("SND_NKE to 254") << Hex("1040FE3E16") << k(FrameKind::Short)
                                        << fn(LinkFunction::SndNke) << 254 << 0 << none;
        QTest::newRow("REQ_UD1 to 253") << Hex("107AFD7716") << k(FrameKind::Short)
                                        << fn(LinkFunction::ReqUd1) << 253 << 0 << none;
        QTest::newRow("application reset") << Hex("68030368" "53FE50" "A116") << k(FrameKind::Control)
                                           << fn(LinkFunction::SndUd) << 254 << 0x50 << none;
        QTest::newRow("baud rate 9600") << Hex("68030368" "53FEBD" "0E16") << k(FrameKind::Control)
                                        << fn(LinkFunction::SndUd) << 254 << 0xBD << none;
        // The documentation's example of a new primary address: SND_UD, CI 51h, DIF 01 VIF 7A 08.
        QTest::newRow("set primary address 8") << Hex("68060668" "53FE51017A08" "2516") << k(FrameKind::Long)
                                               << fn(LinkFunction::SndUd) << 254 << 0x51 << none;
        // Selection of a slave by secondary address 12345678, everything else a wildcard.
        QTest::newRow("selection") << LongFrame(0x73, 0xFD, 0x52, Hex("78563412FFFFFFFF"))
                                   << k(FrameKind::Long) << fn(LinkFunction::SndUd) << 253 << 0x52 << none;
        QTest::newRow("documentation RSP_UD") << Hex(DocumentationRspUd) << k(FrameKind::Long)
                                              << fn(LinkFunction::RspUd) << 2 << 0x72 << none;
        QTest::newRow("RSP_UD with ACD and DFC") << LongFrame(0x38, 5, 0x78, Hex("0113FF"))
                                                << k(FrameKind::Long) << fn(LinkFunction::RspUd) << 5 << 0x78 << none;
        QTest::newRow("application error report") << LongFrame(0x08, 1, 0x70, Hex("08")) << k(FrameKind::Long)
                                                  << fn(LinkFunction::RspUd) << 1 << 0x70 << none;

        // Not decodable.
        QTest::newRow("empty") << QByteArray() << k(FrameKind::Invalid) << 0 << 0 << 0 << pr(ProblemCode::Empty);
        QTest::newRow("unknown start") << Hex("1234") << k(FrameKind::Invalid) << 0 << 0 << 0
                                       << pr(ProblemCode::UnknownStart);
        QTest::newRow("E5 and more") << Hex("E5E5") << k(FrameKind::Invalid) << 0 << 0 << 0
                                     << pr(ProblemCode::AckTrailing);
        QTest::newRow("short frame of 4") << Hex("105B015C") << k(FrameKind::Invalid) << 0 << 0 << 0
                                          << pr(ProblemCode::ShortFrameSize);
        QTest::newRow("short frame checksum") << Hex("105B015D16") << k(FrameKind::Invalid) << 0 << 0 << 0
                                              << pr(ProblemCode::BadChecksum);
        QTest::newRow("short frame stop") << Hex("105B015C17") << k(FrameKind::Invalid) << 0 << 0 << 0
                                          << pr(ProblemCode::BadStop);
        QTest::newRow("unknown C") << Hex("1046014716") << k(FrameKind::Short)
                                   << fn(LinkFunction::Unknown) << 1 << 0 << pr(ProblemCode::UnknownC);
        QTest::newRow("68 alone") << Hex("68") << k(FrameKind::Invalid) << 0 << 0 << 0 << pr(ProblemCode::TooShort);
        QTest::newRow("second start") << Hex("68030369" "53FE50A116") << k(FrameKind::Invalid) << 0 << 0 << 0
                                      << pr(ProblemCode::SecondStart);
        QTest::newRow("length fields differ") << Hex("68030468" "53FE50A116") << k(FrameKind::Invalid) << 0
                                              << 0 << 0 << pr(ProblemCode::LengthFieldsDiffer);
        QTest::newRow("length 2") << Hex("68020268" "53FEA116") << k(FrameKind::Invalid) << 0 << 0 << 0
                                  << pr(ProblemCode::LengthTooSmall);
        QByteArray longer = Hex(DocumentationRspUd);
        longer[1] = longer[2] = char(0x20);
        QTest::newRow("length says one more") << longer << k(FrameKind::Invalid) << 0 << 0 << 0
                                              << pr(ProblemCode::LengthDisagrees);
        QTest::newRow("a byte missing") << Hex(DocumentationRspUd).remove(10, 1) << k(FrameKind::Invalid) << 0
                                        << 0 << 0 << pr(ProblemCode::LengthDisagrees);
        QTest::newRow("trailing byte") << Hex(DocumentationRspUd) + Hex("00") << k(FrameKind::Invalid) << 0
                                       << 0 << 0 << pr(ProblemCode::LengthDisagrees);
        QByteArray badSum = Hex(DocumentationRspUd);
        badSum[badSum.size() - 2] = char(0x19);
        QTest::newRow("wrong checksum") << badSum << k(FrameKind::Invalid) << 0 << 0 << 0
                                        << pr(ProblemCode::BadChecksum);
        QByteArray flipped = Hex(DocumentationRspUd);
        flipped[20] = char(flipped[20] ^ 0x01);
        QTest::newRow("a data bit flipped") << flipped << k(FrameKind::Invalid) << 0 << 0 << 0
                                            << pr(ProblemCode::BadChecksum);
        QByteArray badStop = Hex(DocumentationRspUd);
        badStop[badStop.size() - 1] = char(0x00);
        QTest::newRow("wrong stop") << badStop << k(FrameKind::Invalid) << 0 << 0 << 0 << pr(ProblemCode::BadStop);
        QTest::newRow("far too long") << QByteArray(100000, char(0x68)) << k(FrameKind::Invalid) << 0 << 0 << 0
                                      << pr(ProblemCode::LengthDisagrees);
        QTest::newRow("unknown CI") << LongFrame(0x08, 1, 0xA0, Hex("0102")) << k(FrameKind::Long)
                                    << fn(LinkFunction::RspUd) << 1 << 0xA0 << pr(ProblemCode::UnknownCi);
        QTest::newRow("fixed structure not decoded") << Hex(DocumentationFixed) << k(FrameKind::Long)
                                                     << fn(LinkFunction::RspUd) << 5 << 0x73
                                                     << pr(ProblemCode::CiNotDecoded);
        QTest::newRow("baud rate with data") << LongFrame(0x53, 1, 0xB8, Hex("00")) << k(FrameKind::Long)
                                             << fn(LinkFunction::SndUd) << 1 << 0xB8 << pr(ProblemCode::UnexpectedData);
        QTest::newRow("long header cut") << LongFrame(0x08, 1, 0x72, Hex("7856341224")) << k(FrameKind::Long)
                                         << fn(LinkFunction::RspUd) << 1 << 0x72 << pr(ProblemCode::HeaderTruncated);
        QTest::newRow("encrypted (mode 5)") << LongFrame(0x08, 1, 0x7A, Hex("2A000005" "2F2F0413")) << k(FrameKind::Long)
                                            << fn(LinkFunction::RspUd) << 1 << 0x7A << pr(ProblemCode::Encrypted);
    }

    void frames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(int, function);
        QFETCH(int, a);
        QFETCH(int, ci);
        QFETCH(int, problem);
        const Frame f = DecodeFrame(bytes);
        QCOMPARE(int(f.kind), kind);
        QCOMPARE(f.inputSize, int(bytes.size()));
        QVERIFY(f.bytes.size() <= MaxKeptBytes);
        if (problem < 0) {
            QVERIFY2(f.problems.empty(), qPrintable(FrameText(f)));
            QVERIFY(f.FullyDecoded());
        } else {
            QVERIFY(!f.problems.empty());
            QCOMPARE(int(f.problems.front().code), problem);
            QVERIFY(!f.FullyDecoded());
            // The reason is said and the bytes concerned are within what was given.
            QVERIFY(!ProblemText(f.problems.front()).isEmpty());
            QVERIFY(f.problems.front().offset + f.problems.front().length <= qMax(int(bytes.size()), 0)
                    || f.problems.front().length <= MaxKeptBytes);
        }
        if (f.kind != FrameKind::Invalid && f.kind != FrameKind::Ack) {
            QCOMPARE(int(f.c.function), function);
            QCOMPARE(int(f.a), a);
        }
        if (f.kind == FrameKind::Control || f.kind == FrameKind::Long)
            QCOMPARE(int(f.ci), ci);
    }

    void cFieldBits_data()
    {
        QTest::addColumn<int>("c");
        QTest::addColumn<bool>("fromMaster");
        QTest::addColumn<bool>("bit5");   // FCB or ACD
        QTest::addColumn<bool>("bit4");   // FCV or DFC
        QTest::addColumn<int>("function");
        QTest::newRow("SND_NKE 40") << 0x40 << true << false << false << int(LinkFunction::SndNke);
        QTest::newRow("SND_UD 53") << 0x53 << true << false << true << int(LinkFunction::SndUd);
        QTest::newRow("SND_UD 73") << 0x73 << true << true << true << int(LinkFunction::SndUd);
        QTest::newRow("REQ_UD1 5A") << 0x5A << true << false << true << int(LinkFunction::ReqUd1);
        QTest::newRow("REQ_UD2 7B") << 0x7B << true << true << true << int(LinkFunction::ReqUd2);
        QTest::newRow("RSP_UD 08") << 0x08 << false << false << false << int(LinkFunction::RspUd);
        QTest::newRow("RSP_UD 28 (ACD)") << 0x28 << false << true << false << int(LinkFunction::RspUd);
        QTest::newRow("RSP_UD 18 (DFC)") << 0x18 << false << false << true << int(LinkFunction::RspUd);
        QTest::newRow("REQ_UD2 without FCV") << 0x4B << true << false << false << int(LinkFunction::Unknown);
        QTest::newRow("bit 7 set") << 0xC8 << true << false << false << int(LinkFunction::Unknown);
    }

    void cFieldBits()
    {
        QFETCH(int, c);
        QFETCH(bool, fromMaster);
        QFETCH(bool, bit5);
        QFETCH(bool, bit4);
        QFETCH(int, function);
        const CField f = DecodeCField(uint8_t(c));
        QCOMPARE(f.fromMaster, fromMaster);
        QCOMPARE(fromMaster ? f.fcb : f.acd, bit5);
        QCOMPARE(fromMaster ? f.fcv : f.dfc, bit4);
        QCOMPARE(int(f.function), function);
    }

    // The documentation's RSP_UD, field by field.
    void documentationExample()
    {
        const Frame f = DecodeFrame(Hex(DocumentationRspUd));
        QVERIFY2(f.FullyDecoded(), qPrintable(FrameText(f)));
        QCOMPARE(f.header.kind, HeaderKind::Long);
        QCOMPARE(IdentityText(f.header.identity), QStringLiteral("PAD, versija 1 (0x01), vanduo"));
        QCOMPARE(f.header.id, (std::array<uint8_t, 4>{0x78, 0x56, 0x34, 0x12}));
        QCOMPARE(f.header.accessNumber, uint8_t(0x55));
        QCOMPARE(f.records.size(), size_t(3));

        const Record &volume = f.records[0];
        QCOMPARE(volume.quantity, Quantity::Volume);
        QCOMPARE(volume.valueKind, ValueKind::Integer);
        QCOMPARE(volume.integer, 12565);
        QCOMPARE(volume.exponent, -3);
        QCOMPARE(RecordValueText(f, volume), QStringLiteral("12.565 m³"));

        const Record &flow = f.records[1];
        QCOMPARE(flow.function, DataFunction::Maximum);
        QCOMPARE(flow.storage, 5u);
        QCOMPARE(flow.quantity, Quantity::VolumeFlow);
        QCOMPARE(flow.valueKind, ValueKind::Bcd);
        QCOMPARE(RecordValueText(f, flow), QStringLiteral("0.113 m³/h"));

        const Record &energy = f.records[2];
        QCOMPARE(energy.storage, 0u);
        QCOMPARE(energy.tariff, 2u);
        QCOMPARE(energy.subUnit, 1);
        QCOMPARE(energy.quantity, Quantity::Energy);
        QCOMPARE(RecordValueText(f, energy), QStringLiteral("218.37 kWh"));
    }

    // One record at a time: what the DIB and VIB say and the value as shown.
    void records_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("value");

        auto row = [](const char *name, const char *record, const char *quantity, const char *value) {
            QTest::newRow(name) << RecordFrame(record) << QString::fromUtf8(quantity) << QString::fromUtf8(value);
        };
        // Integers (data fields 1-4, 6, 7), signed two's complement (type B), and the primary
        // VIF table's decimal exponents (EN 13757-3 table 10).
        row("8-bit -1 degC", "0165FF", "išorės temperatūra", "-0.01 °C");
        row("16-bit 0.1 degC", "025AF401", "tiekiamo srauto temperatūra", "50.0 °C");
        row("24-bit kW", "032E102700", "galia", "10000 kW");
        row("32-bit 10 Wh", "0404D2040000", "energija", "12.34 kWh");
        row("32-bit 10 MJ", "040F01000000", "energija", "0.01 GJ");
        row("48-bit 2^32 kWh", "0606000000000100", "energija", "4294967296 kWh");
        row("48-bit -2 kWh", "0606FEFFFFFFFFFF", "energija", "-2 kWh");
        row("64-bit largest", "0713FFFFFFFFFFFFFF7F", "tūris", "9223372036854775.807 m³");
        row("64-bit smallest", "07130000000000000080", "tūris", "-9223372036854775.808 m³");
        row("mass flow", "0253E803", "masės debitas", "1000 kg/h");
        row("volume flow per minute", "02426400", "tūrio debitas", "0.00100 m³/min");
        row("pressure", "0269E803", "slėgis", "10.00 bar");
        row("temperature difference", "0361D20400", "temperatūrų skirtumas", "12.34 K");
        row("on time, hours", "0422E8030000", "įjungimo laikas", "1000 h");
        row("operating time, days", "0227B400", "veikimo laikas", "180 d");
        row("averaging duration", "0171" "0F", "vidurkinimo trukmė", "15 min");
        row("HCA units", "026E2C01", "šilumos daliklio vienetai", "300");
        row("bus address", "017A08", "magistralės adresas", "8");
        // BCD (type A): an F in the top digit makes it negative, other digits A-F an error value.
        row("BCD 8 digits", "0C1378563412", "tūris", "12345.678 m³");
        row("BCD top digit 9", "0C1345230190", "tūris", "90012.345 m³");
        row("BCD negative (F top digit)", "0C13452301F0", "tūris", "-12.345 m³");
        row("BCD 12 digits", "0E03785634129000", "energija", "9012345678 Wh");
        row("BCD 2 digits", "09FD0899", "prieigos numeris", "99");
        row("BCD error digit", "0A5A2A01", "tiekiamo srauto temperatūra", "klaidos reikšmė (BCD 012A)");
        row("fabrication number", "0C7878563412", "gamyklinis numeris", "12345678");
        // 32-bit real (type H).
        row("real kW", "052E00004841", "galia", "12.5 kW");
        row("real degC", "055B0000A042", "tiekiamo srauto temperatūra", "80 °C");
        row("real NaN", "052B0000C07F", "galia", "NaN W");
        // Dates and times (EN 13757-3 annex A): types G, F, I, J.
        row("type G", "426C1F3C", "data", "2024-12-31");
        row("type G no date", "026C0000", "data", "2000-00-00 (tokios datos ar laiko nėra)");
        row("type G 30 February", "026C3E32", "data", "2025-02-30 (tokios datos ar laiko nėra)");
        row("type F, hundred year 1", "046D32371F15", "data ir laikas", "2008-05-31 23:50");
        row("type F, legacy year", "046D0A0C0F36", "data ir laikas", "2024-06-15 12:10");
        row("type F, summer time", "046D0A8C0F36", "data ir laikas", "2024-06-15 12:10 (vasaros laikas)");
        row("type F, IV set", "046D8A0C0F36", "data ir laikas",
            "2024-06-15 12:10 (skaitiklis pažymėjo negaliojančia)");
        row("type F, hour 25", "046D0A190F36", "data ir laikas", "2024-06-15 25:10 (tokios datos ar laiko nėra)");
        row("type F, year 99", "046D00006FC6", "data ir laikas", "1999-06-15 00:00");
        row("type I", "066D3822CC0F3618", "data ir laikas", "2024-06-15 12:34:56, savaitės diena 6, savaitė 24");
        row("type J", "036D38220C", "data ir laikas", "12:34:56");
        row("battery change (FD 70)", "04FD7032371F15", "baterijos keitimo data ir laikas", "2008-05-31 23:50");
        // Extension table FD (EN 13757-3 table 12).
        row("access number", "01FD082A", "prieigos numeris", "42");
        row("medium", "01FD0904", "terpė", "04 – šiluma (tūris matuojamas grąžinamame sraute)");
        row("manufacturer", "02FD0A2D2C", "gamintojas", "KAM");
        row("firmware version", "01FD0E12", "mikroprogramos versija", "18");
        row("error flags", "02FD170400", "klaidų požymiai", "0x0004");
        row("digital input", "01FD1B05", "skaitmeninis įėjimas", "0x05");
        row("baud rate", "02FD1C8025", "perdavimo sparta", "9600 Bd");
        row("volts", "02FD48E608", "įtampa", "227.8 V");
        row("amperes", "02FD59E803", "srovė", "1.000 A");
        row("reset counter", "02FD600300", "atstatymų skaitiklis", "3");
        row("credit", "04FD01E8030000", "kreditas", "10.00 valiutos vnt.");
        row("storage interval, months", "01FD2801", "įrašymo į atmintį intervalas", "1 mėn.");
        row("battery operating time, years", "01FD6F05", "baterijos veikimo laikas", "5 metai");
        row("dimensionless", "02FD3A0700", "bedimensis dydis", "7");
        // Extension table FB (EN 13757-3 table 14).
        row("FB energy 0.1 MWh", "04FB0039300000", "energija", "1234.5 MWh");
        row("FB energy GJ", "04FB0910270000", "energija", "10000 GJ");
        row("FB volume 100 m3", "02FB100500", "tūris", "500 m³");
        row("FB power 0.1 MW", "02FB282C01", "galia", "30.0 MW");
        row("FB flow temperature degF", "02FB594C1D", "tiekiamo srauto temperatūra", "75.00 °F");
        row("FB US gallons", "02FB230A00", "tūris", "10 US gal");
        // VIFE chains (combinable VIFEs, EN 13757-3 table 15): three VIFEs, each with the
        // extension bit until the last.
        row("VIFE chain of three", "0493BCFD3A64000000",
            "tūris; kaupiama tik neigiamos dalies absoliuti reikšmė; pritaikyta dauginamoji pataisa ×10^3; "
            "VIF nurodo nekoreguotą vienetą",
            "100 m³");
        row("correction factor 10^-2", "04AB74" "E8030000", "galia; pritaikyta dauginamoji pataisa ×10^-2",
            "10.00 W");
        row("per hour", "04AB2264000000", "galia; per valandą", "100 W");
        row("upper limit", "02AB48E803", "galia; viršutinė ribinė reikšmė", "1000 W");
        row("duration of an upper limit exceeding", "02AB5A0300",
            "galia; pirmojo viršutinės ribos peržengimo trukmė", "3 h");
        row("number of exceedings", "02AB490700", "galia; viršutinės ribos peržengimų skaičius", "7");
        row("date of the end of the last lower limit exceeding", "04AB4732371F15",
            "galia; paskutinio apatinės ribos peržengimo pabaigos data (ir laikas)", "2008-05-31 23:50");
        row("record error from the meter", "049315" "00000000",
            "tūris; įrašo klaida: duomenų nėra (neapibrėžta reikšmė)", "0.000 m³");
        row("future value", "04867E" "01000000", "energija; būsima reikšmė", "1 kWh");
        // Plain-text unit (VIF 7C), characters sent last first; manufacturer-specific VIF 7F/FF.
        row("plain-text unit", "027C03726162" "0A00", "tekstu nurodytas dydis", "10 bar");
        row("manufacturer VIF", "04FF0101020304", "gamintojo nustatytas dydis; gamintojo VIFE 01", "01 02 03 04");
        row("manufacturer VIFEs follow", "0493FF05" "01020304", "tūris; toliau gamintojo VIFE ir duomenys; gamintojo VIFE 05",
            "01 02 03 04");
        // Variable length data (LVAR): text, BCD, binary.
        row("LVAR text", "0DFD11056F6C6C6568", "vartotojas", "„hello“");
        row("LVAR negative BCD", "0D13D23412", "tūris", "-1.234 m³");
        row("LVAR binary", "0D13E2E803", "tūris", "1.000 m³");
        // Data field 0 and 8.
        row("no data", "0013", "tūris", "duomenų nėra");
        row("selection for readout", "0813", "tūris", "nuskaitymo pasirinkimas");
    }

    void records()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, quantity);
        QFETCH(QString, value);
        const Frame f = DecodeFrame(frame);
        QVERIFY2(f.FullyDecoded(), qPrintable(FrameText(f)));
        QCOMPARE(f.records.size(), size_t(1));
        const Record &r = f.records.front();
        QCOMPARE(r.length, int(frame.size()) - 9);
        QCOMPARE(RecordQuantityText(f, r), quantity);
        QCOMPARE(RecordValueText(f, r), value);
    }

    // Storage number, tariff and sub-unit gathered over several DIFEs; the function field.
    void dataInformation_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<qulonglong>("storage");
        QTest::addColumn<uint>("tariff");
        QTest::addColumn<int>("subUnit");
        QTest::addColumn<int>("function");
        QTest::newRow("plain") << RecordFrame("0413" "01000000") << 0ull << 0u << 0 << int(DataFunction::Instantaneous);
        QTest::newRow("storage 1 in the DIF") << RecordFrame("4413" "01000000") << 1ull << 0u << 0
                                              << int(DataFunction::Instantaneous);
        QTest::newRow("maximum") << RecordFrame("1413" "01000000") << 0ull << 0u << 0 << int(DataFunction::Maximum);
        QTest::newRow("minimum") << RecordFrame("2413" "01000000") << 0ull << 0u << 0 << int(DataFunction::Minimum);
        QTest::newRow("during error") << RecordFrame("3413" "01000000") << 0ull << 0u << 0
                                      << int(DataFunction::DuringError);
        // DIF C4: storage bit 1; DIFEs C1 (unit 1, storage 1), 92 (tariff 1, storage 2), 05
        // (storage 5): storage 1 + 1·2 + 2·32 + 5·512, tariff 1·4, sub-unit 1.
        QTest::newRow("three DIFEs") << RecordFrame("C4C19205" "13" "01000000") << 2627ull << 4u << 1
                                     << int(DataFunction::Instantaneous);
        // Ten DIFEs, the most the standard allows: storage bits up to 41, all set.
        QTest::newRow("ten DIFEs") << RecordFrame("C4" "FFFFFFFFFFFFFFFFFF7F" "13" "01000000")
                                   << ((1ull << 41) - 1) << ((1u << 20) - 1) << ((1 << 10) - 1)
                                   << int(DataFunction::Instantaneous);
    }

    void dataInformation()
    {
        QFETCH(QByteArray, frame);
        QFETCH(qulonglong, storage);
        QFETCH(uint, tariff);
        QFETCH(int, subUnit);
        QFETCH(int, function);
        const Frame f = DecodeFrame(frame);
        QVERIFY2(f.FullyDecoded(), qPrintable(FrameText(f)));
        QCOMPARE(f.records.size(), size_t(1));
        QCOMPARE(f.records[0].storage, storage);
        QCOMPARE(f.records[0].tariff, tariff);
        QCOMPARE(int(f.records[0].subUnit), subUnit);
        QCOMPARE(int(f.records[0].function), function);
    }

    // Special DIFs: idle fillers, global readout, manufacturer data to the end.
    void specialFunctions()
    {
        const Frame f = DecodeFrame(RecordFrame("2F2F" "0413" "01000000" "7F" "2F" "1F" "AABBCC"));
        QVERIFY2(f.FullyDecoded(), qPrintable(FrameText(f)));
        QCOMPARE(f.records.size(), size_t(5));
        QCOMPARE(f.records[0].kind, RecordKind::Filler);
        QCOMPARE(f.records[0].length, 2);
        QCOMPARE(f.records[1].kind, RecordKind::Data);
        QCOMPARE(f.records[2].kind, RecordKind::GlobalReadout);
        QCOMPARE(f.records[3].kind, RecordKind::Filler);
        QCOMPARE(f.records[4].kind, RecordKind::ManufacturerData);
        QVERIFY(f.records[4].moreFollows);
        QCOMPARE(RecordValueText(f, f.records[4]), QStringLiteral("AA BB CC"));
    }

    // Records that claim more than the frame holds, endless chains, unknown codes: each one
    // is a problem with its reason and bytes; what the decoder can still read it reads.
    void recordProblems_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("problem");
        QTest::addColumn<int>("records");          // records decoded (or partly decoded)
        QTest::addColumn<int>("problemOffset");    // from the frame's start
        auto pr = [](ProblemCode p) { return int(p); };
        QTest::newRow("data longer than the frame") << RecordFrame("0413" "01000000" "0413" "0102")
                                                    << pr(ProblemCode::RecordTruncated) << 1 << 13;
        QTest::newRow("8-byte integer with 3 bytes") << RecordFrame("0713" "010203")
                                                     << pr(ProblemCode::RecordTruncated) << 0 << 7;
        QTest::newRow("DIF extension at the end") << RecordFrame("84") << pr(ProblemCode::RecordTruncated) << 0 << 7;
        QTest::newRow("VIF missing") << RecordFrame("04") << pr(ProblemCode::RecordTruncated) << 0 << 7;
        QTest::newRow("VIFE chain to the end") << RecordFrame("0493BC") << pr(ProblemCode::RecordTruncated) << 0 << 7;
        QTest::newRow("eleven DIFEs") << RecordFrame("84" "8080808080808080808000" "13" "01000000")
                                      << pr(ProblemCode::TooManyDifes) << 0 << 7;
        QTest::newRow("endless DIFE chain") << RecordFrame("84" "80808080808080808080808080808080")
                                            << pr(ProblemCode::TooManyDifes) << 0 << 7;
        QTest::newRow("eleven VIFEs") << RecordFrame("04" "93" "A2A2A2A2A2A2A2A2A2A222" "01000000")
                                      << pr(ProblemCode::TooManyVifes) << 0 << 7;
        QTest::newRow("endless VIFE chain") << RecordFrame("04" "FD" "8888888888888888888888888888")
                                            << pr(ProblemCode::TooManyVifes) << 0 << 7;
        QTest::newRow("plain text longer than the frame") << RecordFrame("027C09726162")
                                                          << pr(ProblemCode::RecordTruncated) << 0 << 7;
        QTest::newRow("LVAR text longer than the frame") << RecordFrame("0DFD1109616263")
                                                         << pr(ProblemCode::RecordTruncated) << 0 << 7;
        QTest::newRow("reserved DIF") << RecordFrame("0413" "01000000" "3F" "0102") << pr(ProblemCode::ReservedDif)
                                      << 1 << 13;
        QTest::newRow("reserved LVAR") << RecordFrame("0D13F5010203") << pr(ProblemCode::LvarReserved) << 0 << 7;
        // These leave the record's length known: the next record is still read.
        QTest::newRow("unknown VIF") << RecordFrame("026F0100" "0413" "01000000") << pr(ProblemCode::UnknownVif)
                                     << 2 << 7;
        QTest::newRow("unknown FD code") << RecordFrame("02FD3B0100" "0413" "01000000")
                                         << pr(ProblemCode::UnknownVif) << 2 << 7;
        QTest::newRow("unknown FB code") << RecordFrame("02FB400100" "0413" "01000000")
                                         << pr(ProblemCode::UnknownVif) << 2 << 7;
        QTest::newRow("unknown VIFE") << RecordFrame("02933D0100" "0413" "01000000") << pr(ProblemCode::UnknownVife)
                                      << 2 << 7;
        QTest::newRow("FD without its code") << RecordFrame("027D0100" "0413" "01000000")
                                             << pr(ProblemCode::ExtensionTableEnds) << 2 << 7;
        QTest::newRow("date as a 32-bit value") << RecordFrame("046C01020304" "0413" "01000000")
                                                << pr(ProblemCode::DataFieldMismatch) << 2 << 7;
    }

    void recordProblems()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, problem);
        QFETCH(int, records);
        QFETCH(int, problemOffset);
        const Frame f = DecodeFrame(frame);
        QCOMPARE(f.kind, FrameKind::Long);
        QVERIFY(!f.FullyDecoded());
        QCOMPARE(int(f.problems.front().code), problem);
        QCOMPARE(f.problems.front().offset, problemOffset);
        QCOMPARE(int(f.records.size()), records);
        // Every byte of the data is in a record or a problem; nothing past the data.
        const int end = f.dataEnd;
        for (const Record &r : f.records)
            QVERIFY(r.offset >= f.dataOffset && r.offset + r.length <= end);
        for (const Problem &p : f.problems)
            QVERIFY(p.offset >= f.dataOffset && p.offset + p.length <= end);
        const QString text = FrameText(f);
        QVERIFY(text.contains(ProblemText(f.problems.front())));
    }

    // A CI 52 selection with a record after it (enhanced selection by fabrication number).
    void selection()
    {
        const Frame f = DecodeFrame(LongFrame(0x53, 0xFD, 0x52, Hex("7856FF12" "FFFF" "FF" "04" "0C78" "11223344")));
        QVERIFY2(f.FullyDecoded(), qPrintable(FrameText(f)));
        QCOMPARE(f.payload, PayloadKind::Selection);
        QCOMPARE(f.selection.medium, uint8_t(0x04));
        QCOMPARE(f.records.size(), size_t(1));
        QCOMPARE(f.records[0].quantity, Quantity::FabricationNumber);
        const QString text = FrameText(f);
        QVERIFY2(text.contains(QStringLiteral("Atrenkamas identifikavimo numeris: 12FF5678")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Atrenkamas gamintojas: bet koks")), qPrintable(text));
    }

    // Object actions in a master's records (SND_UD) read as actions, not as record errors.
    void objectAction()
    {
        const Frame f = DecodeFrame(LongFrame(0x53, 0x01, 0x51, Hex("0486" "07" "00000000")));
        QVERIFY2(f.FullyDecoded(), qPrintable(FrameText(f)));
        QCOMPARE(RecordQuantityText(f, f.records[0]), QStringLiteral("energija; veiksmas: išvalyti"));
    }

    void bcdDigits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<bool>("error");
        QTest::newRow("12345678") << Hex("78563412") << "12345678" << false << false;
        QTest::newRow("F top digit") << Hex("4523F1") << "12345" << true << false;
        QTest::newRow("F elsewhere") << Hex("4F23") << "234F" << false << true;
        QTest::newRow("A-E digits") << Hex("BA") << "BA" << false << true;
        QTest::newRow("all F") << Hex("FFFF") << "FFF" << true << true;
        QTest::newRow("none") << QByteArray() << "" << false << false;
    }

    void bcdDigits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, digits);
        QFETCH(bool, negative);
        QFETCH(bool, error);
        bool isNegative = false, isError = false;
        const auto span = std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                   size_t(bytes.size()));
        QCOMPARE(BcdDigits(span, &isNegative, &isError), digits);
        QCOMPARE(isNegative, negative);
        QCOMPARE(isError, error);
    }
};

QTEST_APPLESS_MAIN(MbusFrameTest)
#include "mbus_frame_test.moc"
