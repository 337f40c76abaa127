#pragma once
// Watch rules: per converter (by its factory number), a meter with no new reading for N of the
// converter's poll periods, or a value outside [min, max], for every meter or chosen ones. The
// evaluator tells when a rule is broken and when it is kept again; the window and mv3ctl say it,
// log it and publish it.
//
// The rules live in one JSON file per user (DefaultWatchRulesPath), UTF-8:
//   {"format": 1,
//    "converters": {
//      "30505532": [
//        {"kind": "silent", "periods": 3, "meters": [1, 4]},
//        {"kind": "range", "value": "supplyTemperature", "min": 40, "max": 95}
//      ]}}
// "meters" are the meters' numbers as the values page shows them ("Eil. Nr.", from 1); left out
// or empty: every meter. "value" is one of the twelve names of CurrentValueKeys; "min" or "max"
// may be left out (no bound on that side). A value that is NaN is no value: it neither breaks a
// range rule nor ends one. An infinity is out of any range.

#include "core/converter_registers.h"
#include "session/converter_data.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

class MeterFreshness;

struct WatchRule {
    enum class Kind : uint8_t { Silent, Range };
    Kind kind = Kind::Silent;
    int periods = 3;                     // Silent: poll periods without a new reading (1..1000)
    int value = 0;                       // Range: which of the twelve values (0..11)
    std::optional<double> min;
    std::optional<double> max;
    QList<int> meters;                   // meter numbers from 1; empty: every meter

    bool AppliesTo(int meter) const { return meters.isEmpty() || meters.contains(meter + 1); }
    bool operator==(const WatchRule &) const = default;
};

using WatchRuleSet = QHash<uint32_t, QList<WatchRule>>;   // factory number -> its rules

// The file named by MV3_WATCH_RULES, else watch-rules.json in the user's data folder of the
// tool (beside the audit log).
QString DefaultWatchRulesPath();
// A file that does not exist holds no rules. False with the reason for one that cannot be read
// or is not a rules file; a rule that cannot be taken is left out and named in `skipped`.
bool LoadWatchRules(const QString &path, WatchRuleSet *rules, QString *error, QStringList *skipped = nullptr);
// Written whole or not at all.
bool SaveWatchRules(const QString &path, const WatchRuleSet &rules, QString *error);

// What is wrong with a range rule's bounds, whoever took them (the rules file, the dialog).
enum class RangeBoundsFault : uint8_t { None, NoBound, MinAboveMax };
RangeBoundsFault CheckRangeBounds(const WatchRule &rule);

// The rule in the operator's words: "nėra naujų rodmenų 3 periodus", "Paduod. temerat. už 40–95 ribų".
QString WatchRuleText(const WatchRule &rule);
// The rule as a machine reads it, the same in every language and from run to run:
// "silent:3", "range:supplyTemperature:40..95", "range:flow1:..12.5", "range:power1:0..".
QString WatchRuleId(const WatchRule &rule);
// The value's caption as the grid's header shows it.
QString WatchValueCaption(int value);

struct WatchRuleEvent {
    int meter = 0;               // position in the list (row - 1)
    int rule = 0;                // index in the converter's rules
    bool broken = false;         // else: kept again
    QString text;                // "skaitiklis 3 (12345678): …"
};

class WatchRuleEvaluator {
public:
    // The converter's rules; rules already broken that are no longer among them end (their
    // events are returned), those still there stay broken.
    QList<WatchRuleEvent> SetRules(const QList<WatchRule> &rules, const ConverterData &data);
    const QList<WatchRule> &Rules() const { return rules_; }
    // Looks at every meter of the list now; the rules broken and kept again since the last look.
    QList<WatchRuleEvent> Evaluate(const ConverterData &data, const MeterFreshness &freshness);
    // Every rule as not broken, without events (another converter answers).
    void Reset();
    // The rules as not broken for one meter, without events (another meter is in its row).
    void ForgetMeter(int meter);

    bool Broken(int meter) const;
    // The rules a meter breaks now, one per line.
    QString BrokenText(int meter, const ConverterData &data) const;
    // The ids (WatchRuleId) of the rules a meter breaks now, in BrokenText's order.
    QStringList BrokenIds(int meter) const;
    int BrokenCount() const;

private:
    QString EventText(int meter, int rule, bool broken, const ConverterData &data) const;
    QList<WatchRule> rules_;
    std::vector<std::bitset<MaxMeters>> broken_;   // per rule
};

// "skaitiklis 3 (12345678)": the meter's number on the page and its serial number.
QString WatchMeterName(int meter, const ConverterData &data);
