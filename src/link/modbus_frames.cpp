#include "link/modbus_frames.h"

#include "link/modbus_pdu.h"

#include <algorithm>
#include <cstring>

uint16_t RtuCrc(const char *data, qsizetype size)
{
    uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= static_cast<uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

QByteArray RtuFrame(uint8_t slave, const QByteArray &pdu)
{
    QByteArray frame;
    frame.reserve(pdu.size() + 3);
    frame.append(static_cast<char>(slave));
    frame.append(pdu);
    const uint16_t crc = RtuCrc(frame.constData(), frame.size());
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

void RtuAnswerReader::Clear()
{
    frame_.clear();
    expected_ = 0;
    state_ = State::Empty;
}

RtuAnswerReader::State RtuAnswerReader::Append(const char *data, qsizetype size, qsizetype *used)
{
    qsizetype taken = 0;
    while (taken < size && (state_ == State::Empty || state_ == State::Partial)) {
        // Byte by byte until the length is known, then the rest of the frame at once.
        const qsizetype want = expected_ > 0 ? std::min<qsizetype>(expected_ - frame_.size(), size - taken) : 1;
        frame_.append(data + taken, want);
        taken += want;
        state_ = Evaluate();
    }
    if (used)
        *used = taken;
    return state_;
}

RtuAnswerReader::State RtuAnswerReader::Evaluate()
{
    if (frame_.isEmpty())
        return State::Empty;
    if (expected_ == 0 && frame_.size() >= 2) {
        const auto function = static_cast<uint8_t>(frame_.at(1));
        if (function & 0x80)
            expected_ = 5;                      // slave, function, exception code, CRC
        else if (function == 16)
            expected_ = 8;                      // slave, function, start, count, CRC
        else if (function == 3 && frame_.size() >= 3) {
            // 125 registers at most: a larger count is no answer, and waiting for it would
            // outgrow the largest frame.
            const int bytes = static_cast<uint8_t>(frame_.at(2));
            if (bytes > 250)
                return State::Unusable;
            expected_ = 3 + bytes + 2;
        }
        else if (function != 3)
            return State::Unusable;             // cannot be sized: no boundary to trust
    }
    if (expected_ > 0 && frame_.size() >= expected_)
        return State::Complete;
    return State::Partial;
}

RtuFrameCheck CheckRtuFrame(const QByteArray &frame, uint8_t slave, QByteArray *pdu)
{
    if (frame.size() < 4)
        return RtuFrameCheck::TooShort;
    const qsizetype body = frame.size() - 2;
    const uint16_t crc = static_cast<uint16_t>(static_cast<uint8_t>(frame.at(body))
                                               | (static_cast<uint8_t>(frame.at(body + 1)) << 8));
    if (RtuCrc(frame.constData(), body) != crc)
        return RtuFrameCheck::BadCrc;
    if (static_cast<uint8_t>(frame.at(0)) != slave)
        return RtuFrameCheck::OtherSlave;
    if (pdu)
        *pdu = frame.mid(1, body - 1);
    return RtuFrameCheck::Good;
}

bool AnswerFitsRequest(const QByteArray &requestPdu, const QByteArray &answerPdu)
{
    if (requestPdu.size() < 5 || answerPdu.isEmpty())
        return false;
    const auto function = static_cast<uint8_t>(requestPdu.at(0));
    const auto answered = static_cast<uint8_t>(answerPdu.at(0));
    if (answered == (function | 0x80))
        return answerPdu.size() == 2;
    if (answered != function)
        return false;
    if (function == 3) {
        const int bytes = 2 * PduWord(requestPdu, 3);
        return bytes <= 250 && answerPdu.size() == 2 + bytes && static_cast<uint8_t>(answerPdu.at(1)) == bytes;
    }
    return function == 16 && answerPdu.size() == 5 && answerPdu.mid(1, 4) == requestPdu.mid(1, 4);
}

SerialTiming SerialTiming::For(int baudRate, bool parity)
{
    const int64_t baud = std::max(baudRate, 1);
    SerialTiming t;
    t.charNs = (parity ? 11 : 10) * int64_t{1000000000} / baud;
    const int64_t modbusChar = 11 * int64_t{1000000000} / baud;
    if (baud > 19200) {
        t.silence35Ns = 1750000;
        t.silence15Ns = 750000;
    } else {
        t.silence35Ns = modbusChar * 7 / 2;
        t.silence15Ns = modbusChar * 3 / 2;
    }
    return t;
}

void WriteMbapFrame(char *out, uint16_t transaction, uint8_t unit, const QByteArray &pdu)
{
    const auto word = [out](int at, uint16_t value) {
        out[at] = static_cast<char>(value >> 8);
        out[at + 1] = static_cast<char>(value & 0xFF);
    };
    word(0, transaction);
    word(2, 0);
    word(4, static_cast<uint16_t>(pdu.size() + 1));
    out[6] = static_cast<char>(unit);
    std::memcpy(out + MbapHeaderSize, pdu.constData(), size_t(pdu.size()));
}

QByteArray MbapFrame(uint16_t transaction, uint8_t unit, const QByteArray &pdu)
{
    QByteArray frame(MbapHeaderSize + pdu.size(), Qt::Uninitialized);
    WriteMbapFrame(frame.data(), transaction, unit, pdu);
    return frame;
}

void MbapReader::Clear()
{
    buffer_.clear();
    consumed_ = 0;
    broken_ = false;
}

void MbapReader::Append(const char *data, qsizetype size)
{
    if (broken_ || size <= 0)
        return;
    if (consumed_ > 0) {
        buffer_.remove(0, consumed_);
        consumed_ = 0;
    }
    buffer_.append(data, size);
}

MbapReader::Result MbapReader::Next(MbapAnswer *answer)
{
    if (broken_)
        return Result::Broken;
    const qsizetype available = buffer_.size() - consumed_;
    if (available < MbapHeaderSize)
        return Result::NeedMore;
    const auto byteAt = [this](qsizetype i) { return static_cast<uint8_t>(buffer_.at(consumed_ + i)); };
    const auto wordAt = [&byteAt](qsizetype i) { return static_cast<uint16_t>(byteAt(i) << 8 | byteAt(i + 1)); };
    const uint16_t protocol = wordAt(2);
    const uint16_t length = wordAt(4);
    if (protocol != 0 || length < MbapMinLength || length > MbapMaxLength) {
        broken_ = true;
        buffer_.clear();
        consumed_ = 0;
        return Result::Broken;
    }
    if (available < 6 + length)
        return Result::NeedMore;
    answer->transaction = wordAt(0);
    answer->unit = byteAt(6);
    answer->pdu = buffer_.mid(consumed_ + MbapHeaderSize, length - 1);
    consumed_ += 6 + length;
    if (consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    }
    return Result::Frame;
}

ReplyVerdict CheckReplyPdu(MODBUS_STACK &request, const QByteArray &pdu, uint32_t *exceptionCode,
                           FrameFault *fault)
{
    const auto unusable = [fault](FrameFault why) {
        if (fault)
            *fault = why;
        return ReplyVerdict::Unusable;
    };
    if (pdu.isEmpty())
        return unusable(FrameFault::WrongLength);
    const auto function = static_cast<uint8_t>(pdu.at(0));
    if (function == (request.FunctionCode | 0x80)) {
        if (pdu.size() != 2)
            return unusable(FrameFault::WrongLength);
        *exceptionCode = static_cast<uint8_t>(pdu.at(1));
        return ReplyVerdict::Exception;
    }
    if (function != request.FunctionCode)
        return unusable(FrameFault::WrongFunction);
    const int bytes = 2 * request.RegisterCount;
    if (function == 3) {
        if (bytes > int(sizeof request.Data) || pdu.size() != 2 + bytes || static_cast<uint8_t>(pdu.at(1)) != bytes)
            return unusable(FrameFault::WrongLength);
        std::memcpy(request.Data, pdu.constData() + 2, static_cast<size_t>(bytes));
        return ReplyVerdict::Reply;
    }
    if (function != 16 || pdu.size() != 5)
        return unusable(FrameFault::WrongLength);
    if (PduWord(pdu, 1) != request.StartRegister || PduWord(pdu, 3) != request.RegisterCount)
        return unusable(FrameFault::WrongEcho);
    return ReplyVerdict::Reply;
}
