// The framing readers and checks on literal frames: cutting RTU answers and MBAP frames out of
// the bytes as they arrive (whole, split anywhere, back to back, broken), judging a reply PDU
// against its request, and the character times of a serial line. The RTU frames carry CRCs
// worked out by hand, so a wrong CRC or byte order in the code cannot agree with itself.

#include "link/modbus_frames.h"
#include "link/modbus_pdu.h"

#include <QtTest>
#include <cmath>
#include <cstring>
#include <limits>

Q_DECLARE_METATYPE(RtuAnswerReader::State)
Q_DECLARE_METATYPE(RtuFrameCheck)
Q_DECLARE_METATYPE(MbapReader::Result)
Q_DECLARE_METATYPE(ReplyVerdict)
Q_DECLARE_METATYPE(FrameFault)

namespace {

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

using State = RtuAnswerReader::State;

// Feeds the chunks one after another; returns the bytes the reader left untaken.
QByteArray FeedRtu(RtuAnswerReader &reader, const QByteArrayList &chunks)
{
    QByteArray left;
    for (const QByteArray &chunk : chunks) {
        qsizetype used = -1;
        reader.Append(chunk.constData(), chunk.size(), &used);
        if (used < 0 || used > chunk.size())
            return QByteArray("bad used count");
        left += chunk.mid(used);
    }
    return left;
}

// "tttt uu pdu" for each frame the reader gives after every chunk; *last is the last Next().
QStringList FeedMbap(MbapReader &reader, const QByteArrayList &chunks, MbapReader::Result *last)
{
    QStringList frames;
    *last = MbapReader::Result::NeedMore;
    for (const QByteArray &chunk : chunks) {
        reader.Append(chunk.constData(), chunk.size());
        MbapAnswer answer;
        while ((*last = reader.Next(&answer)) == MbapReader::Result::Frame) {
            frames << QStringLiteral("%1 %2 %3")
                          .arg(answer.transaction, 4, 16, QLatin1Char('0'))
                          .arg(answer.unit, 2, 16, QLatin1Char('0'))
                          .arg(QString::fromLatin1(answer.pdu.toHex()));
        }
    }
    return frames;
}

} // namespace

class FramingReadersTest : public QObject {
    Q_OBJECT

private slots:
    void rtuReaderCutsOneAnswer_data();
    void rtuReaderCutsOneAnswer();
    void rtuReaderJoinsEverySplit_data();
    void rtuReaderJoinsEverySplit();

    void mbapReaderCutsTheStream_data();
    void mbapReaderCutsTheStream();
    void mbapReaderJoinsEverySplit();

    void replyPduAgainstRequest_data();
    void replyPduAgainstRequest();

    void serialTiming_data();
    void serialTiming();
    void serialTimingOfAnUnusableRate();
};

// ---- RTU answers ----

