/*
 * Turns a converter profile to and from a JSON file, checks its values and compares it with a
 * profile read from a converter. ProfileToJson writes the text by hand, putting codes out as the
 * page's names and numbers. ProfileFromJson parses the file with QJsonDocument and passes each
 * present key through Reader, which keeps only the first failure, so a file yields either a whole
 * profile or one message. PartProblem holds a profile's values to the same tables and limits.
 * CompareProfiles and MetersHeldAsInFile set a file's profile beside a converter's. The tables at
 * the top map positions to codes, so reordering them changes what files mean.
 */
#include "core/converter_profile.h"

#include "core/converter_registers.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <array>
#include <cmath>

namespace {

// The page's items, in code order.
const std::array<const char *, 4> FloatLayouts = {"E M1 M2 M3", "M1 E M3 M2", "M2 M3 E M1", "M3 M2 M1 E"};
// A speed code is its position here: code 3 is 2400 baud, both when a file is written and when a
// baud rate from a file is turned back into a code.
constexpr std::array<int, 6> Speeds = {300, 600, 1200, 2400, 4800, 9600};
struct ParityName {
    int code;
    const char *name;
};
// Parity codes are not positions: EVEN is code 3, and code 2 has no name, so ParityNameOf returns
// empty for it and PartProblem reports it.
constexpr std::array<ParityName, 3> Parities = {{{0, "NONE"}, {1, "ODD"}, {3, "EVEN"}}};

// The limits of the page's fields.
constexpr int MinAddress = 1, MaxAddress = 255;
// ProfileFromJson uses these limits to reject a file value outside them, and PartProblem uses them
// to check values already held in a profile.
constexpr int MinPeriod = 1, MaxPeriod = 28800;
constexpr int MinPause = 1, MaxPause = 20;
constexpr int MinRestart = 0, MaxRestart = 30000;
// A meter's index is whatever its 16-bit register holds, as the table shows it (signed): a file
// read from a converter puts back what the converter held, also an index no slot has.
constexpr int MinIndex = -32768, MaxIndex = 32767;
// These are the longest version and saved-at texts accepted from a file, counted in UTF-16 code
// units as QString::size counts them.
constexpr int MaxVersionText = 16;
constexpr int MaxSavedAtText = 40;

// Shows seconds as the comparison lists them: 60 gives "60 s".
QString Seconds(int value)
{
    return QStringLiteral("%1 s").arg(value);
}

// Builds the out-of-range message from what the value is, the value itself and its inclusive
// limits.
QString OutOfRange(const QString &what, int value, int low, int high)
{
    return QCoreApplication::translate("ConverterProfile",
                                       "%1 %2 už ribų %3–%4").arg(what).arg(value).arg(low).arg(high);
}

// ---- Writing ----

QString JsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\' + QString(c);
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

// Looks up a parity code's name in Parities; callers treat an empty result as the test for an
// unknown code.
QString ParityNameOf(int code)
{
    for (const ParityName &p : Parities) {
        if (p.code == code)
            return QString::fromLatin1(p.name);
    }
    return QString();
}

// ---- Reading ----

class Reader {
public:
    // Holds only the first failure's message; later Fail calls leave it unchanged, so the operator
    // sees the earliest problem in reading order.
    QString error;

    // Each reader returns false on failure, so calls can be chained with && and a part stops at
    // its first bad key.
    bool Object(const QJsonObject &parent, const char *key, const QString &path, QJsonObject &out)
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (!value.isObject())
            return Fail(QCoreApplication::translate("ConverterProfile", "„%1“ turi būti objektas { … }.").arg(path));
        out = value.toObject();
        return true;
    }

