#pragma once
// Stands in for the window: its handlers and the component's events write one line each into a
// common log, so a test sees what ran and in which order.

#include "link/fast_modbus.h"

#include <QStringList>
#include <initializer_list>

class Recorder {
public:
    QStringList log;                 // "received 7", "reply 7", "noreply 7", "timeout 7", "error 2 16 500"
    QList<QByteArray> replyData;     // the Data bytes of every OnReply copy, RegisterCount registers
    QList<MODBUS_BODY> replyBodies;  // the copies as OnReply saw them

    // Binds the events of the component into the log.
    void Attach(TFastModbus &mb);

    // A read with all three handlers set.
    MODBUS_STACK Read(uint32_t tag, uint16_t start, uint8_t count, uint8_t slave = 1);
    // A write of the given register values with all three handlers set.
    MODBUS_STACK Write(uint32_t tag, uint16_t start, std::initializer_list<uint16_t> values,
                       uint8_t slave = 1);

    void Reply(uint32_t unused, MODBUS_BODY *body);
    void NoReply(uint32_t unused, MODBUS_BODY *body);
    void Error(uint32_t exceptionCode, uint32_t function, uint32_t start);

    int Count(const QString &prefix) const;
};
