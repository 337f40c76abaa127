#pragma once
// M-Bus frames (EN 13757-2 link layer, EN 13757-3 application layer) taken apart into plain data:
// the frame format and its C, A and CI fields, the fixed header of a variable data structure and
// every data record. No words here: mbus_text.h turns a decoded frame into text or JSON.
//
// The decoder takes any bytes. It reads nothing outside them, keeps at most MaxKeptBytes of them,
// bounds every extension chain and never loops longer than the bytes it holds. Whatever it cannot
// decode it keeps as a Problem: where, how many bytes and why.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace mbus {

// A long frame is 68 L L 68, L bytes (C, A, CI and up to 252 data bytes), CS, 16.
inline constexpr int MaxFrameBytes = 255 + 6;
// Bytes a decoded frame keeps of its input (for the hex shown beside a problem).
inline constexpr int MaxKeptBytes = 512;
// The standard allows up to ten DIFEs after a DIF and ten VIFEs after a VIF.
inline constexpr int MaxExtensions = 10;

enum class FrameKind : uint8_t {
    Invalid,   // not an M-Bus frame (see the frame's problems)
    Ack,       // single character E5
    Short,     // 10 C A CS 16
    Control,   // 68 03 03 68 C A CI CS 16
    Long,      // 68 L L 68 C A CI data CS 16
};

enum class ProblemCode : uint8_t {
    // The frame itself.
    Empty,                // no bytes at all
    UnknownStart,         // a = the first byte
    AckTrailing,          // a = bytes after E5
    ShortFrameSize,       // a = bytes held (a short frame has 5)
    TooShort,             // a = bytes held, b = bytes the header needs
    SecondStart,          // a = byte 3 (should be 68)
    LengthFieldsDiffer,   // a, b = the two L fields
    LengthTooSmall,       // a = L (at least 3: C, A, CI)
    LengthDisagrees,      // a = bytes the L field makes, b = bytes held
    BadChecksum,          // a = checksum in the frame, b = the sum of the bytes
    BadStop,              // a = the byte where 16 belongs
    UnknownC,             // a = C: not a function the standard names
    // The application data.
    UnknownCi,            // a = CI
    CiNotDecoded,         // a = CI: a known CI whose data this decoder does not take apart
    UnexpectedData,       // a = CI: data after a CI that carries none
    HeaderTruncated,      // a = header bytes needed, b = bytes held
    Encrypted,            // a = encryption mode from the signature
    RecordTruncated,      // a = bytes the record needs, b = bytes left
    TooManyDifes,         // more than MaxExtensions DIFEs
    TooManyVifes,         // more than MaxExtensions VIFEs
    ReservedDif,          // a = DIF
    LvarReserved,         // a = LVAR: F0..FF, whose length this decoder does not know
    UnknownVif,           // a = table (0 primary, 0xFB, 0xFD), b = code without the extension bit
    UnknownVife,          // a = VIFE without the extension bit
    ExtensionTableEnds,   // a = 0x7B or 0x7D: an extension table named without the VIFE it needs
    DataFieldMismatch,    // a = data field: not a coding the record's quantity can take
};

struct Problem {
    ProblemCode code;
    int offset = 0;   // first byte concerned, from the frame's start
    int length = 0;   // bytes concerned, shown as hex
    int a = 0;
    int b = 0;
};

// The C field's function, as the standard names it.
enum class LinkFunction : uint8_t { Unknown, SndNke, SndUd, ReqUd1, ReqUd2, RspUd };

struct CField {
    uint8_t value = 0;
    LinkFunction function = LinkFunction::Unknown;
    bool fromMaster = false;   // PRM bit: master to slave
    // Master to slave: FCB, FCV. Slave to master: ACD, DFC.
    bool fcb = false, fcv = false, acd = false, dfc = false;
};
CField DecodeCField(uint8_t c);

// The four bytes of a secondary address after the serial number: manufacturer (low byte
// first), version, medium. These are the meter list's "maker and type" bytes too.
struct Identity {
    uint16_t manufacturer = 0;
    uint8_t version = 0;
    uint8_t medium = 0;
};
Identity IdentityFromBytes(uint8_t manufacturerLow, uint8_t manufacturerHigh, uint8_t version,
                           uint8_t medium);
// The three letters of a manufacturer code, or nothing when the code has its top bit set or a
// letter outside A..Z (such a code is shown as hex, never guessed).
std::optional<std::array<char, 3>> ManufacturerLetters(uint16_t code);

enum class HeaderKind : uint8_t { None, Short, Long };