    // Accepts only a JSON number that is finite, whole and within low..high inclusive. 120 and
    // 1.2e2 pass; 2.5, "120" and true fail with the same message. A missing key gets a message of
    // its own.
    bool Integer(const QJsonObject &parent, const char *key, const QString &path, double low, double high,
                 double &out)
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (value.isUndefined())
            return Fail(QCoreApplication::translate("ConverterProfile", "Trūksta „%1“.").arg(path));
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || !std::isfinite(number) || std::floor(number) != number || number < low
            || number > high) {
            return Fail(QCoreApplication::translate("ConverterProfile",
                                                    "„%1“ turi būti sveikasis skaičius nuo %2 iki %3.")
                            .arg(path)
                            .arg(qint64(low))
                            .arg(qint64(high)));
        }
        out = number;
        return true;
    }

    // Narrows a checked number to int; the bounds are ints, so the value is already in int range.
    bool Int(const QJsonObject &parent, const char *key, const QString &path, int low, int high, int &out)
    {
        double number = 0;
        if (!Integer(parent, key, path, low, high, number))
            return false;
        out = int(number);
        return true;
    }

    // A missing key gets one message; a key that is not a string, or is longer than maxLength,
    // gets another.
    bool Text(const QJsonObject &parent, const char *key, const QString &path, int maxLength, QString &out)
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        if (value.isUndefined())
            return Fail(QCoreApplication::translate("ConverterProfile", "Trūksta „%1“.").arg(path));
        if (!value.isString() || value.toString().size() > maxLength)
            return Fail(QCoreApplication::translate("ConverterProfile",
                                                    "„%1“ turi būti tekstas iki %2 ženklų.").arg(path).arg(maxLength));
        out = value.toString();
        return true;
    }

    // Sets index to the value's position in names, matched exactly and case-sensitively. A
    // non-string or an unknown name sets -1, and the message lists every allowed name in quotes.
    bool Choice(const QJsonObject &parent, const char *key, const QString &path, const QStringList &names, int &index)
    {
        const QJsonValue value = parent.value(QLatin1String(key));
        index = value.isString() ? int(names.indexOf(value.toString())) : -1;
        if (index < 0) {
            QStringList quoted;
            for (const QString &name : names)
                quoted << QStringLiteral("\"%1\"").arg(name);
            return Fail(QCoreApplication::translate("ConverterProfile",
                                                    "„%1“ turi būti vienas iš: %2.").arg(path, quoted.join(QStringLiteral(", "))));
        }
        return true;
    }

    // Reads one of a meter's address cells as text, accepts it only when CheckMeterCell approves
    // it for the given table column, and hands back the upper-cased text.
    bool Address(const QJsonObject &meter, const char *key, const QString &path, int column, QString &out)
    {
        const QJsonValue value = meter.value(QLatin1String(key));
        if (value.isUndefined())
            return Fail(QCoreApplication::translate("ConverterProfile", "Trūksta „%1“.").arg(path));
        // Letters in either case, as the table's editor turns them to upper case.
        const QString text = value.toString().toUpper();
        // A non-string value fails here before CheckMeterCell is called.
        if (!value.isString() || CheckMeterCell(column, text, MaxMeters) != MeterCellVerdict::Ok)
            return Fail(QCoreApplication::translate("ConverterProfile",
                                                    "„%1“ turi būti 8 šešioliktainiai skaitmenys (0–9, A–F), kaip lentelėje.")
                            .arg(path));
        out = text;
        return true;
    }

    // Always returns false, so a reader can end with return Fail(...).
    bool Fail(const QString &text)
    {
        if (error.isEmpty())
            error = text;
        return false;
    }
};

// A meter's key by the row it would take in the table (1-based), as a person counts.
QString MeterPath(int number, const char *key)
{
    // Builds a message path from the key and the meter's 1-based number; ProfileFromJson passes it
    // to the readers so that each message points at a row.
    return QCoreApplication::translate("ConverterProfile",
                                       "%1 (%2-asis skaitiklis)").arg(QLatin1String(key)).arg(number);
}

} // namespace

// Gives the operator-facing name of each part, which CompareProfiles also uses as the row label
// for a whole part. The trailing return covers a value outside the enum.
QString ProfilePartName(ProfilePart part)
{
    switch (part) {
    case ProfilePart::FloatLayout:
        return QCoreApplication::translate("ConverterProfile", "Float skaičiaus išdėstymas");
    case ProfilePart::Address:
        return QCoreApplication::translate("ConverterProfile", "MV-3 ModBus adresas");
    case ProfilePart::PollTimes:
        return QCoreApplication::translate("ConverterProfile", "Apklausos laikai");
    case ProfilePart::MbusLine:
        return QCoreApplication::translate("ConverterProfile", "Ryšio su skaitikliais parametrai");
    case ProfilePart::RestartPeriod:
        return QCoreApplication::translate("ConverterProfile", "MV-3 perleidimo periodas");
    case ProfilePart::MeterList:
        return QCoreApplication::translate("ConverterProfile", "Skaitiklių sąrašas");
    }
    return QString();
}

