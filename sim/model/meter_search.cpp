/*
 * Plans a meter search as an ordered list of probes. Each leading digit starts a branch, and the
 * serial is narrowed one BCD digit at a time; a prefix splits into its ten next digits only when
 * more than one meter answers it. A probe answered by one meter records that meter's index.
 */
#include "model/meter_search.h"

namespace {

// The serial with only its first `digits` digits kept and the rest wildcarded.
uint32_t MaskSerial(uint32_t serial, int digits)
{
    // Each digit is a nibble: keeping 2 digits gives wildShift 24, so 0x30512345 becomes
    // 0x30FFFFFF.
    const int wildShift = 4 * (8 - digits);
    const uint32_t wild = wildShift >= 32 ? 0xFFFFFFFFu : (1u << wildShift) - 1;
    return (serial & ~wild) | wild;
}

void Probe(const std::vector<SimulatedMeter> &line, uint32_t prefixSerial, int digits,
           std::vector<SearchProbe> &plan)
{
    const uint32_t mask = MaskSerial(prefixSerial, digits);
    std::vector<int> answering;
    for (int i = 0; i < int(line.size()); ++i) {
        if (MaskSerial(SerialOf(line[i].Address()), digits) == mask)
            answering.push_back(i);
    }
    SearchProbe probe;
    probe.mask = AddressFromSerial(mask, 0xFFFF, 0xFF, 0xFF);
    if (answering.size() == 1 || (digits == 8 && !answering.empty())) {
        // Equal serials of different makers cannot be told apart by the serial: all count.
        for (int i : answering) {
            probe.found = i;
            plan.push_back(probe);
        }
        return;
    }
    // A probe answered by no meter or by several is still planned, without setting found.
    plan.push_back(probe);
    if (answering.empty())
        return;
    for (uint32_t digit = 0; digit < 10; ++digit) {
        // Selects the nibble after the fixed digits: with digits 1, shift 24 sets the second
        // digit.
        const int shift = 4 * (7 - digits);
        Probe(line, (prefixSerial & ~(0xFu << shift)) | digit << shift, digits + 1, plan);
    }
}

} // namespace

std::vector<SearchProbe> PlanSearch(const std::vector<SimulatedMeter> &line)
{
    std::vector<SearchProbe> plan;
    for (uint32_t digit = 0; digit < 10; ++digit)
        Probe(line, digit << 28, 1, plan);
    return plan;
}
