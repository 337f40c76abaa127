#pragma once
// The simulated converter's register model: every holding register the tool reads or writes,
// with the converter's behaviour behind them (clock, restart, meter list in two layouts, meter
// search, current values, M-Bus statistics and capture). No networking here: the front-ends and
// the in-process transport hand it request PDUs. Time comes from an injectable clock so that
// tests run without waiting.

#include "model/modbus_backend.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>
#include <optional>

class SimClock {
public:
    virtual ~SimClock() = default;
    virtual qint64 MonotonicMs() const = 0;          // never goes back
    virtual QDateTime WallClockNow() const = 0;      // the host's local wall clock
};

class SystemSimClock : public SimClock {
public:
    SystemSimClock();
    qint64 MonotonicMs() const override;
    QDateTime WallClockNow() const override;

private:
    struct Private;
    std::shared_ptr<Private> d;
};

// A clock the tests move by hand.
class ManualSimClock : public SimClock {
public:
    explicit ManualSimClock(const QDateTime &wallClockStart);
    qint64 MonotonicMs() const override { return ms_; }
    QDateTime WallClockNow() const override { return start_.addMSecs(ms_); }
    void AdvanceMs(qint64 ms) { ms_ += ms; }

private:
    QDateTime start_;
    qint64 ms_ = 0;
};

struct ConverterConfig {
    int firmwareMajor = 2;            // --firmware 2.05
    int firmwareMinor = 5;
    int searchSeconds = 20;           // how long a meter search runs
    int initialMeters = 6;            // meters in the list at power-up
    int meterPool = 12;               // meters a search finds on the line
    uint8_t modbusAddress = 1;        // register 500
    uint32_t factoryNumber = 30512345;
    int restartSilenceMs = 4000;      // silence after a restart command
    uint32_t seed = 1;                // the simulated values are deterministic for a seed
    int pollPeriodSeconds = 60;       // register 501 at power-up
    int pauseSeconds = 2;             // register 502 at power-up
    // Also take function 6 (write single register) as a write of one register. Off, the
    // converter answers functions 3 and 16 only; hand tools such as mbpoll write one value with 6.
    bool acceptWriteSingle = false;
    // Registers set at power-up as they are, past the checks a write passes: a converter holding
    // what no tool wrote (a parity code of 2, an index of 300). Applied in order, after the
    // values above; only registers the converter stores (StoresRegister) take them.
    std::vector<std::pair<uint16_t, uint16_t>> registers;
};

// Whether a converter of this firmware keeps `reg` as written: the settings (500-502, 531,
// 620-621, 657 from firmware 1.50) and the meter list's count, addresses and indexes.
bool StoresRegister(const ConverterConfig &config, int reg);

// Parses "2.05" into major 2, minor 5 (minor in hundredths); false when it is not such a text.
bool ParseFirmwareVersion(const QString &text, int *major, int *minor);

class ConverterModel : public ModbusBackend {
public:
    ConverterModel(const ConverterConfig &config, const SimClock *clock);
    ~ConverterModel() override;

    // Function 3 and 16 on holding registers; anything else is refused as the device refuses it.
    // Silent (no answer) while the converter restarts.
    BackendReply Process(uint8_t unit, const QByteArray &requestPdu) override;

    // The low byte of register 500: the unit id a TCP front-end answers to.
    uint8_t ModbusAddress() const;
    bool Restarting() const;
    // 1: first meter-list layout (below 2.00, 100 slots); 2: second layout (250 slots).
    int Layout() const;
    int MeterSlots() const;
    int MeterCount() const;
    int SearchState() const;          // 0 idle, 1 running, 2 finished
    // Reads registers as a function-3 request would (time advanced first); nullopt where a read
    // would be refused. Answers also while the converter restarts, so that tests can look in.
    std::optional<uint16_t> Register(uint16_t reg);
    // The firmware version as register 600 holds it: 2.05 is 0x0205.
    uint16_t VersionRegister() const;
    const ConverterConfig &Config() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
