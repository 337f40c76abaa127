#include "mbus/mbus_text.h"

#include "mbus/mbus_tables.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace mbus {

namespace {

QString Table(const char *text)
{
    return text ? QCoreApplication::translate("MbusTables", text) : QString();
}

QString Hex2(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString Hex4(int value)
{
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

std::span<const uint8_t> Bytes(const Frame &frame, int offset, int length)
{
    const int size = int(frame.bytes.size());
    offset = std::clamp(offset, 0, size);
    length = std::clamp(length, 0, size - offset);
    return {reinterpret_cast<const uint8_t *>(frame.bytes.constData()) + offset, size_t(length)};
}

// Bytes shown most significant first, as one hex number.
QString HexNumber(std::span<const uint8_t> bytes)
{
    QString text;
    for (size_t i = bytes.size(); i-- > 0;)
        text += Hex2(bytes[i]);
    return text;
}

const char *ProblemId(ProblemCode code)
{
    switch (code) {
    case ProblemCode::Empty: return "empty";
    case ProblemCode::UnknownStart: return "unknownStart";
    case ProblemCode::AckTrailing: return "ackTrailing";
    case ProblemCode::ShortFrameSize: return "shortFrameSize";
    case ProblemCode::TooShort: return "tooShort";
    case ProblemCode::SecondStart: return "secondStart";
    case ProblemCode::LengthFieldsDiffer: return "lengthFieldsDiffer";
    case ProblemCode::LengthTooSmall: return "lengthTooSmall";
    case ProblemCode::LengthDisagrees: return "lengthDisagrees";
    case ProblemCode::BadChecksum: return "badChecksum";
    case ProblemCode::BadStop: return "badStop";
    case ProblemCode::UnknownC: return "unknownC";
    case ProblemCode::UnknownCi: return "unknownCi";
    case ProblemCode::CiNotDecoded: return "ciNotDecoded";
    case ProblemCode::UnexpectedData: return "unexpectedData";
    case ProblemCode::HeaderTruncated: return "headerTruncated";
    case ProblemCode::Encrypted: return "encrypted";
    case ProblemCode::RecordTruncated: return "recordTruncated";
    case ProblemCode::TooManyDifes: return "tooManyDifes";
    case ProblemCode::TooManyVifes: return "tooManyVifes";
    case ProblemCode::ReservedDif: return "reservedDif";
    case ProblemCode::LvarReserved: return "lvarReserved";
    case ProblemCode::UnknownVif: return "unknownVif";
    case ProblemCode::UnknownVife: return "unknownVife";
    case ProblemCode::ExtensionTableEnds: return "extensionTableEnds";
    case ProblemCode::DataFieldMismatch: return "dataFieldMismatch";
    }
    return "unknown";
}

const char *KindId(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Invalid: return "invalid";
    case FrameKind::Ack: return "ack";
    case FrameKind::Short: return "short";
    case FrameKind::Control: return "control";
    case FrameKind::Long: return "long";
    }
    return "invalid";
}

const char *ValueKindId(ValueKind kind)
{
    switch (kind) {
    case ValueKind::None: return "none";
    case ValueKind::Selection: return "selection";
    case ValueKind::Integer: return "integer";
    case ValueKind::Bcd: return "bcd";
    case ValueKind::BcdError: return "bcdError";
    case ValueKind::Real: return "real";
    case ValueKind::Date: return "date";
    case ValueKind::DateTime: return "dateTime";
    case ValueKind::Time: return "time";
    case ValueKind::Text: return "text";
    case ValueKind::Bits: return "bits";
    case ValueKind::Raw: return "raw";
    }
    return "none";
}

const char *RecordKindId(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Data: return "data";
    case RecordKind::ManufacturerData: return "manufacturerData";
    case RecordKind::Filler: return "filler";
    case RecordKind::GlobalReadout: return "globalReadout";
    }
    return "data";
}

QString KindText(const Frame &frame)
{
    switch (frame.kind) {
    case FrameKind::Ack: return QCoreApplication::translate("MbusText", "vieno simbolio patvirtinimas E5");
    case FrameKind::Short: return QCoreApplication::translate("MbusText", "trumpasis kadras (10 C A CS 16)");
    case FrameKind::Control:
        return QCoreApplication::translate("MbusText", "valdymo kadras (68 03 03 68 C A CI CS 16)");
    case FrameKind::Long:
        return QCoreApplication::translate("MbusText", "ilgasis kadras (68 L L 68 C A CI duomenys CS 16)");
    case FrameKind::Invalid: break;
    }
    return QCoreApplication::translate("MbusText", "ne M-Bus kadras");
}

QString CText(const CField &c)
{
    const char *name = LinkFunctionName(c.function);
    const QString function
        = name ? Table(name) : QCoreApplication::translate("MbusText", "nežinoma funkcija");
    if (c.fromMaster) {
        return QCoreApplication::translate("MbusText", "%1 (pagrindinis → pavaldusis; FCB %2, FCV %3)")
            .arg(function)
            .arg(int(c.fcb))
            .arg(int(c.fcv));
    }
    return QCoreApplication::translate("MbusText", "%1 (pavaldusis → pagrindinis; ACD %2, DFC %3)")
        .arg(function)
        .arg(int(c.acd))
        .arg(int(c.dfc));
}

QString AText(uint8_t a)
{
    if (a == 0)
        return QCoreApplication::translate("MbusText", "0: nesukonfigūruotas (gamyklinis) adresas");
    if (a <= 250)
        return QCoreApplication::translate("MbusText", "pirminis adresas %1").arg(a);
    if (a <= 252)
        return QCoreApplication::translate("MbusText", "rezervuotas adresas %1").arg(a);
    if (a == 253)
        return QCoreApplication::translate("MbusText", "253: adresavimas antriniu adresu");
    if (a == 254)
        return QCoreApplication::translate("MbusText", "254: transliacija, atsako visi");
    return QCoreApplication::translate("MbusText", "255: transliacija be atsakymo");
}

QString CiText(uint8_t ci)
{
    const char *name = CiName(ci);
    return name ? Table(name) : QCoreApplication::translate("MbusText", "nežinomas CI laukas");
}

QString StatusText(uint8_t status)
{
    QStringList parts;
    switch (status & 0x03) {
    case 1: parts << QCoreApplication::translate("MbusText", "programa užimta"); break;
    case 2: parts << QCoreApplication::translate("MbusText", "programos klaida"); break;
    case 3: parts << QCoreApplication::translate("MbusText", "neįprasta būsena (aliarmas)"); break;
    default: break;
    }
    if (status & 0x04)
        parts << QCoreApplication::translate("MbusText", "žema maitinimo įtampa");
    if (status & 0x08)
        parts << QCoreApplication::translate("MbusText", "nuolatinė klaida");
    if (status & 0x10)
        parts << QCoreApplication::translate("MbusText", "laikina klaida");
    if (status & 0xE0)
        parts << QCoreApplication::translate("MbusText", "gamintojo bitai %1").arg(Hex2(status & 0xE0));
    if (parts.isEmpty())
        parts << QCoreApplication::translate("MbusText", "klaidų nėra");
    return parts.join(QStringLiteral("; "));
}

QString IdText(const std::array<uint8_t, 4> &id, bool wildcards = false)
{
    bool negative = false, error = false;
    const QString digits = BcdDigits(id, &negative, &error, false);
    if (error && !wildcards)
        return QCoreApplication::translate("MbusText", "%1 (ne BCD)").arg(digits);
    return digits;
}

QString DateTimeText(const DateTimeValue &v, ValueKind kind)
{
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString text;
    if (v.hasDate)
        text = QStringLiteral("%1-%2-%3").arg(v.year, 4, 10, QLatin1Char('0')).arg(two(v.month), two(v.day));
    if (kind == ValueKind::DateTime || kind == ValueKind::Time) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += two(v.hour) + QLatin1Char(':') + two(v.minute);
        if (v.hasSeconds)
            text += QLatin1Char(':') + two(v.second);
    }
    if (v.dayOfWeek != 0)
        text += QCoreApplication::translate("MbusText", ", savaitės diena %1").arg(v.dayOfWeek);
    if (v.week != 0)
        text += QCoreApplication::translate("MbusText", ", savaitė %1").arg(v.week);
    if (v.summerTime)
        text += QCoreApplication::translate("MbusText", " (vasaros laikas)");
    if (v.invalidFlag)
        text += QCoreApplication::translate("MbusText", " (skaitiklis pažymėjo negaliojančia)");
    else if (!v.valid)
        text += QCoreApplication::translate("MbusText", " (tokios datos ar laiko nėra)");
    return text;
}

