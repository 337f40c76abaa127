/*
 * Reads and writes the per-user rules file, checking every rule and skipping bad ones with a
 * reason, and gives each rule a display text and a language-independent id. WatchRuleEvaluator
 * keeps one bitset of broken meters per rule. Each Evaluate pass compares the new judgement with
 * those bits and reports only changes, so each break and each recovery is told once. SetRules
 * carries the bits across a change of the rule list by matching equal rules, which is why loaded
 * rules have their meters sorted and deduplicated.
 */
#include "watch/watch_rules.h"

#include "core/file_access.h"
#include "core/grid_captions.h"
#include "core/meter_address.h"
#include "core/value_text.h"
#include "watch/meter_freshness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace {

// The file's "format" must equal this exactly, or the whole file is refused.
constexpr int kFormat = 1;
// Files larger than 1 MiB are refused before they are opened.
constexpr qint64 kMaxFileBytes = 1 << 20;
// Counts only rules that were accepted; further items of that converter are dropped with one note
// in skipped.
constexpr int kMaxRules = 200;          // per converter
constexpr int kMaxPeriods = 1000;

// Returns the rule, or nullopt with the reason written to `why`, which must not be null.
std::optional<WatchRule> RuleFromJson(const QJsonValue &item, QString *why)
{
    if (!item.isObject()) {
        *why = QCoreApplication::translate("WatchRules", "ne objektas");
        return std::nullopt;
    }
    const QJsonObject o = item.toObject();
    WatchRule rule;
    const QString kind = o.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("silent")) {
        rule.kind = WatchRule::Kind::Silent;
        // Left out (or null, as "min" and "max" take it): 3. Given, it must be a number ("3" as text is not, and would read as the default).
        const QJsonValue given = o.value(QStringLiteral("periods"));
        // For example 2.5 fails the floor test, 0 and 1001 fail the range test, and a string
        // becomes -1, which also fails.
        const double periods = given.isUndefined() || given.isNull() ? 3 : given.isDouble() ? given.toDouble() : -1;
        if (!(periods >= 1 && periods <= kMaxPeriods) || periods != std::floor(periods)) {
            *why = QCoreApplication::translate("WatchRules", "„periods“ turi būti sveikas skaičius nuo 1 iki 1000");
            return std::nullopt;
        }
        rule.periods = int(periods);
    } else if (kind == QLatin1String("range")) {
        rule.kind = WatchRule::Kind::Range;
        // A missing or non-string "value" becomes empty text, which matches no key and is reported
        // as an unknown value.
        const QString value = o.value(QStringLiteral("value")).toString();
        const auto found = std::find_if(CurrentValueKeys.begin(), CurrentValueKeys.end(),
                                        [&](const char *key) { return value == QLatin1String(key); });
        if (found == CurrentValueKeys.end()) {
            *why = QCoreApplication::translate("WatchRules", "nežinoma reikšmė „%1“").arg(value.left(40));
            return std::nullopt;
        }
        // The index into CurrentValueKeys is also the index into a meter's Reiksmes, as Evaluate
        // uses it.
        rule.value = int(found - CurrentValueKeys.begin());
        // Each key is paired with the optional it fills; an absent or null key leaves that side
        // unbounded.
        for (const auto &[key, bound] : {std::pair{QStringLiteral("min"), &rule.min}, std::pair{QStringLiteral("max"), &rule.max}}) {
            const QJsonValue v = o.value(key);
            if (v.isUndefined() || v.isNull())
                continue;
            if (!v.isDouble() || !std::isfinite(v.toDouble())) {
                *why = QCoreApplication::translate("WatchRules", "„%1“ turi būti skaičius").arg(key);
                return std::nullopt;
            }
            *bound = v.toDouble();
        }
        // The bounds are checked only after both are read; for example min 95 with max 40 gives
        // MinAboveMax, while min equal to max passes.
        switch (CheckRangeBounds(rule)) {
        case RangeBoundsFault::None:
            break;
        case RangeBoundsFault::NoBound:
            *why = QCoreApplication::translate("WatchRules", "nenurodyta nei „min“, nei „max“");
            return std::nullopt;
        case RangeBoundsFault::MinAboveMax:
            *why = QCoreApplication::translate("WatchRules", "„min“ didesnis už „max“");
            return std::nullopt;
        }
    } else {
        *why = QCoreApplication::translate("WatchRules", "nežinoma taisyklės rūšis „%1“").arg(kind.left(40));
        return std::nullopt;
    }
    // An absent or null "meters" leaves the list empty, and an empty array does too; either way
    // the rule applies to every meter.
    const QJsonValue meters = o.value(QStringLiteral("meters"));
    if (!meters.isUndefined() && !meters.isNull()) {
        if (!meters.isArray()) {
            *why = QCoreApplication::translate("WatchRules", "„meters“ turi būti skaičių sąrašas");
            return std::nullopt;
        }
        for (const QJsonValue &m : meters.toArray()) {
            // Non-numeric entries become -1 and fail, as do 0 and 1.5; one bad entry rejects the
            // whole rule.
            const double n = m.toDouble(-1);
            if (!(n >= 1 && n <= MaxMeters) || n != std::floor(n)) {
                *why = QCoreApplication::translate("WatchRules", "skaitiklio numeris turi būti nuo 1 iki %1").arg(MaxMeters);
                return std::nullopt;
            }
            if (!rule.meters.contains(int(n)))
                rule.meters << int(n);
        }
        // Sorting and dropping duplicates ([4,1,4] becomes [1,4]) makes rule equality independent
        // of how the file lists meters.
        std::sort(rule.meters.begin(), rule.meters.end());
    }
    return rule;
}