void FramingReadersTest::rtuReaderCutsOneAnswer_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<State>("state");
    QTest::addColumn<QByteArray>("frame");   // what the reader took
    QTest::addColumn<QByteArray>("left");    // what it left for whatever follows on the line
    QTest::addColumn<RtuFrameCheck>("check"); // the complete frame against slave 254

    const auto good = RtuFrameCheck::Good;
    QTest::newRow("read answer") << QByteArrayList{Hex("fe030400fe0e109160")} << State::Complete
                                 << Hex("fe030400fe0e109160") << QByteArray() << good;
    QTest::newRow("write echo") << QByteArrayList{Hex("fe1002580003146c")} << State::Complete
                                << Hex("fe1002580003146c") << QByteArray() << good;
    QTest::newRow("exception of a read") << QByteArrayList{Hex("fe8302f0c1")} << State::Complete
                                         << Hex("fe8302f0c1") << QByteArray() << good;
    QTest::newRow("exception of a write") << QByteArrayList{Hex("fe9002fdf1")} << State::Complete
                                          << Hex("fe9002fdf1") << QByteArray() << good;
    // Sized by its byte count; whether it answers the request is judged on its PDU.
    QTest::newRow("read answer of no registers") << QByteArrayList{Hex("fe030010c0")} << State::Complete
                                                 << Hex("fe030010c0") << QByteArray() << good;
    QTest::newRow("two answers back to back")
        << QByteArrayList{Hex("fe030400fe0e109160fe8302f0c1")} << State::Complete << Hex("fe030400fe0e109160")
        << Hex("fe8302f0c1") << good;
    QTest::newRow("bytes after a complete answer are not taken")
        << QByteArrayList{Hex("fe8302f0c1"), Hex("fe03")} << State::Complete << Hex("fe8302f0c1") << Hex("fe03")
        << good;

    QTest::newRow("bad CRC") << QByteArrayList{Hex("fe030400fe0e109161")} << State::Complete
                             << Hex("fe030400fe0e109161") << QByteArray() << RtuFrameCheck::BadCrc;
    QTest::newRow("CRC high byte first") << QByteArrayList{Hex("fe030400fe0e106091")} << State::Complete
                                         << Hex("fe030400fe0e106091") << QByteArray() << RtuFrameCheck::BadCrc;
    QTest::newRow("another slave") << QByteArrayList{Hex("11030400fe0e108fae")} << State::Complete
                                   << Hex("11030400fe0e108fae") << QByteArray() << RtuFrameCheck::OtherSlave;
    // No resynchronisation: a stray byte shifts the frame boundary, and the CRC refuses what is cut.
    QTest::newRow("a stray byte before an answer")
        << QByteArrayList{Hex("00fe030400fe0e109160")} << State::Complete << Hex("00fe030400")
        << Hex("fe0e109160") << RtuFrameCheck::BadCrc;

    // Not complete: the check column is not looked at.
    QTest::newRow("nothing yet") << QByteArrayList{QByteArray()} << State::Empty << QByteArray() << QByteArray()
                                 << good;
    QTest::newRow("cut before the byte count") << QByteArrayList{Hex("fe03")} << State::Partial << Hex("fe03")
                                               << QByteArray() << good;
    QTest::newRow("cut inside the CRC") << QByteArrayList{Hex("fe030400fe0e1091")} << State::Partial
                                        << Hex("fe030400fe0e1091") << QByteArray() << good;
    // 126 registers would outgrow the largest frame: nothing more is taken.
    QTest::newRow("byte count above 125 registers")
        << QByteArrayList{Hex("fe03fc0102"), Hex("0304")} << State::Unusable << Hex("fe03fc") << Hex("01020304")
        << good;
    QTest::newRow("function that cannot be sized")
        << QByteArrayList{Hex("fe040400fe0e10")} << State::Unusable << Hex("fe04") << Hex("0400fe0e10") << good;
}

void FramingReadersTest::rtuReaderCutsOneAnswer()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(State, state);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, left);
    QFETCH(RtuFrameCheck, check);

    RtuAnswerReader reader;
    QCOMPARE(FeedRtu(reader, chunks).toHex(), left.toHex());
    QCOMPARE(reader.Current(), state);
    QCOMPARE(reader.Frame().toHex(), frame.toHex());
    if (state == State::Complete) {
        QByteArray pdu;
        QCOMPARE(CheckRtuFrame(reader.Frame(), 254, &pdu), check);
        if (check == RtuFrameCheck::Good)
            QCOMPARE(pdu.toHex(), frame.mid(1, frame.size() - 3).toHex());
    }
    // Cleared, it reads the next answer from its first byte.
    reader.Clear();
    QCOMPARE(reader.Current(), State::Empty);
    QCOMPARE(FeedRtu(reader, {Hex("fe8302f0c1")}), QByteArray());
    QCOMPARE(reader.Current(), State::Complete);
    QCOMPARE(reader.Frame().toHex(), QByteArray("fe8302f0c1"));
}