// Energy and power in k, M or G of their unit, whichever keeps the meter's resolution readable.
QString PrefixedUnit(Unit unit, int *exponent)
{
    const QString symbol = UnitIsWord(unit) ? Table(UnitSymbol(unit)) : QString::fromUtf8(UnitSymbol(unit));
    if (unit != Unit::Wh && unit != Unit::W && unit != Unit::J && unit != Unit::JPerH)
        return symbol;
    const int e = *exponent;
    const int steps = std::clamp(e >= -2 ? (e + 2) / 3 : 0, 0, 3);
    static const char *const prefixes[4] = {"", "k", "M", "G"};
    *exponent = e - 3 * steps;
    return QString::fromLatin1(prefixes[steps]) + symbol;
}

QString WithUnit(const QString &number, const QString &unit)
{
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

QString UnitText(const Frame &frame, const Record &r)
{
    if (r.unitTextLength > 0) {
        // Plain-text units come last character first.
        const auto chars = Bytes(frame, r.unitTextOffset, r.unitTextLength);
        QString text;
        for (size_t i = chars.size(); i-- > 0;)
            text += chars[i] < 0x20 || chars[i] == 0x7F ? QChar(u'·') : QChar(char16_t(chars[i]));
        return text;
    }
    return {};
}

QString RealText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    return QString::number(value, 'g', 7);   // what a 32-bit real holds, without its binary noise
}

