/*
 * Tests ConverterModel, a simulated converter that answers Modbus request PDUs, through a small
 * Converter harness that owns a hand-driven simulation clock and the model bound to it. Each test
 * builds a harness from a ConverterConfig (firmware version, seed, meter pool, timings), sends
 * read and write PDUs, moves the clock and checks registers. The registers cover settings, the
 * device clock, the meter list in two firmware-dependent layouts, search progress, current-value
 * blocks, the captured M-Bus telegram and statistics. Data-driven slots pair a _data function that
 * fills QTest rows with a body that fetches them, and the helpers turn register words back into
 * bytes, floats in a chosen byte order and block timestamps.
 */
#include <QtTest>

#include <cmath>
#include <memory>
#include <set>

#include "core/device_time.h"
#include "core/converter_registers.h"
#include "mbus/mbus_frame.h"
#include "mbus/mbus_text.h"
#include "model/converter_model.h"
#include "core/float_order.h"

namespace {

using Words = QList<uint16_t>;

// A converter on a clock the test moves, talked to with request PDUs as the front-ends do.
struct Converter {
    // The model is given &clock, so clock must be built first; the member order below (clock, then
    // model) guarantees that. The default power-up moment is the one whose device time the tests
    // write as 0x31C2ADF0.
    explicit Converter(ConverterConfig config = {},
                       QDateTime start = WallClock({2024, 6, 15}, {12, 34, 56}))
        : clock(start), model(config, &clock)
    {
    }

    // The registers read, or the exception code in *exception (0 when answered).
    Words Read(int start, int count, int *exception = nullptr)
    {
        // Every request goes to unit 1; the reply is turned into words, or into an exception code,
        // by Decode.
        const BackendReply reply = model.Process(1, ReadRequestPdu(uint16_t(start), uint16_t(count)));
        return Decode(reply, exception);
    }

    // 0 when answered, the exception code when refused, -1 when silent.
    int Write(int start, const Words &values)
    {
        // Register values go on the wire high byte first, as Modbus register data does: 0x01F5
        // becomes 0x01, 0xF5.
        QByteArray bytes;
        for (uint16_t v : values) {
            bytes.append(char(v >> 8));
            bytes.append(char(v & 0xFF));
        }
        // A Modbus exception reply sets bit 0x80 in the function code and carries the exception
        // code in its second byte; any other audible reply counts as accepted.
        const BackendReply reply = model.Process(1, WriteRequestPdu(uint16_t(start), bytes));
        if (reply.silent)
            return -1;
        if (uint8_t(reply.pdu.at(0)) & 0x80)
            return uint8_t(reply.pdu.at(1));
        return 0;
    }

    // Joins two registers high word first: words 0x31C2 and 0xADF0 give 0x31C2ADF0.
    uint32_t Long(int start)
    {
        const Words w = Read(start, 2);
        return uint32_t(w.at(0)) << 16 | w.at(1);
    }

    // Only the clock moves here; the model sees the new time when it next processes a request.
    void Advance(qint64 ms) { clock.AdvanceMs(ms); }

    // Sets *exception to -1 when silent, to the exception code when refused, else to 0. Answered
    // read replies carry the function code and a byte count before the data, so words start at
    // byte 2; an odd trailing byte is dropped by the i + 1 bound.
    static Words Decode(const BackendReply &reply, int *exception)
    {
        if (exception)
            *exception = reply.silent ? -1 : 0;
        if (reply.silent)
            return {};
        if (uint8_t(reply.pdu.at(0)) & 0x80) {
            if (exception)
                *exception = uint8_t(reply.pdu.at(1));
            return {};
        }
        Words words;
        for (int i = 2; i + 1 < reply.pdu.size(); i += 2)
            words.append(uint16_t(uint8_t(reply.pdu.at(i)) << 8 | uint8_t(reply.pdu.at(i + 1))));
        return words;
    }

    ManualSimClock clock;
    ConverterModel model;
};

// Builds a config that differs from the defaults only in its firmware version.
ConverterConfig Firmware(int major, int minor)
{
    ConverterConfig config;
    config.firmwareMajor = major;
    config.firmwareMinor = minor;
    return config;
}

// Flattens words into big-endian bytes; used for meter addresses, search selection masks and
// captured telegram bytes.
QByteArray AddressBytes(const Words &words)
{
    QByteArray bytes;
    for (uint16_t w : words) {
        bytes.append(char(w >> 8));
        bytes.append(char(w & 0xFF));
    }
    return bytes;
}

// A current-value block is 27 words: word 0 is the status, words 1..24 hold twelve floats two
// words each, and words 25..26 hold the read time. For k = 3 the float comes from words 7 and 8,
// and its four wire bytes are decoded with the given layout code.
std::array<float, 12> BlockValues(const Words &block, int code)
{
    std::array<float, 12> values{};
    for (int k = 0; k < 12; ++k) {
        const uint8_t bytes[4] = {uint8_t(block[1 + 2 * k] >> 8), uint8_t(block[1 + 2 * k]),
                                  uint8_t(block[2 + 2 * k] >> 8), uint8_t(block[2 + 2 * k])};
        values[std::size_t(k)] = FloatFromBytes(bytes, code);
    }
    return values;
}

// The read time sits in the last two words of a block, high word first.
uint32_t BlockTime(const Words &block)
{
    return uint32_t(block[25]) << 16 | block[26];
}

// True when both nibbles are decimal digits: 0x45 passes, 0x4A fails.
bool LooksLikeBcd(uint8_t byte)
{
    return (byte >> 4) <= 9 && (byte & 0xF) <= 9;
}

} // namespace

