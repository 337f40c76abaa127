#pragma once
// What the window keeps to watch the values page's meters: how fresh each reading is, the watch
// rules of the converter on the link, and the broker readings and rule changes go to (--mqtt).

#include "core/mqtt_options.h"
#include "watch/meter_freshness.h"
#include "widgets/elided_label.h"
#include "watch/watch_rules.h"

#include <QDialog>
#include <QElapsedTimer>
#include <array>
#include <functional>
#include <memory>

class MqttPublisher;
class QLabel;
class QTableWidget;

class TElidedLabel;
class TForm1;
struct TFormOptions;
class QAction;

// The values page's watch: each row's age and freshness, the watch rules of the converter on the
// link, and the broker (--mqtt) readings, rule changes and the converter's status go to.
class ValuesWatch : public QObject {
    Q_OBJECT
public:
    ValuesWatch(TForm1 *form, const TFormOptions &options);
    ~ValuesWatch() override;

    TElidedLabel *LbStebejimas = nullptr;      // the last watch rule broken or kept again
    TElidedLabel *LbBrokeris = nullptr;        // the broker's state (with --mqtt only)
    QAction *AcStebejimoTaisykles = nullptr;   // "Stebėjimo taisyklės…"
    // The monotonic time freshness is judged by, in ms (tests give their own).
    std::function<qint64()> ClockMs;

    // At every tick of the poll timer: the rules looked at, new readings published, the rows'
    // ages moved on (on the values page only).
    void Tick();
    // Says the converter offline and leaves the broker (at the close).
    void Stop();
    MqttPublisher *Broker() const { return broker_.get(); }
    // The dialog for the rules of the converter on the link (non-modal; saved when accepted).
    void ShowRules();
    void SaveRulesFor(uint32_t factory, const QList<WatchRule> &rules);
    void ShowRows(bool force);
    void ShowRow(int meter, bool force);
    QString RowHeaderHint(int row) const;
    // What the commissioning report takes: each meter's freshness at NowMs(), and the rules of a
    // converter as the rules file has them, or why the file was not taken.
    const MeterFreshness &Freshness() const { return freshness_; }
    qint64 NowMs() const;
    QList<WatchRule> RulesOf(uint32_t factory) const { return ruleSet_.value(factory); }
    const QString &RulesProblem() const { return rulesProblem_; }

private:
    void StartBroker(const QString &broker, MqttOptions mqtt);
    void ShowBrokerState();
    void TellWatch(const QString &text, Severity severity);
    void TellRuleEvents(const QList<WatchRuleEvent> &events);
    void MeterRead(int meter);
    void AllMetersChanged();
    void MeterForgotten(int meter);
    void BuildContextMenu();

    TForm1 *f_;
    MeterFreshness freshness_;
    WatchRuleEvaluator rules_;
    WatchRuleSet ruleSet_;                 // the rules file as last read or saved
    QString rulesPath_;
    QString rulesProblem_;                 // why the rules file was not taken ("" when it was)
    uint32_t rulesFactory_ = 0;            // whose rules the evaluator holds
    QElapsedTimer clock_;                  // the tool's monotonic time
    std::unique_ptr<MqttPublisher> broker_;
    QString brokerText_;
    QString brokerProblem_;                // why no broker could be started at all
    qint64 watchToldAtMs_ = 0;             // when LbStebejimas's message was shown
    uint32_t statusFactory_ = 0;           // the converter whose status was published, and as what
    bool statusOnline_ = false;
    uint32_t stateFactory_ = 0;            // the converter whose link state was published, and which
    int stateSaid_ = -1;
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
    std::array<RowKey, MaxMeters> shown_{};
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
