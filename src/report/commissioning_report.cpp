/*
 * Builds a converter's commissioning report as a ReportDocument of titled sections: fields, notes
 * and tables of text with column widths. Each helper in the unnamed namespace makes one section
 * from three inputs: the converter's data blocks, the profile as read (each part optional), and
 * the CommissioningFacts gathered around them (clock, freshness, rules, audit log, technician).
 * CommissioningReport puts the sections together in a fixed order. FleetReportSummary reuses only
 * the heading to list many converters. Anything not read shows as UnreadText, so a report can
 * still be made when reading was partial.
 */
#include "report/commissioning_report.h"

#include "core/device_time.h"
#include "core/grid_captions.h"
#include "core/meter_identity.h"
#include "core/value_text.h"
#include "watch/meter_freshness.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// Translates in the "GridCaptions" context, not "CommissioningReport", so a caption taken from the
// shared caption tables gets the translation already given to it there.
QString Caption(const char *caption)
{
    return QCoreApplication::translate("GridCaptions", caption);
}

// Blank or whitespace-only text counts as unread; any other text is returned as given, untrimmed.
QString OrUnread(const QString &text)
{
    return text.trimmed().isEmpty() ? UnreadText() : text;
}

// One settings cell per profile part: a part left empty by the read shows UnreadText. The meter
// list counts the places only when meterSlots is positive, for example "skaitiklių: 3 iš 16
// vietų".
QString GroupValue(const ConverterProfile &read, ProfilePart part, int meterSlots)
{
    switch (part) {
    case ProfilePart::FloatLayout:
        return read.floatLayout ? FloatLayoutText(*read.floatLayout) : UnreadText();
    case ProfilePart::Address:
        return read.address ? QString::number(*read.address) : UnreadText();
    case ProfilePart::PollTimes:
        return read.pollTimes ? QCoreApplication::translate("CommissioningReport", "apklausos periodas %1 s, pauzė %2 s").arg(read.pollTimes->period).arg(read.pollTimes->pause)
                              : UnreadText();
    case ProfilePart::MbusLine:
        return read.mbusLine ? QCoreApplication::translate("CommissioningReport", "%1 bod, lyginumas %2").arg(SpeedText(read.mbusLine->speedCode), ParityText(read.mbusLine->parityCode))
                             : UnreadText();
    case ProfilePart::RestartPeriod:
        return read.restartPeriod ? QCoreApplication::translate("CommissioningReport", "%1 s").arg(*read.restartPeriod) : UnreadText();
    case ProfilePart::MeterList:
        if (!read.meters)
            return UnreadText();
        return meterSlots > 0 ? QCoreApplication::translate("CommissioningReport", "skaitiklių: %1 iš %2 vietų").arg(read.meters->size()).arg(meterSlots)
                              : QCoreApplication::translate("CommissioningReport", "skaitiklių: %1").arg(read.meters->size());
    }
    // Reached only for a part value that no case names.
    return UnreadText();
}

// "+12 s", "-1 h 3 min 4 s": the converter's clock against the computer's.
QString OffsetText(qint64 seconds)
{
    // Zero gets no sign. A negative offset uses the minus sign U+2212, not a hyphen.
    const QString sign = seconds > 0 ? QStringLiteral("+") : seconds < 0 ? QStringLiteral("−") : QString();
    qint64 s = qAbs(seconds);
    QStringList parts;
    // Each comma expression appends and reduces only under its if. Once a larger unit is printed,
    // each smaller one follows even at zero, so 3604 gives "1 h 0 min 4 s". Worked: −3784 gives
    // sign "−", then s = 3784, "1 h" leaves 184, "3 min" leaves 4, "4 s", joined as "−1 h 3 min 4
    // s".
    if (s >= 86400)
        parts << QCoreApplication::translate("CommissioningReport", "%1 d.").arg(s / 86400), s %= 86400;
    if (s >= 3600 || !parts.isEmpty())
        parts << QCoreApplication::translate("CommissioningReport", "%1 h").arg(s / 3600), s %= 3600;
    if (s >= 60 || !parts.isEmpty())
        parts << QCoreApplication::translate("CommissioningReport", "%1 min").arg(s / 60), s %= 60;
    parts << QCoreApplication::translate("CommissioningReport", "%1 s").arg(s);
    return sign + parts.join(u' ');
}