void FramingReadersTest::rtuReaderJoinsEverySplit_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("read answer") << Hex("fe030400fe0e109160");
    QTest::newRow("write echo") << Hex("fe1002580003146c");
    QTest::newRow("exception") << Hex("fe8302f0c1");
    // The largest answer: 125 registers, 255 bytes.
    QTest::newRow("125 registers") << RtuFrame(254, Hex("03fa") + QByteArray(250, '\x5a'));
}

// USB adapters hand over bytes in bursts cut anywhere: in the header, the byte count, the CRC.
void FramingReadersTest::rtuReaderJoinsEverySplit()
{
    QFETCH(QByteArray, frame);
    const QByteArray next = Hex("fe9002fdf1");

    // Byte by byte: complete with the last byte, not before.
    RtuAnswerReader reader;
    for (qsizetype i = 0; i < frame.size(); ++i) {
        qsizetype used = 0;
        const State state = reader.Append(frame.constData() + i, 1, &used);
        QCOMPARE(used, qsizetype(1));
        QCOMPARE(state, i + 1 < frame.size() ? State::Partial : State::Complete);
    }
    QCOMPARE(reader.Frame(), frame);

    // In two pieces, the second carrying the start of the next frame.
    for (qsizetype cut = 1; cut < frame.size(); ++cut) {
        reader.Clear();
        const QByteArrayList chunks{frame.left(cut), frame.mid(cut) + next};
        QCOMPARE(FeedRtu(reader, chunks), next);
        QCOMPARE(reader.Current(), State::Complete);
        QCOMPARE(reader.Frame(), frame);
        QCOMPARE(CheckRtuFrame(reader.Frame(), 254, nullptr), RtuFrameCheck::Good);
    }
}

// ---- MBAP frames ----

void FramingReadersTest::mbapReaderCutsTheStream_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QStringList>("frames");   // "transaction unit pdu", in hex
    QTest::addColumn<MbapReader::Result>("last");
    QTest::addColumn<bool>("partial");

    using R = MbapReader::Result;
    QTest::newRow("whole frame") << QByteArrayList{Hex("0001000000070103041234abcd")}
                                 << QStringList{"0001 01 03041234abcd"} << R::NeedMore << false;
    QTest::newRow("transaction and unit high byte first")
        << QByteArrayList{Hex("beef00000003fe8302")} << QStringList{"beef fe 8302"} << R::NeedMore << false;
    QTest::newRow("two frames in one chunk")
        << QByteArrayList{Hex("000100000003018302" "000200000006011002580003")}
        << QStringList{"0001 01 8302", "0002 01 1002580003"} << R::NeedMore << false;
    QTest::newRow("a frame and the start of the next")
        << QByteArrayList{Hex("000100000003018302" "0002000000")} << QStringList{"0001 01 8302"} << R::NeedMore
        << true;
    QTest::newRow("header only") << QByteArrayList{Hex("00010000000701")} << QStringList() << R::NeedMore << true;

    // The length field counts the unit id and the PDU: 2 (a function code alone) to 254.
    QTest::newRow("length 2") << QByteArrayList{Hex("00010000000201" "83")} << QStringList{"0001 01 83"}
                              << R::NeedMore << false;
    QTest::newRow("length 254") << QByteArrayList{Hex("0001000000fe01") + QByteArray(253, '\x03')}
                                << QStringList{"0001 01 " + QStringLiteral("03").repeated(253)}
                                << R::NeedMore << false;
    QTest::newRow("length 0") << QByteArrayList{Hex("00010000000001" "8302")} << QStringList() << R::Broken << false;
    QTest::newRow("length 1") << QByteArrayList{Hex("00010000000101" "8302")} << QStringList() << R::Broken << false;
    // Refused from the header alone, without waiting for bytes that would never make a frame.
    QTest::newRow("length 255") << QByteArrayList{Hex("0001000000ff01")} << QStringList() << R::Broken << false;
    QTest::newRow("length 65535") << QByteArrayList{Hex("00010000ffff01")} << QStringList() << R::Broken << false;
    QTest::newRow("protocol other than 0") << QByteArrayList{Hex("000100010003018302")} << QStringList()
                                           << R::Broken << false;
    // No resynchronisation: a stray byte puts the length where the protocol is expected.
    QTest::newRow("a stray byte before a frame") << QByteArrayList{Hex("00" "000100000003018302")} << QStringList()
                                                 << R::Broken << false;
    QTest::newRow("a good frame before a broken header")
        << QByteArrayList{Hex("000100000003018302" "000200010003018302")} << QStringList{"0001 01 8302"}
        << R::Broken << false;
    QTest::newRow("broken stays broken")
        << QByteArrayList{Hex("000100010003018302"), Hex("000200000003018302")} << QStringList() << R::Broken
        << false;
}

