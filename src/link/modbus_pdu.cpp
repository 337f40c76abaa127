#include "link/modbus_pdu.h"

#include "core/big_endian.h"

#include <QCoreApplication>
#include <cstring>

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

// Each made whole in one allocation (a request is made for every exchange).
QByteArray ReadRequestPdu(uint16_t start, uint16_t count)
{
    QByteArray pdu(5, Qt::Uninitialized);
    auto *p = reinterpret_cast<uint8_t *>(pdu.data());
    p[0] = 3;
    WriteWordBE(start, p + 1);
    WriteWordBE(count, p + 3);
    return pdu;
}

QByteArray WriteRequestPdu(uint16_t start, const QByteArray &registerBytes)
{
    QByteArray pdu(6 + registerBytes.size(), Qt::Uninitialized);
    auto *p = reinterpret_cast<uint8_t *>(pdu.data());
    p[0] = 16;
    WriteWordBE(start, p + 1);
    WriteWordBE(static_cast<uint16_t>(registerBytes.size() / 2), p + 3);
    p[5] = static_cast<uint8_t>(registerBytes.size());
    std::memcpy(p + 6, registerBytes.constData(), size_t(registerBytes.size()));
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