// A zero total gives an en dash instead of dividing by zero. Otherwise one decimal: part 1 of
// total 3 gives "33.3 %".
QString PercentText(qint64 part, qint64 total)
{
    // The sign never starts a line of its own.
    return total > 0 ? QStringLiteral("%1\u00A0%").arg(100.0 * double(part) / double(total), 0, 'f', 1) : QStringLiteral("–");
}

// The untitled first section: when the report was made, who made it ("nenurodytas" when no
// technician is given), and the note line only when a note remains after trimming.
ReportSection Heading(const CommissioningFacts &facts)
{
    // A name or a note longer than any person writes (pasted by mistake) does not fill pages.
    const QString technician = facts.technician.trimmed().left(MaxTechnicianLength);
    const QString note = facts.note.trimmed().left(MaxNoteLength);
    ReportSection s;
    s.fields << std::pair{QCoreApplication::translate("CommissioningReport", "Data ir laikas"), FormatWallClock(facts.madeAt)}
             << std::pair{QCoreApplication::translate("CommissioningReport", "Technikas"),
                          technician.isEmpty() ? QCoreApplication::translate("CommissioningReport", "nenurodytas") : technician};
    if (!note.isEmpty())
        s.fields << std::pair{QCoreApplication::translate("CommissioningReport", "Pastaba"), note};
    return s;
}

// Identity, the converter's clock and its offset from the computer's clock. The offset is the
// converter's seconds minus the report time turned into device seconds, so a positive offset means
// the converter runs ahead: 1000 against 988 gives "+12 s".
ReportSection ConverterSection(const ConverterData &data, const ConverterProfile &read, const CommissioningFacts &facts)
{
    ReportSection s;
    s.title = QCoreApplication::translate("CommissioningReport", "Keitiklis");
    const bool identity = read.identity.has_value();
    s.fields << std::pair{QCoreApplication::translate("CommissioningReport", "Ryšys"), facts.link}
             << std::pair{QCoreApplication::translate("CommissioningReport", "Gamyklinis numeris"), identity ? QString::number(read.identity->factoryNumber) : UnreadText()}
             << std::pair{QCoreApplication::translate("CommissioningReport", "Programinė įranga"), identity ? OrUnread(read.identity->version) : UnreadText()};
    QString clock;
    QString offset;
    // A clock known to show no date wins over any value. A value outside 0..0xFFFFFFFF cannot be
    // passed to DeviceTimeText as uint32_t, so it is treated as unread.
    if (facts.clockNoDate) {
        clock = QCoreApplication::translate("CommissioningReport", "rodo ne datą");
        offset = QCoreApplication::translate("CommissioningReport", "nežinomas");
    } else if (facts.converterClock && *facts.converterClock >= 0 && *facts.converterClock <= 0xFFFFFFFFll) {
        clock = DeviceTimeText(uint32_t(*facts.converterClock));
        offset = OffsetText(*facts.converterClock - qint64(DateTimeToDeviceTime(facts.madeAt)));
    } else {
        clock = UnreadText();
        offset = QCoreApplication::translate("CommissioningReport", "nežinomas");
    }
    s.fields << std::pair{QCoreApplication::translate("CommissioningReport", "Keitiklio laikrodis"), clock} << std::pair{QCoreApplication::translate("CommissioningReport", "Kompiuterio laikas"), FormatWallClock(facts.madeAt)}
             << std::pair{QCoreApplication::translate("CommissioningReport", "Laikrodžio skirtumas"), offset};
    (void)data;
    return s;
}

