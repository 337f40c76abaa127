#pragma once
// The header captions and column widths of the window's three grids: one table each, used by the
// page builders, the tests and the benchmarks.

#include <QString>
#include <QStringList>
#include <array>

// Current values (GridEsamos): row number, read time, then the twelve values in register order.
inline constexpr std::array<const char *, 14> CurrentValuesCaptions = {
    "Eil. Nr.",  "Nuskaitymo laikas", "Energija 1", "Energija 2",       "Kiekis 1",
    "Kiekis 2",  "Galia 1",           "Galia 2",    "Srautas 1",        "Srautas 2",
    "Paduod. temerat.", "Grįžtama temperat.", "Laikas 1", "Laikas 2"};
inline constexpr std::array<int, 14> CurrentValuesWidths = {35, 130, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65};

// The meter list on the configuration page (GridSkaitikliuAdresai).
inline constexpr std::array<const char *, 4> MeterListCaptions = {"Eil. Nr.", "Indeksas", "Sk. numeris",
                                                                  "Gamintojas ir tipas"};
inline constexpr std::array<int, 4> MeterListWidths = {40, 58, 115, 115};

// The meters a search found (GridRasti).
inline constexpr std::array<const char *, 3> FoundMetersCaptions = {"Eil. Nr.", "Sk. numeris",
                                                                    "Gamintojas ir tipas"};
inline constexpr std::array<int, 3> FoundMetersWidths = {40, 115, 115};

template <size_t N>
QStringList CaptionList(const std::array<const char *, N> &captions)
{
    QStringList list;
    for (const char *caption : captions)
        list << QString::fromUtf8(caption);
    return list;
}
