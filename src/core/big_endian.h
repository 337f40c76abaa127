#pragma once
// Register values travel high byte first; a 32-bit value takes two registers, high word first.

#include <cstdint>

uint16_t ReadWordBE(const uint8_t *bytes);
uint32_t ReadLongBE(const uint8_t *bytes);
void WriteWordBE(uint16_t value, uint8_t *bytes);
void WriteLongBE(uint32_t value, uint8_t *bytes);
