#pragma once
// Which meters the converter read again since we last looked: a meter counts as read anew when
// its block carried values and its read time (the converter's own count) is not the one last taken.

#include "session/converter_data.h"

#include <QDateTime>
#include <QList>
#include <array>
#include <optional>

class NewReadings {
public:
    // The meters of the list (0 .. count-1, in order) with a new reading; from now on they count
    // as taken.
    QList<int> Take(const ConverterData &data);
    // Every meter with values counts as new at the next Take (another converter answers, or the
    // values were forgotten).
    void Reset();
    // The read time last taken of a meter (invalid: none yet).
    QDateTime LastTaken(int meter) const;

private:
    std::array<std::optional<uint32_t>, MaxMeters> taken_{};
};