QString ExtensionText(const Extension &e, bool fromMaster)
{
    if (e.manufacturer)
        return QCoreApplication::translate("MbusText", "gamintojo VIFE %1").arg(Hex2(e.code));
    const ExtensionMeaning m = CombinableVife(e.code, fromMaster);
    switch (m.effect) {
    case ExtensionEffect::Unknown:
        return QCoreApplication::translate("MbusText", "nežinomas VIFE %1").arg(Hex2(e.code));
    case ExtensionEffect::Scale:
        return QCoreApplication::translate("MbusText", "pritaikyta dauginamoji pataisa ×10^%1").arg(m.scale);
    case ExtensionEffect::Offset:
        return QCoreApplication::translate("MbusText", "pridedamoji pataisa (poslinkis), pritaikyta ×10^%1")
            .arg(m.scale);
    default: return Table(ExtensionName(e.code, fromMaster));
    }
}

QString QuantityOnly(const Record &r)
{
    if (r.quantity != Quantity::Unknown)
        return Table(QuantityName(r.quantity));
    if (r.table == 0)
        return QCoreApplication::translate("MbusText", "nežinomas VIF %1").arg(Hex2(r.code));
    if (r.vifeCount == 0)
        return QCoreApplication::translate("MbusText", "%1 lentelė be kodo").arg(Hex2(r.table));
    return QCoreApplication::translate("MbusText", "nežinomas %1 lentelės kodas %2")
        .arg(Hex2(r.table), Hex2(r.code));
}

// The data field's name, or the date and time type a date record is coded in.
QString CodingText(const Record &r)
{
    switch (r.valueKind) {
    case ValueKind::Date: return QCoreApplication::translate("MbusText", "tipas G (data)");
    case ValueKind::DateTime:
        return r.dataLength == 4 ? QCoreApplication::translate("MbusText", "tipas F (data ir laikas)")
                                 : QCoreApplication::translate("MbusText", "tipas I (data ir laikas)");
    case ValueKind::Time: return QCoreApplication::translate("MbusText", "tipas J (laikas)");
    default: return Table(DataFieldName(r.dataField));
    }
}

QString DibText(const Record &r)
{
    return QCoreApplication::translate("MbusText", "%1; atmintis %2, tarifas %3, įrenginio dalis %4; %5")
        .arg(Table(FunctionName(r.function)))
        .arg(r.storage)
        .arg(r.tariff)
        .arg(r.subUnit)
        .arg(CodingText(r));
}

QString NumberText(const Frame &frame, const Record &r, QString *unitOut, double *valueOut)
{
    int exponent = r.exponent;
    QString unit = UnitText(frame, r);
    if (unit.isEmpty())
        unit = PrefixedUnit(r.unit, &exponent);
    if (unitOut)
        *unitOut = unit;
    QString number;
    switch (r.valueKind) {
    case ValueKind::Real: {
        const double v = r.real * std::pow(10.0, exponent);
        if (valueOut)
            *valueOut = v;
        number = RealText(v);
        break;
    }
    case ValueKind::Bcd: {
        bool negative = false, error = false;
        const bool lvar = r.dataField == 0x0D;
        QString digits = BcdDigits(Bytes(frame, r.dataOffset, r.dataLength), &negative, &error, !lvar);
        negative = lvar ? r.negative : negative;
        if (r.quantity == Quantity::FabricationNumber || r.quantity == Quantity::Identification)
            return negative ? QLatin1Char('-') + digits : digits;
        number = ScaledDigits(digits, negative, exponent);
        if (valueOut)
            *valueOut = number.toDouble();
        break;
    }
    case ValueKind::Integer: {
        const bool negative = !r.isUnsigned && r.integer < 0;
        const uint64_t magnitude = r.isUnsigned ? uint64_t(r.integer)
            : negative                          ? 0 - uint64_t(r.integer)
                                                : uint64_t(r.integer);
        if (r.quantity == Quantity::Manufacturer && r.dataLength == 2)
            return ManufacturerText(uint16_t(magnitude));
        if (r.quantity == Quantity::Medium && r.dataLength == 1)
            return QCoreApplication::translate("MbusText", "%1 – %2")
                .arg(Hex2(int(magnitude)), MediumText(uint8_t(magnitude)));
        number = ScaledDigits(QString::number(magnitude), negative, exponent);
        if (valueOut)
            *valueOut = number.toDouble();
        break;
    }
    default: break;
    }
    return WithUnit(number, unit);
}

