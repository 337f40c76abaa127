#pragma once
// The texts of the current-values page: a meter's row and the number text of one value.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>

inline constexpr int CurrentValuesColumns = 14;   // row number, read time, twelve values
inline constexpr int CurrentValuesPerMeter = 12;

// The twelve values' names where a machine reads them (mv3ctl's JSON, the MQTT readings), in
// register order: energy 1 and 2, volume 1 and 2, power 1 and 2, flow 1 and 2, the supply and
// return temperatures, operating time 1 and 2.
inline constexpr std::array<const char *, CurrentValuesPerMeter> CurrentValueKeys = {
    "energy1", "energy2", "volume1", "volume2", "power1", "power2",
    "flow1",   "flow2",   "supplyTemperature", "returnTemperature", "time1", "time2"};

// One value as the page shows it:
//   0, -0 and NaN          " " (a single blank: the meter gave nothing there)
//   infinities             "∞" and "-∞"
//   below 1e10 in size     rounded to 10 significant digits, then to two decimals (halves away
//                          from zero), fixed notation: "1234.50", "-2.50", "0.00"
//   from 1e10 on           10 significant digits in exponent notation, trailing zeros of the
//                          mantissa dropped: "1.23456794E+10", "1E+11", "-3.402823466E+38"
// The sign shows only on a text that is not all zeros ("-0.001" shows as "0.00").
QString CurrentValueText(float value);

// One value as JSON writes it (mv3ctl values --json): a number in its shortest exact form; JSON
// has no word for the rest, so NaN (no value) is null, an infinity the text "Infinity" or
// "-Infinity", and -0 is -0.0 (a "-0" reads back as 0 in many readers).
QByteArray CurrentValueJson(float value);

// The fourteen cells of meter `index`'s row: its number, then, for a block that carried values,
// the read time ("yyyy-mm-dd hh:nn:ss") and the twelve values; otherwise nothing but the number.
std::array<QString, CurrentValuesColumns> CurrentValuesRow(int index, bool valid,
                                                           const std::array<float, CurrentValuesPerMeter> &values,
                                                           const QDateTime &readAt);
