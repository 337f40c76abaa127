#pragma once
// The header captions and column widths of the window's three grids: one table each, used by the
// page builders, mv3ctl's tables (the same columns as the window's exports), the tests and the
// benchmarks. The captions are translated where they are shown (context "GridCaptions").

#include <QCoreApplication>
#include <array>

// Current values (GridEsamos): row number, read time, then the twelve values in register order.
inline constexpr std::array<const char *, 14> CurrentValuesCaptions = {
    QT_TRANSLATE_NOOP("GridCaptions", "Eil. Nr."),
    QT_TRANSLATE_NOOP("GridCaptions", "Nuskaitymo laikas"),
    QT_TRANSLATE_NOOP("GridCaptions", "Energija 1"),
    QT_TRANSLATE_NOOP("GridCaptions", "Energija 2"),
    QT_TRANSLATE_NOOP("GridCaptions", "Kiekis 1"),
    QT_TRANSLATE_NOOP("GridCaptions", "Kiekis 2"),
    QT_TRANSLATE_NOOP("GridCaptions", "Galia 1"),
    QT_TRANSLATE_NOOP("GridCaptions", "Galia 2"),
    QT_TRANSLATE_NOOP("GridCaptions", "Srautas 1"),
    QT_TRANSLATE_NOOP("GridCaptions", "Srautas 2"),
    QT_TRANSLATE_NOOP("GridCaptions", "Paduod. temerat."),
    QT_TRANSLATE_NOOP("GridCaptions", "Grįžtama temperat."),
    QT_TRANSLATE_NOOP("GridCaptions", "Laikas 1"),
    QT_TRANSLATE_NOOP("GridCaptions", "Laikas 2")};
inline constexpr std::array<int, 14> CurrentValuesWidths = {35, 130, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65, 65};

// The meter list on the configuration page (GridSkaitikliuAdresai).
inline constexpr std::array<const char *, 4> MeterListCaptions = {
    QT_TRANSLATE_NOOP("GridCaptions", "Eil. Nr."), QT_TRANSLATE_NOOP("GridCaptions", "Indeksas"),
    QT_TRANSLATE_NOOP("GridCaptions", "Sk. numeris"), QT_TRANSLATE_NOOP("GridCaptions", "Gamintojas ir tipas")};
inline constexpr std::array<int, 4> MeterListWidths = {40, 58, 115, 115};

// The meters a search found (GridRasti).
inline constexpr std::array<const char *, 3> FoundMetersCaptions = {
    QT_TRANSLATE_NOOP("GridCaptions", "Eil. Nr."), QT_TRANSLATE_NOOP("GridCaptions", "Sk. numeris"),
    QT_TRANSLATE_NOOP("GridCaptions", "Gamintojas ir tipas")};
inline constexpr std::array<int, 3> FoundMetersWidths = {40, 115, 115};

// Beside the address columns of both meter grids: the maker-and-type code in words, read-only
// (filled from the "Gamintojas ir tipas" cell of the row; a send and an import never read them).
inline constexpr std::array<const char *, 3> MeterIdentityCaptions = {
    QT_TRANSLATE_NOOP("GridCaptions", "Gamintojas"), QT_TRANSLATE_NOOP("GridCaptions", "Versija"),
    QT_TRANSLATE_NOOP("GridCaptions", "Terpė")};
inline constexpr std::array<int, 3> MeterIdentityWidths = {88, 54, 112};

// A grid's own captions and widths followed by the identity columns.
template <size_t N>
constexpr std::array<const char *, N + 3> WithIdentityCaptions(const std::array<const char *, N> &own)
{
    std::array<const char *, N + 3> all{};
    for (size_t i = 0; i < N; ++i)
        all[i] = own[i];
    for (size_t i = 0; i < 3; ++i)
        all[N + i] = MeterIdentityCaptions[i];
    return all;
}
template <size_t N>
constexpr std::array<int, N + 3> WithIdentityWidths(const std::array<int, N> &own)
{
    std::array<int, N + 3> all{};
    for (size_t i = 0; i < N; ++i)
        all[i] = own[i];
    for (size_t i = 0; i < 3; ++i)
        all[N + i] = MeterIdentityWidths[i];
    return all;
}