// JSON written straight out (QJsonObject costs a millisecond for a big frame): keys in a fixed
// order, four blanks of indent a level, as QJsonDocument::Indented writes it.
class JsonWriter {
public:
    QByteArray Take()
    {
        out_ += '\n';
        return std::move(out_);
    }
    void BeginObject(const char *key = nullptr) { Open(key, '{'); }
    void BeginArray(const char *key = nullptr) { Open(key, '['); }
    void End()
    {
        const bool empty = first_.back();
        const char close = closers_.back();
        first_.pop_back();
        closers_.pop_back();
        if (!empty)
            NewLine();
        out_ += close;
    }
    void Field(const char *key, const QString &value)
    {
        Key(key);
        String(value);
    }
    void Field(const char *key, const char *value) { Field(key, QString::fromLatin1(value)); }
    void Field(const char *key, qint64 value)
    {
        Key(key);
        out_ += QByteArray::number(value);
    }
    void Field(const char *key, int value) { Field(key, qint64(value)); }
    void Field(const char *key, bool value)
    {
        Key(key);
        out_ += value ? "true" : "false";
    }
    void Number(const char *key, double value)
    {
        Key(key);
        if (std::isfinite(value))
            out_ += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
        else
            out_ += "null";
    }
    void Null(const char *key)
    {
        Key(key);
        out_ += "null";
    }
    void Element(const QString &value)
    {
        Item();
        String(value);
    }

private:
    void Open(const char *key, char bracket)
    {
        if (key)
            Key(key);
        else if (!first_.empty())
            Item();
        out_ += bracket;
        first_.push_back(true);
        closers_.push_back(bracket == '{' ? '}' : ']');
    }
    void Item()
    {
        if (!first_.back())
            out_ += ',';
        first_.back() = false;
        NewLine();
    }
    void Key(const char *key)
    {
        Item();
        out_ += '"';
        out_ += key;
        out_ += "\": ";
    }
    void NewLine()
    {
        out_ += '\n';
        out_.append(qsizetype(4 * first_.size()), ' ');
    }
    void String(const QString &value)
    {
        static constexpr char hex[] = "0123456789abcdef";
        out_ += '"';
        for (const char c : value.toUtf8()) {
            const auto u = uint8_t(c);
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += c;
            } else if (u < 0x20) {
                out_ += "\\u00";
                out_ += hex[u >> 4];
                out_ += hex[u & 0x0F];
            } else {
                out_ += c;
            }
        }
        out_ += '"';
    }

    QByteArray out_;
    std::vector<bool> first_;
    std::vector<char> closers_;
};

void ProblemJson(JsonWriter &w, const Frame &frame, const Problem &p, const char *key = nullptr)
{
    w.BeginObject(key);
    w.Field("code", ProblemId(p.code));
    w.Field("offset", p.offset);
    w.Field("bytes", HexText(Bytes(frame, p.offset, p.length)));
    w.Field("reason", ProblemText(p));
    w.End();
}

void HexArray(JsonWriter &w, const char *key, const uint8_t *bytes, int count)
{
    w.BeginArray(key);
    for (int i = 0; i < count; ++i)
        w.Element(Hex2(bytes[i]));
    w.End();
}

void RecordJson(JsonWriter &w, const Frame &frame, const Record &r)
{
    w.BeginObject();
    w.Field("offset", r.offset);
    w.Field("bytes", HexText(Bytes(frame, r.offset, r.length)));
    w.Field("kind", RecordKindId(r.kind));
    if (r.kind == RecordKind::ManufacturerData) {
        w.Field("data", HexText(Bytes(frame, r.dataOffset, r.dataLength)));
        w.Field("moreRecordsFollow", r.moreFollows);
    }
    if (r.kind != RecordKind::Data) {
        w.End();
        return;
    }
    w.Field("dif", Hex2(r.dif));
    HexArray(w, "dife", r.dife.data(), r.difeCount);
    w.Field("dataField", Table(DataFieldName(r.dataField)));
    w.Field("function", FunctionId(r.function));
    w.Field("storage", qint64(r.storage));
    w.Field("tariff", qint64(r.tariff));
    w.Field("subUnit", int(r.subUnit));
    w.Field("vif", Hex2(r.vif));
    HexArray(w, "vife", r.vife.data(), r.vifeCount);
    w.Field("table", r.table == 0 ? QStringLiteral("primary") : Hex2(r.table));
    w.Field("quantity", QuantityId(r.quantity));
    w.Field("quantityText", RecordQuantityText(frame, r));
    w.BeginArray("extensions");
    for (int i = 0; i < r.extensionCount; ++i) {
        const Extension &e = r.extensions[size_t(i)];
        w.BeginObject();
        w.Field("code", Hex2(e.code));
        w.Field("text", ExtensionText(e, frame.c.fromMaster));
        w.End();
    }
    w.End();
    w.Field("coding", ValueKindId(r.valueKind));
    switch (r.valueKind) {
    case ValueKind::Integer:
    case ValueKind::Real:
    case ValueKind::Bcd: {
        QString unit;
        double value = std::nan("");   // stays so for names and numbers that are no quantity
        const QString text = NumberText(frame, r, &unit, &value);
        if (r.valueKind == ValueKind::Integer && r.isUnsigned && r.integer < 0)
            w.Field("raw", QString::number(uint64_t(r.integer)));   // beyond a JSON integer's safe range
        else if (r.valueKind == ValueKind::Integer)
            w.Field("raw", qint64(r.integer));
        else if (r.valueKind == ValueKind::Bcd)
            w.Field("raw", BcdDigits(Bytes(frame, r.dataOffset, r.dataLength), nullptr, nullptr,
                                     r.dataField != 0x0D));
        else
            w.Number("raw", r.real);
        w.Field("exponent", r.exponent);
        w.Field("baseUnit", QString::fromUtf8(UnitIsWord(r.unit) ? "" : UnitSymbol(r.unit)));
        w.Number("value", value);
        w.Field("unit", unit);
        w.Field("text", text);
        break;
    }
    case ValueKind::Date:
    case ValueKind::DateTime:
    case ValueKind::Time:
        w.Field("valid", r.dateTime.valid);
        w.Field("text", RecordValueText(frame, r));
        break;
    default: w.Field("text", RecordValueText(frame, r)); break;
    }
    if (r.dataLength > 0)
        w.Field("data", HexText(Bytes(frame, r.dataOffset, r.dataLength)));
    if (r.problem)
        ProblemJson(w, frame, *r.problem, "problem");
    w.End();
}

}   // namespace

