/*
 * Tests the big-endian helpers that read and write 16- and 32-bit register values, the memory
 * layout of the request record, the handler templates that bind a member function to an object,
 * and how the slave address is chosen for each link type. The handler test builds a record, copies
 * it, changes the original, and then calls each handler on the copy the same way the component
 * would, passing the handler's Object first. FakeWindow records which member ran, on which object
 * and with which body, so each check can see where a call went.
 */
#include <QtTest>

#include <cstring>

#include "core/big_endian.h"
#include "link/modbus_stack.h"

namespace {

// Stands in for the main window: records which member ran, on which object, with which body.
struct FakeWindow {
    // lastObject and lastBody show which bound object received the call and which record's body
    // was passed to it.
    QString lastCall;
    const FakeWindow *lastObject = nullptr;
    MODBUS_BODY *lastBody = nullptr;
    uint32_t lastTag = 0;
    uint32_t errorArgs[3] = {};

    void Reply(uint32_t, MODBUS_BODY *body) { Record(QStringLiteral("Reply"), body); }
    void NoReply(uint32_t, MODBUS_BODY *body) { Record(QStringLiteral("NoReply"), body); }
    void Error(uint32_t a, uint32_t b, uint32_t c)
    {
        lastCall = QStringLiteral("Error");
        lastObject = this;
        errorArgs[0] = a;
        errorArgs[1] = b;
        errorArgs[2] = c;
    }

private:
    // Tag is read from the body when the call happens, so lastTag shows whose body arrived: 7 from
    // the copy, not the 99 later set on the original.
    void Record(const QString &name, MODBUS_BODY *body)
    {
        lastCall = name;
        lastObject = this;
        lastBody = body;
        lastTag = body->Tag;
    }
};

// Wraps a raw buffer so QCOMPARE can check it against a data row's QByteArray and print both on
// failure.
QByteArray Bytes(const uint8_t *data, int size)
{
    return QByteArray(reinterpret_cast<const char *>(data), size);
}

} // namespace

class RequestRecordTest : public QObject {
    Q_OBJECT

private slots:
    void readsWords_data();
    void readsWords();
    void readsLongs_data();
    void readsLongs();
    void writesHighByteFirst();
    void bodyFollowsHandlers();
    void handlersCallTheirMemberWithTheCopysBody();
    void slaveAddress_data();
    void slaveAddress();
};

void RequestRecordTest::readsWords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("signedValue");

    // The same two bytes give the unsigned and the signed reading: 0xFFFF is 65535, or -1 once
    // cast to int16_t.
    QTest::newRow("0xFFFF") << QByteArray("\xFF\xFF", 2) << 65535 << -1;
    QTest::newRow("0x8000") << QByteArray("\x80\x00", 2) << 32768 << -32768;
    QTest::newRow("0x7FFF") << QByteArray("\x7F\xFF", 2) << 32767 << 32767;
    QTest::newRow("0x0102") << QByteArray("\x01\x02", 2) << 258 << 258;
    QTest::newRow("zero") << QByteArray("\x00\x00", 2) << 0 << 0;
}

void RequestRecordTest::readsWords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, value);
    QFETCH(int, signedValue);

    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    QCOMPARE(int(ReadWordBE(data)), value);
    // A signed register is read by casting the unsigned word, so 0x8000 becomes -32768 and 0x7FFF
    // stays 32767.
    const int16_t field = static_cast<int16_t>(ReadWordBE(data));
    QCOMPARE(int(field), signedValue);

    // The buffer is filled with 0xAA first, so a byte the writer skipped would keep 0xAA and fail
    // the comparison.
    uint8_t back[2] = {0xAA, 0xAA};
    WriteWordBE(ReadWordBE(data), back);
    QCOMPARE(Bytes(back, 2), bytes);
}

void RequestRecordTest::readsLongs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("value");

    QTest::newRow("ordered") << QByteArray("\x01\x02\x03\x04", 4) << quint32(0x01020304);
    QTest::newRow("all ones") << QByteArray("\xFF\xFF\xFF\xFF", 4) << quint32(0xFFFFFFFF);
    QTest::newRow("high bit only") << QByteArray("\x80\x00\x00\x00", 4) << quint32(0x80000000);
    QTest::newRow("low word only") << QByteArray("\x00\x00\xAB\xCD", 4) << quint32(0x0000ABCD);
}

void RequestRecordTest::readsLongs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, value);

    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    QCOMPARE(ReadLongBE(data), value);

    // High word first: the two registers read one by one give the same value.
    QCOMPARE(quint32(ReadWordBE(data)) << 16 | ReadWordBE(data + 2), value);

    uint8_t back[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    WriteLongBE(ReadLongBE(data), back);
    QCOMPARE(Bytes(back, 4), bytes);
}

