// Preparing the window's request record. Every request the window makes goes through
// ReadRegisters or WriteRegisters, which hand it to the session with its identity and handlers
// (the session sets all three handler slots and the tag), so nothing of an earlier request rides
// along.

#include "app/main_window.h"
#include "core/converter_registers.h"
#include "core/big_endian.h"

#include <cstring>
#include <stdexcept>
#include <string>

void TForm1::BeginRequest(uint8_t function, uint16_t start, uint8_t count)
{
    // Taken anew for every request, so a change of link type or address applies at once.
    ModbusStack.SlaveAddress = Session->Slave();
    ModbusStack.FunctionCode = function;
    ModbusStack.OnNoReply = NoReplyHandler;
    ModbusStack.StartRegister = start;
    ModbusStack.RegisterCount = count;
}

void TForm1::HandOver(const RequestHandlers &handlers, const RequestId &id)
{
    Session->Exchange(ModbusStack, handlers, id);
}

void TForm1::ReadRegisters(uint16_t start, uint8_t count, const RequestHandlers &handlers, const RequestId &id)
{
    BeginRequest(3, start, count);
    HandOver(handlers, id);
}

void TForm1::WriteRegisterBytes(uint16_t start, const uint8_t *bytes, int count, const RequestHandlers &handlers,
                                const RequestId &id)
{
    // More than one write can carry would run past the record's data; the caller chunks.
    if (count < 1 || count > MaxWriteRegisters)
        throw std::length_error(tr("Per ilgas įrašas: %n registrų", nullptr, count).toStdString());
    BeginRequest(16, start, static_cast<uint8_t>(count));
    ModbusStack.ByteCount = static_cast<uint8_t>(2 * count);
    std::memcpy(ModbusStack.Data, bytes, size_t(2 * count));
    HandOver(handlers, id);
}

void TForm1::WriteRegisters(uint16_t start, std::span<const uint16_t> values, const RequestHandlers &handlers,
                            const RequestId &id)
{
    if (values.empty() || values.size() > size_t(MaxWriteRegisters))
        throw std::length_error(tr("Per ilgas įrašas: %n registrų", nullptr, int(values.size())).toStdString());
    uint8_t bytes[2 * MaxWriteRegisters];
    for (size_t i = 0; i < values.size(); ++i)
        WriteWordBE(values[i], bytes + 2 * i);
    WriteRegisterBytes(start, bytes, int(values.size()), handlers, id);
}

void TForm1::WriteRegisters(uint16_t start, std::initializer_list<uint16_t> values, const RequestHandlers &handlers,
                            const RequestId &id)
{
    WriteRegisters(start, std::span<const uint16_t>(values.begin(), values.size()), handlers, id);
}