QString ManufacturerText(uint16_t code)
{
    const auto letters = ManufacturerLetters(code);
    if (!letters)
        return QCoreApplication::translate("MbusText", "%1 (ne trijų raidžių kodas)").arg(Hex4(code));
    return QString::fromLatin1(letters->data(), 3);
}

QString MediumText(uint8_t medium)
{
    const char *name = MediumName(medium);
    return name ? Table(name)
                : QCoreApplication::translate("MbusText", "nežinomas terpės kodas %1").arg(Hex2(medium));
}

QString IdentityText(const Identity &identity)
{
    return QCoreApplication::translate("MbusText", "%1, versija %2 (%3), %4")
        .arg(ManufacturerText(identity.manufacturer))
        .arg(identity.version)
        .arg(QStringLiteral("0x") + Hex2(identity.version), MediumText(identity.medium));
}

QString HexText(std::span<const uint8_t> bytes)
{
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    QString text;
    text.reserve(qsizetype(3 * bytes.size()));
    for (const uint8_t b : bytes) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QChar(hex[b >> 4]);
        text += QChar(hex[b & 0x0F]);
    }
    return text;
}

QString ScaledDigits(const QString &digits, bool negative, int exponent)
{
    QString d = digits;
    if (exponent > 0)
        d += QString(exponent, QLatin1Char('0'));
    QString whole, fraction;
    if (exponent < 0) {
        const qsizetype places = -exponent;
        if (d.size() <= places)
            d = QString(places - d.size() + 1, QLatin1Char('0')) + d;
        whole = d.left(d.size() - places);
        fraction = d.right(places);
    } else {
        whole = d;
    }
    qsizetype zeros = 0;
    while (zeros + 1 < whole.size() && whole.at(zeros) == u'0')
        ++zeros;
    whole = whole.mid(zeros);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString text = fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction;
    const bool zero = std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'0' || c == u'.'; });
    return negative && !zero ? QLatin1Char('-') + text : text;
}

