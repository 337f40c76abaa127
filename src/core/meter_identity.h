#pragma once
// The meter grids' "maker and type" code in words: the four bytes behind the column are the
// manufacturer (low byte first), version and medium of the meter's M-Bus secondary address.
// Pure functions; the texts follow the program's language (context "MeterIdentity").

#include <QString>
#include <cstdint>

struct MeterIdentityTexts {
    bool known = false;        // the cell holds eight hex digits that are not all zero
    QString manufacturer;      // "KAM"; a code that is not three letters as "0x8C2D"
    QString version;           // decimal
    QString medium;            // short name for a column; an undefined code as "nežinomas kodas 0x3F"
};

// From a cell of "Gamintojas ir tipas" (bytes 4 to 7 as eight hex digits, upper or lower case).
// A text that is not eight hex digits gives empty texts: nothing is guessed from it.
MeterIdentityTexts MeterIdentityFromText(const QString &makerAndType);
// The whole identity in words for the cells' tooltip ("KAM, versija 7 (0x07), šiluma (…)"); for an
// all-zero code, that none is set; empty for a text that is not eight hex digits.
QString MeterIdentityToolTip(const QString &makerAndType);

// The medium's short name for a column, or nullptr for a code the standard does not define
// (untranslated; context "MeterIdentity").
const char *ShortMediumName(uint8_t medium);
