#pragma once
// A Modbus server as seen from inside the process: a request PDU goes in, a response PDU (or
// silence) comes out. The simulated converter implements one for its register model, so that the
// same code answers over TCP, over RTU and, in the tests, over the in-process line.

#include "link/modbus_pdu.h"

#include <QByteArray>
#include <cstdint>

struct BackendReply {
    bool silent = false;   // the server does not answer at all
    QByteArray pdu;        // function code + data; an exception response has bit 7 set
};

class ModbusBackend {
public:
    virtual ~ModbusBackend() = default;
    virtual BackendReply Process(uint8_t unit, const QByteArray &requestPdu) = 0;
};