QString ProblemText(const Problem &p)
{
    switch (p.code) {
    case ProblemCode::Empty: return QCoreApplication::translate("MbusText", "Nėra nė vieno baito.");
    case ProblemCode::UnknownStart:
        return QCoreApplication::translate("MbusText",
                                           "Pirmasis baitas %1 nepradeda M-Bus kadro (E5, 10 ar 68).")
            .arg(Hex2(p.a));
    case ProblemCode::AckTrailing:
        return QCoreApplication::translate("MbusText", "Po patvirtinimo E5 dar yra baitų: %1.").arg(p.a);
    case ProblemCode::ShortFrameSize:
        return QCoreApplication::translate("MbusText", "Trumpasis kadras turi 5 baitus, o šis – baitų: %1.")
            .arg(p.a);
    case ProblemCode::TooShort:
        return QCoreApplication::translate("MbusText", "Kadras per trumpas: baitų %1, antraštei reikia %2.")
            .arg(p.a)
            .arg(p.b);
    case ProblemCode::SecondStart:
        return QCoreApplication::translate("MbusText", "Ketvirtasis baitas %1, o turi būti 68.")
            .arg(Hex2(p.a));
    case ProblemCode::LengthFieldsDiffer:
        return QCoreApplication::translate("MbusText", "Ilgio laukai nesutampa: %1 ir %2.")
            .arg(Hex2(p.a), Hex2(p.b));
    case ProblemCode::LengthTooSmall:
        return QCoreApplication::translate("MbusText",
                                           "Ilgio laukas %1 per mažas (C, A ir CI laukams reikia bent 3).")
            .arg(Hex2(p.a));
    case ProblemCode::LengthDisagrees:
        return QCoreApplication::translate("MbusText",
                                           "Pagal ilgio lauką kadre turi būti %1 baitų, o gauta baitų: %2.")
            .arg(p.a)
            .arg(p.b);
    case ProblemCode::BadChecksum:
        return QCoreApplication::translate("MbusText", "Kontrolinė suma %1, o baitų suma %2.")
            .arg(Hex2(p.a), Hex2(p.b));
    case ProblemCode::BadStop:
        return QCoreApplication::translate("MbusText", "Pabaigos baitas %1, o turi būti 16.").arg(Hex2(p.a));
    case ProblemCode::UnknownC:
        return QCoreApplication::translate("MbusText", "Nežinomas C laukas %1.").arg(Hex2(p.a));
    case ProblemCode::UnknownCi:
        return QCoreApplication::translate("MbusText", "Nežinomas CI laukas %1: duomenys neiššifruoti.")
            .arg(Hex2(p.a));
    case ProblemCode::CiNotDecoded:
        return QCoreApplication::translate("MbusText",
                                           "CI %1 duomenys neiššifruojami (rodomi šešioliktainiu pavidalu).")
            .arg(Hex2(p.a));
    case ProblemCode::UnexpectedData:
        return QCoreApplication::translate("MbusText", "Po CI %1 duomenų neturi būti.").arg(Hex2(p.a));
    case ProblemCode::HeaderTruncated:
        return QCoreApplication::translate("MbusText", "Antraštei reikia baitų: %1, yra: %2.")
            .arg(p.a)
            .arg(p.b);
    case ProblemCode::Encrypted:
        return QCoreApplication::translate("MbusText",
                                           "Duomenys užšifruoti (šifravimo režimas %1), neiššifruojami.")
            .arg(p.a);
    case ProblemCode::RecordTruncated:
        return QCoreApplication::translate("MbusText", "Įrašui reikia baitų: %1, liko: %2.")
            .arg(p.a)
            .arg(p.b);
    case ProblemCode::TooManyDifes:
        return QCoreApplication::translate("MbusText", "Daugiau nei 10 DIFE: įrašo pabaiga nežinoma.");
    case ProblemCode::TooManyVifes:
        return QCoreApplication::translate("MbusText", "Daugiau nei 10 VIFE: įrašo pabaiga nežinoma.");
    case ProblemCode::ReservedDif:
        return QCoreApplication::translate("MbusText",
                                           "Rezervuotas DIF %1: tolesnių duomenų ilgis nežinomas.")
            .arg(Hex2(p.a));
    case ProblemCode::LvarReserved:
        return QCoreApplication::translate("MbusText", "LVAR %1 neapibrėžtas: duomenų ilgis nežinomas.")
            .arg(Hex2(p.a));
    case ProblemCode::UnknownVif:
        if (p.a == 0)
            return QCoreApplication::translate("MbusText", "Nežinomas VIF kodas %1.").arg(Hex2(p.b));
        return QCoreApplication::translate("MbusText", "Nežinomas %1 išplėtimo lentelės kodas %2.")
            .arg(Hex2(p.a), Hex2(p.b));
    case ProblemCode::UnknownVife:
        return QCoreApplication::translate("MbusText", "Nežinomas VIFE kodas %1.").arg(Hex2(p.a));
    case ProblemCode::ExtensionTableEnds:
        return QCoreApplication::translate("MbusText",
                                           "VIF %1 nurodo išplėtimo lentelę, bet po jo nėra VIFE.")
            .arg(Hex2(p.a));
    case ProblemCode::DataFieldMismatch:
        return QCoreApplication::translate("MbusText", "Duomenų laukas „%1“ netinka šiam dydžiui.")
            .arg(Table(DataFieldName(uint8_t(p.a))));
    }
    return {};
}

QString RecordQuantityText(const Frame &frame, const Record &r)
{
    QString text = QuantityOnly(r);
    for (int i = 0; i < r.extensionCount; ++i)
        text += QStringLiteral("; ") + ExtensionText(r.extensions[size_t(i)], frame.c.fromMaster);
    return text;
}

QString RecordValueText(const Frame &frame, const Record &r)
{
    const auto data = Bytes(frame, r.dataOffset, r.dataLength);
    switch (r.valueKind) {
    case ValueKind::None: return QCoreApplication::translate("MbusText", "duomenų nėra");
    case ValueKind::Selection: return QCoreApplication::translate("MbusText", "nuskaitymo pasirinkimas");
    case ValueKind::Integer:
    case ValueKind::Real:
    case ValueKind::Bcd: return NumberText(frame, r, nullptr, nullptr);
    case ValueKind::BcdError: {
        bool negative = false, error = false;
        return QCoreApplication::translate("MbusText", "klaidos reikšmė (BCD %1)")
            .arg(BcdDigits(data, &negative, &error, false));
    }
    case ValueKind::Date:
    case ValueKind::DateTime:
    case ValueKind::Time: return DateTimeText(r.dateTime, r.valueKind);
    case ValueKind::Text: {
        QString text;
        for (size_t i = data.size(); i-- > 0;)
            text += data[i] < 0x20 || data[i] == 0x7F ? QChar(u'·') : QChar(char16_t(data[i]));
        return QStringLiteral("„%1“").arg(text);
    }
    case ValueKind::Bits: return QStringLiteral("0x") + HexNumber(data);
    case ValueKind::Raw: return HexText(data);
    }
    return {};
}

