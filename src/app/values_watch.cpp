// The values page's watch: each row's age and freshness (stale, no data, not yet read), the
// watch rules of the converter on the link (the row marked, a traffic log line, the status line,
// the broker told), and --mqtt: readings, rule changes and the converter's status published.

#include "app/values_watch.h"
#include "app/values_log_bar.h"

#include "app/main_window.h"
#include "core/device_time.h"
#include "core/meter_address.h"
#include "core/value_text.h"
#include "session/clock_controller.h"
#include "session/current_values_controller.h"
#include "widgets/elided_label.h"
#include "widgets/string_grid.h"
#include "widgets/wheel_focus.h"
#ifdef MV3_WITH_MQTT
#include "publish/mqtt_publisher.h"
#endif

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Light tints, dark text on them in either palette (the grid picks the text colour).
const QColor kStaleTint(204, 218, 242);
const QColor kBrokenTint(255, 196, 196);
constexpr int kAgeColumnWidth = 92;

// The step the age text changes by: a row is redrawn only when it moves on.
qint64 AgeStep(std::optional<qint64> age)
{
    // An unknown age gives 0, which no known age reaches: 60 s to 3599 s give 1 to 59, shorter
    // ages give negative steps, and longer ones give steps above 100000.
    if (!age)
        return 0;
    const qint64 s = *age;
    // More than a minute ahead of the converter's clock is one step (-2), and anything within a
    // minute either way is another (-1), so seconds ticking by redraw nothing.
    if (s < -60)
        return -2;
    if (s < 60)
        return -1;
    // Whole minutes: 90 s gives 1 and 3599 s gives 59, so the row is redrawn once a minute.
    if (s < 3600)
        return s / 60;
    // Whole hours, offset by 100000 so an hour step can never equal a minute step: 4000 s gives
    // 100001, and 47 h gives 100047.
    if (s < 48 * 3600)
        return 100000 + s / 3600;
    // Whole days past two days, offset again: 3 days (259200 s) gives 200003.
    return 200000 + s / 86400;
}

} // namespace

ValuesWatch::~ValuesWatch() = default;

// Every freshness time, retry time and message age in this class is on this scale, so ClockMs must
// be set before the first reading arrives if a test replaces the clock.
qint64 ValuesWatch::NowMs() const
{
    return ClockMs ? ClockMs() : clock_.elapsed();
}

ValuesWatch::ValuesWatch(TForm1 *form, const TFormOptions &options) : QObject(form), f_(form)
{
    // Started first, because TellWatch below already stamps messages with NowMs.
    clock_.start();
    // This path is used for loading here and for the reload and save in SaveRulesFor.
    rulesPath_ = options.watchRulesPath.isEmpty() ? DefaultWatchRulesPath() : options.watchRulesPath;
    QWidget *StatusLine = f_->StatusLine;
    TAdvStringGrid *GridEsamos = f_->GridEsamos;

    // The status line: the last rule broken or kept again, and the broker's state.
    auto *status = qobject_cast<QHBoxLayout *>(StatusLine->layout());
    // Both labels stay hidden until there is a rule message or a broker to report on.
    LbStebejimas = new TElidedLabel(StatusLine);
    LbStebejimas->setObjectName(QStringLiteral("LbStebejimas"));
    LbStebejimas->hide();
    LbStebejimas->SetMaxLines(2);
    LbBrokeris = new TElidedLabel(StatusLine);
    LbBrokeris->setObjectName(QStringLiteral("LbBrokeris"));
    LbBrokeris->hide();
    if (status) {
        // Inserted before the line's last item, and std::max keeps the index at 0 on an empty
        // layout; the rule label gets 3 shares of the spare width and the broker label 2.
        status->insertWidget(std::max(0, status->count() - 1), LbStebejimas, 3);
        // A share of the line of its own: an elided label ignores its text's width, and with no
        // stretch it got none and said nothing.
        status->insertWidget(std::max(0, status->count() - 1), LbBrokeris, 2);
    }

    GridEsamos->SetNoteColumn(kAgeColumnWidth, tr("Duomenų amžius"));
    // Only row headers of meter rows get a hint, because row 0 is the caption row.
    GridEsamos->OnGetCellHint = [this](QObject *, int col, int row, QString &hint) {
        if (col == 0 && row > 0)
            hint = RowHeaderHint(row);
    };
    Converter *converter = f_->Keitiklis;
    connect(converter->Values(), &CurrentValuesController::MeterRead, this, &ValuesWatch::MeterRead);
    connect(converter->Values(), &CurrentValuesController::AllMetersChanged, this, &ValuesWatch::AllMetersChanged);
    connect(converter->Values(), &CurrentValuesController::MeterForgotten, this, &ValuesWatch::MeterForgotten);
    // The converter's clock reading is paired with the local monotonic time, so reading ages can
    // be worked out later on the converter's clock.
    connect(converter->Clock(), &ClockController::ClockRead, this,
            [this](qint64 seconds) { freshness_.ClockRead(seconds, NowMs()); });
    // Rows are only redrawn while the values tab is showing, and switching back to it brings them
    // up to date.
    connect(f_->PgMain, &QTabWidget::currentChanged, this, [this] {
        if (f_->PgMain->currentWidget() == f_->TabEsamos)
            ShowRows(false);
    });
    BuildContextMenu();

    QString error;
    QStringList skipped;
    // When loading fails, the rule set stays empty and the reason is kept. Rules skipped in a file
    // that did load are only a warning, and the rest are used.
    if (!LoadWatchRules(rulesPath_, &ruleSet_, &error, &skipped)) {
        rulesProblem_ = error;
        TellWatch(tr("Stebėjimo taisyklės neįkeltos: %1").arg(error), Severity::Problem);
    } else if (!skipped.isEmpty())
        TellWatch(tr("Dalis stebėjimo taisyklių praleista: %1").arg(skipped.join(QStringLiteral("; "))), Severity::Warning);

    // MQTT starts only when a broker was given in the options.
    if (!options.mqttBroker.isEmpty())
        StartBroker(options.mqttBroker, options.mqtt);
    // Forced, so every row gets its look even if nothing is known yet.
    ShowRows(true);
}

