#pragma once
// A Modbus server as seen from inside the process: a request PDU goes in, a response PDU (or
// silence) comes out. The in-process transport of the window tests answers from one, and the
// simulated converter implements one for its register model so that the same code answers over
// TCP, over RTU and in-process.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <initializer_list>

struct BackendReply {
    bool silent = false;   // the server does not answer at all
    QByteArray pdu;        // function code + data; an exception response has bit 7 set
};

class ModbusBackend {
public:
    virtual ~ModbusBackend() = default;
    virtual BackendReply Process(uint8_t unit, const QByteArray &requestPdu) = 0;
};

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

// A plain register map for tests: function 3 reads and function 16 writes holding registers;
// an address that is not in the map is refused with exception 2, any other function with 1.
class RegisterMapBackend : public ModbusBackend {
public:
    BackendReply Process(uint8_t unit, const QByteArray &requestPdu) override;

    void SetRegister(uint16_t reg, uint16_t value) { registers_[reg] = value; }
    void SetRegisters(uint16_t start, std::initializer_list<uint16_t> values);
    uint16_t Register(uint16_t reg) const { return registers_.value(reg); }
    bool Has(uint16_t reg) const { return registers_.contains(reg); }
    void Clear() { registers_.clear(); }
    // Writes to addresses not yet in the map create them instead of being refused.
    void SetAcceptAnyWrite(bool accept) { acceptAnyWrite_ = accept; }

private:
    QHash<uint16_t, uint16_t> registers_;
    bool acceptAnyWrite_ = false;
};
