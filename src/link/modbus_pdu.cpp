#include "link/modbus_pdu.h"

#include "core/big_endian.h"

#include <QCoreApplication>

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