// mqtt is taken by value so ParseMqttBroker can fill in its fields from the broker text.
void ValuesWatch::StartBroker(const QString &broker, MqttOptions mqtt)
{
#ifdef MV3_WITH_MQTT
    // An empty returned text means the broker text parsed; otherwise it is the reason, and no
    // publisher is made.
    if (const QString bad = ParseMqttBroker(broker, &mqtt); !bad.isEmpty()) {
        brokerProblem_ = bad;
    } else {
        // A broker being connected to at the close gets a moment only: the window is going.
        mqtt.flushWaitMs = 1000;
        broker_ = std::make_unique<MqttPublisher>(mqtt);
        QString why;
        if (broker_->Start(&why)) {
            // One keeper for the window: the log bar's, whose cycle end publishes too.
            f_->LogBar->Keeper().SetPublisher(broker_.get());
            connect(broker_.get(), &MqttPublisher::ConnectionChanged, this, [this] { ShowBrokerState(); });
            connect(broker_.get(), &MqttPublisher::ProblemChanged, this, [this] { ShowBrokerState(); });
        } else {
            // When Start fails, the publisher is dropped, so ShowBrokerState falls through to the
            // "not working" text with the reason returned by Start.
            broker_.reset();
            brokerProblem_ = why;
        }
    }
    // Set on every path: ShowBrokerState says nothing while this is empty, so a broker option
    // always makes the label speak.
    brokerText_ = broker;
#else
    Q_UNUSED(mqtt)
    brokerProblem_ = tr("programa sukurta be MQTT (libmosquitto)");
    brokerText_ = broker;
#endif
    // The label is shown whether or not the start worked, so a problem is visible too.
    LbBrokeris->show();
    ShowBrokerState();
}

// Publishes the last converter as offline, then detaches the publisher from the log bar's keeper
// before stopping and resetting it, so the keeper is not left with it.
void ValuesWatch::Stop()
{
#ifdef MV3_WITH_MQTT
    if (broker_) {
        if (statusFactory_ != 0)
            broker_->PublishConverterStatus(statusFactory_, false);
        f_->LogBar->Keeper().SetPublisher(nullptr);
        broker_->Stop();
        broker_.reset();
    }
#endif
}