// The inverse of RuleFromJson: absent bounds and an empty meter list are left out, so reloading
// gives an equal rule.
QJsonObject RuleToJson(const WatchRule &rule)
{
    QJsonObject o;
    if (rule.kind == WatchRule::Kind::Silent) {
        o.insert(QStringLiteral("kind"), QStringLiteral("silent"));
        o.insert(QStringLiteral("periods"), rule.periods);
    } else {
        o.insert(QStringLiteral("kind"), QStringLiteral("range"));
        // The clamp keeps the index inside the twelve keys.
        o.insert(QStringLiteral("value"), QLatin1String(CurrentValueKeys[size_t(std::clamp(rule.value, 0, 11))]));
        if (rule.min)
            o.insert(QStringLiteral("min"), *rule.min);
        if (rule.max)
            o.insert(QStringLiteral("max"), *rule.max);
    }
    if (!rule.meters.isEmpty()) {
        QJsonArray meters;
        for (int m : rule.meters)
            meters.append(m);
        o.insert(QStringLiteral("meters"), meters);
    }
    return o;
}

// Up to ten significant digits with no trailing zeros: 40 reads "40" and 12.5 reads "12.5".
QString BoundText(double v)
{
    return QString::number(v, 'g', 10);
}

} // namespace

// A non-empty MV3_WATCH_RULES wins; otherwise the generic data folder is used, or the home folder
// when Qt finds none.
QString DefaultWatchRulesPath()
{
    const QString chosen = qEnvironmentVariable("MV3_WATCH_RULES");
    if (!chosen.isEmpty())
        return chosen;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("mv3konfig/watch-rules.json"));
}

