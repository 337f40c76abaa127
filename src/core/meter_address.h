#pragma once
// Meter addresses as the two meter grids show them, the parsing of the meter table's cells back
// into the stored list, and the chunks the list travels in. Pure functions, no widget in sight.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// An M-Bus secondary address in the converter's byte order: the serial number least significant
// byte first (bytes 0-3), then the manufacturer-and-type code as the converter delivers it
// (bytes 4-7). The stored lists copy these bytes straight into and out of register data.
using SkaitiklioAdresas = std::array<uint8_t, 8>;
static_assert(sizeof(SkaitiklioAdresas) == 8);

// "Sk. numeris": bytes 3, 2, 1, 0 as upper-case hex, eight characters (78 56 34 12 -> 12345678).
QString SerialText(const SkaitiklioAdresas &address);
// "Gamintojas ir tipas": bytes 4 to 7 in that order, eight characters.
QString MakerAndTypeText(const SkaitiklioAdresas &address);

// One hex digit: '0'-'9' and 'A'-'F' only (lower case is refused).
bool HexSkaitmuo(QChar character, int &value);
// A short hex text, blanks and control characters around it ignored, into 16 bits (older digits
// shift out). Empty gives 0. On failure `value` is left as it was.
bool HexSkaicius(const QString &text, uint16_t &value);

// A cell text back into four address bytes: the pair of characters at 2j (j = 0..3) goes into
// byte 3 - j (serial) or 4 + j (maker and type). A missing pair stores 0; a pair that is not hex
// leaves its byte as it was.
void ParseSerialText(const QString &text, SkaitiklioAdresas &address);
void ParseMakerAndTypeText(const QString &text, SkaitiklioAdresas &address);

// A whole decimal number with an optional sign, blanks around it allowed; nullopt for anything
// else and for a number beyond int. `tooLarge` (optional) tells an all-digit text that only
// failed by its size.
std::optional<int> ParseDecimal(const QString &text, bool *tooLarge = nullptr);

// The rules a typed cell of the meter table must pass (an imported list passes the same ones).
// Columns: 1 index, 2 serial ("Sk. numeris"), 3 maker and type; other columns pass anything.
enum class MeterCellVerdict {
    Ok,
    NotANumber,       // index: empty, letters, blanks inside
    IndexTooLarge,    // index: beyond maxMeters - 1 (also a digit string too long for a number)
    WrongLength,      // address text: not exactly eight characters
    NotHex,           // address text: a character other than 0-9 and A-F (lower case included)
};
MeterCellVerdict CheckMeterCell(int column, const QString &text, int maxMeters);

// Items 0 .. total-1 in chunks of `size`: {first, count} with first = 0, size, 2 size, ...
struct ItemChunk {
    int first;
    int count;
    bool operator==(const ItemChunk &) const = default;
};
std::vector<ItemChunk> SplitIntoChunks(int total, int size);

// Meters per chunk of the list's transfer.
inline constexpr int AddressesPerChunk = 20;        // 80 registers, reads and writes
inline constexpr int IndexesPerWrite = 50;
inline constexpr int FoundAddressesPerChunk = 20;
// Indexes per read: five equal reads over more than 100 slots, else one read of all of them.
constexpr int IndexesPerRead(int slotCount)
{
    return slotCount > 100 ? slotCount / 5 : slotCount;
}