QString FrameText(const Frame &frame)
{
    QStringList lines;
    const auto all = Bytes(frame, 0, int(frame.bytes.size()));
    lines << QCoreApplication::translate("MbusText", "Baitai (%1): %2").arg(frame.inputSize).arg(HexText(all))
            + (frame.inputSize > frame.bytes.size() ? QStringLiteral(" …") : QString());
    lines << QCoreApplication::translate("MbusText", "Kadras: %1").arg(KindText(frame));
    if (frame.kind == FrameKind::Short || frame.kind == FrameKind::Control || frame.kind == FrameKind::Long) {
        lines << QCoreApplication::translate("MbusText", "C %1: %2").arg(Hex2(frame.c.value), CText(frame.c));
        lines << QCoreApplication::translate("MbusText", "A %1: %2").arg(Hex2(frame.a), AText(frame.a));
    }
    if (frame.kind == FrameKind::Control || frame.kind == FrameKind::Long)
        lines << QCoreApplication::translate("MbusText", "CI %1: %2").arg(Hex2(frame.ci), CiText(frame.ci));

    const Header &h = frame.header;
    if (h.kind == HeaderKind::Long) {
        lines << QCoreApplication::translate("MbusText", "Identifikavimo numeris: %1").arg(IdText(h.id));
        lines << QCoreApplication::translate("MbusText", "Gamintojas: %1")
                     .arg(ManufacturerText(h.identity.manufacturer));
        lines << QCoreApplication::translate("MbusText", "Versija: %1 (0x%2)")
                     .arg(h.identity.version)
                     .arg(Hex2(h.identity.version));
        lines << QCoreApplication::translate("MbusText", "Terpė: %1 – %2")
                     .arg(Hex2(h.identity.medium), MediumText(h.identity.medium));
    }
    if (h.kind != HeaderKind::None) {
        lines << QCoreApplication::translate("MbusText", "Prieigos numeris: %1").arg(h.accessNumber);
        lines << QCoreApplication::translate("MbusText", "Būsena: %1 – %2")
                     .arg(Hex2(h.status), StatusText(h.status));
        lines << QCoreApplication::translate("MbusText", "Parašas: %1").arg(Hex4(h.signature));
    }
    if (frame.payload == PayloadKind::Selection) {
        const Selection &s = frame.selection;
        const QString any = QCoreApplication::translate("MbusText", "bet koks");
        lines << QCoreApplication::translate("MbusText",
                                             "Atrenkamas identifikavimo numeris: %1 (F – bet koks skaitmuo)")
                     .arg(IdText(s.id, true));
        lines << QCoreApplication::translate("MbusText", "Atrenkamas gamintojas: %1")
                     .arg(s.manufacturer == 0xFFFF ? any : ManufacturerText(s.manufacturer));
        lines << QCoreApplication::translate("MbusText", "Atrenkama versija: %1")
                     .arg(s.version == 0xFF ? any : QString::number(s.version));
        lines << QCoreApplication::translate("MbusText", "Atrenkama terpė: %1")
                     .arg(s.medium == 0xFF ? any
                                           : Hex2(s.medium) + QStringLiteral(" – ") + MediumText(s.medium));
    }
    if (frame.hasReportCode) {
        if (frame.payload == PayloadKind::ErrorReport) {
            const char *name = ApplicationErrorName(frame.reportCode);
            lines << QCoreApplication::translate("MbusText", "Programos klaida %1: %2")
                         .arg(Hex2(frame.reportCode),
                              name ? Table(name)
                                   : QCoreApplication::translate("MbusText", "rezervuotas kodas"));
        } else {
            lines
                << QCoreApplication::translate("MbusText", "Aliarmo būsena: %1").arg(Hex2(frame.reportCode));
        }
    }

    int number = 0;
    for (const Record &r : frame.records) {
        switch (r.kind) {
        case RecordKind::Filler:
            lines << QCoreApplication::translate("MbusText", "Užpildo baitai 2F: %1").arg(r.length);
            break;
        case RecordKind::GlobalReadout:
            lines << QCoreApplication::translate("MbusText", "DIF 7F: visų duomenų nuskaitymo užklausa");
            break;
        case RecordKind::ManufacturerData:
            lines << (r.moreFollows
                          ? QCoreApplication::translate(
                              "MbusText", "Gamintojo duomenys (DIF 1F, kitame kadre bus daugiau įrašų): %1")
                          : QCoreApplication::translate("MbusText", "Gamintojo duomenys (DIF 0F): %1"))
                         .arg(r.dataLength > 0 ? HexText(Bytes(frame, r.dataOffset, r.dataLength))
                                               : QCoreApplication::translate("MbusText", "nėra"));
            break;
        case RecordKind::Data: {
            ++number;
            const int headerLength = r.dataOffset - r.offset;
            lines << QCoreApplication::translate("MbusText", "%1. [%2] %3: %4")
                         .arg(number)
                         .arg(HexText(Bytes(frame, r.offset, headerLength))
                                  + (r.dataLength > 0 ? QStringLiteral(" | ")
                                             + HexText(Bytes(frame, r.dataOffset, r.dataLength))
                                                      : QString()),
                              RecordQuantityText(frame, r), RecordValueText(frame, r));
            lines << QStringLiteral("    ") + DibText(r);
            if (r.problem)
                lines << QStringLiteral("    ")
                        + QCoreApplication::translate("MbusText", "Neiššifruota: %1")
                              .arg(ProblemText(*r.problem));
            break;
        }
        }
    }
    for (const Problem &p : frame.problems) {
        const bool inRecord = std::any_of(frame.records.begin(), frame.records.end(), [&](const Record &r) {
            return r.problem && r.problem->offset == p.offset && r.problem->code == p.code;
        });
        if (inRecord)
            continue;
        lines << QCoreApplication::translate("MbusText", "Neiššifruota: %1").arg(ProblemText(p));
        if (p.length > 0)
            lines << QStringLiteral("    ")
                    + QCoreApplication::translate("MbusText", "baitai nuo %1: %2")
                          .arg(p.offset)
                          .arg(HexText(Bytes(frame, p.offset, p.length)));
    }
    lines << (frame.FullyDecoded()
                  ? QCoreApplication::translate("MbusText", "Kadras iššifruotas visas.")
                  : QCoreApplication::translate("MbusText", "Kadras iššifruotas ne visas: problemų %n.",
                                                nullptr, int(frame.problems.size())));
    return lines.join(QLatin1Char('\n'));
}