bool LoadWatchRules(const QString &path, WatchRuleSet *rules, QString *error, QStringList *skipped)
{
    // Cleared first, so on every failure the caller is left with no rules.
    rules->clear();
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!info.isFile() || info.size() > kMaxFileBytes) {
        *error = QCoreApplication::translate("WatchRules", "%1: ne taisyklių failas (ne paprastas failas arba didesnis nei 1 MB)").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    QJsonParseError parse{};
    // The read is capped too, so a file that grew after the size check is cut short and most
    // likely fails to parse.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(kMaxFileBytes), &parse);
    const QJsonObject top = doc.object();
    // A missing "format" reads as 0 and is refused like a wrong one.
    if (parse.error != QJsonParseError::NoError || !doc.isObject() || top.value(QStringLiteral("format")).toInt() != kFormat
        || !top.value(QStringLiteral("converters")).isObject()) {
        *error = QCoreApplication::translate("WatchRules", "%1: ne stebėjimo taisyklių failas").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QJsonObject converters = top.value(QStringLiteral("converters")).toObject();
    for (auto it = converters.begin(); it != converters.end(); ++it) {
        bool ok = false;
        const qulonglong factory = it.key().toULongLong(&ok);
        // A key must be a decimal number from 1 to 0xFFFFFFFF whose value is an array; otherwise
        // the whole converter is skipped.
        if (!ok || factory == 0 || factory > 0xFFFFFFFFu || !it.value().isArray()) {
            if (skipped)
                *skipped << QCoreApplication::translate("WatchRules", "keitiklis „%1“: netinkamas gamyklinis numeris").arg(it.key().left(40));
            continue;
        }
        QList<WatchRule> list;
        const QJsonArray items = it.value().toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            QString why;
            // Checked before each item, so at most kMaxRules rules are kept, and the overflow is
            // reported once.
            if (list.size() >= kMaxRules) {
                if (skipped)
                    *skipped << QCoreApplication::translate("WatchRules", "keitiklis %1: daugiau nei %2 taisyklių").arg(it.key()).arg(kMaxRules);
                break;
            }
            // Items are numbered from 1 in the skip message.
            if (auto rule = RuleFromJson(items.at(i), &why))
                list << *rule;
            else if (skipped)
                *skipped << QCoreApplication::translate("WatchRules", "keitiklis %1, taisyklė %2: %3").arg(it.key()).arg(i + 1).arg(why);
        }
        // A converter none of whose rules could be taken is not added at all.
        if (!list.isEmpty())
            rules->insert(uint32_t(factory), list);
    }
    return true;
}

bool SaveWatchRules(const QString &path, const WatchRuleSet &rules, QString *error)
{
    QJsonObject converters;
    QList<uint32_t> factories = rules.keys();
    // Converters are written in ascending factory order, so saving the same set always gives the
    // same file.
    std::sort(factories.begin(), factories.end());
    for (uint32_t factory : factories) {
        QJsonArray list;
        for (const WatchRule &rule : rules.value(factory))
            list.append(RuleToJson(rule));
        // Converters with an empty list are left out, as the loader would drop them anyway.
        if (!list.isEmpty())
            converters.insert(QString::number(factory), list);
    }
    const QJsonObject top{{QStringLiteral("format"), kFormat}, {QStringLiteral("converters"), converters}};
    // The folder is created first; any failure to write then comes back from WriteOperatorFile as
    // text.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString why = WriteOperatorFile(path, QJsonDocument(top).toJson(QJsonDocument::Indented));
    if (!why.isEmpty()) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    }
    return true;
}

QString WatchValueCaption(int value)
{
    // Out-of-range indices give an empty caption.
    if (value < 0 || value >= CurrentValuesPerMeter)
        return {};
    return QCoreApplication::translate("GridCaptions", CurrentValuesCaptions[size_t(value) + 2]);
}

RangeBoundsFault CheckRangeBounds(const WatchRule &rule)
{
    // One bound alone is enough; only a rule with neither bound, or with min above max, is faulty.
    if (!rule.min && !rule.max)
        return RangeBoundsFault::NoBound;
    if (rule.min && rule.max && *rule.min > *rule.max)
        return RangeBoundsFault::MinAboveMax;
    return RangeBoundsFault::None;
}

