// Preparing the window's request record. Every request the window makes goes through
// ReadRegisters or WriteRegisters, which set all three handler slots and the tag, so nothing of
// an earlier request rides along.

#include "app/main_window.h"
#include "core/converter_registers.h"
#include "link/big_endian.h"

#include <cstring>
#include <stdexcept>
#include <string>

void TForm1::BeginRequest(uint8_t function, uint16_t start, uint8_t count)
{
    // Taken anew for every request, so a change of link type or address applies at once.
    ModbusStack.SlaveAddress = SlaveAddressFor(Settings.LinkType, Settings.Address);
    ModbusStack.FunctionCode = function;
    ModbusStack.OnNoReply = NoReplyHandler;
    ModbusStack.StartRegister = start;
    ModbusStack.RegisterCount = count;
}

void TForm1::HandOver(const MODBUS_HANDLERS &handlers, uint32_t tag)
{
    ModbusStack.OnReply = handlers.OnReply;
    ModbusStack.OnNoReply = handlers.OnNoReply;
    ModbusStack.OnError = handlers.OnError;
    ModbusStack.Tag = tag;
    ++handedOver_;
    // A request of the read-back under way is counted until it ends (see the read-back).
    if (readBackGeneration_ != 0 && (tag >> 16) == readBackGeneration_)
        ++readBackOutstanding_;
    MB->Exchange(ModbusStack);
}

void TForm1::ReadRegisters(uint16_t start, uint8_t count, const MODBUS_HANDLERS &handlers, uint32_t tag)
{
    BeginRequest(3, start, count);
    HandOver(handlers, tag);
}

void TForm1::WriteRegisterBytes(uint16_t start, const uint8_t *bytes, int count, const MODBUS_HANDLERS &handlers,
                                uint32_t tag)
{
    // More than one write can carry would run past the record's data; the caller chunks.
    if (count < 1 || count > MaxWriteRegisters)
        throw std::length_error(tr("Per ilgas įrašas: %n registrų", nullptr, count).toStdString());
    BeginRequest(16, start, static_cast<uint8_t>(count));
    ModbusStack.ByteCount = static_cast<uint8_t>(2 * count);
    std::memcpy(ModbusStack.Data, bytes, size_t(2 * count));
    HandOver(handlers, tag);
}

void TForm1::WriteRegisters(uint16_t start, std::span<const uint16_t> values, const MODBUS_HANDLERS &handlers,
                            uint32_t tag)
{
    if (values.empty() || values.size() > size_t(MaxWriteRegisters))
        throw std::length_error(tr("Per ilgas įrašas: %n registrų", nullptr, int(values.size())).toStdString());
    uint8_t bytes[2 * MaxWriteRegisters];
    for (size_t i = 0; i < values.size(); ++i)
        WriteWordBE(values[i], bytes + 2 * i);
    WriteRegisterBytes(start, bytes, int(values.size()), handlers, tag);
}

void TForm1::WriteRegisters(uint16_t start, std::initializer_list<uint16_t> values, const MODBUS_HANDLERS &handlers,
                            uint32_t tag)
{
    WriteRegisters(start, std::span<const uint16_t>(values.begin(), values.size()), handlers, tag);
}

void TForm1::SetMeterListLayout(const MeterListLayout &layout)
{
    RegSkaitikliuKiekis = layout.count;
    RegSkaitikliuAdresai = layout.addresses;
    RegSkaitikliuIndeksai = layout.indexes;
    RegFiksuotiRastus = layout.adopt;
    MaxSkaitikliu = layout.meterSlots;
}