// There are three states: connected (Good), a publisher still connecting (Warning, or Problem when
// it reports a reason), and no publisher (Problem, with the stored reason).
void ValuesWatch::ShowBrokerState()
{
    if (!LbBrokeris || brokerText_.isEmpty())
        return;
    QString text;
    bool problem = true;
    Severity severity = Severity::Problem;
#ifdef MV3_WITH_MQTT
    if (broker_ && broker_->Connected()) {
        text = tr("MQTT: prisijungta prie %1").arg(brokerText_);
        problem = false;
        severity = Severity::Good;
    } else if (broker_) {
        const QString why = broker_->Problem();
        text = why.isEmpty() ? tr("MQTT: jungiamasi prie %1").arg(brokerText_)
                             : tr("MQTT: jungiamasi prie %1 (%2)").arg(brokerText_, why);
        severity = why.isEmpty() ? Severity::Warning : Severity::Problem;
    } else
#endif
    {
        text = tr("MQTT neveikia: %1").arg(brokerProblem_);
    }
    LbBrokeris->SetSeverity(severity);
    // The severity is set on every call, but the text and tip are only rewritten when the text
    // changed, because Tick calls this every time.
    if (LbBrokeris->FullText() == text)
        return;
    LbBrokeris->SetFullText(text);
    // The reason and what to do are cut on a narrow line: the tip holds them whole.
    LbBrokeris->setToolTip(problem ? text + QStringLiteral("\n\n")
                                         + tr("Rodmenys skelbiami, kai brokeris pasiekiamas; kol jo nėra, laukia tik "
                                              "naujausias kiekvienos temos pranešimas, o apklausa nesustoja.")
                                   : tr("Rodmenys, taisyklių pažeidimai ir keitiklio būsena skelbiami šiam brokeriui."));
}

// The stamp lets Tick hide the message after TForm1::StatusProblemMs or StatusNewsMs.
void ValuesWatch::TellWatch(const QString &text, Severity severity)
{
    LbStebejimas->SetFullText(text);
    LbStebejimas->SetSeverity(severity);
    LbStebejimas->show();
    watchToldAtMs_ = NowMs();
}

