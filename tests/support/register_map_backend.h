#pragma once
// A plain register map standing in for a converter in tests: function 3 reads and function 16
// writes holding registers; an address that is not in the map is refused with exception 2, any
// other function with 1.
#include "model/modbus_backend.h"

#include <QHash>
#include <cstdint>
#include <initializer_list>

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

// A converter whose whole configuration reads back (firmware `version`, an empty meter list in
// both layouts), so that no read-back is left incomplete and run again; tests set what they look
// at before or after it (it fills only registers not set yet).
void FillReadableConverter(RegisterMapBackend &registers, uint16_t version = 0x0205);