void FramingReadersTest::mbapReaderCutsTheStream()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QStringList, frames);
    QFETCH(MbapReader::Result, last);
    QFETCH(bool, partial);

    MbapReader reader;
    MbapReader::Result result;
    QCOMPARE(FeedMbap(reader, chunks, &result), frames);
    QCOMPARE(result, last);
    QCOMPARE(reader.Broken(), last == MbapReader::Result::Broken);
    QCOMPARE(reader.Partial(), partial);

    // Cleared (a new connection), it reads from the next byte as the start of a frame.
    reader.Clear();
    QCOMPARE(FeedMbap(reader, {Hex("0007000000030190")}, &result), QStringList());
    QCOMPARE(result, MbapReader::Result::NeedMore);
    QCOMPARE(FeedMbap(reader, {Hex("02")}, &result), QStringList{"0007 01 9002"});
}

// TCP delivers a stream cut anywhere: in the header, its length field, the PDU, or between two
// frames of which the second is then read from what was left of the first chunk.
void FramingReadersTest::mbapReaderJoinsEverySplit()
{
    const QByteArray stream = Hex("0001000000070103041234abcd" "0002000000060110025800030003000000030183");
    const QStringList frames{"0001 01 03041234abcd", "0002 01 1002580003"};
    const QString third = QStringLiteral("0003 01 8302");

    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        MbapReader reader;
        MbapReader::Result result;
        const QStringList got = FeedMbap(reader, {stream.left(cut), stream.mid(cut)}, &result);
        QCOMPARE(got, frames);
        QCOMPARE(result, MbapReader::Result::NeedMore);
        QVERIFY(reader.Partial());
        QCOMPARE(FeedMbap(reader, {Hex("02")}, &result), QStringList{third});
        QVERIFY(!reader.Partial());
    }

    MbapReader reader;
    MbapReader::Result result;
    QStringList got;
    for (char byte : stream)
        got += FeedMbap(reader, {QByteArray(1, byte)}, &result);
    QCOMPARE(got, frames);
}

// ---- The reply's content ----

