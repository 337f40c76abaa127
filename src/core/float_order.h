#pragma once
// The four byte orders in which the converter can lay out a single-precision float over two
// registers. E is the most significant byte (sign, high exponent bits), M1..M3 follow in falling
// significance; the code names the order of arrival:
//   0 "E M1 M2 M3"  big-endian
//   1 "M1 E M3 M2"  bytes swapped within each register
//   2 "M2 M3 E M1"  registers swapped
//   3 "M3 M2 M1 E"  little-endian
// A code outside 0..3 decodes as code 0, the converter's factory layout.

#include <cstdint>

float FloatFromBytes(const uint8_t *received, int code);
void FloatToBytes(float value, int code, uint8_t *out);