// Each private slot is one QtTest test; a slot named with _data supplies the rows for the slot of
// the same name.
class ConverterModelTest : public QObject {
    Q_OBJECT

private slots:
    // Register 600 holds the firmware version (default reads as 0x0205) and 601..602 the factory
    // number, high word first.
    void settingsReadAsConfigured()
    {
        ConverterConfig config;
        config.factoryNumber = 0x89ABCDEF;
        config.modbusAddress = 7;
        Converter c(config);
        QCOMPARE(c.Read(600, 3), (Words{0x0205, 0x89AB, 0xCDEF}));
        // Registers 500..502 are the Modbus address, poll period and pause; the defaults read back
        // as 60 and 2 for the last two.
        QCOMPARE(c.Read(500, 3), (Words{7, 60, 2}));
        QCOMPARE(c.model.ModbusAddress(), uint8_t(7));
        // The float layout register 657 starts at 0, and the speed/parity pair and register 531
        // are readable.
        QCOMPARE(c.Read(657, 1), Words{0});
        QCOMPARE(c.Read(620, 2).size(), 2);
        QCOMPARE(c.Read(531, 1).size(), 1);
    }

    // The version register holds the major number in the high byte and the two minor digits as BCD
    // in the low byte: "1.4" is taken as 1.40 and gives 0x0140, "10.50" gives 0x0A for the major
    // and 0x50 for the minor.
    void versionIsMajorAndBcdMinor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("2.05") << "2.05" << 0x0205;
        QTest::newRow("1.99") << "1.99" << 0x0199;
        QTest::newRow("1.4 is 1.40") << "1.4" << 0x0140;
        QTest::newRow("10.50") << "10.50" << 0x0A50;
    }

    void versionIsMajorAndBcdMinor()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        ConverterConfig config;
        QVERIFY(ParseFirmwareVersion(text, &config.firmwareMajor, &config.firmwareMinor));
        Converter c(config);
        QCOMPARE(c.Read(600, 1), Words{uint16_t(expected)});
    }

    // Refused: empty text, no minor part, a trailing dot, three minor digits, a non-digit major, a
    // major above 255, and a comma as separator.
    void rejectsBadVersionTexts()
    {
        int major = 0, minor = 0;
        for (const char *text : {"", "2", "2.", "2.005", "x.05", "256.00", "2,05"})
            QVERIFY2(!ParseFirmwareVersion(QString::fromLatin1(text), &major, &minor), text);
    }

    // Boundary values that must be accepted and read back unchanged, written as one or two
    // registers.
    void acceptedWritesReadBack_data()
    {
        QTest::addColumn<int>("reg");
        QTest::addColumn<Words>("values");
        QTest::newRow("address 255") << 500 << Words{255};
        QTest::newRow("poll times") << 501 << Words{28800, 20};
        QTest::newRow("restart period 0") << 531 << Words{0};
        // Speed at 620 and parity at 621 are written together in one request.
        QTest::newRow("speed and even parity") << 620 << Words{5, 3};
        QTest::newRow("odd parity") << 621 << Words{1};
        QTest::newRow("float layout 3") << 657 << Words{3};
        QTest::newRow("restart period max") << 531 << Words{30000};
    }

    void acceptedWritesReadBack()
    {
        QFETCH(int, reg);
        QFETCH(Words, values);
        Converter c;
        QCOMPARE(c.Write(reg, values), 0);
        QCOMPARE(c.Read(reg, int(values.size())), values);
    }

    // What the converter refuses, with which exception, on which firmware.
    void refusesWhatTheDeviceRefuses_data()
    {
        // Expected codes follow Modbus: 1 for an unknown function, 2 for an address outside the
        // map, 3 for a value or request shape the device refuses.
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QByteArray>("pdu");
        QTest::addColumn<int>("exception");
        // w builds a function 16 write of the given words, r a function 3 read of a register
        // count.
        auto w = [](int start, Words values) { return WriteRequestPdu(uint16_t(start), AddressBytes(values)); };
        auto r = [](int start, int count) { return ReadRequestPdu(uint16_t(start), uint16_t(count)); };
        QTest::newRow("address 0") << "2.05" << w(500, {0}) << 3;
        QTest::newRow("address 256") << "2.05" << w(500, {256}) << 3;
        QTest::newRow("poll period 0") << "2.05" << w(501, {0, 5}) << 3;
        QTest::newRow("poll period 28801") << "2.05" << w(501, {28801}) << 3;
        QTest::newRow("pause 21") << "2.05" << w(502, {21}) << 3;
        QTest::newRow("pause 0") << "2.05" << w(502, {0}) << 3;
        QTest::newRow("restart period 30001") << "2.05" << w(531, {30001}) << 3;
        QTest::newRow("speed 6") << "2.05" << w(620, {6}) << 3;
        QTest::newRow("parity 2") << "2.05" << w(621, {2}) << 3;
        QTest::newRow("float layout 4") << "2.05" << w(657, {4}) << 3;
        // The restart register 99 takes 6103 (see the restart test) but refuses other values such
        // as 6104.
        QTest::newRow("restart with 6104") << "2.05" << w(99, {6104}) << 3;
        QTest::newRow("search start with 1") << "2.05" << w(16000, {1}) << 3;
        QTest::newRow("adopt with 1") << "2.05" << w(19000, {1}) << 3;
        // The meter count is capped by the slot count of the layout: 250 at 21000 on 2.05, 100 at
        // 1000 on 1.40.
        QTest::newRow("count above 250 slots") << "2.05" << w(21000, {251}) << 3;
        QTest::newRow("count above 100 slots") << "1.40" << w(1000, {101}) << 3;
        // The clock at 75..76 can only be set by writing both registers together.
        QTest::newRow("clock high word only") << "2.05" << w(75, {0x31C2}) << 3;
        QTest::newRow("clock low word only") << "2.05" << w(76, {0xADF0}) << 3;
        QTest::newRow("version is read-only") << "2.05" << w(600, {0x0300}) << 2;
        QTest::newRow("factory number is read-only") << "2.05" << w(601, {0, 1}) << 2;
        QTest::newRow("current values are read-only") << "2.05" << w(5000, {0xFFFF}) << 2;
        QTest::newRow("statistics are read-only") << "2.05" << w(50000, {0, 0}) << 2;
        QTest::newRow("found count is read-only") << "2.05" << w(17000, {3}) << 2;
        // A range that reaches an unmapped register is refused with code 2 even when the values
        // inside the map would be valid.
        QTest::newRow("write straddles into 503") << "2.05" << w(501, {10, 5, 1}) << 2;
        QTest::newRow("read straddles into 503") << "2.05" << r(500, 4) << 2;
        QTest::newRow("read straddles into 74") << "2.05" << r(74, 3) << 2;
        QTest::newRow("unmapped 0") << "2.05" << r(0, 1) << 2;
        QTest::newRow("unmapped 65535") << "2.05" << r(65535, 1) << 2;
        QTest::newRow("no 657 below 1.50") << "1.40" << r(657, 1) << 2;
        QTest::newRow("no 657 write below 1.50") << "1.40" << w(657, {0}) << 2;
        QTest::newRow("first layout absent on 2.05") << "2.05" << r(1000, 1) << 2;
        QTest::newRow("first adopt absent on 2.05") << "2.05" << w(18000, {0}) << 2;
        QTest::newRow("second layout absent on 1.99") << "1.99" << r(21000, 1) << 2;
        // Second-layout addresses span 21001..22000 (250 slots of 4 registers); 21961 with 41
        // registers reaches 22001. In the first layout 1001..1400 is the range, and 1321 with 81
        // reaches 1401.
        QTest::newRow("gap after 250 addresses") << "2.05" << r(21961, 41) << 2;
        QTest::newRow("gap after 100 addresses") << "1.40" << r(1321, 81) << 2;
        // Blocks span 5000..11749 (250 blocks of 27); the read touches 11750.
        QTest::newRow("past the 250th block") << "2.05" << r(11749, 2) << 2;
        // The capture area ends at 13150: the length register 13000 plus 150 data registers.
        QTest::newRow("past the capture area") << "2.05" << r(13150, 2) << 2;
        // The search area is 16000..16013; the read touches 16014.
        QTest::newRow("past the search block") << "2.05" << r(16013, 2) << 2;
        // The statistics are 50000..50005, three two-register counters; the read touches 50006.
        QTest::newRow("past the statistics") << "2.05" << r(50004, 3) << 2;
        // Read counts of 1..125 and write counts up to 123 are taken, as Modbus allows; 126, 0 and
        // 124 are out of range.
        QTest::newRow("read of 126") << "2.05" << r(5000, 126) << 3;
        QTest::newRow("read of 0") << "2.05" << r(500, 0) << 3;
        QTest::newRow("write of 124") << "2.05" << w(21001, Words(124, 0)) << 3;
        // A function 16 write of one register to 500 whose byte count says 4 while two data bytes
        // follow.
        QTest::newRow("byte count wrong") << "2.05" << QByteArray::fromHex("1001f4000104000a") << 3;
        // Functions 4 and 6 are unknown by default; 6 is only taken with acceptWriteSingle.
        QTest::newRow("function 4") << "2.05" << QByteArray::fromHex("0401f40001") << 1;
        QTest::newRow("function 6") << "2.05" << QByteArray::fromHex("0601f40005") << 1;
    }

    // Every row must give exactly two bytes: the request function code with 0x80 set, then the
    // expected code. The settings at 500..502 are compared before and after so a refused write
    // shows no side effect.
    void refusesWhatTheDeviceRefuses()
    {
        QFETCH(QString, firmware);
        QFETCH(QByteArray, pdu);
        QFETCH(int, exception);
        ConverterConfig config;
        QVERIFY(ParseFirmwareVersion(firmware, &config.firmwareMajor, &config.firmwareMinor));
        Converter c(config);
        const Words before = c.Read(500, 3);
        const BackendReply reply = c.model.Process(1, pdu);
        QVERIFY(!reply.silent);
        QCOMPARE(reply.pdu.size(), 2);
        QCOMPARE(uint8_t(reply.pdu.at(0)), uint8_t(pdu.at(0) | 0x80));
        QCOMPARE(int(uint8_t(reply.pdu.at(1))), exception);
        QCOMPARE(c.Read(500, 3), before);   // a refused write changes nothing
    }

    // Function 6 only where asked for, and then exactly as a one-register function 16.
    void writeSingleRegisterWhenTaken()
    {
        ConverterConfig config;
        config.acceptWriteSingle = true;
        Converter c(config);
        // Function 6 to register 0x01F5 (501) with value 0x001E (30); success echoes the request
        // unchanged.
        const QByteArray write = QByteArray::fromHex("0601f5001e");
        QCOMPARE(c.model.Process(1, write).pdu, write);
        QCOMPARE(c.Read(501, 1), Words{30});
        // A poll period of 0 is refused with 3, a write to the read-only version register 600 with
        // 2, and a PDU cut short after the register with 3.
        QCOMPARE(c.model.Process(1, QByteArray::fromHex("0601f50000")).pdu, QByteArray::fromHex("8603"));
        QCOMPARE(c.model.Process(1, QByteArray::fromHex("0602580300")).pdu, QByteArray::fromHex("8602"));
        QCOMPARE(c.model.Process(1, QByteArray::fromHex("0601f5")).pdu, QByteArray::fromHex("8603"));
        // Writing 0 to 0x3E80 (16000) starts a search, as a function 16 write there does.
        QCOMPARE(c.model.Process(1, QByteArray::fromHex("063e800000")).pdu, QByteArray::fromHex("063e800000"));
        QCOMPARE(c.model.SearchState(), 1);
    }

    // Each read ends exactly on the last register of an area: blocks end at 11749, capture at
    // 13150 (read as 125 plus 25), search at 16013, the last found slot at 17997..18000,
    // statistics at 50005; register 99 is readable too.
    void edgesOfTheMapAreReadable()
    {
        Converter c;
        int exception = -2;
        c.Read(11749 - 124, 125, &exception);
        QCOMPARE(exception, 0);
        c.Read(13001, 125, &exception);
        QCOMPARE(exception, 0);
        c.Read(13126, 25, &exception);
        QCOMPARE(exception, 0);
        c.Read(16000, 14, &exception);
        QCOMPARE(exception, 0);
        c.Read(17001 + 4 * 249, 4, &exception);
        QCOMPARE(exception, 0);
        c.Read(50000, 6, &exception);
        QCOMPARE(exception, 0);
        c.Read(99, 1, &exception);
        QCOMPARE(exception, 0);
    }

    // The poll period 120 alone is valid, but pause 21 is not, so the whole write is refused and
    // neither register changes.
    void refusedMultiRegisterWriteChangesNothing()
    {
        Converter c;
        QCOMPARE(c.Write(501, {120, 21}), 3);
        QCOMPARE(c.Read(501, 2), (Words{60, 2}));
    }

    // The clock starts from the host's wall clock, counts in the converter's calendar and ticks
    // with the simulation clock; a write of both registers sets it.
    void clockCountsInTheConverterCalendar_data()
    {
        // Device time counts seconds from 1998-01-01 00:00:00, so that row gives 0. 2000-02-29 is
        // 365 + 365 + 31 + 28 = 789 days later, 789 × 86400 = 68169600, and one second past its
        // last second gives 790 days, 68256000.
        QTest::addColumn<QDateTime>("powerUp");
        QTest::addColumn<qint64>("advanceMs");
        QTest::addColumn<uint>("expected");
        QTest::newRow("1998-01-01") << WallClock({1998, 1, 1}, {0, 0, 0}) << 0ll << 0u;
        QTest::newRow("2000-02-29") << WallClock({2000, 2, 29}, {0, 0, 0}) << 0ll << 68169600u;
        QTest::newRow("into 2000-03-01") << WallClock({2000, 2, 29}, {23, 59, 59}) << 1000ll
                                         << 68256000u;
        // 61.9 s of simulation adds only 61 to the register, so partial seconds are dropped.
        QTest::newRow("2024-06-15 12:34:56 plus 61.9 s")
            << WallClock({2024, 6, 15}, {12, 34, 56}) << 61900ll << 0x31C2ADF0u + 61;
        // The converter has a 2100-02-29 that the host calendar lacks: a day more to March.
        QTest::newRow("through the converter's 2100-02-29")
            << WallClock({2100, 2, 28}, {0, 0, 0}) << 2 * 86400000ll
            << DateTimeToDeviceTime(WallClock({2100, 3, 1}, {0, 0, 0}));
    }

    void clockCountsInTheConverterCalendar()
    {
        QFETCH(QDateTime, powerUp);
        QFETCH(qint64, advanceMs);
        QFETCH(uint, expected);
        Converter c({}, powerUp);
        c.Advance(advanceMs);
        QCOMPARE(c.Long(75), expected);
    }

    // Device time for 2100-02-28 23:59:30 plus 30 s lands on the converter's 2100-02-29, a day the
    // host calendar cannot express, so it is built in device seconds.
    void clockIsSetByWritingBothRegisters()
    {
        Converter c;
        const uint32_t leapDay2100 = DateTimeToDeviceTime(WallClock({2100, 2, 28}, {23, 59, 30})) + 30;
        QCOMPARE(c.Write(75, {uint16_t(leapDay2100 >> 16), uint16_t(leapDay2100)}), 0);
        QCOMPARE(c.Long(75), leapDay2100);
        // 3.5 s later the clock shows 3 more seconds.
        c.Advance(3500);
        QCOMPARE(c.Long(75), leapDay2100 + 3);
        // The meters' read times follow the new clock.
        c.Advance(120000);
        const Words block = c.Read(5000, 27);
        QCOMPARE(block[0], uint16_t(0xFFFF));
        // 3.5 s plus 120 s have passed since the write, so a meter read since then has a time
        // between the written value and 124 s after it.
        QVERIFY(BlockTime(block) >= leapDay2100 && BlockTime(block) <= leapDay2100 + 124);
    }

    void restartAnswersThenStaysSilentThenRecovers()
    {
        ConverterConfig config;
        config.restartSilenceMs = 3000;
        config.searchSeconds = 10;
        Converter c(config);
        // Poll period 30 and pause 3, then a search is started; with searchSeconds 10 it is
        // finished (state 2) 200 s later.
        QCOMPARE(c.Write(501, {30, 3}), 0);
        QCOMPARE(c.Write(16000, {0}), 0);
        c.Advance(200000);
        QCOMPARE(c.Read(16000, 1), Words{2});
        const uint32_t okBefore = c.Long(50000);
        QVERIFY(okBefore > 0);

        // Writing 6103 to register 99 is answered, and then the converter stays silent for
        // restartSilenceMs.
        QCOMPARE(c.Write(99, {6103}), 0);
        QVERIFY(c.model.Restarting());
        int exception = 0;
        c.Read(500, 1, &exception);
        QCOMPARE(exception, -1);
        // A write during the silence gets no reply and, as the later read of 500 shows, is not
        // applied.
        QCOMPARE(c.Write(500, {9}), -1);
        // 2999 ms in it is still silent; the 3000th ms ends the restart.
        c.Advance(2999);
        c.Read(600, 1, &exception);
        QCOMPARE(exception, -1);

        c.Advance(1);
        QVERIFY(!c.model.Restarting());
        QCOMPARE(c.Read(500, 3), (Words{1, 30, 3}));   // settings kept, the silent write lost
        QCOMPARE(c.Read(16000, 1), Words{0});          // search state back to 0
        QCOMPARE(c.Read(17000, 1), Words{0});
        QVERIFY(c.Long(50000) < okBefore);             // statistics restarted
        QCOMPARE(c.Read(21000, 1), Words{6});          // the list is kept
        c.Advance(60000);
        QVERIFY(c.Long(50000) > 0);                    // and polling goes on
    }

    // Start, progress with its selection masks and growing found count, the end with the found
    // meters, and adoption into the list of the layout.
    void searchRunsAndItsFindsAreAdopted_data()
    {
        // pool is how many meters the search finds, layout picks the meter list, and adopted is
        // pool capped by the slots of that layout (130 into 100 keeps 100).
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("pool");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("adopted");
        QTest::newRow("second layout") << "2.05" << 12 << 2 << 12;
        QTest::newRow("first layout") << "1.40" << 12 << 1 << 12;
        QTest::newRow("first layout, more found than slots") << "1.99" << 130 << 1 << 100;
    }

    void searchRunsAndItsFindsAreAdopted()
    {
        QFETCH(QString, firmware);
        QFETCH(int, pool);
        QFETCH(int, layout);
        QFETCH(int, adopted);
        // The register addresses come from the layout tables, so the same body runs on both
        // firmware families.
        const MeterListLayout &list = layout == 2 ? SecondMeterListLayout : FirstMeterListLayout;
        const int countReg = list.count;
        const int addressReg = list.addresses;
        const int indexReg = list.indexes;
        const int adoptReg = list.adopt;
        ConverterConfig config;
        QVERIFY(ParseFirmwareVersion(firmware, &config.firmwareMajor, &config.firmwareMinor));
        config.meterPool = pool;
        config.initialMeters = 3;
        config.searchSeconds = 20;
        Converter c(config);
        // Before any search, all 14 search registers read 0.
        QCOMPARE(c.Read(16000, 14), Words(14, 0));

        // Adopting before a search has finished does nothing.
        QCOMPARE(c.Write(adoptReg, {0}), 0);
        QCOMPARE(c.Read(countReg, 1), Words{3});

        // With searchSeconds 20, 19 one-second steps stay inside the run. Each step requires: low
        // byte of word 0 is 1 while running, word 1 is a position that never falls and stays at
        // most 250, words 2..9 are 0, and words 10..13 carry an 8-byte selection mask.
        QCOMPARE(c.Write(16000, {0}), 0);
        int lastPosition = -1;
        int lastFound = 0;
        std::set<QByteArray> commands;
        for (int step = 0; step < 19; ++step) {
            const Words progress = c.Read(16000, 14);
            QCOMPARE(progress[0] & 0xFF, 1);
            QVERIFY(progress[1] >= lastPosition && progress[1] <= 250);
            lastPosition = progress[1];
            for (int i = 2; i < 10; ++i)
                QCOMPARE(progress[i], uint16_t(0));
            const QByteArray command = AddressBytes(progress.mid(10, 4));
            // A selection mask: serial digits, then wildcards; any maker, version and medium.
            QCOMPARE(command.mid(4), QByteArray(4, char(0xFF)));
            QVERIFY(command.startsWith(char(0xFF)));
            commands.insert(command);
            // The found count at 17000 may only grow during the run.
            const int found = c.Read(17000, 1)[0];
            QVERIFY(found >= lastFound);
            lastFound = found;
            c.Advance(1000);
        }
        QVERIFY(lastPosition > 200);
        QVERIFY(commands.size() > 5);
        QVERIFY(lastFound > 0);
        QCOMPARE(c.model.SearchState(), 1);
        // At 19 s the search still runs, so adopting leaves the list count at the initial 3.
        QVERIFY(c.Write(adoptReg, {0}) == 0 && c.Read(countReg, 1) == Words{3});   // still running

        // At 20 s the search state reads 2, the rest of the search area is cleared, and the found
        // count equals the pool.
        c.Advance(1000);
        QCOMPARE(c.Read(16000, 1), Words{2});
        QCOMPARE(c.Read(16001, 13), Words(13, 0));
        const int found = c.Read(17000, 1)[0];
        QCOMPARE(found, pool);
        QByteArray foundBytes;
        // Found meters sit at 17001 with 4 registers (8 bytes) each; the first four bytes are BCD
        // digits and the last byte is 0x04 or 0x0C.
        for (int b = 0; b < found; b += 20) {   // chunks of 20 meters, as the tool reads them
            const int n = std::min(20, found - b);
            foundBytes += AddressBytes(c.Read(17001 + 4 * b, 4 * n));
        }
        std::set<QByteArray> distinct;
        for (int k = 0; k < found; ++k) {
            const QByteArray a = foundBytes.mid(8 * k, 8);
            distinct.insert(a);
            for (int i = 0; i < 4; ++i)
                QVERIFY2(LooksLikeBcd(uint8_t(a[i])), a.toHex().constData());
            QVERIFY(a[7] == char(0x04) || a[7] == char(0x0C));   // heat
        }
        QCOMPARE(int(distinct.size()), found);
        // The slot just past the last found meter reads as zeros.
        QCOMPARE(c.Read(17001 + 4 * found, 4), Words(4, 0));

        // Adopting after the search copies the found addresses into the list in order, up to the
        // slot count, and sets the indexes to 0..adopted-1.
        QCOMPARE(c.Write(adoptReg, {0}), 0);
        QCOMPARE(c.Read(countReg, 1), Words{uint16_t(adopted)});
        QByteArray listBytes;
        for (int b = 0; b < adopted; b += 20)
            listBytes += AddressBytes(c.Read(addressReg + 4 * b, 4 * std::min(20, adopted - b)));
        QCOMPARE(listBytes, foundBytes.left(8 * adopted));
        Words indexes;
        // Indexes are one register per slot and are read 50 at a time.
        for (int s = 0; s < adopted; s += 50)
            indexes += c.Read(indexReg + s, std::min(50, adopted - s));
        for (int k = 0; k < adopted; ++k)
            QCOMPARE(indexes[k], uint16_t(k));
    }

    // The tool's chunks over the whole slot range, both ways.
    void listTransfersInTheToolsChunks_data()
    {
        // Second layout: 250 slots, count 21000, addresses from 21001, indexes from 23000. First
        // layout: 100 slots at 1000, 1001 and 1500.
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("countReg");
        QTest::addColumn<int>("addressReg");
        QTest::addColumn<int>("indexReg");
        QTest::addColumn<int>("slotCount");
        QTest::newRow("second layout") << "2.05" << 21000 << 21001 << 23000 << 250;
        QTest::newRow("first layout") << "1.40" << 1000 << 1001 << 1500 << 100;
    }

    void listTransfersInTheToolsChunks()
    {
        QFETCH(QString, firmware);
        QFETCH(int, countReg);
        QFETCH(int, addressReg);
        QFETCH(int, indexReg);
        QFETCH(int, slotCount);
        ConverterConfig config;
        QVERIFY(ParseFirmwareVersion(firmware, &config.firmwareMajor, &config.firmwareMinor));
        Converter c(config);
        QCOMPARE(c.model.MeterSlots(), slotCount);

        // Initial list: six meters with plausible addresses and indexes 0..5, empty slots after.
        QCOMPARE(c.Read(countReg, 1), Words{6});
        QByteArray addresses;
        // Chunks of 20 meters are 80 registers, inside the 125-register read limit.
        for (int b = 0; b < slotCount; b += 20)
            addresses += AddressBytes(c.Read(addressReg + 4 * b, 4 * std::min(20, slotCount - b)));
        QCOMPARE(addresses.size(), 8 * slotCount);
        std::set<int> makers;
        for (int i = 0; i < 6; ++i) {
            const QByteArray a = addresses.mid(8 * i, 8);
            for (int k = 0; k < 4; ++k)
                QVERIFY(LooksLikeBcd(uint8_t(a[k])));
            // Byte 3 of each initial address is non-zero, and bytes 4..5 read low byte first must
            // give at least two different values across the six meters.
            QVERIFY(a[3] != 0);
            makers.insert(uint8_t(a[4]) | uint8_t(a[5]) << 8);
        }
        QVERIFY(makers.size() >= 2);
        QCOMPARE(addresses.mid(48), QByteArray(8 * slotCount - 48, 0));
        const Words indexes = slotCount > 100 ? c.Read(indexReg, 50) : c.Read(indexReg, 100);
        // The seventh slot is empty, so its index reads 0.
        QCOMPARE(indexes.mid(0, 7), (Words{0, 1, 2, 3, 4, 5, 0}));

        // Write 45 meters as the tool does: count, addresses 80/80/20, one index chunk of 45.
        Words newAddresses, newIndexes;
        // 45 meters need 180 address registers, written as 80, 80 and 20 because a write takes at
        // most 123 registers.
        for (int i = 0; i < 45; ++i) {
            newAddresses += Words{uint16_t(0x1000 + i), 0x5612, 0x2D2C, 0x1B04};
            newIndexes += uint16_t(300 + i);
        }
        QCOMPARE(c.Write(countReg, {45}), 0);
        QCOMPARE(c.Write(addressReg, newAddresses.mid(0, 80)), 0);
        QCOMPARE(c.Write(addressReg + 80, newAddresses.mid(80, 80)), 0);
        QCOMPARE(c.Write(addressReg + 160, newAddresses.mid(160, 20)), 0);
        QCOMPARE(c.Write(indexReg, newIndexes), 0);
        QCOMPARE(c.Read(countReg, 1), Words{45});
        Words readBack;
        for (int b = 0; b < 45; b += 20)
            readBack += c.Read(addressReg + 4 * b, 4 * std::min(20, 45 - b));
        QCOMPARE(readBack, newAddresses);
        QCOMPARE(c.Read(indexReg, 45), newIndexes);
        // Odd chunks work too: registers are registers.
        QCOMPARE(c.Write(addressReg + 3, {0xAAAA, 0xBBBB}), 0);
        QCOMPARE(c.Read(addressReg + 2, 4), (Words{0x2D2C, 0xAAAA, 0xBBBB, 0x5612}));
        // The very last address register is writable, and a count equal to the slot count is
        // accepted.
        QCOMPARE(c.Write(addressReg + 4 * slotCount - 1, {0x0102}), 0);
        QCOMPARE(c.Read(addressReg + 4 * slotCount - 1, 1), Words{0x0102});
        QCOMPARE(c.Write(countReg, {uint16_t(slotCount)}), 0);
    }

    void currentValuesFollowThePollSchedule()
    {
        Converter c;   // six meters, poll period 60 s, pause 2 s; the fifth is silent
        // At power-up only the first meter has been read.
        QCOMPARE(c.Read(5000, 1), Words{0xFFFF});
        QCOMPARE(c.Read(5027, 1), Words{0x0000});
        // By 10.5 s all six meters have been tried in turn, meter i at start + 2 × i because of
        // the 2 s pause.
        c.Advance(10500);
        Words blocks[6];
        for (int i = 0; i < 6; ++i)
            blocks[i] = c.Read(5000 + 27 * i, 27);
        const uint32_t start = 0x31C2ADF0u;
        for (int i : {0, 1, 2, 3, 5}) {
            QCOMPARE(blocks[i][0], uint16_t(0xFFFF));
            QCOMPARE(BlockTime(blocks[i]), start + 2 * i);   // one after another, 2 s apart
        }
        // A silent meter gets status 0xFFFE, its try time, and 24 zero value words.
        QCOMPARE(blocks[4][0], uint16_t(0xFFFE));              // tried, never answered
        QCOMPARE(BlockTime(blocks[4]), start + 8);
        QCOMPARE(blocks[4].mid(1, 24), Words(24, 0));

        // Layout code 0 matches the default of register 657.
        const auto v = BlockValues(blocks[1], 0);
        QVERIFY(v[0] > 1000 && v[2] > 10);                     // energy, volume
        QVERIFY(v[4] > 0 && v[4] < 100);                       // power, kW
        QCOMPARE(v[5], 0.0f);                                  // no second circuit
        QVERIFY(v[6] > 0 && v[6] < 20);                        // flow, m3/h
        QCOMPARE(v[7], 0.0f);
        QVERIFY(v[8] >= 60 && v[8] <= 90);                     // supply
        QVERIFY(v[9] >= 30 && v[9] <= 50);                     // return
        QVERIFY(v[10] > 1000);                                 // operating hours

        // Nothing changes until the meter is read again, one period later.
        c.Advance(40000);
        QCOMPARE(c.Read(5027, 27), blocks[1]);
        c.Advance(12000);
        const Words next = c.Read(5027, 27);
        QCOMPARE(BlockTime(next), start + 62);
        const auto w = BlockValues(next, 0);
        QVERIFY(w[0] > v[0]);                                  // energy grows
        QVERIFY(w[2] > v[2]);
        QVERIFY(w[8] != v[8]);                                 // temperatures wander

        // Beyond the count, status 0 and zeros up to the 250th block.
        QCOMPARE(c.Read(5000 + 27 * 6, 27), Words(27, 0));
        QCOMPARE(c.Read(5000 + 27 * 249, 27), Words(27, 0));
    }

    // Register 657 changes only the byte order of the floats: decoding each block with the code
    // just written gives the reference, while decoding codes 1..3 as code 0 must not.
    void currentValuesTakeTheFloatLayout()
    {
        Converter c;
        c.Advance(100);
        const auto reference = BlockValues(c.Read(5000, 27), 0);
        for (int code = 0; code < 4; ++code) {
            QCOMPARE(c.Write(657, {uint16_t(code)}), 0);
            const Words block = c.Read(5000, 27);
            QCOMPARE(BlockValues(block, code), reference);
            if (code != 0)
                QVERIFY(BlockValues(block, 0) != reference);
        }
    }

    // Firmware 1.40 has no register 657, and its floats decode with code 0.
    void firmwareWithoutLayoutRegisterSendsBigEndian()
    {
        Converter c(Firmware(1, 40));
        const Words block = c.Read(5000, 27);
        QCOMPARE(block[0], uint16_t(0xFFFF));
        const auto v = BlockValues(block, 0);
        QVERIFY(v[8] >= 60 && v[8] <= 90);
    }

    // Poll period 1 with pause 5 makes one meter every 5 s, so meter 3 is read at written + 15 and
    // meter 0 again at written + 30.
    void pollTimesShapeTheSchedule()
    {
        Converter c;
        QCOMPARE(c.Write(501, {1, 5}), 0);   // a round is then 6 meters x 5 s
        const uint32_t written = c.Long(75);
        c.Advance(31000);
        QCOMPARE(BlockTime(c.Read(5000 + 27 * 3, 27)), written + 15);
        QCOMPARE(BlockTime(c.Read(5000, 27)), written + 30);
        // After the count drops to 2, block 3 reads status 0.
        QCOMPARE(c.Write(21000, {2}), 0);    // fewer meters: the rest read as empty blocks
        QCOMPARE(c.Read(5000 + 27 * 3, 1), Words{0});
    }

    void statisticsGrowAsMetersArePolled()
    {
        Converter c;
        // Period 1 with pause 1 gives a round of six meters every 6 s; 6 × 60 × 1000 - 1 ms stops
        // just before the 61st round.
        QCOMPARE(c.Write(501, {1, 1}), 0);   // a round every 6 s
        c.Advance(6 * 60 * 1000 - 1);        // 60 rounds
        // The counters sit at 50000 (answered), 50002 (errors) and 50004 (missing), two registers
        // each.
        const uint32_t ok = c.Long(50000), errors = c.Long(50002), missing = c.Long(50004);
        // Counted so far: the first meter at power-up plus 60 rounds of 6 meters from the
        // write on (the write restarts the round).
        QCOMPARE(ok + errors + missing, 1u + 360u);
        // The silent fifth meter adds one missing read to each of the 60 rounds.
        QCOMPARE(missing, 60u);              // the silent fifth meter
        QVERIFY(errors >= 10 && errors <= 20);
        c.Advance(60000);
        QVERIFY(c.Long(50000) > ok);
        QVERIFY(c.Long(50004) > missing);
    }

    // Register 13000 holds the telegram length in bytes and 13001..13150 up to 300 bytes, read as
    // 125 plus 25 registers; bytes past the length must be zero.
    void captureHoldsTheLastTelegram()
    {
        Converter c;
        QCOMPARE(c.Write(501, {1, 1}), 0);
        std::set<int> lengths;
        bool odd = false, even = false;
        QByteArray previous;
        int changes = 0;
        for (int step = 0; step < 40; ++step) {
            c.Advance(1000);
            const int length = c.Read(13000, 1)[0];
            QVERIFY2(length >= 20 && length <= 120, qPrintable(QString::number(length)));
            const Words words = c.Read(13001, 125) + c.Read(13126, 25);
            const QByteArray frame = AddressBytes(words).left(length);
            QCOMPARE(AddressBytes(words).mid(length), QByteArray(300 - length, 0));
            // Checked as an M-Bus long frame: 0x68, L, L, 0x68, C = 0x08, an address byte, CI =
            // 0x72, data, checksum, 0x16. L counts the bytes from C to before the checksum, so a
            // 20-byte telegram has L = 14.
            QCOMPARE(uint8_t(frame[0]), uint8_t(0x68));
            QCOMPARE(uint8_t(frame[3]), uint8_t(0x68));
            QCOMPARE(frame[1], frame[2]);
            QCOMPARE(int(uint8_t(frame[1])), length - 6);
            QCOMPARE(uint8_t(frame[4]), uint8_t(0x08));     // RSP_UD
            QCOMPARE(uint8_t(frame[6]), uint8_t(0x72));
            // The checksum is the byte sum, modulo 256, from C (index 4) up to the byte before it.
            uint8_t sum = 0;
            for (int i = 4; i < length - 2; ++i)
                sum = uint8_t(sum + uint8_t(frame[i]));
            QCOMPARE(uint8_t(frame[length - 2]), sum);
            QCOMPARE(uint8_t(frame[length - 1]), uint8_t(0x16));
            (length % 2 ? odd : even) = true;
            lengths.insert(length);
            changes += frame != previous ? 1 : 0;
            previous = frame;
        }
        // Over 40 s the telegram must change at least 30 times and show odd and even lengths and
        // at least three distinct lengths.
        QVERIFY(odd && even);
        QVERIFY(lengths.size() >= 3);
        QVERIFY(changes >= 30);
    }

    // The captured telegrams are real M-Bus: every one decodes whole, and together they show the
    // record kinds a heat meter sends (what the diagnostics page's decoding is there for).
    void captureDecodesAsMBus()
    {
        Converter c;
        QCOMPARE(c.Write(501, {1, 1}), 0);
        std::set<mbus::ValueKind> kinds;
        bool tariff = false, storage = false, chain = false, duringError = false, tail = false;
        std::set<int> widths;
        for (int step = 0; step < 40; ++step) {
            c.Advance(1000);
            // Only the first 125 data registers (250 bytes) are read, hence the bound on the
            // length.
            const int length = c.Read(13000, 1)[0];
            QVERIFY(length <= 250);
            const QByteArray frame = AddressBytes(c.Read(13001, 125)).left(length);
            const mbus::Frame f = mbus::DecodeFrame(frame);
            QVERIFY2(f.FullyDecoded(), qPrintable(mbus::FrameText(f)));
            QCOMPARE(f.header.kind, mbus::HeaderKind::Long);
            for (const mbus::Record &r : f.records) {
                kinds.insert(r.valueKind);
                tariff = tariff || r.tariff > 0;
                storage = storage || r.storage > 0;
                chain = chain || r.vifeCount >= 2;
                duringError = duringError || r.function == mbus::DataFunction::DuringError;
                tail = tail || r.kind == mbus::RecordKind::ManufacturerData;
                if (r.valueKind == mbus::ValueKind::Integer)
                    widths.insert(r.dataLength);
            }
        }
        // Across the 40 telegrams each of these seven value kinds must appear at least once.
        for (const mbus::ValueKind kind : {mbus::ValueKind::Integer, mbus::ValueKind::Bcd, mbus::ValueKind::Real,
                                           mbus::ValueKind::Date, mbus::ValueKind::DateTime, mbus::ValueKind::Bits,
                                           mbus::ValueKind::Raw})
            QVERIFY2(kinds.count(kind), qPrintable(QString::number(int(kind))));
        // Records with a tariff, a storage number, two or more VIFEs, the during-error function
        // and manufacturer data must also appear.
        QVERIFY(tariff && storage && chain && duringError && tail);
        QVERIFY2(widths.size() >= 3, qPrintable(QString::number(widths.size())));
    }

    void sameSeedSameConverter()
    {
        // Two harnesses with seed 42 must agree on list addresses, current values and capture
        // after 30 s, and seed 43 must give a different list.
        ConverterConfig config;
        config.seed = 42;
        Converter a(config), b(config);
        ConverterConfig other = config;
        other.seed = 43;
        Converter d(other);
        for (Converter *c : {&a, &b, &d})
            c->Advance(30000);
        QCOMPARE(a.Read(21001, 24), b.Read(21001, 24));
        QCOMPARE(a.Read(5000, 125), b.Read(5000, 125));
        QCOMPARE(a.Read(13000, 60), b.Read(13000, 60));
        QVERIFY(a.Read(21001, 24) != d.Read(21001, 24));
    }

    // Values come from the moment, not from stepping: years later a read is as cheap.
    void readsYearsLater()
    {
        Converter c;
        // Ten years of 365 days are advanced in one step.
        c.Advance(10ll * 365 * 86400 * 1000);
        const Words block = c.Read(5000, 27);
        QCOMPARE(block[0], uint16_t(0xFFFF));
        // 87600 is 10 × 365 × 24 hours; the statistics bound is four polls a minute over 10 × 365
        // days.
        QVERIFY(BlockValues(block, 0)[10] > 87600);      // ten years of operating hours
        QVERIFY(c.Long(50000) > 10u * 365 * 1440 * 4);   // five answering meters, once a minute
    }
};

// Runs the slots without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(ConverterModelTest)
#include "converter_model_test.moc"