// A row for each profile part, then, only when a profile was chosen, how the converter compares
// with it. No differences gives a note; any difference gives a table of value, profile and
// converter.
ReportSection SettingsSection(const ConverterData &data, const ConverterProfile &read, const CommissioningFacts &facts)
{
    ReportSection s;
    s.title = QCoreApplication::translate("CommissioningReport", "Nustatymai");
    ReportTable groups;
    groups.header = QStringList{QCoreApplication::translate("CommissioningReport", "Grupė"), QCoreApplication::translate("CommissioningReport", "Keitiklyje")};
    groups.widths = {45, 55};
    // Takes each integer from 0 to MeterList as a ProfilePart, so the rows follow the enum's
    // order.
    for (int p = 0; p <= int(ProfilePart::MeterList); ++p) {
        const auto part = ProfilePart(p);
        // data.MaxSkaitikliu is passed as the meter places the converter has.
        groups.rows << QStringList{ProfilePartName(part), GroupValue(read, part, data.MaxSkaitikliu)};
    }
    s.tables << groups;
    if (facts.profile) {
        const QList<ProfileDifference> differences = CompareProfiles(*facts.profile, read);
        if (differences.isEmpty()) {
            s.notes << QCoreApplication::translate("CommissioningReport", "Keitiklis laiko tai, kas profilyje „%1“.").arg(facts.profileName);
        } else {
            ReportTable table;
            table.title = QCoreApplication::translate("CommissioningReport", "Skirtumai nuo profilio „%1“").arg(facts.profileName);
            table.header = QStringList{QCoreApplication::translate("CommissioningReport", "Reikšmė"), QCoreApplication::translate("CommissioningReport", "Profilyje"), QCoreApplication::translate("CommissioningReport", "Keitiklyje")};
            table.widths = {40, 30, 30};
            for (const ProfileDifference &d : differences)
                table.rows << QStringList{d.what, d.inFile, d.inConverter};
            s.tables << table;
        }
    }
    return s;
}

// The state of meter i's values: read (with values), or why not.
struct MeterValues {
    // When read is true, age is set and unread is empty; when false, only unread is set.
    bool read = false;
    QString unread;              // why not, in words
    // How old the reading is, possibly followed by the stale word. Never empty once read.
    QString age;
};

// Works on data block i, so i must be inside SkaitikliuReiksmes; both callers keep it below
// MaxMeters.
MeterValues MeterValuesOf(const ConverterData &data, int i, const ConverterProfile &read, const CommissioningFacts &facts)
{
    const SkaitiklioReiksmes &m = data.SkaitikliuReiksmes[size_t(i)];
    MeterValues v;
    // A block without values is a meter the converter has not read; no block, one the tool has
    // not read: both are no reading.
    if (!m.Galioja) {
        v.unread = UnreadText();
        return v;
    }
    v.read = true;
    // The age needs a clock with a date: converter clock 5000 and a reading at 4400 pass 600
    // seconds to ReadingAgeText.
    if (facts.converterClock && !facts.clockNoDate)
        v.age = ReadingAgeText(*facts.converterClock - qint64(m.NuskaitymoSekundes));
    // Judged as the values page judges it: on how often the converter reads each meter.
    const int interval = read.pollTimes ? MeterReadInterval(read.pollTimes->period, read.pollTimes->pause,
                                                            read.meters ? int(read.meters->size()) : 0)
                                        : 0;
    // Stale is added to the age, or stands alone when no age could be counted. With no poll times
    // the interval passed is 0.
    if (facts.freshness && facts.freshness->Meter(i, interval, facts.nowMs).state == MeterState::Stale)
        v.age = v.age.isEmpty() ? QCoreApplication::translate("CommissioningReport", "pasenę") : QCoreApplication::translate("CommissioningReport", "%1, pasenę").arg(v.age);
    // A read meter with neither an age nor a stale verdict shows "nežinomas" rather than an empty
    // cell.
    if (v.age.isEmpty())
        v.age = QCoreApplication::translate("CommissioningReport", "nežinomas");
    return v;
}