void FramingReadersTest::replyPduAgainstRequest_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<ReplyVerdict>("verdict");
    QTest::addColumn<int>("exceptionCode");   // Exception only
    QTest::addColumn<FrameFault>("fault");    // Unusable only
    QTest::addColumn<QByteArray>("data");     // a read's registers taken into Data

    const auto reply = ReplyVerdict::Reply;
    const auto exception = ReplyVerdict::Exception;
    const auto unusable = ReplyVerdict::Unusable;
    const auto none = FrameFault::None;
    const auto length = FrameFault::WrongLength;

    // A read of registers 500-501.
    QTest::newRow("read answer") << 3 << 500 << 2 << Hex("030400fe0e10") << reply << 0 << none << Hex("00fe0e10");
    QTest::newRow("read answer 0xffff") << 3 << 500 << 1 << Hex("0302ffff") << reply << 0 << none << Hex("ffff");
    QTest::newRow("read answer of 125 registers")
        << 3 << 0 << 125 << Hex("03fa") + QByteArray(250, '\x7f') << reply << 0 << none << QByteArray(250, '\x7f');
    QTest::newRow("byte count of fewer registers") << 3 << 500 << 2 << Hex("030200fe") << unusable << 0 << length
                                                   << QByteArray();
    QTest::newRow("byte count of more registers") << 3 << 500 << 2 << Hex("030600fe0e100001") << unusable << 0
                                                  << length << QByteArray();
    QTest::newRow("byte count disagrees with the data") << 3 << 500 << 2 << Hex("030200fe0e10") << unusable << 0
                                                        << length << QByteArray();
    QTest::newRow("data a byte short") << 3 << 500 << 2 << Hex("030400fe0e") << unusable << 0 << length
                                       << QByteArray();
    QTest::newRow("data a byte too many") << 3 << 500 << 2 << Hex("030400fe0e1000") << unusable << 0 << length
                                          << QByteArray();
    QTest::newRow("no byte count") << 3 << 500 << 2 << Hex("03") << unusable << 0 << length << QByteArray();
    QTest::newRow("empty PDU") << 3 << 500 << 2 << QByteArray() << unusable << 0 << length << QByteArray();
    QTest::newRow("read exception") << 3 << 500 << 2 << Hex("8302") << exception << 2 << none << QByteArray();
    QTest::newRow("exception without its code") << 3 << 500 << 2 << Hex("83") << unusable << 0 << length
                                                << QByteArray();
    QTest::newRow("exception a byte too long") << 3 << 500 << 2 << Hex("830200") << unusable << 0 << length
                                               << QByteArray();
    QTest::newRow("exception of another function") << 3 << 500 << 2 << Hex("9002") << unusable << 0
                                                   << FrameFault::WrongFunction << QByteArray();
    QTest::newRow("answer of another function") << 3 << 500 << 2 << Hex("040400fe0e10") << unusable << 0
                                                << FrameFault::WrongFunction << QByteArray();

    // A write of registers 600-602.
    QTest::newRow("write echo") << 16 << 600 << 3 << Hex("1002580003") << reply << 0 << none << QByteArray();
    QTest::newRow("write echo at 0xfffe") << 16 << 0xFFFE << 1 << Hex("10fffe0001") << reply << 0 << none
                                          << QByteArray();
    QTest::newRow("write exception") << 16 << 600 << 3 << Hex("9003") << exception << 3 << none << QByteArray();
    QTest::newRow("echo of another start") << 16 << 600 << 3 << Hex("1002590003") << unusable << 0
                                           << FrameFault::WrongEcho << QByteArray();
    QTest::newRow("echo of another count") << 16 << 600 << 3 << Hex("1002580002") << unusable << 0
                                           << FrameFault::WrongEcho << QByteArray();
    QTest::newRow("echo cut short") << 16 << 600 << 3 << Hex("10025800") << unusable << 0 << length
                                    << QByteArray();
    QTest::newRow("read answer to a write") << 16 << 600 << 3 << Hex("030400fe0e10") << unusable << 0
                                            << FrameFault::WrongFunction << QByteArray();
}