struct Header {
    HeaderKind kind = HeaderKind::None;
    int offset = 0;
    // Long header only. The serial's eight digits as BCD, least significant byte first.
    std::array<uint8_t, 4> id{};
    Identity identity;
    // Both headers.
    uint8_t accessNumber = 0;
    uint8_t status = 0;
    uint16_t signature = 0;
};

// A selection of a slave by its secondary address (CI 52): F digits and FF bytes are wildcards.
struct Selection {
    int offset = 0;
    std::array<uint8_t, 4> id{};
    uint16_t manufacturer = 0;
    uint8_t version = 0;
    uint8_t medium = 0;
};

// What the value information (VIF and its table code) says the record holds.
enum class Quantity : uint8_t {
    Unknown,
    // Primary table.
    Energy, Volume, Mass, OnTime, OperatingTime, Power, VolumeFlow, MassFlow, FlowTemperature,
    ReturnTemperature, TemperatureDifference, ExternalTemperature, Pressure, Date, DateTime,
    HcaUnits, AveragingDuration, ActualityDuration, FabricationNumber, Identification,
    BusAddress, PlainText, AnyQuantity, ManufacturerSpecific,
    // Extension table FD.
    Credit, Debit, AccessNumber, Medium, Manufacturer, ParameterSet, ModelVersion,
    HardwareVersion, FirmwareVersion, SoftwareVersion, CustomerLocation, Customer,
    AccessCodeUser, AccessCodeOperator, AccessCodeSystemOperator, AccessCodeDeveloper, Password,
    ErrorFlags, ErrorMask, DigitalOutput, DigitalInput, BaudRate, ResponseDelay, Retry,
    FirstStorage, LastStorage, StorageBlockSize, StorageInterval, DurationSinceReadout,
    TariffStart, TariffDuration, TariffPeriod, Dimensionless, Voltage, Current, ResetCounter,
    CumulationCounter, ControlSignal, DayOfWeek, WeekNumber, DayChangeTime,
    ParameterActivation, SupplierInformation, DurationSinceCumulation, BatteryOperatingTime,
    BatteryChangeDate,
    // Extension table FB (only what is not above).
    TemperatureLimit, CumulatedMaxPowerCount,
    Count
};

enum class Unit : uint8_t {
    None, Wh, J, M3, Kg, Seconds, Minutes, Hours, Days, Months, Years, W, JPerH, M3PerH,
    M3PerMin, M3PerS, KgPerH, Celsius, Kelvin, Bar, MWh, GJ, MCal, Tonne, Feet3, UsGallon,
    UsGallonPerMin, UsGallonPerH, MW, GJPerH, Fahrenheit, Volt, Ampere, Baud, BitTimes,
    Currency,
    Count
};

// How a record's value reads once decoded.
enum class ValueKind : uint8_t {
    None,          // no data (data field 0)
    Selection,     // selection for readout (data field 8): no data
    Integer,       // signed binary integer, scaled by the exponent
    Bcd,           // BCD digits, F in the top digit makes it negative, scaled by the exponent
    BcdError,      // BCD with a digit A..F where none belongs: an error value
    Real,          // 32-bit IEEE 754, scaled by the exponent
    Date,          // type G
    DateTime,      // type F (4 bytes) or I (6 bytes)
    Time,          // type J
    Text,          // ISO 8859-1 text (LVAR), characters sent last first
    Bits,          // a bit field or binary number shown as hex
    Raw,           // bytes without a standard coding (manufacturer-specific, undecodable)
};

// Type G, F, I or J, as far as the record holds them. `valid` is false for a value the meter
// flags invalid or one no calendar has (month 13, 30 February, hour 25).
struct DateTimeValue {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int dayOfWeek = 0, week = 0;   // type I; 0 when not given
    bool hasDate = false, hasTime = false, hasSeconds = false;
    bool invalidFlag = false;      // the IV bit
    bool summerTime = false;       // the SU bit
    bool valid = false;
};

// A combinable VIFE (or one that modifies the record) as it stands in the chain.
struct Extension {
    uint8_t code = 0;            // without the extension bit
    bool known = false;
    bool manufacturer = false;   // after a "manufacturer-specific VIFEs follow" VIFE
};

enum class RecordKind : uint8_t {
    Data,              // DIF, VIF, data
    ManufacturerData,  // DIF 0F / 1F and all bytes after it
    Filler,            // one or more 2F idle fillers
    GlobalReadout,     // DIF 7F
};

enum class DataFunction : uint8_t { Instantaneous, Maximum, Minimum, DuringError };