// List position i is matched with data block i. An unread list and an empty list each give a
// single note and no table.
ReportSection MeterListSection(const ConverterData &data, const ConverterProfile &read, const CommissioningFacts &facts)
{
    ReportSection s;
    s.title = QCoreApplication::translate("CommissioningReport", "Skaitiklių sąrašas");
    if (!read.meters) {
        s.notes << QCoreApplication::translate("CommissioningReport", "Skaitiklių sąrašas: %1.").arg(UnreadText());
        return s;
    }
    if (read.meters->empty()) {
        s.notes << QCoreApplication::translate("CommissioningReport", "Sąraše skaitiklių nėra.");
        return s;
    }
    // Two notes above the table: what the ages are counted from, and what the unread word means in
    // a row.
    s.notes << (facts.converterClock && !facts.clockNoDate
                    ? QCoreApplication::translate("CommissioningReport", "Rodmenų amžius skaičiuojamas pagal keitiklio laikrodį.")
                    : QCoreApplication::translate("CommissioningReport", "Keitiklio laikrodis nenuskaitytas, todėl rodmenų amžius nežinomas."))
            << QCoreApplication::translate("CommissioningReport", "„%1“: keitiklis skaitiklio dar nenuskaitė arba programa jo reikšmių iš keitiklio negavo.").arg(UnreadText());
    ReportTable table;
    for (const char *caption : WithIdentityCaptions(MeterListCaptions))
        table.header << Caption(caption);
    // Adds the read-time column (the second current-values caption) and the age column after the
    // identity columns.
    table.header << Caption(CurrentValuesCaptions[1]) << QCoreApplication::translate("CommissioningReport", "Amžius");
    // These widths, like every table's here, add up to 100.
    table.widths = {6, 8, 11, 12, 10, 7, 16, 18, 12};
    table.unruled = true;
    // Capped at MaxMeters, so a longer list is not read past the data blocks the callers rely on.
    const int count = std::min<int>(int(read.meters->size()), MaxMeters);
    for (int i = 0; i < count; ++i) {
        const ProfileMeter &m = (*read.meters)[size_t(i)];
        const QString code = MakerAndTypeText(m.address);
        const MeterIdentityTexts identity = MeterIdentityFromText(code);
        QStringList row{QString::number(i + 1), QString::number(m.index), SerialText(m.address), code,
                        identity.manufacturer, identity.version, identity.medium};
        const MeterValues v = MeterValuesOf(data, i, read, facts);
        const SkaitiklioReiksmes &r = data.SkaitikliuReiksmes[size_t(i)];
        // A read row ends in two cells, read time and age; an unread row ends in a single unread
        // cell. The read time falls back to the device seconds when no wall-clock time was made
        // from them.
        if (v.read)
            row << (r.NuskaitymoLaikas.isValid() ? FormatWallClock(r.NuskaitymoLaikas) : DeviceTimeText(r.NuskaitymoSekundes)) << v.age;
        else
            row << v.unread;
        table.rows << row;
    }
    s.tables << table;
    return s;
}

