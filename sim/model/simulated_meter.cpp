#include "model/simulated_meter.h"

#include "core/device_time.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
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

// Date, M-Bus type G (day, month, year in packed bits).
uint32_t TypeG(const QDate &date)
{
    const uint32_t year = uint32_t(date.year() % 100);
    return uint32_t(date.day()) | (year & 0x07) << 5 | uint32_t(date.month()) << 8 | (year >> 3) << 12;
}

// `digits` decimal digits of `value` as packed BCD, least significant byte first.
uint64_t Bcd(uint64_t value, int digits)
{
    uint64_t bcd = 0;
    for (int i = 0; i < digits; ++i, value /= 10)
        bcd |= (value % 10) << (4 * i);
    return bcd;
}

uint64_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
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
    backflowStart_ = uint64_t(r.Below(40));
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
    AppendLe(body, 0, 2);                     // signature: no encryption

    // The meter's own records, as a heat meter lays them out: integers of several widths, BCD,
    // a real, dates, a tariff and a stored value, a VIFE chain, FD codes, a manufacturer tail.
    AppendRecord(body, {0x04, 0x06}, NonNegative(v[Energy1]), 4);                 // kWh, 32 bit
    AppendRecord(body, {0x0C, 0x14}, Bcd(NonNegative(v[Volume1] * 100), 8), 4);  // 0.01 m3, BCD
    if (style_ & 1)
        AppendRecord(body, {0x84, 0x10, 0x06}, NonNegative(v[Energy2] * 1000), 4);   // tariff 1
    if (style_ & 2)
        AppendRecord(body, {0x0B, 0x2D}, Bcd(NonNegative(v[Power1] * 10), 6), 3);   // 0.1 kW, BCD
    else
        AppendRecord(body, {0x03, 0x2B}, NonNegative(v[Power1] * 1000), 3);          // W, 24 bit
    AppendRecord(body, {0x05, 0x3E}, FloatBits(v[Flow1]), 4);                    // m3/h, real
    AppendRecord(body, {0x02, 0x5A}, NonNegative(v[SupplyTemp] * 10), 2);        // 0.1 degC
    AppendRecord(body, {0x02, 0x5E}, NonNegative(v[ReturnTemp] * 10), 2);
    AppendRecord(body, {0x02, 0x61},
                 NonNegative((v[SupplyTemp] - v[ReturnTemp]) * 100), 2);         // 0.01 K
    AppendRecord(body, {0x04, 0x26}, NonNegative(v[OperatingHours]), 4);         // operating h
    AppendRecord(body, {0x34, 0x26}, NonNegative(v[ErrorHours]), 4);             // h in error
    AppendRecord(body, {0x04, 0x6D}, TypeF(deviceSeconds), 4);                   // date and time
    // Storage 1: today's value at midnight, with its date (type G).
    const QDateTime now = DeviceTimeToDateTime(deviceSeconds);
    const double sinceMidnight = now.time().msecsSinceStartOfDay() / 1000.0;
    AppendRecord(body, {0x42, 0x6C}, TypeG(now.date()), 2);
    AppendRecord(body, {0x44, 0x06}, NonNegative(ValuesAt(seconds - sinceMidnight)[Energy1]), 4);
    // Reverse flow, counted in ml and sent with a correction to litres: VIF 10 (ml), VIFE 3C
    // (absolute value of negative contributions only), VIFE 7D (times 10^3).
    AppendRecord(body, {0x04, 0x90, 0xBC, 0x7D}, backflowStart_ + uint64_t(seconds / 86400), 4);
    if (style_ & 4)
        AppendRecord(body, {0x06, 0x03}, NonNegative(v[Energy1] * 1000.0), 6);     // Wh, 48 bit
    AppendRecord(body, {0x01, 0xFD, 0x17}, v[ErrorHours] > 0 ? 0x08 : 0x00, 1);     // error flags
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
