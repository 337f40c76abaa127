#include "link/modbus_backend.h"

#include "link/big_endian.h"

uint16_t PduWord(const QByteArray &bytes, int at)
{
    return ReadWordBE(reinterpret_cast<const uint8_t *>(bytes.constData()) + at);
}

void AppendPduWord(QByteArray &bytes, uint16_t value)
{
    uint8_t word[2];
    WriteWordBE(value, word);
    bytes.append(reinterpret_cast<const char *>(word), 2);
}

RequestRecord DecodeRequestPdu(uint8_t slave, const QByteArray &requestPdu)
{
    RequestRecord r;
    r.slave = slave;
    if (requestPdu.isEmpty())
        return r;
    r.function = static_cast<uint8_t>(requestPdu.at(0));
    if ((r.function == 3 || r.function == 16) && requestPdu.size() >= 5) {
        r.start = PduWord(requestPdu, 1);
        r.count = PduWord(requestPdu, 3);
    }
    if (r.function == 16 && requestPdu.size() >= 6)
        r.data = requestPdu.mid(6, static_cast<uint8_t>(requestPdu.at(5)));
    return r;
}

QByteArray ReadRequestPdu(uint16_t start, uint16_t count)
{
    QByteArray pdu(1, 3);
    AppendPduWord(pdu, start);
    AppendPduWord(pdu, count);
    return pdu;
}

QByteArray WriteRequestPdu(uint16_t start, const QByteArray &registerBytes)
{
    QByteArray pdu(1, 16);
    AppendPduWord(pdu, start);
    AppendPduWord(pdu, static_cast<uint16_t>(registerBytes.size() / 2));
    pdu.append(static_cast<char>(registerBytes.size()));
    pdu.append(registerBytes);
    return pdu;
}

QByteArray ExceptionPdu(uint8_t function, uint8_t exceptionCode)
{
    QByteArray pdu;
    pdu.append(static_cast<char>(function | 0x80));
    pdu.append(static_cast<char>(exceptionCode));
    return pdu;
}

QString DescribeRequest(const RequestRecord &request)
{
    QString text = QStringLiteral("slave %1 fc %2 start %3 count %4")
                       .arg(request.slave)
                       .arg(request.function)
                       .arg(request.start)
                       .arg(request.count);
    if (!request.data.isEmpty())
        text += QStringLiteral(" data ") + QString::fromLatin1(request.data.toHex());
    return text;
}

void RegisterMapBackend::SetRegisters(uint16_t start, std::initializer_list<uint16_t> values)
{
    for (uint16_t v : values)
        registers_[start++] = v;
}

BackendReply RegisterMapBackend::Process(uint8_t, const QByteArray &requestPdu)
{
    BackendReply reply;
    if (requestPdu.isEmpty()) {
        reply.silent = true;
        return reply;
    }
    const auto function = static_cast<uint8_t>(requestPdu.at(0));
    if (function == 3 && requestPdu.size() == 5) {
        const uint16_t start = PduWord(requestPdu, 1);
        const uint16_t count = PduWord(requestPdu, 3);
        if (count < 1 || count > 125)
            return {false, ExceptionPdu(function, 3)};
        QByteArray values;
        for (uint32_t reg = start; reg < uint32_t(start) + count; ++reg) {
            if (reg > 0xFFFF || !registers_.contains(static_cast<uint16_t>(reg)))
                return {false, ExceptionPdu(function, 2)};
            AppendPduWord(values, registers_.value(static_cast<uint16_t>(reg)));
        }
        reply.pdu.append(char(3));
        reply.pdu.append(static_cast<char>(values.size()));
        reply.pdu.append(values);
        return reply;
    }
    if (function == 16 && requestPdu.size() >= 6) {
        const uint16_t start = PduWord(requestPdu, 1);
        const uint16_t count = PduWord(requestPdu, 3);
        const int byteCount = static_cast<uint8_t>(requestPdu.at(5));
        if (count < 1 || count > 123 || byteCount != 2 * count || requestPdu.size() != 6 + byteCount)
            return {false, ExceptionPdu(function, 3)};
        for (uint32_t reg = start; reg < uint32_t(start) + count; ++reg) {
            if (reg > 0xFFFF || (!acceptAnyWrite_ && !registers_.contains(static_cast<uint16_t>(reg))))
                return {false, ExceptionPdu(function, 2)};
        }
        for (int i = 0; i < count; ++i)
            registers_[static_cast<uint16_t>(start + i)] = PduWord(requestPdu, 6 + 2 * i);
        reply.pdu = requestPdu.left(5);
        return reply;
    }
    return {false, ExceptionPdu(function, 1)};
}