// One row per listed meter with each current value. An unread meter gets one cell after its
// position.
ReportSection ValuesSection(const ConverterData &data, const ConverterProfile &read, const CommissioningFacts &facts)
{
    ReportSection s;
    s.title = QCoreApplication::translate("CommissioningReport", "Esamos reikšmės");
    if (!read.meters) {
        s.notes << QCoreApplication::translate("CommissioningReport", "Skaitiklių sąrašas nenuskaitytas, todėl ir jų reikšmės: %1.").arg(UnreadText());
        return s;
    }
    const int count = std::clamp<int>(int(read.meters->size()), 0, MaxMeters);
    if (count == 0) {
        s.notes << QCoreApplication::translate("CommissioningReport", "Sąraše skaitiklių nėra.");
        return s;
    }
    ReportTable table;
    // The first caption, then captions from index 2 on: index 1 is the read-time caption the meter
    // list uses.
    table.header << Caption(CurrentValuesCaptions[0]);
    for (int k = 0; k < CurrentValuesPerMeter; ++k)
        table.header << Caption(CurrentValuesCaptions[size_t(2 + k)]);
    table.widths = {4, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    table.unruled = true;
    // Columns 1 to CurrentValuesPerMeter are marked numeric; column 0 is the position.
    for (int c = 1; c <= CurrentValuesPerMeter; ++c)
        table.numeric << c;
    for (int i = 0; i < count; ++i) {
        QStringList row{QString::number(i + 1)};
        const MeterValues v = MeterValuesOf(data, i, read, facts);
        if (!v.read) {
            row << v.unread;
        } else {
            const SkaitiklioReiksmes &m = data.SkaitikliuReiksmes[size_t(i)];
            for (int k = 0; k < CurrentValuesPerMeter; ++k)
                row << CurrentValueText(m.Reiksmes[size_t(k)]).trimmed();
        }
        table.rows << row;
    }
    s.tables << table;
    return s;
}

// The converter's M-Bus counters, shown only when facts say they were read this time. Otherwise a
// note, since the data's fields would not be the converter's.
ReportSection CountersSection(const ConverterData &data, const CommissioningFacts &facts)
{
    ReportSection s;
    s.title = QCoreApplication::translate("CommissioningReport", "M-Bus ryšio su skaitikliais statistika");
    if (!facts.countersRead) {
        s.notes << QCoreApplication::translate("CommissioningReport", "Keitiklio M-Bus skaitikliai: %1.").arg(UnreadText());
        return s;
    }
    const qint64 ok = data.PriimtaTeisingai;
    const qint64 errors = data.PriimtaSuKlaidomis;
    const qint64 missing = data.NegautaAtsakymu;
    // The percentages are of all polls: 90 good, 6 with errors and 4 unanswered make 100, shown as
    // "6 (6.0 %)" and "4 (4.0 %)".
    const qint64 total = ok + errors + missing;
    s.fields << std::pair{QCoreApplication::translate("CommissioningReport", "Priimta teisingai"), QString::number(ok)}
             << std::pair{QCoreApplication::translate("CommissioningReport", "Priimta su klaidomis"), QStringLiteral("%1 (%2)").arg(errors).arg(PercentText(errors, total))}
             << std::pair{QCoreApplication::translate("CommissioningReport", "Negauta atsakymų"), QStringLiteral("%1 (%2)").arg(missing).arg(PercentText(missing, total))};
    QString health;
    // Zero polls is its own verdict, before the all-good one, so an untouched counter is not
    // reported as clean.
    if (total == 0)
        health = QCoreApplication::translate("CommissioningReport", "keitiklis dar neapklausė skaitiklių");
    else if (errors == 0 && missing == 0)
        health = QCoreApplication::translate("CommissioningReport", "visi atsakymai gauti be klaidų");
    else
        health = QCoreApplication::translate("CommissioningReport", "be klaidų gauta %1 apklausų; su klaidomis %2, be atsakymo %3")
                     .arg(PercentText(ok, total), PercentText(errors, total), PercentText(missing, total));
    s.fields << std::pair{QCoreApplication::translate("CommissioningReport", "Būklė"), health};
    return s;
}

// For each watch rule: which meters break it now, or whether it is kept or cannot be judged. A
// failure to read the rules, or no rules at all, gives only a note.
ReportSection RulesSection(const ConverterData &data, const CommissioningFacts &facts)
{
    ReportSection s;
    s.title = QCoreApplication::translate("CommissioningReport", "Stebėjimo taisyklės");
    if (!facts.rulesProblem.isEmpty()) {
        s.notes << QCoreApplication::translate("CommissioningReport", "Stebėjimo taisyklių perskaityti nepavyko: %1").arg(facts.rulesProblem);
        return s;
    }
    if (facts.rules.isEmpty()) {
        s.notes << QCoreApplication::translate("CommissioningReport", "Šiam keitikliui stebėjimo taisyklių nėra.");
        return s;
    }
    ReportTable table;
    table.header = QStringList{QCoreApplication::translate("CommissioningReport", "Taisyklė"), QCoreApplication::translate("CommissioningReport", "Skaitikliai"), QCoreApplication::translate("CommissioningReport", "Būsena")};
    table.widths = {40, 20, 40};
    // The meter count comes from the data's own count here, not from the list as read, capped at
    // MaxMeters.
    const int count = std::clamp<int>(data.SkaitikliuKiekis, 0, MaxMeters);
    // Without the tool's own record of the meters' answers, a meter whose block carried values
    // counts as answered with them.
    MeterFreshness fromData;
    if (!facts.freshness) {
        for (int m = 0; m < count; ++m) {
            const SkaitiklioReiksmes &v = data.SkaitikliuReiksmes[size_t(m)];
            if (v.Galioja)
                fromData.MeterAnswered(m, true, v.NuskaitymoSekundes, facts.nowMs);
        }
    }
    const MeterFreshness &freshness = facts.freshness ? *facts.freshness : fromData;
    // The data's poll period and pause give the read interval used to judge silent rules.
    const int interval = MeterReadInterval(data.ApklausosPeriodas, data.ApklausuPauze, count);
    for (const WatchRule &rule : facts.rules) {
        // Each rule on its own: which meters break it now, and whether any could be judged.
        WatchRuleEvaluator evaluator;
        // A new evaluator holding only this rule, so Broken(m) speaks of this rule alone and not
        // of any rule met earlier.
        evaluator.SetRules({rule}, data);
        evaluator.Evaluate(data, freshness);
        QStringList breaking;
        bool judged = false;
        for (int m = 0; m < count; ++m) {
            if (!rule.AppliesTo(m))
                continue;
            if (evaluator.Broken(m))
                breaking << QString::number(m + 1);
            // A silent rule can be judged for a meter once there is a read interval and a silent
            // time. Any other rule needs a block with values that the freshness record counts as
            // answered. One judged meter is enough for the rule.
            judged = judged
                || (rule.kind == WatchRule::Kind::Silent ? interval > 0 && freshness.SilentSeconds(m).has_value()
                                                         : data.SkaitikliuReiksmes[size_t(m)].Galioja && freshness.Answered(m));
        }
        QStringList meters;
        for (int n : rule.meters)
            meters << QString::number(n);
        QString state;
        // A breaking meter wins. Otherwise "laikomasi" only if some meter was judged, else
        // unknown. Breaking meters are listed from 1, as m + 1.
        if (!breaking.isEmpty())
            state = QCoreApplication::translate("CommissioningReport", "pažeista: %1").arg(breaking.join(QStringLiteral(", ")));
        else if (judged)
            state = QCoreApplication::translate("CommissioningReport", "laikomasi");
        else
            state = QCoreApplication::translate("CommissioningReport", "nežinoma: reikšmės nenuskaitytos");
        // The meters column prints rule.meters as stored, or "visi" when the rule names none.
        table.rows << QStringList{WatchRuleText(rule),
                                  meters.isEmpty() ? QCoreApplication::translate("CommissioningReport", "visi") : meters.join(QStringLiteral(", ")),
                                  state};
    }
    s.tables << table;
    return s;
}

// A whole meter list in a write's record is for the log, not for paper: its beginning and how long it is.
QString Shortened(const QString &value)
{
    // Up to 80 characters stay as they are. A 200-character value becomes its first 80, an
    // ellipsis and "iš viso 200 ženklų".
    constexpr qsizetype Most = 80;
    if (value.size() <= Most)
        return value;
    return QCoreApplication::translate("CommissioningReport", "%1… (iš viso %2 ženklų)").arg(value.left(Most)).arg(value.size());
}

// The audit log's outcome words are turned into report words; any other word is shown as logged.
QString OutcomeText(const QString &outcome)
{
    if (outcome == QLatin1String("confirmed"))
        return QCoreApplication::translate("CommissioningReport", "patvirtinta");
    if (outcome == QLatin1String("differs"))
        return QCoreApplication::translate("CommissioningReport", "perskaityta kita reikšmė");
    if (outcome == QLatin1String("refused"))
        return QCoreApplication::translate("CommissioningReport", "atmesta");
    if (outcome == QLatin1String("no answer"))
        return QCoreApplication::translate("CommissioningReport", "neatsakyta");
    if (outcome == QLatin1String("unconfirmed"))
        return QCoreApplication::translate("CommissioningReport", "nepatikrinta");
    return outcome;
}

// Today's writes to this converter from the audit log. Matching needs the identity to have been
// read, though the rows are matched on the data's factory number.
ReportSection WritesSection(const ConverterData &data, const ConverterProfile &read, const CommissioningFacts &facts)
{
    ReportSection s;
    s.title = QCoreApplication::translate("CommissioningReport", "Šiandienos įrašymai į keitiklį");
    if (!facts.auditProblem.isEmpty()) {
        s.notes << QCoreApplication::translate("CommissioningReport", "Įrašymų žurnalo perskaityti nepavyko: %1").arg(facts.auditProblem);
        return s;
    }
    if (!read.identity) {
        s.notes << QCoreApplication::translate("CommissioningReport", "Keitiklio gamyklinis numeris nenuskaitytas, todėl jo įrašymų žurnale rasti negalima.");
        return s;
    }
    // Today is the date part of the report time.
    const QDate today = facts.madeAt.date();
    ReportTable table;
    table.header = QStringList{QCoreApplication::translate("CommissioningReport", "Laikas"), QCoreApplication::translate("CommissioningReport", "Naudotojas"), QCoreApplication::translate("CommissioningReport", "Grupė"), QCoreApplication::translate("CommissioningReport", "Buvo"), QCoreApplication::translate("CommissioningReport", "Įrašyta"), QCoreApplication::translate("CommissioningReport", "Rezultatas")};
    table.widths = {11, 17, 16, 20, 20, 16};
    // Records of other converters, and records from any other local day, are skipped.
    for (const AuditRecord &r : facts.audit) {
        // The log keeps moments with their offset; "today" is the computer's local day.
        if (r.factory != data.GamyklinisNumeris || r.time.toLocalTime().date() != today)
            continue;
        // One row per write, in the log's order: local time of day, user@host, group, the old and
        // new values shortened, and the outcome.
        table.rows << QStringList{r.time.toLocalTime().toString(QStringLiteral("HH:mm:ss")), r.user + u'@' + r.host,
                                  r.group, Shortened(r.oldValue), Shortened(r.newValue), OutcomeText(r.outcome)};
    }
    if (table.rows.isEmpty())
        s.notes << QCoreApplication::translate("CommissioningReport", "Šiandien į šį keitiklį nieko nerašyta.");
    else
        s.tables << table;
    return s;
}

} // namespace

