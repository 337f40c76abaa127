#pragma once
// How the converter searches its M-Bus line: it selects secondary addresses with a mask whose
// serial digits are fixed from the most significant one down and wildcarded (0xF) after that.
// No answer: the next digit. One answer: a meter found. A collision: one digit deeper.

#include "model/simulated_meter.h"

#include <vector>

struct SearchProbe {
    MeterAddress mask{};   // the selection sent, in stored order (0xFF = wildcard byte)
    int found = -1;        // the meter (index on the line) this probe found, or -1
};

// The probes of a whole search of the line, in the order they go out.
std::vector<SearchProbe> PlanSearch(const std::vector<SimulatedMeter> &line);
