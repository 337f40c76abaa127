#pragma once
// The code tables of EN 13757-3: value information (the primary VIF table and the extension
// tables FD and FB), combinable VIFEs, media, CI fields. The decoder takes meanings from here;
// the names are untranslated Lithuanian (QT_TRANSLATE_NOOP, context "MbusTables"), translated
// where they are shown.

#include "mbus/mbus_frame.h"

#include <cstdint>

namespace mbus {

struct VifMeaning {
    Quantity quantity = Quantity::Unknown;
    Unit unit = Unit::None;
    int exponent = 0;
};

// `code` is the VIF or table code without its extension bit. Quantity::Unknown for a reserved code.
VifMeaning PrimaryVif(uint8_t code);
VifMeaning ExtensionFdVif(uint8_t code);
VifMeaning ExtensionFbVif(uint8_t code);

// What a combinable VIFE does to the record (code without the extension bit).
enum class ExtensionEffect : uint8_t {
    Unknown,          // reserved
    Annotation,       // changes the meaning's wording only
    RecordError,      // 00..1F from a slave: the meter's error for this record
    ObjectAction,     // 00..1F from a master: what to do with the value
    Scale,            // multiplies the value by 10^scale (correction factors)
    Offset,           // additive correction constant, in 10^scale of the VIF's unit
    DateOf,           // the value is the date (or date and time) of the event named
    DurationOf,       // the value is a duration in the time unit of the code's last two bits
    CountOf,          // the value is a number of limit exceedings
    ManufacturerNext, // the VIFEs and data that follow are manufacturer-specific
};
struct ExtensionMeaning {
    ExtensionEffect effect = ExtensionEffect::Unknown;
    int scale = 0;
};
ExtensionMeaning CombinableVife(uint8_t code, bool fromMaster);
// Object actions a master may name in 00..1F (write, add, freeze, ...).
bool ObjectActionKnown(uint8_t code);

// Untranslated names (translate with context "MbusTables"); nullptr where the code is unknown.
const char *QuantityName(Quantity quantity);
const char *QuantityId(Quantity quantity);          // English, for JSON; never translated
const char *UnitSymbol(Unit unit);                  // "kWh", "m³"; months and the like translated
bool UnitIsWord(Unit unit);                         // the symbol is a word to translate
const char *MediumName(uint8_t medium);
const char *CiName(uint8_t ci);
const char *ApplicationErrorName(uint8_t code);     // CI 70's error byte
const char *ExtensionName(uint8_t code, bool fromMaster);   // fixed phrases only
const char *DataFieldName(uint8_t dataField);
const char *FunctionName(DataFunction function);
const char *FunctionId(DataFunction function);
const char *LinkFunctionName(LinkFunction function);

// CI codes whose application data is laid out as a variable data structure, and its header.
bool CiHasRecords(uint8_t ci, HeaderKind *header);

// The time unit two code bits name: 0 seconds, 1 minutes, 2 hours, 3 days.
Unit TimeUnit(int nn);

} // namespace mbus
