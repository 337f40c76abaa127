#pragma once
// What the window keeps to watch the values page's meters: how fresh each reading is, the watch
// rules of the converter on the link, and the broker readings and rule changes go to (--mqtt).

#include "watch/meter_freshness.h"
#include "watch/watch_rules.h"

#include <QDialog>
#include <QElapsedTimer>
#include <array>
#include <functional>
#include <memory>

class MqttPublisher;
class QLabel;
class QTableWidget;

struct ValuesWatchState {
    ValuesWatchState();
    ~ValuesWatchState();

    MeterFreshness freshness;
    WatchRuleEvaluator rules;
    WatchRuleSet ruleSet;                  // the rules file as last read or saved
    QString rulesPath;
    uint32_t rulesFactory = 0;             // whose rules the evaluator holds
    QElapsedTimer clock;                   // the tool's monotonic time
    std::unique_ptr<MqttPublisher> broker;
    QString brokerProblem;                 // why no broker could be started at all
    uint32_t statusFactory = 0;            // the converter whose status was published, and as what
    bool statusOnline = false;
    // What each row shows of its freshness and rules, so that a tick repaints only rows whose
    // look changes.
    struct RowKey {
        bool known = false;
        MeterState state = MeterState::NotRead;
        qint64 age = 0;                    // the age text's step (minute, hour, day)
        bool ageKnown = false;
        bool broken = false;
        bool operator==(const RowKey &) const = default;
    };
    std::array<RowKey, MaxMeters> shown{};
};

// "Stebėjimo taisyklės": one converter's rules, a row each.
class TWatchRulesDialog : public QDialog {
    Q_OBJECT
public:
    TWatchRulesDialog(uint32_t factory, const QList<WatchRule> &rules, QWidget *parent = nullptr);

    QTableWidget *Table() const { return table_; }
    void AddRule(const WatchRule &rule);
    // The rules as the rows say; empty with the reason (a row named) when a row cannot be taken.
    std::optional<QList<WatchRule>> Rules(QString *error) const;
    // OK: the rules taken (else the reason shows and the dialog stays).
    void accept() override;
    QList<WatchRule> Taken() const { return taken_; }

private:
    QTableWidget *table_;
    QLabel *problem_;
    QList<WatchRule> taken_;
};

// Meter numbers typed as "1, 3-5" (empty: every meter); false for a text that names none.
bool ParseMeterNumbers(const QString &text, QList<int> *meters);
QString MeterNumbersText(const QList<int> &meters);