// Tells whether the profile carries a value for the part; HasPart, RemovePart and PartProblem
// share the same mapping from part to field.
bool HasPart(const ConverterProfile &p, ProfilePart part)
{
    switch (part) {
    case ProfilePart::FloatLayout:
        return p.floatLayout.has_value();
    case ProfilePart::Address:
        return p.address.has_value();
    case ProfilePart::PollTimes:
        return p.pollTimes.has_value();
    case ProfilePart::MbusLine:
        return p.mbusLine.has_value();
    case ProfilePart::RestartPeriod:
        return p.restartPeriod.has_value();
    case ProfilePart::MeterList:
        return p.meters.has_value();
    }
    return false;
}

// Drops one part from the profile; ProfileToJson and CompareProfiles then skip it.
void RemovePart(ConverterProfile &p, ProfilePart part)
{
    switch (part) {
    case ProfilePart::FloatLayout:
        p.floatLayout.reset();
        break;
    case ProfilePart::Address:
        p.address.reset();
        break;
    case ProfilePart::PollTimes:
        p.pollTimes.reset();
        break;
    case ProfilePart::MbusLine:
        p.mbusLine.reset();
        break;
    case ProfilePart::RestartPeriod:
        p.restartPeriod.reset();
        break;
    case ProfilePart::MeterList:
        p.meters.reset();
        break;
    }
}

// Checks a part held in a profile against the tables and limits the file reader uses, and returns
// the first problem or empty text. An absent part has no problem, and for the poll times the
// period is checked before the pause.
QString PartProblem(const ConverterProfile &p, ProfilePart part)
{
    if (!HasPart(p, part))
        return QString();
    switch (part) {
    case ProfilePart::FloatLayout:
        // A layout code is valid only as a position in FloatLayouts, 0 to 3.
        if (*p.floatLayout < 0 || *p.floatLayout >= int(FloatLayouts.size()))
            return QCoreApplication::translate("ConverterProfile",
                                               "išdėstymo kodas %1 neturi pavadinimo").arg(*p.floatLayout);
        break;
    case ProfilePart::Address:
        if (*p.address < MinAddress || *p.address > MaxAddress)
            return OutOfRange(QCoreApplication::translate("ConverterProfile",
                                                          "adresas"), *p.address, MinAddress, MaxAddress);
        break;
    case ProfilePart::PollTimes:
        if (p.pollTimes->period < MinPeriod || p.pollTimes->period > MaxPeriod)
            return OutOfRange(QCoreApplication::translate("ConverterProfile",
                                                          "apklausos periodas"), p.pollTimes->period, MinPeriod, MaxPeriod);
        if (p.pollTimes->pause < MinPause || p.pollTimes->pause > MaxPause)
            return OutOfRange(QCoreApplication::translate("ConverterProfile",
                                                          "pauzė"), p.pollTimes->pause, MinPause, MaxPause);
        break;
    case ProfilePart::MbusLine:
        if (p.mbusLine->speedCode < 0 || p.mbusLine->speedCode >= int(Speeds.size()))
            return QCoreApplication::translate("ConverterProfile",
                                               "greičio kodas %1 neturi reikšmės").arg(p.mbusLine->speedCode);
        // Parity is checked by name lookup rather than by range, so code 2 fails here while codes
        // 1 and 3 pass.
        if (ParityNameOf(p.mbusLine->parityCode).isEmpty())
            return QCoreApplication::translate("ConverterProfile",
                                               "pariteto kodas %1 neturi reikšmės").arg(p.mbusLine->parityCode);
        break;
    case ProfilePart::RestartPeriod:
        if (*p.restartPeriod < MinRestart || *p.restartPeriod > MaxRestart)
            return OutOfRange(QCoreApplication::translate("ConverterProfile",
                                                          "perleidimo periodas"), *p.restartPeriod, MinRestart, MaxRestart);
        break;
    case ProfilePart::MeterList: {
        // The count is checked before any index, so a list that is too long reports only its
        // length; %n picks the plural form for the count.
        if (p.meters->size() > size_t(MaxMeters))
            return QCoreApplication::translate("ConverterProfile", "%n skaitiklių, daugiau nei %1", nullptr,
                                               int(p.meters->size()))
                .arg(MaxMeters);
        for (size_t i = 0; i < p.meters->size(); ++i) {
            const int index = (*p.meters)[i].index;
            // An index outside the signed 16-bit range is reported with the meter's 1-based
            // position.
            if (index < MinIndex || index > MaxIndex)
                return OutOfRange(QCoreApplication::translate("ConverterProfile",
                                                              "skaitiklio %1 indeksas").arg(i + 1), index, MinIndex, MaxIndex);
        }
        break;
    }
    }
    return QString();
}

