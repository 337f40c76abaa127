#include "watch/new_readings.h"

#include "core/device_time.h"

#include <algorithm>

QList<int> NewReadings::Take(const ConverterData &data)
{
    QList<int> meters;
    const int count = std::clamp<int>(data.SkaitikliuKiekis, 0, MaxMeters);
    for (int i = 0; i < count; ++i) {
        const SkaitiklioReiksmes &meter = data.SkaitikliuReiksmes[size_t(i)];
        // By the converter's own count: a read time that is no date is still one reading, taken
        // once.
        std::optional<uint32_t> &taken = taken_[size_t(i)];
        if (!meter.Galioja || (taken && *taken == meter.NuskaitymoSekundes))
            continue;
        taken = meter.NuskaitymoSekundes;
        meters << i;
    }
    return meters;
}

void NewReadings::Reset()
{
    taken_.fill(std::nullopt);
}

QDateTime NewReadings::LastTaken(int meter) const
{
    if (meter < 0 || meter >= MaxMeters || !taken_[size_t(meter)])
        return {};
    return DeviceTimeToDateTime(*taken_[size_t(meter)]);
}