// The writers touch exactly their own bytes, so values can be packed side by side into Data.
void RequestRecordTest::writesHighByteFirst()
{
    // Every byte starts as 0xEE. The word goes into bytes 1 and 2 and the long into bytes 3 to 6,
    // so bytes 0 and 7 must still be 0xEE afterwards.
    uint8_t data[8];
    std::memset(data, 0xEE, sizeof data);
    WriteWordBE(0x1234, data + 1);
    WriteLongBE(0xA1B2C3D4u, data + 3);
    QCOMPARE(Bytes(data, 8), QByteArray("\xEE\x12\x34\xA1\xB2\xC3\xD4\xEE", 8));
}

void RequestRecordTest::bodyFollowsHandlers()
{
    // The body starts right where the handlers end, so no padding lies between them.
    QCOMPARE(BodyOffsetInRecord(), std::ptrdiff_t(sizeof(MODBUS_HANDLERS)));
    // This fixes the part of the record after the handlers at 1149 bytes, so adding, removing or
    // resizing a field fails this check.
    QCOMPARE(sizeof(MODBUS_STACK), sizeof(MODBUS_HANDLERS) + 1149);
}

void RequestRecordTest::handlersCallTheirMemberWithTheCopysBody()
{
    FakeWindow window;
    FakeWindow other;

    // Value-initialising the record leaves every handler not set below empty.
    MODBUS_STACK record{};
    record.OnReply = ReplyHandler<&FakeWindow::Reply>(&window);
    record.OnNoReply = ReplyHandler<&FakeWindow::NoReply>(&other);
    record.OnError = ErrorHandler<&FakeWindow::Error>(&window);
    record.Tag = 7;

    // The component works on a copy; the window's record moves on to the next request.
    MODBUS_STACK copy = record;
    // Changing the original after the copy was made shows that the handler works on the copy's
    // body, since lastTag must stay 7.
    record.Tag = 99;
    MODBUS_BODY *copyBody = &copy;

    QVERIFY(bool(copy.OnReply));
    // Called with its own Object first, the way the component calls it; the template passes the
    // call on to the bound member of that object.
    copy.OnReply.Code(copy.OnReply.Object, 0, copyBody);
    QCOMPARE(window.lastCall, QStringLiteral("Reply"));
    QCOMPARE(window.lastObject, &window);
    QCOMPARE(window.lastBody, copyBody);
    QCOMPARE(window.lastTag, 7u);
    // The reply went only to window; other, which is bound to NoReply, is still untouched.
    QVERIFY(other.lastCall.isEmpty());

    copy.OnNoReply.Code(copy.OnNoReply.Object, 0, copyBody);
    QCOMPARE(other.lastCall, QStringLiteral("NoReply"));
    QCOMPARE(other.lastObject, &other);
    QCOMPARE(other.lastBody, copyBody);
    QCOMPARE(window.lastCall, QStringLiteral("Reply"));

    copy.OnError.Code(copy.OnError.Object, 2, 3, 501);
    QCOMPARE(window.lastCall, QStringLiteral("Error"));
    QCOMPARE(window.errorArgs[0], 2u);
    QCOMPARE(window.errorArgs[1], 3u);
    QCOMPARE(window.errorArgs[2], 501u);

    // The empty handlers test false, so a caller can check a handler before calling it.
    copy.OnReply = NoReplyHandler;
    copy.OnError = NoErrorHandler;
    QVERIFY(!copy.OnReply);
    QVERIFY(!copy.OnError);
}

void RequestRecordTest::slaveAddress_data()
{
    QTest::addColumn<int>("linkType");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("slave");

    // Link types 0 and 2 always give 254, whatever the address. Any other type takes the address's
    // low byte: 300 is 0x12C, giving 0x2C = 44, and -1 gives 255.
    QTest::newRow("RTU ignores address") << 0 << 17 << 254;
    QTest::newRow("RTU, address 0") << 0 << 0 << 254;
    QTest::newRow("RTU, address 300") << 0 << 300 << 254;
    QTest::newRow("TCP/IP") << 1 << 17 << 17;
    QTest::newRow("TCP/IP, 300 -> low byte") << 1 << 300 << 44;
    QTest::newRow("TCP/IP, 0x0105 -> low byte") << 1 << 0x0105 << 5;
    QTest::newRow("TCP/IP, negative") << 1 << -1 << 255;
    QTest::newRow("RTU per TCP/IP") << 2 << 9 << 254;
    QTest::newRow("any other link type is TCP/IP") << 7 << 9 << 9;
}

void RequestRecordTest::slaveAddress()
{
    QFETCH(int, linkType);
    QFETCH(int, address);
    QFETCH(int, slave);
    QCOMPARE(int(SlaveAddressFor(int16_t(linkType), int16_t(address))), slave);
}

QTEST_GUILESS_MAIN(RequestRecordTest)
#include "request_record_test.moc"