struct Record {
    RecordKind kind = RecordKind::Data;
    int offset = 0;        // of the DIF in the frame
    int length = 0;        // all bytes of the record
    // Data information block.
    uint8_t dif = 0;
    uint8_t difeCount = 0;
    std::array<uint8_t, MaxExtensions> dife{};
    uint8_t dataField = 0;
    DataFunction function = DataFunction::Instantaneous;
    uint64_t storage = 0;  // up to 41 bits
    uint32_t tariff = 0;   // up to 20 bits
    uint16_t subUnit = 0;  // up to 10 bits
    bool moreFollows = false;  // DIF 1F: more records in the next telegram
    // Value information block.
    uint8_t vif = 0;
    uint8_t vifeCount = 0;
    std::array<uint8_t, MaxExtensions> vife{};
    uint8_t table = 0;     // 0 primary, 0xFB or 0xFD: the table `code` belongs to
    uint8_t code = 0;      // the quantity's code in that table, without the extension bit
    Quantity quantity = Quantity::Unknown;
    Unit unit = Unit::None;
    int exponent = 0;      // decimal power the raw value is multiplied by (corrections included)
    uint8_t extensionCount = 0;
    std::array<Extension, MaxExtensions> extensions{};
    int unitTextOffset = 0, unitTextLength = 0;   // plain-text VIF: its characters in the frame
    // Data.
    int dataOffset = 0, dataLength = 0;           // the value's bytes (LVAR byte excluded)
    uint8_t lvar = 0;
    ValueKind valueKind = ValueKind::None;
    bool negative = false;                        // BCD
    bool isUnsigned = false;                      // `integer` holds an unsigned 64-bit value
    int64_t integer = 0;                          // binary integers; BCD up to 18 digits
    double real = 0;
    DateTimeValue dateTime;
    // Why this record did not decode entirely (its value may still be shown).
    std::optional<Problem> problem;
};

enum class PayloadKind : uint8_t {
    None,          // short frame, E5 or a CI that carries nothing
    Records,       // variable data structure (with or without a header)
    Selection,     // CI 52
    ErrorReport,   // CI 70, one byte: the application error
    AlarmReport,   // CI 71
    Undecoded,     // bytes left as hex (see the problems)
};

struct Frame {
    QByteArray bytes;          // the input, at most MaxKeptBytes of it
    int inputSize = 0;         // how many bytes were given
    FrameKind kind = FrameKind::Invalid;
    CField c;
    uint8_t a = 0;
    uint8_t ci = 0;
    int lField = 0;
    bool checksumOk = false;
    bool stopOk = false;
    int dataOffset = 0;        // first byte after CI
    int dataEnd = 0;           // the checksum's position
    PayloadKind payload = PayloadKind::None;
    Header header;
    Selection selection;
    uint8_t reportCode = 0;    // CI 70 / 71
    bool hasReportCode = false;
    std::vector<Record> records;
    // Frame-level problems and the records' ones, in the order found.
    std::vector<Problem> problems;

    // The whole frame decoded: valid, every byte understood, no record left undecoded.
    bool FullyDecoded() const { return kind != FrameKind::Invalid && problems.empty(); }
};

// Decodes one frame. Bytes beyond what one frame can hold make it invalid, never read further.
Frame DecodeFrame(std::span<const uint8_t> bytes);
Frame DecodeFrame(const QByteArray &bytes);

// Hex pairs as typed or pasted ("68 0A 0A 68 ..."): blanks, tabs and line breaks between pairs
// are allowed, as is a 0x before a pair; upper or lower case. Anything else, an odd digit or more
// than `maxBytes` bytes gives nothing and the reason in `error` (translated).
std::optional<QByteArray> ParseHexBytes(const QString &text, QString *error = nullptr,
                                        int maxBytes = 4096);

// The BCD digits of a value, most significant first ("00012345"); with `signNibble`, an F in the
// top digit sets `negative` and is left out. Digits A..F elsewhere are kept and set `error`.
QString BcdDigits(std::span<const uint8_t> bytes, bool *negative, bool *error,
                  bool signNibble = true);

// Decodes type G, F, I or J from its bytes (2, 4, 6 or 3).
DateTimeValue DecodeTypeG(std::span<const uint8_t> bytes);
DateTimeValue DecodeTypeF(std::span<const uint8_t> bytes);
DateTimeValue DecodeTypeI(std::span<const uint8_t> bytes);
DateTimeValue DecodeTypeJ(std::span<const uint8_t> bytes);

} // namespace mbus
