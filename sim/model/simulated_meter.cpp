#include "model/simulated_meter.h"

#include "config/device_time.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kErrorEvery = 23;          // about 4 % of the reads come back garbled
constexpr double kWaterHeat = 1.163;     // kWh per m3 and kelvin

const char *const kManufacturers[] = {"KAM", "EFE", "SEN", "LUG"};
const uint8_t kVersions[] = {0x1B, 0x0A, 0x14, 0x07};

void AppendLe(QByteArray &frame, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        frame.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void AppendRecord(QByteArray &frame, std::initializer_list<uint8_t> header, uint64_t value,
                  int bytes)
{
    for (uint8_t b : header)
        frame.append(static_cast<char>(b));
    AppendLe(frame, value, bytes);
}

uint64_t NonNegative(double value)
{
    return value <= 0 ? 0 : static_cast<uint64_t>(std::llround(value));
}

// Date and time, M-Bus type F (minute, hour, day, month, year in packed bits).
uint32_t TypeF(uint32_t deviceSeconds)
{
    const QDateTime t = DeviceTimeToDateTime(deviceSeconds);
    const uint32_t year = uint32_t(t.date().year() % 100);
    return uint32_t(t.time().minute()) | uint32_t(t.time().hour()) << 8
           | uint32_t(t.date().day()) << 16 | (year & 0x07) << 21
           | uint32_t(t.date().month()) << 24 | (year >> 3) << 28;
}

} // namespace

