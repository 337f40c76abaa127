#pragma once
// Modbus request and response PDUs (function code + data): building, decoding and describing
// them. The component builds its requests here; the simulator and the tests decode them.

#include "core/link_texts.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// Exception codes that say the request itself cannot be served (others say the device is busy or
// failing).
inline constexpr uint8_t ExceptionIllegalFunction = 1;
inline constexpr uint8_t ExceptionIllegalDataAddress = 2;

// One request as the logs show it.
struct RequestRecord {
    uint8_t slave = 0;
    uint8_t function = 0;
    uint16_t start = 0;
    uint16_t count = 0;
    QByteArray data;       // the register bytes a write carries, wire order

    bool operator==(const RequestRecord &) const = default;
};

// Big-endian 16-bit words inside a PDU or frame.
uint16_t PduWord(const QByteArray &bytes, int at);
void AppendPduWord(QByteArray &bytes, uint16_t value);

// Decodes a request PDU of function 3 or 16 (other functions: only the function code is set).
RequestRecord DecodeRequestPdu(uint8_t slave, const QByteArray &requestPdu);
// Builds request PDUs for function 3 and 16.
QByteArray ReadRequestPdu(uint16_t start, uint16_t count);
QByteArray WriteRequestPdu(uint16_t start, const QByteArray &registerBytes);
QByteArray ExceptionPdu(uint8_t function, uint8_t exceptionCode);
QString DescribeRequest(const RequestRecord &request);   // "slave 254 fc 3 start 500 count 1 data 00ff"
