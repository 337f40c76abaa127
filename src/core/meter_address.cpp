/*
 * Converts a meter address indexed 0 to 7 to and from two eight-digit uppercase hex texts: the
 * serial from bytes 3 down to 0, and the maker and type from bytes 4 up to 7. It also checks the
 * texts of the table's index and address cells, and splits a count of items into fixed-size
 * chunks.
 */
#include "core/meter_address.h"

#include <algorithm>
#include <limits>

namespace {

// Uppercase only, to match HexSkaitmuo, which accepts A to F but not a to f, so a shown text
// always parses back.
constexpr char HexDigits[] = "0123456789ABCDEF";

// The 250-row table is rebuilt after every index reply: the texts are made by hand, not by a
// formatter.
QString HexText(const SkaitiklioAdresas &address, const int (&order)[4])
{
    char text[8];
    for (int k = 0; k < 4; ++k) {
        const uint8_t byte = address[size_t(order[k])];
        text[2 * k] = HexDigits[byte >> 4];
        text[2 * k + 1] = HexDigits[byte & 0x0F];
    }
    return QString::fromLatin1(text, 8);
}

// Blanks and control characters, as the cells' old editors trimmed them.
bool IsBlank(QChar c)
{
    // Code units up to 0x20, the space included, count as blank; non-ASCII spaces do not.
    return c.unicode() <= 0x20;
}

QString TrimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && IsBlank(text.at(from)))
        ++from;
    while (to > from && IsBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// With step -1 from byte 3 the first pair lands in byte 3 and the last in byte 0; with step 1 from
// byte 4 the pairs fill bytes 4 to 7.
void ParsePairs(const QString &text, SkaitiklioAdresas &address, int firstByte, int step)
{
    for (int j = 0; j < 4; ++j) {
        uint16_t value = 0;
        // Texts shorter than eight characters give fewer pairs; an empty pair stores 0.
        if (HexSkaicius(text.mid(2 * j, 2), value))
            address[size_t(firstByte + step * j)] = uint8_t(value & 0xFF);
    }
}

} // namespace

QString SerialText(const SkaitiklioAdresas &address)
{
    static constexpr int order[4] = {3, 2, 1, 0};
    return HexText(address, order);
}

QString MakerAndTypeText(const SkaitiklioAdresas &address)
{
    static constexpr int order[4] = {4, 5, 6, 7};
    return HexText(address, order);
}

bool HexSkaitmuo(QChar character, int &value)
{
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9') {
        value = c - u'0';
        return true;
    }
    if (c >= u'A' && c <= u'F') {
        value = c - u'A' + 10;
        return true;
    }
    return false;
}

bool HexSkaicius(const QString &text, uint16_t &value)
{
    const QString trimmed = TrimBlanks(text);
    uint16_t result = 0;
    for (QChar c : trimmed) {
        int digit = 0;
        if (!HexSkaitmuo(c, digit))
            return false;
        // Four digits fill sixteen bits, and further digits shift the oldest out, e.g. "12345"
        // gives 0x2345. An empty or all-blank text gives 0 and true.
        result = uint16_t((result << 4) + digit);
    }
    value = result;
    return true;
}

void ParseSerialText(const QString &text, SkaitiklioAdresas &address)
{
    ParsePairs(text, address, 3, -1);
}

void ParseMakerAndTypeText(const QString &text, SkaitiklioAdresas &address)
{
    ParsePairs(text, address, 4, 1);
}

std::optional<int> ParseDecimal(const QString &text, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const QString trimmed = TrimBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (!trimmed.isEmpty() && (trimmed.at(0) == u'+' || trimmed.at(0) == u'-')) {
        negative = trimmed.at(0) == u'-';
        i = 1;
    }
    if (i >= trimmed.size())
        return std::nullopt;
    int64_t value = 0;
    bool overflow = false;
    for (; i < trimmed.size(); ++i) {
        const char16_t c = trimmed.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (!overflow) {
            value = value * 10 + (c - u'0');
            // The limit is one past INT_MAX so that "-2147483648" still fits before the sign is
            // applied. Once past it, digits are only checked, not added, so the int64 cannot
            // overflow.
            overflow = value > int64_t(std::numeric_limits<int>::max()) + 1;
        }
    }
    if (negative)
        value = -value;
    if (overflow || value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
        // tooLarge is set only for positive values, so in CheckMeterCell an index below INT_MIN
        // gives NotANumber.
        if (tooLarge)
            *tooLarge = !negative;
        return std::nullopt;
    }
    return int(value);
}

MeterCellVerdict CheckMeterCell(int column, const QString &text, int maxMeters)
{
    constexpr int AddressTextLength = 8;
    switch (column) {
    case 1: {
        bool tooLarge = false;
        const std::optional<int> index = ParseDecimal(text, &tooLarge);
        // With maxMeters 250, "249" is Ok, while "250" or "99999999999" is IndexTooLarge.
        if (tooLarge || (index && *index > maxMeters - 1))
            return MeterCellVerdict::IndexTooLarge;
        return index ? MeterCellVerdict::Ok : MeterCellVerdict::NotANumber;
    }
    case 2:
    case 3: {
        // The length is checked on the untrimmed text, so blanks count, and a lowercase digit
        // gives NotHex.
        if (text.size() != AddressTextLength)
            return MeterCellVerdict::WrongLength;
        int digit = 0;
        for (QChar c : text) {
            if (!HexSkaitmuo(c, digit))
                return MeterCellVerdict::NotHex;
        }
        return MeterCellVerdict::Ok;
    }
    default:
        return MeterCellVerdict::Ok;
    }
}

std::vector<ItemChunk> SplitIntoChunks(int total, int size)
{
    std::vector<ItemChunk> chunks;
    if (size <= 0)
        return chunks;
    // The last chunk holds the rest, e.g. total 10 and size 4 give {0,4}, {4,4}, {8,2}; a total of
    // zero or less gives no chunks.
    for (int first = 0; first < total; first += size)
        chunks.push_back({first, std::min(size, total - first)});
    return chunks;
}
