/*
 * Packs and unpacks 16- and 32-bit values high byte first in a buffer the caller supplies, which
 * must hold 2 or 4 bytes.
 */
#include "core/big_endian.h"

uint16_t ReadWordBE(const uint8_t *bytes)
{
    // Both bytes are promoted to int before the shift, so 0x12, 0x34 gives 0x1234 without
    // overflow.
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

uint32_t ReadLongBE(const uint8_t *bytes)
{
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16
        | static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

void WriteWordBE(uint16_t value, uint8_t *bytes)
{
    bytes[0] = static_cast<uint8_t>(value >> 8);
    bytes[1] = static_cast<uint8_t>(value);
}

void WriteLongBE(uint32_t value, uint8_t *bytes)
{
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}