void FramingReadersTest::replyPduAgainstRequest()
{
    QFETCH(int, function);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QByteArray, pdu);
    QFETCH(ReplyVerdict, verdict);
    QFETCH(int, exceptionCode);
    QFETCH(FrameFault, fault);
    QFETCH(QByteArray, data);

    MODBUS_STACK request{};
    request.FunctionCode = static_cast<uint8_t>(function);
    request.StartRegister = static_cast<uint16_t>(start);
    request.RegisterCount = static_cast<uint8_t>(count);
    std::memset(request.Data, 0xA5, sizeof request.Data);
    uint32_t gotCode = 0xFFFFFFFF;
    FrameFault gotFault = FrameFault::None;

    QCOMPARE(CheckReplyPdu(request, pdu, &gotCode, &gotFault), verdict);
    if (verdict == ReplyVerdict::Exception)
        QCOMPARE(gotCode, uint32_t(exceptionCode));
    QCOMPARE(gotFault, fault);
    // Data takes a read's registers and nothing else: not past them, not from a refused answer.
    const QByteArray after(reinterpret_cast<const char *>(request.Data), sizeof request.Data);
    QCOMPARE(after.left(data.size()).toHex(), data.toHex());
    QCOMPARE(after.mid(data.size()), QByteArray(sizeof request.Data - data.size(), '\xA5'));
    // The shape check the RTU transport makes on an early answer agrees with the verdict.
    const QByteArray requestPdu = function == 3 ? ReadRequestPdu(uint16_t(start), uint16_t(count))
                                                : WriteRequestPdu(uint16_t(start), QByteArray(2 * count, '\0'));
    QCOMPARE(AnswerFitsRequest(requestPdu, pdu), verdict != ReplyVerdict::Unusable);
}

// ---- Serial line timing ----

void FramingReadersTest::serialTiming_data()
{
    // Microseconds, as the line's bits make them: a character of start, 8 data, parity, stop; the
    // silences of 3.5 and 1.5 characters of 11 bits up to 19200 baud, fixed above.
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("parity");
    QTest::addColumn<double>("charUs");
    QTest::addColumn<double>("silence35Us");
    QTest::addColumn<double>("silence15Us");

    QTest::newRow("1200 8N1") << 1200 << false << 8333.333 << 32083.333 << 13750.0;
    QTest::newRow("1200 8E1") << 1200 << true << 9166.667 << 32083.333 << 13750.0;
    QTest::newRow("9600 8N1") << 9600 << false << 1041.667 << 4010.417 << 1718.750;
    QTest::newRow("9600 8O1") << 9600 << true << 1145.833 << 4010.417 << 1718.750;
    QTest::newRow("19200 8N1") << 19200 << false << 520.833 << 2005.208 << 859.375;
    QTest::newRow("19200 8E1") << 19200 << true << 572.917 << 2005.208 << 859.375;
    QTest::newRow("38400 8N1") << 38400 << false << 260.417 << 1750.0 << 750.0;
    QTest::newRow("115200 8E1") << 115200 << true << 95.486 << 1750.0 << 750.0;
}

void FramingReadersTest::serialTiming()
{
    QFETCH(int, baud);
    QFETCH(bool, parity);
    QFETCH(double, charUs);
    QFETCH(double, silence35Us);
    QFETCH(double, silence15Us);

    const SerialTiming t = SerialTiming::For(baud, parity);
    const auto near = [](int64_t ns, double us) { return std::abs(double(ns) / 1000.0 - us) < 0.01; };
    QVERIFY2(near(t.charNs, charUs), qPrintable(QString::number(t.charNs)));
    QVERIFY2(near(t.silence35Ns, silence35Us), qPrintable(QString::number(t.silence35Ns)));
    QVERIFY2(near(t.silence15Ns, silence15Us), qPrintable(QString::number(t.silence15Ns)));
    // An 8-byte request frame on the wire.
    QVERIFY2(std::abs(double(t.WireNs(8)) / 1000.0 - 8 * charUs) < 0.1, qPrintable(QString::number(t.WireNs(8))));
}

// A baud rate from a hand-edited settings file: no division by zero, no negative times.
void FramingReadersTest::serialTimingOfAnUnusableRate()
{
    for (int baud : {0, -9600, std::numeric_limits<int>::min()}) {
        const SerialTiming t = SerialTiming::For(baud, true);
        QVERIFY(t.charNs > 0);
        QVERIFY(t.silence15Ns > 0);
        QVERIFY(t.silence35Ns > t.silence15Ns);
    }
}

QTEST_GUILESS_MAIN(FramingReadersTest)
#include "framing_readers_test.moc"
