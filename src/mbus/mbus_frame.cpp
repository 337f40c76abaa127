#include "mbus/mbus_frame.h"

#include "mbus/mbus_tables.h"

#include <QCoreApplication>
#include <QDate>
#include <algorithm>
#include <climits>
#include <cstring>

namespace mbus {

namespace {

constexpr uint8_t Ack = 0xE5;
constexpr uint8_t ShortStart = 0x10;
constexpr uint8_t LongStart = 0x68;
constexpr uint8_t Stop = 0x16;

uint8_t Sum(const uint8_t *bytes, int count)
{
    uint8_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum = uint8_t(sum + bytes[i]);
    return sum;
}

uint64_t LittleEndian(const uint8_t *bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// A two-digit year of types F, G and I without the hundred-year bits: the standard's advice is
// 81..99 for 1981..1999 and 0..80 for 2000..2080.
int FullYear(int year, int hundredYear)
{
    if (hundredYear != 0)
        return 1900 + 100 * hundredYear + year;
    return year <= 80 ? 2000 + year : 1900 + year;
}

void CheckDate(DateTimeValue &v, int year)
{
    v.hasDate = true;
    v.valid = year <= 99 && QDate::isValid(v.year, v.month, v.day);
}

bool TimeInRange(const DateTimeValue &v)
{
    return v.hour < 24 && v.minute < 60 && v.second < 60;
}

// Quantities that are numbers, names or counters rather than measurements: their binary value
// reads unsigned (a serial or a counter is never negative).
bool ReadsUnsigned(Quantity q)
{
    switch (q) {
    case Quantity::FabricationNumber:
    case Quantity::Identification:
    case Quantity::BusAddress:
    case Quantity::AccessNumber:
    case Quantity::Medium:
    case Quantity::Manufacturer:
    case Quantity::ParameterSet:
    case Quantity::ModelVersion:
    case Quantity::HardwareVersion:
    case Quantity::FirmwareVersion:
    case Quantity::SoftwareVersion:
    case Quantity::CustomerLocation:
    case Quantity::Customer:
    case Quantity::BaudRate:
    case Quantity::ResponseDelay:
    case Quantity::Retry:
    case Quantity::FirstStorage:
    case Quantity::LastStorage:
    case Quantity::StorageBlockSize:
    case Quantity::ResetCounter:
    case Quantity::CumulationCounter:
    case Quantity::DayOfWeek:
    case Quantity::WeekNumber:
    case Quantity::HcaUnits:
        return true;
    default:
        return false;
    }
}

// Bit fields and codes: shown as hex.
bool ReadsAsBits(Quantity q)
{
    switch (q) {
    case Quantity::ErrorFlags:
    case Quantity::ErrorMask:
    case Quantity::DigitalOutput:
    case Quantity::DigitalInput:
    case Quantity::ControlSignal:
    case Quantity::ParameterActivation:
    case Quantity::SupplierInformation:
    case Quantity::AccessCodeUser:
    case Quantity::AccessCodeOperator:
    case Quantity::AccessCodeSystemOperator:
    case Quantity::AccessCodeDeveloper:
    case Quantity::Password:
        return true;
    default:
        return false;
    }
}

bool IsDateQuantity(Quantity q)
{
    return q == Quantity::Date || q == Quantity::DateTime || q == Quantity::TariffStart
           || q == Quantity::BatteryChangeDate;
}

class Decoder {
public:
    Decoder(Frame &frame, const uint8_t *bytes) : f_(frame), p_(bytes) {}

    void Link(int size);

private:
    void Application();
    bool ReadHeader(HeaderKind kind, int &pos);
    void Records(int pos);
    // Returns false when the records cannot go on (the problem is recorded).
    bool OneRecord(int &pos);
    void DecodeValue(Record &r);
    void Fail(ProblemCode code, int offset, int length, int a = 0, int b = 0)
    {
        f_.problems.push_back({code, offset, std::max(length, 0), a, b});
    }
    void RecordProblem(Record &r, ProblemCode code, int a = 0, int b = 0)
    {
        if (r.problem)
            return;   // the first one tells most
        r.problem = Problem{code, r.offset, 0, a, b};
    }

    Frame &f_;
    const uint8_t *p_;
};

void Decoder::Link(int size)
{
    switch (p_[0]) {
    case Ack:
        if (size == 1)
            f_.kind = FrameKind::Ack;
        else
            Fail(ProblemCode::AckTrailing, 1, size - 1, size - 1);
        return;
    case ShortStart: {
        if (size != 5) {
            Fail(ProblemCode::ShortFrameSize, 0, size, size);
            return;
        }
        const uint8_t sum = Sum(p_ + 1, 2);
        f_.checksumOk = p_[3] == sum;
        f_.stopOk = p_[4] == Stop;
        if (!f_.checksumOk)
            Fail(ProblemCode::BadChecksum, 3, 1, p_[3], sum);
        if (!f_.stopOk)
            Fail(ProblemCode::BadStop, 4, 1, p_[4]);
        if (!f_.problems.empty())
            return;
        f_.kind = FrameKind::Short;
        f_.c = DecodeCField(p_[1]);
        f_.a = p_[2];
        if (f_.c.function == LinkFunction::Unknown)
            Fail(ProblemCode::UnknownC, 1, 1, p_[1]);
        return;
    }
    case LongStart: {
        if (size < 4) {
            Fail(ProblemCode::TooShort, 0, size, size, 4);
            return;
        }
        if (p_[3] != LongStart) {
            Fail(ProblemCode::SecondStart, 3, 1, p_[3]);
            return;
        }
        if (p_[1] != p_[2]) {
            Fail(ProblemCode::LengthFieldsDiffer, 1, 2, p_[1], p_[2]);
            return;
        }
        const int l = p_[1];
        f_.lField = l;
        if (l < 3) {
            Fail(ProblemCode::LengthTooSmall, 1, 2, l);
            return;
        }
        if (size != l + 6) {
            Fail(ProblemCode::LengthDisagrees, 1, 2, l + 6, size);
            return;
        }
        const uint8_t sum = Sum(p_ + 4, l);
        f_.checksumOk = p_[4 + l] == sum;
        f_.stopOk = p_[5 + l] == Stop;
        if (!f_.checksumOk)
            Fail(ProblemCode::BadChecksum, 4 + l, 1, p_[4 + l], sum);
        if (!f_.stopOk)
            Fail(ProblemCode::BadStop, 5 + l, 1, p_[5 + l]);
        if (!f_.problems.empty())
            return;
        f_.kind = l == 3 ? FrameKind::Control : FrameKind::Long;
        f_.c = DecodeCField(p_[4]);
        f_.a = p_[5];
        f_.ci = p_[6];
        if (f_.c.function == LinkFunction::Unknown)
            Fail(ProblemCode::UnknownC, 4, 1, p_[4]);
        f_.dataOffset = 7;
        f_.dataEnd = 4 + l;
        Application();
        return;
    }
    default:
        Fail(ProblemCode::UnknownStart, 0, size, p_[0]);
        return;
    }
}

void Decoder::Application()
{
    int pos = f_.dataOffset;
    const int end = f_.dataEnd;
    const int left = end - pos;
    HeaderKind headerKind = HeaderKind::None;
    if (CiHasRecords(f_.ci, &headerKind)) {
        f_.payload = PayloadKind::Records;
        if (!ReadHeader(headerKind, pos))
            return;
        Records(pos);
        return;
    }
    switch (f_.ci) {
    case 0x52:   // selection by secondary address, perhaps with records (fabrication number)
        if (left < 8) {
            f_.payload = PayloadKind::Undecoded;
            Fail(ProblemCode::HeaderTruncated, pos, left, 8, left);
            return;
        }
        f_.payload = PayloadKind::Selection;
        f_.selection.offset = pos;
        std::memcpy(f_.selection.id.data(), p_ + pos, 4);
        f_.selection.manufacturer = uint16_t(p_[pos + 4] | p_[pos + 5] << 8);
        f_.selection.version = p_[pos + 6];
        f_.selection.medium = p_[pos + 7];
        Records(pos + 8);
        return;
    case 0x70:
    case 0x71:
        f_.payload = f_.ci == 0x70 ? PayloadKind::ErrorReport : PayloadKind::AlarmReport;
        if (left >= 1) {
            f_.hasReportCode = true;
            f_.reportCode = p_[pos];
        }
        if (left > 1)
            Fail(ProblemCode::UnexpectedData, pos + 1, left - 1, f_.ci);
        return;
    case 0x54:
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
        if (left > 0) {
            f_.payload = PayloadKind::Undecoded;
            Fail(ProblemCode::UnexpectedData, pos, left, f_.ci);
        }
        return;
    default:
        if (CiName(f_.ci)) {
            // Known, but its data is not taken apart here (application reset's subcode, the
            // fixed structure, mode 2, RAM and EEPROM services).
            if (left > 0) {
                f_.payload = PayloadKind::Undecoded;
                Fail(ProblemCode::CiNotDecoded, pos, left, f_.ci);
            }
            return;
        }
        f_.payload = PayloadKind::Undecoded;
        Fail(ProblemCode::UnknownCi, 6, left + 1, f_.ci);
        return;
    }
}

bool Decoder::ReadHeader(HeaderKind kind, int &pos)
{
    const int need = kind == HeaderKind::Long ? 12 : kind == HeaderKind::Short ? 4 : 0;
    const int left = f_.dataEnd - pos;
    if (left < need) {
        f_.payload = PayloadKind::Undecoded;
        Fail(ProblemCode::HeaderTruncated, pos, left, need, left);
        return false;
    }
    Header &h = f_.header;
    h.kind = kind;
    h.offset = pos;
    if (kind == HeaderKind::None)
        return true;
    if (kind == HeaderKind::Long) {
        std::memcpy(h.id.data(), p_ + pos, 4);
        h.identity = IdentityFromBytes(p_[pos + 4], p_[pos + 5], p_[pos + 6], p_[pos + 7]);
        pos += 8;
    }
    h.accessNumber = p_[pos];
    h.status = p_[pos + 1];
    h.signature = uint16_t(p_[pos + 2] | p_[pos + 3] << 8);
    pos += 4;
    // The signature's bits 8..12 name the encryption mode; 0 is none. Encrypted data is left as hex.
    const int mode = (h.signature >> 8) & 0x1F;
    if (mode != 0) {
        f_.payload = PayloadKind::Undecoded;
        Fail(ProblemCode::Encrypted, pos, f_.dataEnd - pos, mode);
        return false;
    }
    return true;
}

void Decoder::Records(int pos)
{
    // Every record takes at least one byte, so this ends within the frame's 252 data bytes.
    while (pos < f_.dataEnd) {
        if (!OneRecord(pos))
            return;
    }
}

bool Decoder::OneRecord(int &pos)
{
    const int end = f_.dataEnd;
    Record r;
    r.offset = pos;
    r.dif = p_[pos];
    const bool fromMaster = f_.c.fromMaster;

    if (r.dif == 0x2F) {
        int q = pos;
        while (q < end && p_[q] == 0x2F)
            ++q;
        r.kind = RecordKind::Filler;
        r.length = q - pos;
        f_.records.push_back(r);
        pos = q;
        return true;
    }
    if (r.dif == 0x0F || r.dif == 0x1F) {
        r.kind = RecordKind::ManufacturerData;
        r.moreFollows = r.dif == 0x1F;
        r.dataOffset = pos + 1;
        r.dataLength = end - pos - 1;
        r.length = end - pos;
        r.valueKind = ValueKind::Raw;
        f_.records.push_back(r);
        pos = end;
        return true;
    }
    if (r.dif == 0x7F) {
        r.kind = RecordKind::GlobalReadout;
        r.length = 1;
        f_.records.push_back(r);
        pos += 1;
        return true;
    }
    if ((r.dif & 0x0F) == 0x0F) {
        Fail(ProblemCode::ReservedDif, pos, end - pos, r.dif);
        return false;
    }

    auto truncated = [&](int needed) {
        Fail(ProblemCode::RecordTruncated, pos, end - pos, needed - pos, end - pos);
        return false;
    };

    // Data information block.
    r.dataField = r.dif & 0x0F;
    r.function = DataFunction((r.dif >> 4) & 0x03);
    r.storage = (r.dif >> 6) & 0x01;
    int q = pos + 1;
    bool more = r.dif & 0x80;
    while (more) {
        if (q >= end)
            return truncated(q + 1);
        if (r.difeCount == MaxExtensions) {
            Fail(ProblemCode::TooManyDifes, pos, end - pos);
            return false;
        }
        const uint8_t dife = p_[q++];
        const int k = r.difeCount;
        r.dife[size_t(k)] = dife;
        r.storage |= uint64_t(dife & 0x0F) << (1 + 4 * k);
        r.tariff |= uint32_t((dife >> 4) & 0x03) << (2 * k);
        r.subUnit = uint16_t(r.subUnit | ((dife >> 6) & 0x01) << k);
        ++r.difeCount;
        more = dife & 0x80;
    }

    // Value information block.
    if (q >= end)
        return truncated(q + 1);
    r.vif = p_[q++];
    more = r.vif & 0x80;
    const uint8_t vifCode = r.vif & 0x7F;
    VifMeaning meaning;
    bool manufacturerVifes = false;
    if (vifCode == 0x7B || vifCode == 0x7D) {
        r.table = vifCode == 0x7B ? 0xFB : 0xFD;
        if (!more) {
            RecordProblem(r, ProblemCode::ExtensionTableEnds, vifCode);
        } else {
            if (q >= end)
                return truncated(q + 1);
            const uint8_t tableCode = p_[q++];
            r.vife[0] = tableCode;
            r.vifeCount = 1;
            r.code = tableCode & 0x7F;
            more = tableCode & 0x80;
            meaning = r.table == 0xFB ? ExtensionFbVif(r.code) : ExtensionFdVif(r.code);
            if (meaning.quantity == Quantity::Unknown)
                RecordProblem(r, ProblemCode::UnknownVif, r.table, r.code);
        }
    } else {
        r.code = vifCode;
        meaning = PrimaryVif(vifCode);
        if (meaning.quantity == Quantity::Unknown)
            RecordProblem(r, ProblemCode::UnknownVif, 0, vifCode);
        manufacturerVifes = meaning.quantity == Quantity::ManufacturerSpecific;
    }
    r.quantity = meaning.quantity;
    r.unit = meaning.unit;
    r.exponent = meaning.exponent;

    bool dateOf = false, manufacturerData = manufacturerVifes;
    while (more) {
        if (q >= end)
            return truncated(q + 1);
        if (r.vifeCount == MaxExtensions) {
            Fail(ProblemCode::TooManyVifes, pos, end - pos);
            return false;
        }
        const uint8_t vife = p_[q++];
        r.vife[r.vifeCount++] = vife;
        more = vife & 0x80;
        Extension &e = r.extensions[r.extensionCount++];
        e.code = vife & 0x7F;
        if (manufacturerVifes) {
            e.manufacturer = true;
            e.known = true;
            continue;
        }
        const ExtensionMeaning m = CombinableVife(e.code, fromMaster);
        e.known = m.effect != ExtensionEffect::Unknown;
        switch (m.effect) {
        case ExtensionEffect::Unknown:
            RecordProblem(r, ProblemCode::UnknownVife, e.code);
            break;
        case ExtensionEffect::Scale:
        case ExtensionEffect::Offset:
            r.exponent += m.scale;
            break;
        case ExtensionEffect::DateOf:
            dateOf = true;
            break;
        case ExtensionEffect::DurationOf:
            r.unit = TimeUnit(e.code & 0x03);
            r.exponent = 0;
            break;
        case ExtensionEffect::CountOf:
            r.unit = Unit::None;
            r.exponent = 0;
            break;
        case ExtensionEffect::ManufacturerNext:
            manufacturerVifes = true;
            manufacturerData = true;
            break;
        default:
            break;
        }
    }
    if (vifCode == 0x7C) {   // plain-text unit: its length, then its characters
        if (q >= end)
            return truncated(q + 1);
        const int length = p_[q++];
        if (q + length > end)
            return truncated(q + length);
        r.unitTextOffset = q;
        r.unitTextLength = length;
        q += length;
    }

    // Data.
    static constexpr int sizes[16] = {0, 1, 2, 3, 4, 4, 6, 8, 0, 1, 2, 3, 4, -1, 6, -1};
    int length = sizes[r.dataField];
    ValueKind lvarKind = ValueKind::None;
    if (r.dataField == 0x0D) {
        if (q >= end)
            return truncated(q + 1);
        r.lvar = p_[q++];
        if (r.lvar <= 0xBF) {
            length = r.lvar;
            lvarKind = ValueKind::Text;
        } else if (r.lvar <= 0xDF) {
            length = r.lvar & 0x0F;
            lvarKind = ValueKind::Bcd;
            r.negative = r.lvar >= 0xD0;
        } else if (r.lvar <= 0xEF) {
            length = r.lvar - 0xE0;
            lvarKind = ValueKind::Integer;
        } else {
            Fail(ProblemCode::LvarReserved, pos, end - pos, r.lvar);
            return false;
        }
    }
    if (q + length > end)
        return truncated(q + length);
    r.dataOffset = q;
    r.dataLength = length;
    r.length = q + length - pos;

    if (manufacturerData) {
        r.valueKind = length > 0 ? ValueKind::Raw : ValueKind::None;
    } else if (r.dataField == 0x00) {
        r.valueKind = ValueKind::None;
    } else if (r.dataField == 0x08) {
        r.valueKind = ValueKind::Selection;
    } else if (dateOf || IsDateQuantity(r.quantity)) {
        const int field = r.dataField;
        const std::span<const uint8_t> data(p_ + q, size_t(length));
        const bool dateOnly = r.quantity == Quantity::Date && !dateOf;
        r.unit = Unit::None;
        r.exponent = 0;
        if (field == 0x02) {
            r.valueKind = ValueKind::Date;
            r.dateTime = DecodeTypeG(data);
        } else if (field == 0x04 && !dateOnly) {
            r.valueKind = ValueKind::DateTime;
            r.dateTime = DecodeTypeF(data);
        } else if (field == 0x06 && !dateOnly) {
            r.valueKind = ValueKind::DateTime;
            r.dateTime = DecodeTypeI(data);
        } else if (field == 0x03 && !dateOnly) {
            r.valueKind = ValueKind::Time;
            r.dateTime = DecodeTypeJ(data);
        } else {
            r.valueKind = ValueKind::Raw;
            RecordProblem(r, ProblemCode::DataFieldMismatch, field);
        }
    } else if (lvarKind == ValueKind::Text) {
        r.valueKind = ValueKind::Text;
    } else {
        DecodeValue(r);
        if (lvarKind == ValueKind::Integer)
            r.valueKind = length <= 8 && !ReadsAsBits(r.quantity) ? ValueKind::Integer : ValueKind::Bits;
    }
    if (r.problem) {
        r.problem->length = r.length;
        f_.problems.push_back(*r.problem);
    }
    f_.records.push_back(r);
    pos = q + length;
    return true;
}

void Decoder::DecodeValue(Record &r)
{
    const uint8_t *data = p_ + r.dataOffset;
    const int n = r.dataLength;
    const int field = r.dataField;
    const bool bcd = (field >= 0x09 && field <= 0x0C) || field == 0x0E
                     || (field == 0x0D && r.lvar >= 0xC0 && r.lvar <= 0xDF);
    if (bcd) {
        bool negative = false, error = false;
        int64_t value = 0;
        int digits = 0;
        for (int i = n - 1; i >= 0; --i) {
            for (const int digit : {data[i] >> 4, data[i] & 0x0F}) {
                if (i == n - 1 && digits == 0 && digit == 0x0F && field != 0x0D) {
                    negative = true;   // F in the top digit: the sign
                } else {
                    if (digit > 9)
                        error = true;
                    else if (digits < 18)
                        value = value * 10 + digit;
                }
                ++digits;
            }
        }
        r.negative = r.negative || negative;
        r.integer = r.negative ? -value : value;
        r.valueKind = error ? ValueKind::BcdError : ValueKind::Bcd;
        return;
    }
    if (field == 0x05) {
        const uint32_t bits = uint32_t(LittleEndian(data, 4));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        r.real = double(value);
        r.valueKind = ValueKind::Real;
        return;
    }
    if (ReadsAsBits(r.quantity)) {
        r.valueKind = ValueKind::Bits;
        r.integer = n <= 8 ? int64_t(LittleEndian(data, n)) : 0;
        r.isUnsigned = true;
        return;
    }
    const int bytes = std::min(n, 8);
    uint64_t raw = LittleEndian(data, bytes);
    r.valueKind = ValueKind::Integer;
    if (ReadsUnsigned(r.quantity) || bytes == 0) {
        r.isUnsigned = true;
        r.integer = int64_t(raw);
        return;
    }
    if (bytes < 8 && (raw >> (8 * bytes - 1)) & 1)
        raw |= ~uint64_t(0) << (8 * bytes);   // sign-extend (type B, two's complement)
    r.integer = int64_t(raw);
}

} // namespace

CField DecodeCField(uint8_t c)
{
    CField f;
    f.value = c;
    f.fromMaster = c & 0x40;
    if (f.fromMaster) {
        f.fcb = c & 0x20;
        f.fcv = c & 0x10;
    } else {
        f.acd = c & 0x20;
        f.dfc = c & 0x10;
    }
    if (c & 0x80)
        return f;   // bit 7 is always 0
    const int function = c & 0x0F;
    if (f.fromMaster) {
        if (c == 0x40)
            f.function = LinkFunction::SndNke;
        else if (f.fcv && function == 0x03)
            f.function = LinkFunction::SndUd;
        else if (f.fcv && function == 0x0A)
            f.function = LinkFunction::ReqUd1;
        else if (f.fcv && function == 0x0B)
            f.function = LinkFunction::ReqUd2;
    } else if (function == 0x08) {
        f.function = LinkFunction::RspUd;
    }
    return f;
}

Identity IdentityFromBytes(uint8_t manufacturerLow, uint8_t manufacturerHigh, uint8_t version,
                           uint8_t medium)
{
    return {uint16_t(manufacturerLow | manufacturerHigh << 8), version, medium};
}

std::optional<std::array<char, 3>> ManufacturerLetters(uint16_t code)
{
    if (code & 0x8000)
        return std::nullopt;
    std::array<char, 3> letters{};
    for (int i = 0; i < 3; ++i) {
        const int letter = (code >> (10 - 5 * i)) & 0x1F;
        if (letter < 1 || letter > 26)
            return std::nullopt;
        letters[size_t(i)] = char('A' + letter - 1);
    }
    return letters;
}

Frame DecodeFrame(std::span<const uint8_t> bytes)
{
    Frame frame;
    const size_t size = bytes.size();
    frame.inputSize = size > size_t(INT_MAX) ? INT_MAX : int(size);
    const int kept = int(std::min(size, size_t(MaxKeptBytes)));
    frame.bytes = QByteArray(reinterpret_cast<const char *>(bytes.data()), kept);
    if (size == 0) {
        frame.problems.push_back({ProblemCode::Empty, 0, 0, 0, 0});
        return frame;
    }
    // The link checks refuse anything but one frame's length before they read past byte 5.
    Decoder decoder(frame, bytes.data());
    decoder.Link(frame.inputSize);
    return frame;
}

Frame DecodeFrame(const QByteArray &bytes)
{
    return DecodeFrame(std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                size_t(bytes.size())));
}

std::optional<QByteArray> ParseHexBytes(const QString &text, QString *error, int maxBytes)
{
    QByteArray bytes;
    auto fail = [&](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    auto hexValue = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        if (u >= u'a' && u <= u'f')
            return int(u - u'a' + 10);
        return -1;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        qsizetype start = i;
        if (text.at(i) == u'0' && i + 1 < n && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X'))
            i += 2;
        const qsizetype digitsFrom = i;
        while (i < n && !text.at(i).isSpace()) {
            if (hexValue(text.at(i)) < 0) {
                return fail(QCoreApplication::translate("MbusFrame",
                                                        "Ne šešioliktainis simbolis „%1“ %2 pozicijoje.")
                                .arg(text.at(i))
                                .arg(i + 1));
            }
            ++i;
        }
        const qsizetype digits = i - digitsFrom;
        if (digits == 0 || digits % 2 != 0) {
            return fail(QCoreApplication::translate("MbusFrame",
                                                    "„%1“: nelyginis šešioliktainių skaitmenų skaičius.")
                            .arg(text.mid(start, std::min<qsizetype>(i - start, 40))));
        }
        if (bytes.size() + digits / 2 > maxBytes) {
            return fail(QCoreApplication::translate("MbusFrame", "Per daug baitų: daugiausia %1.")
                            .arg(maxBytes));
        }
        for (qsizetype k = digitsFrom; k < i; k += 2)
            bytes.append(char(hexValue(text.at(k)) << 4 | hexValue(text.at(k + 1))));
    }
    return bytes;
}

QString BcdDigits(std::span<const uint8_t> bytes, bool *negative, bool *error, bool signNibble)
{
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    QString digits;
    digits.reserve(qsizetype(2 * bytes.size()));
    bool sign = false, bad = false;
    for (size_t i = bytes.size(); i-- > 0;) {
        for (const int digit : {bytes[i] >> 4, bytes[i] & 0x0F}) {
            if (signNibble && i + 1 == bytes.size() && digits.isEmpty() && !sign && digit == 0x0F) {
                sign = true;
                continue;
            }
            bad = bad || digit > 9;
            digits += QChar(hex[digit]);
        }
    }
    if (negative)
        *negative = sign;
    if (error)
        *error = bad;
    return digits;
}

DateTimeValue DecodeTypeG(std::span<const uint8_t> b)
{
    DateTimeValue v;
    if (b.size() < 2)
        return v;
    v.day = b[0] & 0x1F;
    v.month = b[1] & 0x0F;
    const int year = (b[0] & 0xE0) >> 5 | (b[1] & 0xF0) >> 1;
    v.year = FullYear(year, 0);
    CheckDate(v, year);
    return v;
}

DateTimeValue DecodeTypeF(std::span<const uint8_t> b)
{
    DateTimeValue v;
    if (b.size() < 4)
        return v;
    v.minute = b[0] & 0x3F;
    v.invalidFlag = b[0] & 0x80;
    v.hour = b[1] & 0x1F;
    v.summerTime = b[1] & 0x80;
    v.day = b[2] & 0x1F;
    v.month = b[3] & 0x0F;
    const int year = (b[2] & 0xE0) >> 5 | (b[3] & 0xF0) >> 1;
    v.year = FullYear(year, (b[1] >> 5) & 0x03);
    v.hasTime = true;
    CheckDate(v, year);
    v.valid = v.valid && TimeInRange(v) && !v.invalidFlag;
    return v;
}

DateTimeValue DecodeTypeI(std::span<const uint8_t> b)
{
    DateTimeValue v;
    if (b.size() < 6)
        return v;
    v.second = b[0] & 0x3F;
    v.minute = b[1] & 0x3F;
    v.invalidFlag = b[1] & 0x80;
    v.hour = b[2] & 0x1F;
    v.dayOfWeek = (b[2] >> 5) & 0x07;
    v.day = b[3] & 0x1F;
    v.month = b[4] & 0x0F;
    v.week = b[5] & 0x3F;
    const int year = (b[3] & 0xE0) >> 5 | (b[4] & 0xF0) >> 1;
    v.year = FullYear(year, 0);
    v.hasTime = true;
    v.hasSeconds = true;
    CheckDate(v, year);
    v.valid = v.valid && TimeInRange(v) && !v.invalidFlag && v.week <= 53;
    return v;
}

DateTimeValue DecodeTypeJ(std::span<const uint8_t> b)
{
    DateTimeValue v;
    if (b.size() < 3)
        return v;
    v.second = b[0] & 0x3F;
    v.minute = b[1] & 0x3F;
    v.hour = b[2] & 0x1F;
    v.hasTime = true;
    v.hasSeconds = true;
    v.valid = TimeInRange(v);
    return v;
}

} // namespace mbus