QString WatchRuleText(const WatchRule &rule)
{
    QString text;
    // The phrase is chosen by which bounds the rule has: both, only min, or only max.
    if (rule.kind == WatchRule::Kind::Silent) {
        text = QCoreApplication::translate("WatchRules", "nėra naujų rodmenų ilgiau nei %1 apklausos periodus").arg(rule.periods);
    } else if (rule.min && rule.max) {
        text = QCoreApplication::translate("WatchRules", "%1 už ribų %2…%3").arg(WatchValueCaption(rule.value), BoundText(*rule.min), BoundText(*rule.max));
    } else if (rule.min) {
        text = QCoreApplication::translate("WatchRules", "%1 mažiau nei %2").arg(WatchValueCaption(rule.value), BoundText(*rule.min));
    } else {
        text = QCoreApplication::translate("WatchRules", "%1 daugiau nei %2").arg(WatchValueCaption(rule.value), BoundText(rule.max.value_or(0)));
    }
    return text;
}

QString WatchRuleId(const WatchRule &rule)
{
    // The meter list is not part of the id, so two rules that differ only in meters share an id.
    if (rule.kind == WatchRule::Kind::Silent)
        return QStringLiteral("silent:%1").arg(rule.periods);
    const QString bound = QStringLiteral("%1..%2").arg(rule.min ? BoundText(*rule.min) : QString(),
                                                       rule.max ? BoundText(*rule.max) : QString());
    return QStringLiteral("range:%1:%2").arg(QLatin1String(CurrentValueKeys[size_t(std::clamp(rule.value, 0, 11))]), bound);
}

QStringList WatchRuleEvaluator::BrokenIds(int meter) const
{
    QStringList ids;
    // Rules are walked in index order, the same order BrokenText uses, so ids and lines correspond
    // one to one.
    for (size_t r = 0; r < broken_.size(); ++r) {
        if (meter >= 0 && meter < MaxMeters && broken_[r].test(size_t(meter)))
            ids << WatchRuleId(rules_[qsizetype(r)]);
    }
    return ids;
}

QString WatchMeterName(int meter, const ConverterData &data)
{
    if (meter < 0 || meter >= MaxMeters)
        return {};
    return QCoreApplication::translate("WatchRules", "skaitiklis %1 (%2)").arg(meter + 1).arg(SerialText(data.SkaitikliuAdresai[size_t(meter)]));
}

// Each old rule is matched to the first equal rule of the new list. A broken meter stays broken
// under it if the rule still applies to that meter; otherwise it ends with a kept-again event
// carrying the old index. Newly added rules start unbroken, and the next Evaluate reports them.
QList<WatchRuleEvent> WatchRuleEvaluator::SetRules(const QList<WatchRule> &rules, const ConverterData &data)
{
    QList<WatchRuleEvent> events;
    std::vector<std::bitset<MaxMeters>> broken(size_t(rules.size()));
    for (qsizetype old = 0; old < rules_.size(); ++old) {
        const qsizetype kept = rules.indexOf(rules_[old]);
        for (int m = 0; m < MaxMeters; ++m) {
            if (!broken_[size_t(old)].test(size_t(m)))
                continue;
            if (kept >= 0 && rules[kept].AppliesTo(m))
                broken[size_t(kept)].set(size_t(m));
            else
                events << WatchRuleEvent{m, int(old), false, EventText(m, int(old), false, data)};
        }
    }
    // Replaced only after the loop, because EventText reads the old rule through rules_ by its old
    // index.
    rules_ = rules;
    broken_ = std::move(broken);
    return events;
}

void WatchRuleEvaluator::Reset()
{
    // Clears the bits but keeps one bitset per rule, so indices still line up with rules_.
    for (auto &b : broken_)
        b.reset();
}

void WatchRuleEvaluator::ForgetMeter(int meter)
{
    if (meter < 0 || meter >= MaxMeters)
        return;
    for (auto &b : broken_)
        b.reset(size_t(meter));
}

bool WatchRuleEvaluator::Broken(int meter) const
{
    if (meter < 0 || meter >= MaxMeters)
        return false;
    return std::any_of(broken_.begin(), broken_.end(), [meter](const auto &b) { return b.test(size_t(meter)); });
}