QJsonObject FrameJson(const Frame &frame)
{
    return QJsonDocument::fromJson(FrameJsonText(frame)).object();
}

QByteArray FrameJsonText(const Frame &frame)
{
    JsonWriter w;
    w.BeginObject();
    w.Field("decoded", frame.FullyDecoded());
    w.Field("size", frame.inputSize);
    w.Field("bytes", HexText(Bytes(frame, 0, int(frame.bytes.size()))));
    w.Field("frame", KindId(frame.kind));
    w.Field("frameText", KindText(frame));
    if (frame.kind == FrameKind::Short || frame.kind == FrameKind::Control || frame.kind == FrameKind::Long) {
        w.BeginObject("c");
        w.Field("value", Hex2(frame.c.value));
        w.Field("direction", frame.c.fromMaster ? "masterToSlave" : "slaveToMaster");
        if (frame.c.fromMaster) {
            w.Field("fcb", frame.c.fcb);
            w.Field("fcv", frame.c.fcv);
        } else {
            w.Field("acd", frame.c.acd);
            w.Field("dfc", frame.c.dfc);
        }
        w.Field("text", CText(frame.c));
        w.End();
        w.BeginObject("a");
        w.Field("value", int(frame.a));
        w.Field("text", AText(frame.a));
        w.End();
    }
    if (frame.kind == FrameKind::Control || frame.kind == FrameKind::Long) {
        w.BeginObject("ci");
        w.Field("value", Hex2(frame.ci));
        w.Field("text", CiText(frame.ci));
        w.End();
    }
    const Header &h = frame.header;
    if (h.kind != HeaderKind::None) {
        w.BeginObject("header");
        w.Field("kind", h.kind == HeaderKind::Long ? "long" : "short");
        if (h.kind == HeaderKind::Long) {
            const auto letters = ManufacturerLetters(h.identity.manufacturer);
            w.Field("id", IdText(h.id));
            if (letters)
                w.Field("manufacturer", QString::fromLatin1(letters->data(), 3));
            else
                w.Null("manufacturer");
            w.Field("manufacturerCode", Hex4(h.identity.manufacturer));
            w.Field("version", int(h.identity.version));
            w.Field("medium", Hex2(h.identity.medium));
            w.Field("mediumText", MediumText(h.identity.medium));
        }
        w.Field("accessNumber", int(h.accessNumber));
        w.Field("status", Hex2(h.status));
        w.Field("statusText", StatusText(h.status));
        w.Field("signature", Hex4(h.signature));
        w.End();
    }
    if (frame.payload == PayloadKind::Selection) {
        const Selection &s = frame.selection;
        w.BeginObject("selection");
        w.Field("id", IdText(s.id, true));
        w.Field("manufacturerCode", Hex4(s.manufacturer));
        w.Field("version", Hex2(s.version));
        w.Field("medium", Hex2(s.medium));
        w.End();
    }
    if (frame.hasReportCode)
        w.Field("report", Hex2(frame.reportCode));
    if (!frame.records.empty() || frame.payload == PayloadKind::Records) {
        w.BeginArray("records");
        for (const Record &r : frame.records)
            RecordJson(w, frame, r);
        w.End();
    }
    w.BeginArray("problems");
    for (const Problem &p : frame.problems)
        ProblemJson(w, frame, p);
    w.End();
    w.End();
    return w.Take();
}

}   // namespace mbus