// A known code gives its layout name; any other code gives a translated text carrying the number,
// so it still shows.
QString FloatLayoutText(int code)
{
    if (code >= 0 && code < int(FloatLayouts.size()))
        return QString::fromLatin1(FloatLayouts[size_t(code)]);
    return QCoreApplication::translate("ConverterProfile", "kodas %1").arg(code);
}

// Code 5 gives "9600"; a code outside Speeds gives the same kind of numbered text as
// FloatLayoutText.
QString SpeedText(int code)
{
    if (code >= 0 && code < int(Speeds.size()))
        return QString::number(Speeds[size_t(code)]);
    return QCoreApplication::translate("ConverterProfile", "kodas %1").arg(code);
}

QString ParityText(int code)
{
    const QString name = ParityNameOf(code);
    return name.isEmpty() ? QCoreApplication::translate("ConverterProfile", "kodas %1").arg(code) : name;
}

// Returns the profile as it is to be saved: parity code 2, which has no name in Parities, is
// replaced by 0 (NONE), and every other part passes unchanged.
ConverterProfile ProfileAsSaved(ConverterProfile profile)
{
    if (profile.mbusLine && profile.mbusLine->parityCode == 2)
        profile.mbusLine->parityCode = 0;
    return profile;
}

// Each part appears only when present. "formatas" always comes first, and "issaugota" appears only
// when it is not empty. Known codes go out as their names, which ProfileFromJson maps back to the
// same codes.
QByteArray ProfileToJson(const ConverterProfile &p)
{
    // Written by hand rather than through QJsonDocument, so that the keys keep the order a person
    // reads them in and each meter stands on a line of its own.
    QStringList lines;
    lines << QStringLiteral("  \"formatas\": %1").arg(ProfileFormat);
    if (!p.savedAt.isEmpty())
        lines << QStringLiteral("  \"issaugota\": %1").arg(JsonString(p.savedAt));
    // The identity and the saved-at text have no ProfilePart, so HasPart and CompareProfiles take
    // no account of them.
    if (p.identity) {
        lines << QStringLiteral("  \"keitiklis\": {\"versija\": %1, \"gamyklinis_numeris\": %2}")
                     .arg(JsonString(p.identity->version))
                     .arg(p.identity->factoryNumber);
    }
    if (p.floatLayout)
        lines << QStringLiteral("  \"float_isdestymas\": %1").arg(JsonString(FloatLayoutText(*p.floatLayout)));
    if (p.address)
        lines << QStringLiteral("  \"modbus_adresas\": %1").arg(*p.address);
    if (p.pollTimes) {
        lines << QStringLiteral("  \"apklausos_laikai\": {\"periodas_s\": %1, \"pauze_s\": %2}")
                     .arg(p.pollTimes->period)
                     .arg(p.pollTimes->pause);
    }
    if (p.mbusLine) {
        // A code with no speed stays a text: the file is still JSON, and its reader names the value.
        const bool known = p.mbusLine->speedCode >= 0 && p.mbusLine->speedCode < int(Speeds.size());
        const QString speed = SpeedText(p.mbusLine->speedCode);
        lines << QStringLiteral("  \"mbus_linija\": {\"greitis_bod\": %1, \"paritetas\": %2}")
                     .arg(known ? speed : JsonString(speed), JsonString(ParityText(p.mbusLine->parityCode)));
    }
    if (p.restartPeriod)
        lines << QStringLiteral("  \"perleidimo_periodas_s\": %1").arg(*p.restartPeriod);
    if (p.meters) {
        QStringList meters;
        for (const ProfileMeter &m : *p.meters) {
            meters << QStringLiteral("    {\"indeksas\": %1, \"sk_numeris\": \"%2\", \"gamintojas_ir_tipas\": \"%3\"}")
                          .arg(m.index)
                          .arg(SerialText(m.address), MakerAndTypeText(m.address));
        }
        // An empty list stays on one line as []; otherwise the meters sit on lines of their own
        // between the brackets, joined by commas.
        lines << (meters.isEmpty() ? QStringLiteral("  \"skaitikliai\": []")
                                   : QStringLiteral("  \"skaitikliai\": [\n%1\n  ]").arg(meters.join(QStringLiteral(",\n"))));
    }
    // Joining with a comma and a newline leaves no comma after the last line; the whole text is
    // then encoded as UTF-8.
    return (QStringLiteral("{\n") + lines.join(QStringLiteral(",\n")) + QStringLiteral("\n}\n")).toUtf8();
}