// The one word every unread cell and note uses, so a change here reaches the whole report.
QString UnreadText()
{
    return QCoreApplication::translate("CommissioningReport", "nenuskaityta");
}

// Factory 12345 on 2026-12-13 gives "ataskaita-12345-2026-12-13.pdf". Factory 0 puts the
// translated word for converter in place of the number. The words are translated, so the name
// follows the language.
QString ReportFileName(uint32_t factoryNumber, const QDate &day)
{
    return QStringLiteral("%1-%2-%3.pdf")
        .arg(QCoreApplication::translate("CommissioningReport", "ataskaita"), factoryNumber ? QString::number(factoryNumber) : QCoreApplication::translate("CommissioningReport", "keitiklis"), day.toString(Qt::ISODate));
}

// The sections always come in this order; the document asks for signatures, and the footer names
// the program and when the report was made.
ReportDocument CommissioningReport(const ConverterData &data, const ConverterProfile &asRead, const CommissioningFacts &facts)
{
    ReportDocument doc;
    doc.title = QCoreApplication::translate("CommissioningReport", "Keitiklio paleidimo ataskaita");
    doc.sections << Heading(facts) << ConverterSection(data, asRead, facts) << SettingsSection(data, asRead, facts)
                 << MeterListSection(data, asRead, facts) << ValuesSection(data, asRead, facts) << CountersSection(data, facts)
                 << RulesSection(data, facts) << WritesSection(data, asRead, facts);
    doc.signatures = true;
    doc.footer = QCoreApplication::translate("CommissioningReport", "%1, ataskaita sudaryta %2").arg(facts.program, FormatWallClock(facts.madeAt));
    return doc;
}