int WatchRuleEvaluator::BrokenCount() const
{
    // Counts rule and meter pairs: one meter breaking two rules counts 2.
    size_t n = 0;
    for (const auto &b : broken_)
        n += b.count();
    return int(n);
}

QString WatchRuleEvaluator::BrokenText(int meter, const ConverterData &) const
{
    QStringList lines;
    for (size_t r = 0; r < broken_.size(); ++r) {
        if (meter >= 0 && meter < MaxMeters && broken_[r].test(size_t(meter)))
            lines << WatchRuleText(rules_[qsizetype(r)]);
    }
    return lines.join(QLatin1Char('\n'));
}

QString WatchRuleEvaluator::EventText(int meter, int rule, bool broken, const ConverterData &data) const
{
    // For range rules on a meter with values, the current value is appended; NaN shows as the
    // missing-value word, and blank formatted text shows as "0".
    const WatchRule &r = rules_[rule];
    const SkaitiklioReiksmes &values = data.SkaitikliuReiksmes[size_t(meter)];
    QString detail = WatchRuleText(r);
    if (r.kind == WatchRule::Kind::Range && values.Galioja) {
        const float v = values.Reiksmes[size_t(std::clamp(r.value, 0, 11))];
        detail += QCoreApplication::translate("WatchRules", " (dabar %1)").arg(std::isnan(v) ? QCoreApplication::translate("WatchRules", "nėra") : CurrentValueText(v).trimmed().isEmpty() ? QStringLiteral("0") : CurrentValueText(v));
    }
    // Whether it is broken or kept again is said by whoever tells the event (the status line, the
    // traffic log, mv3ctl), each in its own place: not here too.
    Q_UNUSED(broken);
    return QStringLiteral("%1: %2").arg(WatchMeterName(meter, data), detail);
}

QList<WatchRuleEvent> WatchRuleEvaluator::Evaluate(const ConverterData &data, const MeterFreshness &freshness)
{
    QList<WatchRuleEvent> events;
    const int count = std::clamp<int>(data.SkaitikliuKiekis, 0, MaxMeters);
    // For example, a poll period of 60 s with a 10 s pause over 12 meters gives a 120 s round, so
    // a silent rule with 3 periods breaks after more than 360 s of silence.
    const int period = MeterReadInterval(data.ApklausosPeriodas, data.ApklausuPauze, count);
    for (qsizetype r = 0; r < rules_.size(); ++r) {
        const WatchRule &rule = rules_[r];
        auto &broken = broken_[size_t(r)];
        for (int m = 0; m < MaxMeters; ++m) {
            std::optional<bool> now;   // none: nothing to judge by, the state stays
            // A meter past the list or outside the rule is judged not broken, so a rule it broke
            // ends with an event.
            if (m >= count || !rule.AppliesTo(m)) {
                now = false;           // a meter no longer in the list breaks nothing
            } else if (rule.kind == WatchRule::Kind::Silent) {
                const auto silent = freshness.SilentSeconds(m);
                // With an unknown interval, or a meter that has not answered, the state is left as
                // it is.
                if (period > 0 && silent)
                    now = *silent > qint64(rule.periods) * period;
            } else {
                const SkaitiklioReiksmes &values = data.SkaitikliuReiksmes[size_t(m)];
                // Values are judged only for a meter that has answered since it was last
                // forgotten, and only when its block carried values.
                if (values.Galioja && freshness.Answered(m)) {
                    const float v = values.Reiksmes[size_t(std::clamp(rule.value, 0, 11))];
                    if (std::isinf(v))
                        now = true;
                    else if (!std::isnan(v))
                        now = (rule.min && double(v) < *rule.min) || (rule.max && double(v) > *rule.max);
                }
            }
            // Only a change of state updates the bit and yields an event.
            if (!now || *now == broken.test(size_t(m)))
                continue;
            broken.set(size_t(m), *now);
            events << WatchRuleEvent{m, int(r), *now, EventText(m, int(r), *now, data)};
        }
    }
    return events;
}
