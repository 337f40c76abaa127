#pragma once
// What the tool read from the converter, and when: per settings group the link epoch and the
// serial of the read that last filled it, the converter's identity and meter list likewise, and
// the values themselves as a profile. The window shares it with the configuration's controllers
// (under the names it has always used), as it shares ConverterData.

#include "core/converter_profile.h"

#include <QString>
#include <array>
#include <cstdint>

struct ConfigurationRecord {
    static constexpr size_t GroupCount = size_t(ConfigGroup::Count);

    // Bumped when a link opens, closes or is switched, when the converter fell silent and when
    // another converter answers: what was read under an older epoch may be another converter's.
    int linkEpoch_ = 0;
    std::array<int, GroupCount> groupReadEpoch_{};          // 0: never read
    std::array<qint64, GroupCount> groupReadAtSecond_{};    // seconds since the epoch
    // Serials of the reads that last filled each group and the meter list (0: never): a read
    // after a write has a serial above the one noted when the write started.
    uint32_t readSerial_ = 0;
    std::array<uint32_t, GroupCount> groupReadSerial_{};
    uint32_t meterListReadSerial_ = 0;
    int meterListReadEpoch_ = 0;
    int identityReadEpoch_ = 0;
    // The list on screen was read from another converter than the one answering now.
    bool listOfOtherConverter_ = false;
    // The values as read (parts never read are absent).
    ConverterProfile converterRead_;
    // Per group: the raw values of the last read when they were beyond the group's limits (shown
    // clamped) or a code no item stands for (empty: none).
    std::array<QString, GroupCount> groupRefused_{};
};

// What was read on the link in use, as a profile stamped now: what an older link epoch read (before
// a change of link, a silence or another converter) is left out, and so is a meter list whose
// count was refused for the layout (listCountRefused).
ConverterProfile ConverterAsRead(const ConfigurationRecord &record, bool listCountRefused);
