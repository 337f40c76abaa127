// Raw RTU and MBAP bytes through the framing and the reply checks the transports and the
// component use. The first bytes choose the link and the request; the rest arrive in pieces.
// Nothing may be read or written past a frame or the request's registers, a reply taken must be
// exactly what the request asked for, and no reader holds more than a frame's worth.

#include "fuzz_check.h"
#include "link/modbus_frames.h"
#include "link/modbus_pdu.h"
#include "link/modbus_stack.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint8_t Canary = 0xA5;

MODBUS_STACK Request(const uint8_t *head)
{
    MODBUS_STACK r{};
    r.FunctionCode = (head[1] & 1) ? 16 : 3;
    const int limit = r.FunctionCode == 3 ? 125 : 123;
    r.RegisterCount = static_cast<uint8_t>(1 + head[2] % limit);
    r.StartRegister = static_cast<uint16_t>(head[3] << 8 | head[4]);
    r.SlaveAddress = head[5];
    std::memset(r.Data, Canary, sizeof r.Data);
    return r;
}

// The component's check on a copy of the request; the copy's registers must be the reply's.
void Check(const MODBUS_STACK &request, const QByteArray &pdu)
{
    MODBUS_STACK copy = request;
    uint32_t exceptionCode = 0;
    const ReplyVerdict verdict = CheckReplyPdu(copy, pdu, &exceptionCode);
    const int bytes = 2 * request.RegisterCount;
    for (size_t i = size_t(bytes); i < sizeof copy.Data; ++i)
        FUZZ_CHECK(copy.Data[i] == Canary);
    switch (verdict) {
    case ReplyVerdict::Reply:
        if (request.FunctionCode == 3) {
            FUZZ_CHECK(pdu.size() == 2 + bytes);
            FUZZ_CHECK(std::memcmp(copy.Data, pdu.constData() + 2, size_t(bytes)) == 0);
        } else {
            FUZZ_CHECK(pdu.size() == 5);
        }
        break;
    case ReplyVerdict::Exception:
        FUZZ_CHECK(pdu.size() == 2 && uint8_t(pdu.at(0)) == (request.FunctionCode | 0x80));
        FUZZ_CHECK(exceptionCode == uint8_t(pdu.at(1)));
        FUZZ_CHECK(std::memcmp(copy.Data, request.Data, sizeof copy.Data) == 0);
        break;
    case ReplyVerdict::Unusable:
        FUZZ_CHECK(std::memcmp(copy.Data, request.Data, sizeof copy.Data) == 0);
        break;
    }
    // The transport's own look at an early answer agrees with the component's.
    const QByteArray requestPdu = request.FunctionCode == 3
                                      ? ReadRequestPdu(request.StartRegister, request.RegisterCount)
                                      : WriteRequestPdu(request.StartRegister, QByteArray(bytes, '\0'));
    FUZZ_CHECK(AnswerFitsRequest(requestPdu, pdu) == (verdict != ReplyVerdict::Unusable));
}

void Rtu(const MODBUS_STACK &request, const uint8_t *data, size_t size, size_t piece)
{
    RtuAnswerReader reader;
    size_t at = 0;
    while (at < size) {
        const size_t n = std::min(piece, size - at);
        qsizetype used = 0;
        const RtuAnswerReader::State state =
            reader.Append(reinterpret_cast<const char *>(data + at), qsizetype(n), &used);
        FUZZ_CHECK(used >= 0 && size_t(used) <= n);
        FUZZ_CHECK(reader.Frame().size() <= RtuMaxFrame);
        at += size_t(used);
        if (state == RtuAnswerReader::State::Complete) {
            QByteArray pdu;
            if (CheckRtuFrame(reader.Frame(), request.SlaveAddress, &pdu) == RtuFrameCheck::Good) {
                FUZZ_CHECK(pdu.size() == reader.Frame().size() - 3);
                Check(request, pdu);
            }
        }
        if (state == RtuAnswerReader::State::Complete || state == RtuAnswerReader::State::Unusable) {
            reader.Clear();
            // What follows on the line is the next frame's business; skip one byte at least.
            if (used == 0)
                ++at;
        }
    }
}

void Tcp(const MODBUS_STACK &request, uint16_t transaction, const uint8_t *data, size_t size, size_t piece)
{
    MbapReader reader;
    size_t at = 0;
    while (at < size && !reader.Broken()) {
        const size_t n = std::min(piece, size - at);
        reader.Append(reinterpret_cast<const char *>(data + at), qsizetype(n));
        at += n;
        MbapAnswer answer;
        for (;;) {
            const MbapReader::Result result = reader.Next(&answer);
            if (result != MbapReader::Result::Frame)
                break;
            FUZZ_CHECK(answer.pdu.size() >= MbapMinLength - 1 && answer.pdu.size() <= MbapMaxLength - 1);
            if (answer.transaction == transaction && answer.unit == request.SlaveAddress)
                Check(request, answer.pdu);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    const MODBUS_STACK request = Request(data);
    const size_t piece = 1 + data[6] % 16;
    const uint16_t transaction = static_cast<uint16_t>(data[7] << 8 | data[1]);
    if (data[0] & 1)
        Tcp(request, transaction, data + 8, size - 8, piece);
    else
        Rtu(request, data + 8, size - 8, piece);
    return 0;
}