uint64_t SimRandom::Next()
{
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double SimRandom::Uniform(double low, double high)
{
    return low + (high - low) * double(Next() >> 11) / double(1ull << 53);
}

int SimRandom::Below(int bound)
{
    return int(Next() % uint64_t(bound));
}

uint64_t AddressKey(const MeterAddress &address)
{
    uint64_t key = 0;
    for (uint8_t b : address)
        key = key << 8 | b;
    return key;
}

MeterAddress AddressFromSerial(uint32_t bcdSerial, uint16_t manufacturer, uint8_t version,
                               uint8_t medium)
{
    return {uint8_t(bcdSerial), uint8_t(bcdSerial >> 8), uint8_t(bcdSerial >> 16),
            uint8_t(bcdSerial >> 24), uint8_t(manufacturer), uint8_t(manufacturer >> 8),
            version, medium};
}

uint32_t SerialOf(const MeterAddress &address)
{
    return uint32_t(address[0]) | uint32_t(address[1]) << 8 | uint32_t(address[2]) << 16
           | uint32_t(address[3]) << 24;
}

uint16_t ManufacturerCode(const char letters[3])
{
    return uint16_t(((letters[0] - 64) << 10) | ((letters[1] - 64) << 5) | (letters[2] - 64));
}

SimulatedMeter::SimulatedMeter(const MeterAddress &address, uint32_t seed, bool silent)
    : address_(address), silent_(silent)
{
    SimRandom r(AddressKey(address) ^ (uint64_t(seed) << 32 | seed));
    constexpr double kTwoPi = 2 * std::numbers::pi;
    powerBase_ = r.Uniform(4, 60);
    powerSwing_ = r.Uniform(0.1, 0.35);
    powerPeriod_ = r.Uniform(600, 1800);
    powerPhase_ = r.Uniform(0, kTwoPi);
    supplyBase_ = r.Uniform(66, 84);
    supplySwing_ = r.Uniform(1.5, 5);
    supplyPeriod_ = r.Uniform(900, 2400);
    supplyPhase_ = r.Uniform(0, kTwoPi);
    returnBase_ = r.Uniform(34, 46);
    returnSwing_ = r.Uniform(1, 3);
    returnPeriod_ = r.Uniform(700, 2000);
    returnPhase_ = r.Uniform(0, kTwoPi);
    energyStart_ = r.Uniform(8000, 400000);
    tariffShare_ = r.Uniform(0.05, 0.3);
    tariffStart_ = energyStart_ / 1000 * r.Uniform(0.05, 0.3);
    const bool pulseInput = r.Below(2) == 0;
    pulseStart_ = pulseInput ? r.Uniform(50, 3000) : 0;
    pulseRate_ = pulseInput ? r.Uniform(0.02, 0.3) : 0;
    hoursStart_ = std::floor(r.Uniform(2000, 60000));
    errorHours_ = r.Below(3) == 0 ? std::floor(r.Uniform(1, 40)) : 0;
    errorPhase_ = 1 + r.Below(kErrorEvery);
    primaryAddress_ = uint8_t(1 + r.Below(250));
    style_ = uint8_t(r.Below(8));
}

bool SimulatedMeter::ErrorRead(int64_t round) const
{
    return (round + errorPhase_) % kErrorEvery == 0;
}

int64_t SimulatedMeter::ErrorReads(int64_t first, int64_t last) const
{
    if (last < first)
        return 0;
    return (last + errorPhase_) / kErrorEvery - (first + errorPhase_ - 1) / kErrorEvery;
}

std::array<float, ValueCount> SimulatedMeter::ValuesAt(double s) const
{
    constexpr double kTwoPi = 2 * std::numbers::pi;
    const double w = kTwoPi / powerPeriod_;
    const double power = powerBase_ * (1 + powerSwing_ * std::sin(w * s + powerPhase_));
    // The energy is the exact integral of that power, so it never runs backwards.
    const double energy = energyStart_
                          + (powerBase_ * s
                             + powerBase_ * powerSwing_
                                   * (std::cos(powerPhase_) - std::cos(w * s + powerPhase_)) / w)
                                / 3600;
    const double supply = supplyBase_
                          + supplySwing_ * std::sin(kTwoPi * s / supplyPeriod_ + supplyPhase_)
                          + 0.3 * std::sin(kTwoPi * s / 97 + supplyPhase_);
    const double ret = returnBase_
                       + returnSwing_ * std::sin(kTwoPi * s / returnPeriod_ + returnPhase_);
    const double meanDelta = supplyBase_ - returnBase_;
    const double flow = power / (kWaterHeat * std::max(5.0, supply - ret));

    std::array<float, ValueCount> v{};
    v[Energy1] = float(energy);
    v[Energy2] = float(tariffStart_ + (energy - energyStart_) * tariffShare_ / 1000);
    v[Volume1] = float(energy / (kWaterHeat * meanDelta));
    v[Volume2] = pulseRate_ > 0 ? float(pulseStart_ + pulseRate_ * s / 3600) : 0.0f;
    v[Power1] = float(power);
    v[Power2] = 0.0f;
    v[Flow1] = float(flow);
    v[Flow2] = 0.0f;
    v[SupplyTemp] = float(supply);
    v[ReturnTemp] = float(ret);
    v[OperatingHours] = float(hoursStart_ + std::floor(s / 3600));
    v[ErrorHours] = float(errorHours_);
    return v;
}

QByteArray SimulatedMeter::ResponseFrame(double seconds, uint32_t deviceSeconds,
                                         uint8_t accessNumber) const
{
    const auto v = ValuesAt(seconds);
    QByteArray body;   // C field through the last data byte
    body.append(char(0x08));                  // RSP_UD
    body.append(static_cast<char>(primaryAddress_));
    body.append(char(0x72));                  // variable data, long header
    for (int i = 0; i < 8; ++i)               // identification, manufacturer, version, medium
        body.append(static_cast<char>(address_[i]));
    body.append(static_cast<char>(accessNumber));
    body.append(char(0x00));                  // status
    AppendLe(body, 0, 2);                     // signature

    AppendRecord(body, {0x04, 0x06}, NonNegative(v[Energy1]), 4);            // kWh
    AppendRecord(body, {0x04, 0x13}, NonNegative(v[Volume1] * 1000), 4);     // litres
    if (style_ & 1)
        AppendRecord(body, {0x84, 0x10, 0x06}, NonNegative(v[Energy2] * 1000), 4);  // tariff 1
    if (style_ & 2) {
        AppendRecord(body, {0x03, 0x2B}, NonNegative(v[Power1] * 1000), 3);  // W, 24 bit
        AppendRecord(body, {0x03, 0x3B}, NonNegative(v[Flow1] * 1000), 3);   // l/h, 24 bit
    } else {
        AppendRecord(body, {0x04, 0x2B}, NonNegative(v[Power1] * 1000), 4);
        AppendRecord(body, {0x04, 0x3B}, NonNegative(v[Flow1] * 1000), 4);
    }
    AppendRecord(body, {0x02, 0x5A}, NonNegative(v[SupplyTemp] * 10), 2);    // 0.1 degC
    AppendRecord(body, {0x02, 0x5E}, NonNegative(v[ReturnTemp] * 10), 2);
    AppendRecord(body, {0x02, 0x61},
                 NonNegative((v[SupplyTemp] - v[ReturnTemp]) * 100), 2);     // 0.01 K
    AppendRecord(body, {0x04, 0x22}, NonNegative(v[OperatingHours]), 4);     // on time, h
    if (style_ & 4)
        AppendRecord(body, {0x04, 0x6D}, TypeF(deviceSeconds), 4);
    // A manufacturer-specific tail whose length changes from answer to answer.
    const int tail = accessNumber % 5;
    if (tail > 0) {
        body.append(char(0x0F));
        for (int i = 0; i < tail; ++i)
            body.append(static_cast<char>((accessNumber * 37 + i * 11) & 0xFF));
    }

    uint8_t checksum = 0;
    for (char b : body)
        checksum = uint8_t(checksum + uint8_t(b));
    QByteArray frame;
    frame.append(char(0x68));
    frame.append(static_cast<char>(body.size()));
    frame.append(static_cast<char>(body.size()));
    frame.append(char(0x68));
    frame.append(body);
    frame.append(static_cast<char>(checksum));
    frame.append(char(0x16));
    return frame;
}

std::vector<SimulatedMeter> MakeMeterLine(int count, uint32_t seed)
{
    SimRandom r(0xC0FFEEull * (uint64_t(seed) + 1));
    std::vector<SimulatedMeter> line;
    QSet<uint32_t> serials;
    while (int(line.size()) < count) {
        uint32_t serial = uint32_t(1 + r.Below(9));   // no leading zero
        for (int digit = 0; digit < 7; ++digit)
            serial = serial << 4 | uint32_t(r.Below(10));
        if (serials.contains(serial))
            continue;
        serials.insert(serial);
        const int maker = r.Below(4);
        const uint8_t medium = r.Below(4) == 0 ? 0x0C : 0x04;   // heat at inlet or outlet
        const bool silent = line.size() % 5 == 4;
        line.emplace_back(AddressFromSerial(serial, ManufacturerCode(kManufacturers[maker]),
                                            kVersions[maker], medium),
                          seed, silent);
    }
    return line;
}
