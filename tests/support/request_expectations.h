#pragma once
// Expected requests for window tests: reads and writes as they go out on the line, and a
// comparison that prints both sequences when they differ.

#include "link/modbus_pdu.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTest>

inline RequestRecord Read(uint16_t start, uint16_t count, uint8_t slave = 254)
{
    return RequestRecord{slave, 3, start, count, {}};
}

inline RequestRecord WriteBytes(uint16_t start, const QByteArray &data, uint8_t slave = 254)
{
    return RequestRecord{slave, 16, start, uint16_t(data.size() / 2), data};
}

inline RequestRecord Write(uint16_t start, const QByteArray &hex, uint8_t slave = 254)
{
    return WriteBytes(start, QByteArray::fromHex(hex), slave);
}

inline QString Describe(const QList<RequestRecord> &requests)
{
    QStringList lines;
    for (const RequestRecord &r : requests)
        lines << DescribeRequest(r);
    return lines.join(QLatin1Char('\n'));
}

#define COMPARE_REQUESTS(actual, expected)                                                         \
    QVERIFY2((actual) == (expected),                                                              \
             qPrintable(QStringLiteral("\nactual:\n%1\nexpected:\n%2").arg(Describe(actual), Describe(expected))))