// Parses a profile file into a ProfileRead carrying either the profile or one error text. A parse
// error, a non-object document, or a missing or unknown format stops at once. After that every
// present part is read and only the first failure is kept; any failure discards the whole profile,
// so a file is taken all or nothing.
ProfileRead ProfileFromJson(const QByteArray &bytes)
{
    ProfileRead result;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // An invalid UTF-8 sequence gets its own message; both messages give the byte offset the
        // parser reports.
        result.error = parseError.error == QJsonParseError::IllegalUTF8String
            ? QCoreApplication::translate("ConverterProfile",
                                          "Failas nėra UTF-8 tekstas (klaida ties %1 baitu).").arg(parseError.offset)
            : QCoreApplication::translate("ConverterProfile",
                                          "Failas nėra teisingas JSON (klaida ties %1 baitu).").arg(parseError.offset);
        return result;
    }
    if (!document.isObject()) {
        result.error = QCoreApplication::translate("ConverterProfile",
                                                   "Failas nėra keitiklio profilis: jo turinys turi būti objektas { … }.");
        return result;
    }
    const QJsonObject root = document.object();
    if (!root.contains(QStringLiteral("formatas"))) {
        result.error = QCoreApplication::translate("ConverterProfile",
                                                   "Failas nėra keitiklio profilis: jame nėra „formatas“.");
        return result;
    }
    const QJsonValue format = root.value(QStringLiteral("formatas"));
    // A non-number, even a quoted one, reads as -1 and is reported as "?"; any other number is
    // shown as given.
    if (format.toDouble(-1) != ProfileFormat) {
        result.error = QCoreApplication::translate("ConverterProfile",
                                                   "Profilio formatas %1 nežinomas: ši programa skaito tik %2 formato profilius.")
                           .arg(format.isDouble() ? QString::number(format.toDouble()) : QStringLiteral("?"))
                           .arg(ProfileFormat);
        return result;
    }

    ConverterProfile p;
    Reader r;
    // A key set to null counts as absent, so "modbus_adresas": null leaves that part out instead
    // of failing.
    const auto has = [&root](const char *key) {
        const QJsonValue value = root.value(QLatin1String(key));
        return !value.isUndefined() && !value.isNull();
    };
    // Later keys are still read after a failure, but Fail keeps only the first message.
    if (has("issaugota"))
        r.Text(root, "issaugota", QStringLiteral("issaugota"), MaxSavedAtText, p.savedAt);
    if (has("keitiklis")) {
        QJsonObject identity;
        ProfileIdentity id;
        double number = 0;
        // The identity is taken only when the object, its version text and a factory number from 0
        // to 4294967295 all pass. The number is known to be whole, so the uint32_t cast keeps it
        // exactly.
        if (r.Object(root, "keitiklis", QStringLiteral("keitiklis"), identity)
            && r.Text(identity, "versija", QStringLiteral("keitiklis.versija"), MaxVersionText, id.version)
            && r.Integer(identity, "gamyklinis_numeris", QStringLiteral("keitiklis.gamyklinis_numeris"), 0,
                         4294967295.0, number)) {
            id.factoryNumber = uint32_t(number);
            p.identity = id;
        }
    }
    if (has("float_isdestymas")) {
        QStringList names;
        for (const char *name : FloatLayouts)
            names << QString::fromLatin1(name);
        int code = 0;
        // The layout name's position in FloatLayouts becomes its code: "M2 M3 E M1" gives 2.
        if (r.Choice(root, "float_isdestymas", QStringLiteral("float_isdestymas"), names, code))
            p.floatLayout = code;
    }
    if (has("modbus_adresas")) {
        int address = 0;
        if (r.Int(root, "modbus_adresas", QStringLiteral("modbus_adresas"), MinAddress, MaxAddress, address))
            p.address = address;
    }
    if (has("apklausos_laikai")) {
        QJsonObject times;
        ProfilePollTimes t;
        if (r.Object(root, "apklausos_laikai", QStringLiteral("apklausos_laikai"), times)
            && r.Int(times, "periodas_s", QStringLiteral("apklausos_laikai.periodas_s"), MinPeriod, MaxPeriod, t.period)
            && r.Int(times, "pauze_s", QStringLiteral("apklausos_laikai.pauze_s"), MinPause, MaxPause, t.pause))
            p.pollTimes = t;
    }
    if (has("mbus_linija")) {
        QJsonObject line;
        ProfileMbusLine l;
        QStringList speeds;
        for (int speed : Speeds)
            speeds << QString::number(speed);
        int baud = 0;
        int parity = 0;
        // The baud rate is first read as any whole number up to 1000000 and then looked up in
        // Speeds. 2400 gives code 3; 2500 fails, and the message lists the allowed rates.
        if (r.Object(root, "mbus_linija", QStringLiteral("mbus_linija"), line)
            && r.Int(line, "greitis_bod", QStringLiteral("mbus_linija.greitis_bod"), 0, 1000000, baud)) {
            l.speedCode = int(speeds.indexOf(QString::number(baud)));
            if (l.speedCode < 0) {
                r.Fail(QCoreApplication::translate("ConverterProfile",
                                                   "„mbus_linija.greitis_bod“ turi būti vienas iš: %1.")
                           .arg(speeds.join(QStringLiteral(", "))));
            } else if (r.Choice(line, "paritetas", QStringLiteral("mbus_linija.paritetas"),
                                {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")}, parity)) {
                // The parity names are listed in Parities order, so the position found indexes
                // Parities: "EVEN" is position 2 and stores code 3.
                l.parityCode = Parities[size_t(parity)].code;
                p.mbusLine = l;
            }
        }
    }
    if (has("perleidimo_periodas_s")) {
        int period = 0;
        if (r.Int(root, "perleidimo_periodas_s", QStringLiteral("perleidimo_periodas_s"), MinRestart, MaxRestart,
                  period))
            p.restartPeriod = period;
    }
    // The meter list is read only while no earlier part has failed, since any further message
    // would be discarded.
    if (has("skaitikliai") && r.error.isEmpty()) {
        const QJsonValue list = root.value(QStringLiteral("skaitikliai"));
        if (!list.isArray()) {
            r.Fail(QCoreApplication::translate("ConverterProfile", "„skaitikliai“ turi būti sąrašas [ … ]."));
        } else if (list.toArray().size() > MaxMeters) {
            r.Fail(QCoreApplication::translate("ConverterProfile",
                                               "Profilyje yra %1 skaitiklių, o keitiklis talpina ne daugiau kaip %2.")
                       .arg(list.toArray().size())
                       .arg(MaxMeters));
        } else {
            std::vector<ProfileMeter> meters;
            const QJsonArray array = list.toArray();
            // Stops at the first meter that fails; number is the meter's 1-based position and
            // appears in every message about it.
            for (qsizetype i = 0; i < array.size() && r.error.isEmpty(); ++i) {
                const int number = int(i) + 1;
                if (!array.at(i).isObject()) {
                    r.Fail(QCoreApplication::translate("ConverterProfile",
                                                       "„skaitikliai[%1]“ turi būti objektas { … }.").arg(number));
                    break;
                }
                const QJsonObject meter = array.at(i).toObject();
                ProfileMeter m;
                QString serial;
                QString maker;
                // A meter is kept only when its index and both address cells pass, checked in that
                // order.
                if (r.Int(meter, "indeksas", MeterPath(number, "indeksas"), MinIndex, MaxIndex, m.index)
                    && r.Address(meter, "sk_numeris", MeterPath(number, "sk_numeris"), 2, serial)
                    && r.Address(meter, "gamintojas_ir_tipas", MeterPath(number, "gamintojas_ir_tipas"), 3, maker)) {
                    // The texts parsed into the meter's address have already been upper-cased by
                    // Address and approved by CheckMeterCell.
                    ParseSerialText(serial, m.address);
                    ParseMakerAndTypeText(maker, m.address);
                    meters.push_back(m);
                }
            }
            // A failure anywhere in the list also drops the meters read before it.
            if (r.error.isEmpty())
                p.meters = std::move(meters);
        }
    }
    if (!r.error.isEmpty()) {
        result.error = r.error;
        return result;
    }
    // A file that holds only a format, an identity or a saved-at text carries none of the parts in
    // AllProfileParts and is refused.
    bool any = false;
    for (ProfilePart part : AllProfileParts)
        any = any || HasPart(p, part);
    if (!any) {
        result.error = QCoreApplication::translate("ConverterProfile", "Profilyje nėra nė vienos keitiklio reikšmės.");
        return result;
    }
    result.profile = std::move(p);
    return result;
}

// Tests a profile's meter list against the slots of a particular converter. A profile without a
// list has no problem. A negative slot count is treated as 0, which only an empty list fits.
QString MeterListFitProblem(const ConverterProfile &p, int meterSlots)
{
    if (!p.meters)
        return QString();
    if (p.meters->size() > size_t(std::max(meterSlots, 0))) {
        return QCoreApplication::translate("ConverterProfile",
                                           "Profilio skaitiklių sąraše yra %1 skaitiklių, o šis keitiklis talpina ne daugiau kaip "
                                           "%2.")
            .arg(p.meters->size())
            .arg(meterSlots);
    }
    return QString();
}

// Lists each value the file's profile sets that differs from the converter's, labelled and shown
// as text on both sides. Parts absent from the file are skipped, and a part the converter's
// profile lacks is listed whole as unchecked. Values are compared as display texts, so two unknown
// codes match only when their numbers do.
QList<ProfileDifference> CompareProfiles(const ConverterProfile &file, const ConverterProfile &converter)
{
    QList<ProfileDifference> out;
    const QString unchecked = QCoreApplication::translate("ConverterProfile", "nepatikrinta");
    const auto compare = [&out](const QString &what, const QString &inFile, const QString &inConverter) {
        if (inFile != inConverter)
            out << ProfileDifference{what, inFile, inConverter};
    };
    // missing shows the file's whole part against the unchecked label, with no per-field rows.
    const auto missing = [&](ProfilePart part, const QString &inFile) {
        out << ProfileDifference{ProfilePartName(part), inFile, unchecked};
    };

    if (file.floatLayout) {
        if (!converter.floatLayout)
            missing(ProfilePart::FloatLayout, FloatLayoutText(*file.floatLayout));
        else
            compare(ProfilePartName(ProfilePart::FloatLayout), FloatLayoutText(*file.floatLayout),
                    FloatLayoutText(*converter.floatLayout));
    }
    if (file.pollTimes) {
        if (!converter.pollTimes) {
            missing(ProfilePart::PollTimes,
                    QStringLiteral("%1, %2").arg(Seconds(file.pollTimes->period), Seconds(file.pollTimes->pause)));
        } else {
            // Period and pause get separate rows, so only the one that differs is listed.
            compare(QCoreApplication::translate("ConverterProfile",
                                                "Apklausos periodas"), Seconds(file.pollTimes->period),
                    Seconds(converter.pollTimes->period));
            compare(QCoreApplication::translate("ConverterProfile",
                                                "Pauzė iki kito skaitiklio"), Seconds(file.pollTimes->pause),
                    Seconds(converter.pollTimes->pause));
        }
    }
    if (file.mbusLine) {
        if (!converter.mbusLine) {
            missing(ProfilePart::MbusLine, QStringLiteral("%1, %2").arg(SpeedText(file.mbusLine->speedCode),
                                                                        ParityText(file.mbusLine->parityCode)));
        } else {
            compare(QCoreApplication::translate("ConverterProfile", "Greitis"), SpeedText(file.mbusLine->speedCode),
                    SpeedText(converter.mbusLine->speedCode));
            compare(QCoreApplication::translate("ConverterProfile", "Paritetas"), ParityText(file.mbusLine->parityCode),
                    ParityText(converter.mbusLine->parityCode));
        }
    }
    if (file.restartPeriod) {
        if (!converter.restartPeriod)
            missing(ProfilePart::RestartPeriod, Seconds(*file.restartPeriod));
        else
            compare(ProfilePartName(ProfilePart::RestartPeriod), Seconds(*file.restartPeriod),
                    Seconds(*converter.restartPeriod));
    }
    if (file.meters) {
        const std::vector<ProfileMeter> &want = *file.meters;
        if (!converter.meters) {
            missing(ProfilePart::MeterList, QCoreApplication::translate("ConverterProfile",
                                                                        "%n skaitiklių", nullptr, int(want.size())));
        } else {
            const std::vector<ProfileMeter> &held = *converter.meters;
            // The count row appears only when the lengths differ; each position up to the longer
            // list is then compared field by field.
            compare(QCoreApplication::translate("ConverterProfile",
                                                "Skaitiklių kiekis"), QString::number(want.size()), QString::number(held.size()));
            const QString none = QStringLiteral("—");
            // A side that lacks a row shows a dash there: with 3 meters in the file and 2 in the
            // converter, row 3 lists the file's values against "—" for each field.
            for (size_t i = 0; i < std::max(want.size(), held.size()); ++i) {
                const ProfileMeter *w = i < want.size() ? &want[i] : nullptr;
                const ProfileMeter *h = i < held.size() ? &held[i] : nullptr;
                const int number = int(i) + 1;
                compare(QCoreApplication::translate("ConverterProfile",
                                                    "Skaitiklis %1: indeksas").arg(number), w ? QString::number(w->index) : none,
                        h ? QString::number(h->index) : none);
                compare(QCoreApplication::translate("ConverterProfile",
                                                    "Skaitiklis %1: Sk. numeris").arg(number), w ? SerialText(w->address) : none,
                        h ? SerialText(h->address) : none);
                compare(QCoreApplication::translate("ConverterProfile",
                                                    "Skaitiklis %1: gamintojas ir tipas").arg(number),
                        w ? MakerAndTypeText(w->address) : none, h ? MakerAndTypeText(h->address) : none);
            }
        }
    }
    // The address is compared last, so its row follows the meter rows.
    if (file.address) {
        if (!converter.address)
            missing(ProfilePart::Address, QString::number(*file.address));
        else
            compare(ProfilePartName(ProfilePart::Address), QString::number(*file.address),
                    QString::number(*converter.address));
    }
    return out;
}

// Counts the positions, up to the shorter list, where the file's and the converter's meters agree
// in both index and address; a meter moved to another row does not count. File [A, B, C] against
// converter [A, X] gives 1.
int MetersHeldAsInFile(const std::vector<ProfileMeter> &file, const std::vector<ProfileMeter> &converter)
{
    int held = 0;
    for (size_t i = 0; i < file.size() && i < converter.size(); ++i) {
        if (file[i].index == converter[i].index && file[i].address == converter[i].address)
            ++held;
    }
    return held;
}
