#include "core/float_order.h"

#include <bit>

namespace {

// For each code, which byte of the value (0 = E ... 3 = M3) arrives at each position.
constexpr int kArrival[4][4] = {
    {0, 1, 2, 3},   // E M1 M2 M3
    {1, 0, 3, 2},   // M1 E M3 M2
    {2, 3, 0, 1},   // M2 M3 E M1
    {3, 2, 1, 0},   // M3 M2 M1 E
};

int KnownCode(int code)
{
    return code >= 0 && code <= 3 ? code : 0;
}

} // namespace

float FloatFromBytes(const uint8_t *received, int code)
{
    const int *order = kArrival[KnownCode(code)];
    uint32_t bits = 0;
    for (int position = 0; position < 4; ++position)
        bits |= uint32_t(received[position]) << (8 * (3 - order[position]));
    return std::bit_cast<float>(bits);
}

void FloatToBytes(float value, int code, uint8_t *out)
{
    const int *order = kArrival[KnownCode(code)];
    const auto bits = std::bit_cast<uint32_t>(value);
    for (int position = 0; position < 4; ++position)
        out[position] = static_cast<uint8_t>(bits >> (8 * (3 - order[position])));
}