// A summary of many converters: the same heading, then one table with a row per converter.
ReportDocument FleetReportSummary(const QList<FleetReportRow> &rows, const QDateTime &madeAt, const QString &technician,
                                  const QString &note, const QString &program)
{
    // Only the fields Heading reads are filled; the rest of the facts stay default.
    CommissioningFacts facts;
    facts.madeAt = madeAt;
    facts.technician = technician;
    facts.note = note;
    ReportDocument doc;
    doc.title = QCoreApplication::translate("CommissioningReport", "Keitiklių paleidimo ataskaitų suvestinė");
    doc.sections << Heading(facts);
    ReportSection s;
    s.title = QCoreApplication::translate("CommissioningReport", "Keitikliai");
    int made = 0;
    ReportTable table;
    table.header = QStringList{QCoreApplication::translate("CommissioningReport", "Pavadinimas"), QCoreApplication::translate("CommissioningReport", "Ryšys"), QCoreApplication::translate("CommissioningReport", "Gamyklinis numeris"), QCoreApplication::translate("CommissioningReport", "Programinė įranga"), QCoreApplication::translate("CommissioningReport", "Rezultatas"),
                               QCoreApplication::translate("CommissioningReport", "Ataskaita")};
    table.widths = {16, 20, 13, 11, 18, 22};
    for (const FleetReportRow &r : rows) {
        // A row with no report file counts as not made and shows "nesudaryta" in the last column.
        made += r.file.isEmpty() ? 0 : 1;
        table.rows << QStringList{r.name, r.link, r.factoryNumber ? QString::number(r.factoryNumber) : UnreadText(),
                                  OrUnread(r.firmware), r.outcome, r.file.isEmpty() ? QCoreApplication::translate("CommissioningReport", "nesudaryta") : r.file};
    }
    // The converter count is all rows, including those for which no report was made.
    s.fields << std::pair{QCoreApplication::translate("CommissioningReport", "Keitiklių sąraše"), QString::number(rows.size())} << std::pair{QCoreApplication::translate("CommissioningReport", "Ataskaitų sudaryta"), QString::number(made)};
    s.tables << table;
    doc.sections << s;
    doc.signatures = true;
    doc.footer = QCoreApplication::translate("CommissioningReport", "%1, suvestinė sudaryta %2").arg(program, FormatWallClock(madeAt));
    return doc;
}