// For each event, the main window notes the change and the label shows it (so only the last
// event's text stays). The broker gets the meter's whole current set of broken rules, not just
// this one, and the row is redrawn.
void ValuesWatch::TellRuleEvents(const QList<WatchRuleEvent> &events)
{
    for (const WatchRuleEvent &event : events) {
        f_->NoteRuleChange(event.text, event.broken);
        const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        // Good news reads as such, even while other rules stay broken (their rows say so).
        TellWatch(event.broken ? tr("%1 Taisyklė pažeista: %2").arg(time, event.text)
                               : tr("%1 Taisyklės vėl laikomasi: %2").arg(time, event.text),
                  event.broken ? Severity::Problem : Severity::Good);
#ifdef MV3_WITH_MQTT
        if (broker_ && rulesFactory_ != 0)
            broker_->PublishRules(rulesFactory_, event.meter, rules_.BrokenIds(event.meter),
                                  rules_.BrokenText(event.meter, f_->Data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
#endif
        // Not forced: the row key includes the broken flag, so a change of state redraws the row.
        ShowRow(event.meter, false);
    }
}

// Called periodically. It follows the converter by factory number, evaluates the rules, keeps the
// broker's status and link state current, refreshes the visible rows and expires old rule
// messages.
void ValuesWatch::Tick()
{
    const ConverterData &data = f_->Data();
    const uint32_t GamyklinisNumeris = data.GamyklinisNumeris;
    // The rules follow the converter on the link, by its factory number.
    if (GamyklinisNumeris != rulesFactory_) {
        // A different factory number (including 0) means a different converter, so its rule states
        // start afresh under that number's rules.
        rules_.Reset();
        rulesFactory_ = GamyklinisNumeris;
        rules_.SetRules(ruleSet_.value(GamyklinisNumeris), data);
    }
    if (!rules_.Rules().isEmpty())
        TellRuleEvents(rules_.Evaluate(f_->Data(), freshness_));
#ifdef MV3_WITH_MQTT
    if (broker_) {
        // The converter's status: online while it answers, under its factory number.
        const bool online = f_->ConverterAnswering() && GamyklinisNumeris != 0;
        // Published only on change. For example, if converter 1234 is online and the link moves to
        // 5678, 1234 is first published offline and then 5678's status is published.
        if (statusFactory_ != GamyklinisNumeris || statusOnline_ != online) {
            if (statusFactory_ != 0 && statusFactory_ != GamyklinisNumeris)
                broker_->PublishConverterStatus(statusFactory_, false);
            if (GamyklinisNumeris != 0)
                broker_->PublishConverterStatus(GamyklinisNumeris, online);
            statusFactory_ = GamyklinisNumeris;
            statusOnline_ = online;
        }
        const LinkState state = f_->Keitiklis->Status().state;
        // The link state is published once per change of state or converter, and never for factory
        // number 0.
        if (GamyklinisNumeris != 0 && (stateFactory_ != GamyklinisNumeris || stateSaid_ != int(state))) {
            broker_->PublishConverterState(GamyklinisNumeris, LinkStateWord(state), LinkStateText(state));
            stateFactory_ = GamyklinisNumeris;
            stateSaid_ = int(state);
        }
        ShowBrokerState();
    }
#endif
    if (f_->PgMain->currentWidget() == f_->TabEsamos)
        ShowRows(false);
    // The last rule message goes once it is old news; a rule still broken stays on its row.
    if (LbStebejimas->isVisibleTo(f_)) {
        // Problems and warnings stay for TForm1::StatusProblemMs, and other news for StatusNewsMs,
        // counted from the TellWatch stamp.
        const Severity severity = LbStebejimas->CurrentSeverity();
        const bool serious = severity == Severity::Problem || severity == Severity::Warning;
        if (NowMs() - watchToldAtMs_ >= (serious ? TForm1::StatusProblemMs : TForm1::StatusNewsMs)) {
            LbStebejimas->SetFullText(QString());
            LbStebejimas->SetSeverity(Severity::None);
            LbStebejimas->hide();
        }
    }
}

void ValuesWatch::MeterRead(int meter)
{
    // Meter numbers come from the controller's signal and index a fixed array of MaxMeters
    // entries.
    if (meter < 0 || meter >= MaxMeters)
        return;
    const SkaitiklioReiksmes &m = f_->Data().SkaitikliuReiksmes[size_t(meter)];
    // The converter's reading time is passed only for a valid block; an invalid one passes 0 and
    // counts as an answer without data.
    freshness_.MeterAnswered(meter, m.Galioja, m.Galioja ? m.NuskaitymoSekundes : 0,
                                   NowMs());
    ShowRow(meter, false);
}

// Another meter list: what was known about every row and every rule state no longer applies, so
// all rows are forced.
void ValuesWatch::AllMetersChanged()
{
    freshness_.Reset();
    rules_.Reset();
    ShowRows(true);
}

void ValuesWatch::MeterForgotten(int meter)
{
    if (meter < 0 || meter >= MaxMeters)
        return;
    freshness_.ForgetMeter(meter);
    // What the meter that left broke is not the new one's; the broker's rule message of the row
    // is cleared with it.
    const bool wasBroken = rules_.Broken(meter);
    rules_.ForgetMeter(meter);
#ifdef MV3_WITH_MQTT
    // Empty ids and texts publish the meter's rules as kept.
    if (wasBroken && broker_ && rulesFactory_ != 0)
        broker_->PublishRules(rulesFactory_, meter, {}, {});
#else
    Q_UNUSED(wasBroken)
#endif
    ShowRow(meter, true);
}

void ValuesWatch::ShowRows(bool force)
{
    // SkaitikliuKiekis is clamped so a bad count cannot run past the MaxMeters-sized arrays.
    const int count = std::clamp<int>(f_->Data().SkaitikliuKiekis, 0, MaxMeters);
    // Forcing clears every row's remembered key before the rows are walked.
    if (force)
        shown_.fill({});
    for (int i = 0; i < count; ++i)
        ShowRow(i, false);
}

void ValuesWatch::ShowRow(int meter, bool force)
{
    // Grid row 0 holds the captions, so meter i is row i + 1.
    const int row = meter + 1;
    const ConverterData &d = f_->Data();
    // Rows the grid does not have yet, or meters beyond the current count, are skipped.
    if (meter < 0 || meter >= MaxMeters || row >= f_->GridEsamos->RowCount() || meter >= d.SkaitikliuKiekis)
        return;
    // The expected interval between one meter's readings, derived from the poll period, the pause
    // and the meter count. Freshness judges staleness against it.
    const int interval = MeterReadInterval(d.ApklausosPeriodas, d.ApklausuPauze, d.SkaitikliuKiekis);
    const MeterFreshnessInfo info = freshness_.Meter(meter, interval, NowMs());
    const bool broken = rules_.Broken(meter);
    // The key holds the age step, not the age, so 61 s and 119 s (both step 1) draw once, while a
    // change of state, of broken flag or of age being known redraws.
    const RowKey key{true, info.state, AgeStep(info.ageSeconds), info.ageSeconds.has_value(), broken};
    if (!force && shown_[size_t(meter)] == key)
        return;
    shown_[size_t(meter)] = key;

    TAdvStringGrid::RowLook look;
    QStringList tip;
    // The age text always fills the note column; the switch below adds placeholders, tints and tip
    // lines.
    look.note = ReadingAgeText(info.ageSeconds);
    const QString clockUnknown = tr("Keitiklio laikrodis dar nenuskaitytas, todėl duomenų amžius nežinomas "
                                    "(laikrodis nuskaitomas su konfigūracija ir konfigūravimo puslapyje).");
    switch (info.state) {
    case MeterState::NotRead:
        look.placeholderCol = 1;
        look.placeholder = tr("dar nenuskaityta");
        tip << tr("Šio skaitiklio reikšmės iš keitiklio dar nenuskaitytos.");
        break;
    case MeterState::NoData:
        look.placeholderCol = 1;
        look.placeholder = tr("nėra duomenų");
        tip << tr("Keitiklis šio skaitiklio reikšmių neturi: paskutinis nuskaitytas blokas buvo be duomenų.");
        if (info.ageSeconds)
            tip << tr("Paskutinis rodmuo su duomenimis: %1.").arg(ReadingAgeText(info.ageSeconds));
        break;
    case MeterState::Fresh:
        if (info.ageSeconds)
            tip << tr("Nuskaityta %1 pagal keitiklio laikrodį.").arg(ReadingAgeText(info.ageSeconds));
        else
            tip << clockUnknown;
        break;
    // A stale row is tinted and its note emphasised; the word "pasenę" only fills the note when no
    // age text is known.
    case MeterState::Stale:
        look.tint = kStaleTint;
        look.noteStrong = true;
        if (look.note.isEmpty())
            look.note = tr("pasenę");
        tip << tr("Pasenę duomenys: keitiklis šio skaitiklio nenuskaitė iš naujo ilgiau nei %1 apklausos periodus "
                  "(%2 be naujo rodmens, periodas %3).")
                   .arg(MeterFreshness::StalePeriods)
                   .arg(DurationText(info.silentSeconds.value_or(0)), DurationText(interval));
        if (!info.ageSeconds)
            tip << clockUnknown;
        break;
    }
    // Applied after the stale tint, so a row that breaks a rule shows the broken tint even while
    // it is stale.
    if (broken) {
        look.tint = kBrokenTint;
        look.noteStrong = true;
        tip << tr("Pažeistos stebėjimo taisyklės:") + QLatin1Char('\n') + rules_.BrokenText(meter, d);
    }
    look.toolTip = tip.join(QLatin1Char('\n'));
    f_->GridEsamos->SetRowLook(row, look);
}

QString ValuesWatch::RowHeaderHint(int row) const
{
    // The inverse of ShowRow's mapping. Rows beyond the clamped meter count get no hint.
    const int meter = row - 1;
    const ConverterData &d = f_->Data();
    if (meter < 0 || meter >= std::clamp<int>(d.SkaitikliuKiekis, 0, MaxMeters))
        return {};
    return tr("Skaitiklis Nr. %1: indeksas sąraše %2, serijinis numeris %3")
        .arg(row)
        .arg(d.SkaitikliuIndeksai[size_t(meter)])
        .arg(SerialText(d.SkaitikliuAdresai[size_t(meter)]));
}

// The rules action goes on the grid's own actions and on every menu that already holds
// AcKopijuotiEsamas, and it runs under the main window's Guarded wrapper.
void ValuesWatch::BuildContextMenu()
{
    AcStebejimoTaisykles = new QAction(tr("Stebėjimo taisyklės…"), this);
    AcStebejimoTaisykles->setObjectName(QStringLiteral("AcStebejimoTaisykles"));
    AcStebejimoTaisykles->setToolTip(tr("Kada pažymėti skaitiklį: nėra naujų rodmenų N apklausos periodų, "
                                        "reikšmė už nurodytų ribų"));
    connect(AcStebejimoTaisykles, &QAction::triggered, this, [this] { f_->Guarded([&] { ShowRules(); }); });
    // After the trends and the log's export, in the same group; the menu button's "Esamos
    // reikšmės" holds the same.
    f_->GridEsamos->addAction(AcStebejimoTaisykles);
    for (QObject *holder : f_->AcKopijuotiEsamas->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(holder))
            menu->addAction(AcStebejimoTaisykles);
    }
}

void ValuesWatch::ShowRules()
{
    // Rules are stored per factory number, so without one there is nothing to attach them to.
    const uint32_t factory = f_->Data().GamyklinisNumeris;
    if (factory == 0) {
        f_->ShowError(tr("Stebėjimo taisyklės priskiriamos keitikliui pagal jo gamyklinį numerį, o jis dar nenuskaitytas."),
                  tr("Prisijunkite prie keitiklio ir palaukite, kol bus nuskaityta jo konfigūracija."));
        return;
    }
    // The dialog opens non-modally and deletes itself on close.
    auto *dialog = new TWatchRulesDialog(factory, ruleSet_.value(factory), f_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The factory number is captured at opening, so the rules are saved for the converter they
    // were shown for even if the link has moved on meanwhile.
    connect(dialog, &QDialog::accepted, this, [this, dialog, factory] {
        f_->Guarded([&] { SaveRulesFor(factory, dialog->Taken()); });
    });
    dialog->open();
}

void ValuesWatch::SaveRulesFor(uint32_t factory, const QList<WatchRule> &rules)
{
    // Read again first: another window may have saved its converters' rules meanwhile, and a file
    // that is not ours is not written over.
    WatchRuleSet set;
    QString error;
    // Any read error, including a file this code cannot parse, stops the save before the file is
    // written.
    if (!LoadWatchRules(rulesPath_, &set, &error)) {
        f_->ShowError(tr("Stebėjimo taisyklės neišsaugotos"), error);
        return;
    }
    // An empty rule list removes the converter's entry instead of storing an empty one.
    if (rules.isEmpty())
        set.remove(factory);
    else
        set.insert(factory, rules);
    if (!SaveWatchRules(rulesPath_, set, &error)) {
        f_->ShowError(tr("Stebėjimo taisyklės neišsaugotos"), error);
        return;
    }
    // The in-memory set is only replaced once the file was written.
    ruleSet_ = set;
    rulesProblem_.clear();
    // Only the converter on the link has its rules applied at once. The events from SetRules and
    // then a fresh evaluation are both reported.
    if (factory == rulesFactory_) {
        TellRuleEvents(rules_.SetRules(rules, f_->Data()));
        TellRuleEvents(rules_.Evaluate(f_->Data(), freshness_));
    }
    TellWatch(tr("Stebėjimo taisyklės išsaugotos: %1 (%2)")
                  .arg(rules.size())
                  .arg(QDir::toNativeSeparators(rulesPath_)),
              Severity::Good);
}

// ---- The dialog ----

namespace {

// The dialog's column order; RcCount is the number of columns.
enum RuleColumn { RcKind, RcPeriods, RcValue, RcMin, RcMax, RcMeters, RcCount };

QString BoundText(const std::optional<double> &bound)
{
    // Up to 10 significant digits, and an empty text for no bound, which Rules reads back as none.
    return bound ? QString::number(*bound, 'g', 10) : QString();
}

} // namespace

// Empty text is accepted and leaves the list empty, which the dialog's intro describes as all
// meters. For example, "5, 3-4;3" gives 3, 4, 5, while "0", "3-1", "1-2-3" and "-5" (empty first
// end) all fail.
bool ParseMeterNumbers(const QString &text, QList<int> *meters)
{
    meters->clear();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    // Commas, semicolons and whitespace in any mix and number separate the parts.
    for (const QString &part : trimmed.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(QLatin1Char('-'));
        bool okA = false, okB = true;
        const int a = ends.value(0).toInt(&okA);
        // A single number is a range of one: "7" gives a = b = 7.
        const int b = ends.size() == 2 ? ends.value(1).toInt(&okB) : a;
        if (ends.size() > 2 || !okA || !okB || a < 1 || b > MaxMeters || a > b)
            return false;
        // A meter already listed is not added again, so overlapping ranges give no duplicates.
        for (int m = a; m <= b; ++m) {
            if (!meters->contains(m))
                *meters << m;
        }
    }
    std::sort(meters->begin(), meters->end());
    return true;
}

// The inverse of ParseMeterNumbers: runs of consecutive numbers are joined, so 1, 3, 4, 5 gives
// "1, 3-5".
QString MeterNumbersText(const QList<int> &meters)
{
    QStringList parts;
    for (qsizetype i = 0; i < meters.size();) {
        qsizetype j = i;
        // Extends the run while the next number is exactly one more than the current one.
        while (j + 1 < meters.size() && meters[j + 1] == meters[j] + 1)
            ++j;
        parts << (j > i ? QStringLiteral("%1-%2").arg(meters[i]).arg(meters[j]) : QString::number(meters[i]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

TWatchRulesDialog::TWatchRulesDialog(uint32_t factory, const QList<WatchRule> &rules, QWidget *parent)
    : QDialog(parent), table_(new QTableWidget(0, RcCount, this)), problem_(new QLabel(this))
{
    setObjectName(QStringLiteral("StebejimoTaisykles"));
    setWindowTitle(tr("Stebėjimo taisyklės"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Keitiklio %1 taisyklės. Skaitikliai – eilučių numeriai, pvz. „1, 3-5“ (tuščia – "
                                "visi). Tuščia „Min“ ar „Max“ – toje pusėje ribos nėra.")
                                 .arg(factory),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    table_->setHorizontalHeaderLabels({tr("Taisyklė"), tr("Periodų"), tr("Reikšmė"), tr("Min"), tr("Max"),
                                       tr("Skaitikliai")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(table_);
    problem_->setObjectName(QStringLiteral("LbProblema"));
    problem_->setWordWrap(true);
    problem_->hide();
    layout->addWidget(problem_);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *add = buttons->addButton(tr("Pridėti"), QDialogButtonBox::ActionRole);
    add->setObjectName(QStringLiteral("BtPridetiTaisykle"));
    QPushButton *remove = buttons->addButton(tr("Pašalinti"), QDialogButtonBox::ActionRole);
    remove->setObjectName(QStringLiteral("BtPasalintiTaisykle"));
    QPushButton *save = buttons->addButton(tr("Išsaugoti"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("BtIssaugotiTaisykles"));
    buttons->addButton(tr("Atšaukti"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // A new row starts from a default-constructed rule.
    connect(add, &QPushButton::clicked, this, [this] { AddRule(WatchRule{}); });
    // Removes the current row; nothing happens when no row is current.
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = table_->currentRow();
        if (row >= 0)
            table_->removeRow(row);
    });
    // Goes to this class's accept, which checks the rows before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &TWatchRulesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (const WatchRule &rule : rules)
        AddRule(rule);
    resize(800, 320);
}

// Each row is a set of editor widgets in cells, read back by Rules in the column order of
// RuleColumn.
void TWatchRulesDialog::AddRule(const WatchRule &rule)
{
    const int row = table_->rowCount();
    table_->insertRow(row);
    auto *kind = new QComboBox(table_);
    TakeWheelOnlyWithFocus(kind);
    kind->addItems({tr("Nėra naujų rodmenų"), tr("Reikšmė už ribų")});
    // Silent maps to the first choice and every other kind to the second; Rules reads the index
    // back the same way.
    kind->setCurrentIndex(rule.kind == WatchRule::Kind::Silent ? 0 : 1);
    auto *periods = new QSpinBox(table_);
    TakeWheelOnlyWithFocus(periods);
    // The spin box cannot hold a value outside 1 to 1000, so a stored period outside that range
    // shows clamped.
    periods->setRange(1, 1000);
    periods->setValue(rule.periods);
    periods->setSuffix(tr(" per."));
    auto *value = new QComboBox(table_);
    TakeWheelOnlyWithFocus(value);
    for (int k = 0; k < CurrentValuesPerMeter; ++k)
        value->addItem(WatchValueCaption(k));
    // An out-of-range value index from a file shows as the nearest valid value.
    value->setCurrentIndex(std::clamp(rule.value, 0, CurrentValuesPerMeter - 1));
    auto *min = new QLineEdit(BoundText(rule.min), table_);
    auto *max = new QLineEdit(BoundText(rule.max), table_);
    auto *meters = new QLineEdit(MeterNumbersText(rule.meters), table_);
    meters->setPlaceholderText(tr("visi"));
    // A "no new readings" rule only uses periods, and a range rule only uses the value and bounds;
    // the meters field is used by both.
    const auto follow = [periods, value, min, max](int item) {
        periods->setEnabled(item == 0);
        value->setEnabled(item == 1);
        min->setEnabled(item == 1);
        max->setEnabled(item == 1);
    };
    connect(kind, &QComboBox::currentIndexChanged, table_, follow);
    follow(kind->currentIndex());
    table_->setCellWidget(row, RcKind, kind);
    table_->setCellWidget(row, RcPeriods, periods);
    table_->setCellWidget(row, RcValue, value);
    table_->setCellWidget(row, RcMin, min);
    table_->setCellWidget(row, RcMax, max);
    table_->setCellWidget(row, RcMeters, meters);
    // The choices whole ("Reikšmė už ribų", not "Reikš"): a column sized to its contents while
    // the table had no row knows only its caption, and does not grow for a row added later.
    for (const auto &[col, field] : {std::pair<int, QWidget *>{RcKind, kind}, {RcPeriods, periods}, {RcValue, value}})
        table_->setColumnWidth(col, std::max({table_->columnWidth(col), field->sizeHint().width() + 2,   // the grid line
                                              table_->horizontalHeader()->sectionSizeHint(col)}));
    // The new row becomes current, so "Pašalinti" right after removes it.
    table_->setCurrentCell(row, RcKind);
}

// Reads the widgets back row by row and stops at the first bad row with a message naming it
// (counted from 1).
std::optional<QList<WatchRule>> TWatchRulesDialog::Rules(QString *error) const
{
    QList<WatchRule> rules;
    // A comma counts as the decimal point and parsing uses the C locale, so "1,5" and "1.5" both
    // give 1.5. An empty field means no bound, and infinities or NaN are refused.
    const auto bound = [](const QLineEdit *edit, std::optional<double> *out) {
        QString text = edit->text().trimmed();
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        out->reset();
        if (text.isEmpty())
            return true;
        bool ok = false;
        const double v = QLocale::c().toDouble(text, &ok);
        if (!ok || !std::isfinite(v))
            return false;
        *out = v;
        return true;
    };
    for (int row = 0; row < table_->rowCount(); ++row) {
        WatchRule rule;
        rule.kind = qobject_cast<QComboBox *>(table_->cellWidget(row, RcKind))->currentIndex() == 0
                        ? WatchRule::Kind::Silent
                        : WatchRule::Kind::Range;
        rule.periods = qobject_cast<QSpinBox *>(table_->cellWidget(row, RcPeriods))->value();
        rule.value = qobject_cast<QComboBox *>(table_->cellWidget(row, RcValue))->currentIndex();
        if (!ParseMeterNumbers(qobject_cast<QLineEdit *>(table_->cellWidget(row, RcMeters))->text(), &rule.meters)) {
            *error = tr("%1 eilutė: skaitiklių numeriai turi būti nuo 1 iki %2, pvz. „1, 3-5“").arg(row + 1).arg(MaxMeters);
            return std::nullopt;
        }
        if (rule.kind == WatchRule::Kind::Range) {
            if (!bound(qobject_cast<QLineEdit *>(table_->cellWidget(row, RcMin)), &rule.min)
                || !bound(qobject_cast<QLineEdit *>(table_->cellWidget(row, RcMax)), &rule.max)) {
                *error = tr("%1 eilutė: ribos turi būti skaičiai").arg(row + 1);
                return std::nullopt;
            }
            // Range checks beyond parsing come from CheckRangeBounds: at least one bound, and Min
            // not above Max.
            switch (CheckRangeBounds(rule)) {
            case RangeBoundsFault::None:
                break;
            case RangeBoundsFault::NoBound:
                *error = tr("%1 eilutė: nurodykite bent vieną ribą").arg(row + 1);
                return std::nullopt;
            case RangeBoundsFault::MinAboveMax:
                *error = tr("%1 eilutė: „Min“ didesnis už „Max“").arg(row + 1);
                return std::nullopt;
            }
        } else {
            // A "no new readings" rule always stores value 0, whatever the hidden value box shows.
            rule.value = 0;
        }
        // A range rule always stores 3 periods, whatever the disabled spin box shows.
        if (rule.kind == WatchRule::Kind::Range)
            rule.periods = 3;
        rules << rule;
    }
    return rules;
}

// On a bad row the error is shown in red and the dialog stays open. Only valid rules reach taken_,
// which the accepted handler then hands to SaveRulesFor.
void TWatchRulesDialog::accept()
{
    QString error;
    const auto rules = Rules(&error);
    if (!rules) {
        // Red that reads on the dialog's palette, light or dark.
        problem_->setStyleSheet(QStringLiteral("QLabel { color: %1; }")
                                    .arg(TElidedLabel::SeverityColor(Severity::Problem, palette().color(QPalette::Window),
                                                                     palette().color(QPalette::WindowText))
                                             .name()));
        problem_->setText(error);
        problem_->show();
        return;
    }
    // Set before QDialog::accept, because that call emits accepted and its handler reads Taken at
    // once.
    taken_ = *rules;
    QDialog::accept();
}
