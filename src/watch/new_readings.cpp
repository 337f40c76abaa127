#include "watch/new_readings.h"

#include <algorithm>

QList<int> NewReadings::Take(const ConverterData &data)
{
    QList<int> meters;
    const int count = std::clamp<int>(data.SkaitikliuKiekis, 0, MaxMeters);
    for (int i = 0; i < count; ++i) {
        const SkaitiklioReiksmes &meter = data.SkaitikliuReiksmes[size_t(i)];
        QDateTime &taken = taken_[size_t(i)];
        // Local and UTC times compare apart here: the converter's zero time and an unset one are
        // not the same reading.
        if (!meter.Galioja
            || (taken.isValid() && taken == meter.NuskaitymoLaikas && taken.timeSpec() == meter.NuskaitymoLaikas.timeSpec()))
            continue;
        taken = meter.NuskaitymoLaikas;
        meters << i;
    }
    return meters;
}

void NewReadings::Reset()
{
    taken_.fill(QDateTime());
}

QDateTime NewReadings::LastTaken(int meter) const
{
    if (meter < 0 || meter >= MaxMeters)
        return {};
    return taken_[size_t(meter)];
}
