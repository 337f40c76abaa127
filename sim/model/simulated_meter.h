#pragma once
// The heat meters on the simulated converter's M-Bus line: their secondary addresses, the values
// they report at a given moment and the RSP_UD telegram they answer with. Everything is a pure
// function of the seed, the meter's address and the moment, so that nothing needs stepping.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <vector>

// An M-Bus secondary address in its stored order: serial number (BCD digits, least significant
// byte first), manufacturer code (low byte first), version, medium.
using MeterAddress = std::array<uint8_t, 8>;

uint64_t AddressKey(const MeterAddress &address);
MeterAddress AddressFromSerial(uint32_t bcdSerial, uint16_t manufacturer, uint8_t version,
                               uint8_t medium);
uint32_t SerialOf(const MeterAddress &address);   // 0x12345678 for serial 12345678

// The three-letter M-Bus manufacturer code packed into 15 bits ("KAM" -> 0x2C2D).
uint16_t ManufacturerCode(const char letters[3]);

// Indexes of the twelve values of a current-values block.
enum MeterValue {
    Energy1,        // kWh
    Energy2,        // MWh, second tariff
    Volume1,        // m3
    Volume2,        // m3, pulse input (0 where nothing is connected)
    Power1,         // kW
    Power2,         // kW, second circuit: none, so exactly 0
    Flow1,          // m3/h
    Flow2,          // m3/h, second circuit: exactly 0
    SupplyTemp,     // degC
    ReturnTemp,     // degC
    OperatingHours, // h
    ErrorHours,     // h
    ValueCount
};

class SimulatedMeter {
public:
    SimulatedMeter(const MeterAddress &address, uint32_t seed, bool silent);

    const MeterAddress &Address() const { return address_; }
    // A silent meter never gets its data telegram through to the converter.
    bool Silent() const { return silent_; }
    // Whether the converter's read number `round` of this meter came back garbled.
    bool ErrorRead(int64_t round) const;
    // Garbled reads among rounds first..last (inclusive).
    int64_t ErrorReads(int64_t first, int64_t last) const;

    // Values at `seconds` since the simulation started.
    std::array<float, ValueCount> ValuesAt(double seconds) const;
    // The RSP_UD long frame the meter answers with at that moment; deviceSeconds stamps its
    // date-time record, accessNumber counts its answers.
    QByteArray ResponseFrame(double seconds, uint32_t deviceSeconds, uint8_t accessNumber) const;

private:
    MeterAddress address_;
    bool silent_;
    // Physical character, drawn from the seed and the address.
    double powerBase_, powerSwing_, powerPeriod_, powerPhase_;
    double supplyBase_, supplySwing_, supplyPeriod_, supplyPhase_;
    double returnBase_, returnSwing_, returnPeriod_, returnPhase_;
    double energyStart_, tariffShare_, tariffStart_, pulseStart_, pulseRate_;
    double hoursStart_, errorHours_;
    int errorPhase_;
    uint8_t primaryAddress_;
    uint8_t style_;           // which records its telegram carries
    uint64_t backflowStart_;  // litres that ran backwards before the simulation started
};

// The meters on the line: `count` meters with unique serials, drawn from the seed. Every fifth
// one (the 5th, 10th, ...) is silent.
std::vector<SimulatedMeter> MakeMeterLine(int count, uint32_t seed);

// A small deterministic generator (splitmix64), so that a seed gives the same meters everywhere.
class SimRandom {
public:
    explicit SimRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    double Uniform(double low, double high);
    int Below(int bound);

private:
    uint64_t state_;
};
