#pragma once
// How fresh each meter's reading is: its age on the converter's clock, and whether the converter
// has stopped reading it anew (stale: no new read time for more than three of its poll periods).
//
// The converter's clock is read now and then (at a read-back, on the configuration page); its
// "now" is that reading moved on by the tool's own elapsed time since. Staleness is judged from
// what was seen at the meter's last answer, so a meter the tool is not polling (another page on
// view) does not turn stale only because nobody looked. All times are passed in (a monotonic
// millisecond count), so tests drive it with a fake clock.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "core/converter_registers.h"

enum class MeterState : uint8_t {
    NotRead,   // no block of the meter has come since the values were last forgotten
    NoData,    // its last block carried no values
    Fresh,
    Stale      // its read time has not moved for more than StalePeriods poll periods
};

struct MeterFreshnessInfo {
    MeterState state = MeterState::NotRead;
    std::optional<qint64> ageSeconds;      // the converter's now minus the read time
    std::optional<qint64> silentSeconds;   // how long no new reading came, as of its last answer
};

class MeterFreshness {
public:
    static constexpr int StalePeriods = 3;

    // The converter's clock read `deviceSeconds` at the tool's `atMs`.
    void ClockRead(qint64 deviceSeconds, qint64 atMs);
    void ForgetClock();
    bool ClockKnown() const { return clockAtMs_ >= 0; }
    std::optional<qint64> ConverterNow(qint64 nowMs) const;

    // A block of meter `meter` came at `atMs`: whether it carried values, and then its read time.
    void MeterAnswered(int meter, bool valid, uint32_t readTime, qint64 atMs);
    // Every meter as not read (another converter answers, the values were forgotten).
    void Reset();
    // One meter as not read (another meter is in its row).
    void ForgetMeter(int meter);

    // pollPeriodSeconds: the converter's poll period (0: not known, nothing is judged stale).
    MeterFreshnessInfo Meter(int meter, int pollPeriodSeconds, qint64 nowMs) const;
    std::optional<qint64> SilentSeconds(int meter) const;
    bool Answered(int meter) const;

private:
    struct Seen {
        bool answered = false;
        bool valid = false;
        bool hasReadTime = false;      // a block with values came: readTime holds its time
        uint32_t readTime = 0;
        qint64 sinceMs = 0;            // when this read time (or no-data) was first seen
        qint64 lastAnswerMs = 0;
    };
    std::optional<qint64> ConverterSecondsAt(qint64 atMs) const;
    std::array<Seen, MaxMeters> meters_{};
    qint64 clockSeconds_ = 0;
    qint64 clockAtMs_ = -1;
};

// How often the converter reads each meter: its poll period, or, when one round over the list
// takes longer (the pause before the next meter times the meters), that round. 0: not known.
int MeterReadInterval(int pollPeriodSeconds, int pauseSeconds, int meters);

// "ką tik", "prieš 3 min", "prieš 5 h", "prieš 2 d."; empty when unknown. A read time ahead of
// the converter's clock reads "vėliau nei laikrodis".
QString ReadingAgeText(std::optional<qint64> ageSeconds);
// A duration in the operator's words ("3 min", "2 h 10 min").
QString DurationText(qint64 seconds);
