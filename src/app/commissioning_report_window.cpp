// "Ataskaita…" from the window: the dialog on the converter of the window's link. On opening it
// reads the converter's clock and M-Bus counters once more (and the values, when no cycle runs),
// so that the report says how the converter stands now rather than when a page was last open.

#include "app/commissioning_report_dialog.h"
#include "app/diagnostics_view.h"
#include "app/main_window.h"
#include "app/values_watch.h"
#include "core/audit_log.h"
#include "core/device_time.h"
#include "session/clock_controller.h"
#include "session/current_values_controller.h"
#include "session/diagnostics_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

namespace {

// The clock as read while the dialog is open, and when.
struct ClockReading {
    // A negative value means no clock reading has arrived since the dialog opened, and the make
    // callback then passes no converter clock to the report.
    qint64 seconds = -1;
    // The link epoch at the moment of the reading. A reading taken on an earlier link is never
    // used for the current one.
    int epoch = -1;
    // Started when the reading arrives. The make callback adds its whole elapsed seconds: a
    // reading of 1000 followed 2500 ms later by "make" gives 1002.
    QElapsedTimer since;
};

} // namespace

// Gathers one CommissioningFacts from the converter's read profile, the values watch, the
// diagnostics epoch and today's audit log, then hands them to CommissioningReport. An empty
// converterClock means the report has no clock read in this dialog.
ReportDocument TForm1::MakeCommissioningReport(const QString &technician, const QString &note,
                                               const std::optional<ConverterProfile> &profile, const QString &profileName,
                                               std::optional<qint64> converterClock) const
{
    const ConverterProfile read = Keitiklis->AsRead();
    CommissioningFacts facts;
    facts.madeAt = CurrentWallClock();
    facts.technician = technician;
    facts.note = note;
    facts.program = QStringLiteral("mv3konfig %1").arg(QCoreApplication::applicationVersion()).trimmed();
    facts.link = Keitiklis->Link().LinkTextWithUnit();
    facts.converterClock = converterClock;
    // The clock counts as showing no date whenever the clock controller holds a non-empty refused
    // value.
    facts.clockNoDate = !Keitiklis->Clock()->RefusedValue().isEmpty();
    facts.profile = profile;
    facts.profileName = profileName;
    // A pointer to the watch's own freshness record, so the facts are only good while Watch lives.
    facts.freshness = &Watch->Freshness();
    facts.nowMs = Watch->NowMs();
    facts.rulesProblem = Watch->RulesProblem();
    // Rules are looked up only by a read factory number; without an identity they stay default.
    if (read.identity)
        facts.rules = Watch->RulesOf(read.identity->factoryNumber);
    // Counters count as read only when the diagnostics epoch is set and equals the current link
    // epoch, so counters from an earlier link are reported as unread.
    facts.countersRead = Diagnostics->CountersEpoch >= 0 && Diagnostics->CountersEpoch == Keitiklis->LinkEpoch();
    // Audit records from the start of today's local date.
    const AuditLog::ReadResult audit = AuditLog().Read(QDate::currentDate().startOfDay());
    facts.audit = audit.records;
    facts.auditProblem = audit.error;
    return CommissioningReport(Keitiklis->Data(), read, facts);
}

// Returns an empty string when nothing is missing. Otherwise it returns one sentence naming each
// unread part, which the dialog shows as its hint.
QString TForm1::CommissioningReportUnread() const
{
    const ConverterProfile read = Keitiklis->AsRead();
    QStringList unread;
    // The configuration is unread if either the identity or the meter list is missing.
    if (!read.identity || !read.meters)
        unread << tr("keitiklio konfigūracija šiuo ryšiu");
    if (!(Diagnostics->CountersEpoch >= 0 && Diagnostics->CountersEpoch == Keitiklis->LinkEpoch()))
        unread << tr("M-Bus statistika");
    bool anyValues = false;
    // The meter count is clamped into 0..MaxMeters so the freshness lookup stays in range. For
    // example, -3 becomes 0, and the values are then not listed at all. The loop stops at the
    // first answered meter.
    const int count = std::clamp<int>(Data().SkaitikliuKiekis, 0, MaxMeters);
    for (int i = 0; i < count && !anyValues; ++i)
        anyValues = Watch->Freshness().Answered(i);
    if (count > 0 && !anyValues)
        unread << tr("esamos reikšmės");
    if (unread.isEmpty())
        return {};
    return tr("Dar nenuskaityta: %1. Atidarius šį langą keitiklis skaitomas dar kartą; kas liks nenuskaityta, "
              "ataskaitoje taip ir bus parašyta.")
        .arg(unread.join(QStringLiteral(", ")));
}

// Builds the dialog's setup from callbacks and wires the refresh signals to its hint. If the link
// is open, it asks once for the clock, the counters and, where possible, the values. The dialog is
// parented to the window.
CommissioningReportDialog *TForm1::OpenCommissioningReport()
{
    // Shared by the make callback and the ClockRead handler, so it lives as long as either of
    // them.
    auto clock = std::make_shared<ClockReading>();
    CommissioningReportDialog::Setup setup;
    setup.technician = Settings.ReportTechnician;
    setup.note = Settings.ReportNote;
    setup.make = [this, clock](const QString &technician, const QString &note, const std::optional<ConverterProfile> &profile,
                               const QString &profileName) {
        std::optional<qint64> now;
        // The clock is used only if it was read while this dialog was open, on the same link
        // epoch.
        if (clock->seconds >= 0 && clock->epoch == Keitiklis->LinkEpoch())
            now = clock->seconds + clock->since.elapsed() / 1000;
        return MakeCommissioningReport(technician, note, profile, profileName, now);
    };
    setup.remember = [this](const QString &technician, const QString &note) {
        QString error;
        if (!Settings.SaveReportSigner(technician, note, &error))
            ShowStatus(tr("Techniko vardas ir pastaba neišsaugoti: %1").arg(error), Severity::Warning);
    };
    setup.askFile = [this](const FileQuestion &question) { return AskFileName(question, this); };
    const ConverterProfile read = Keitiklis->AsRead();
    // With no identity read, the file name uses factory number 0.
    setup.suggestedName = ReportFileName(read.identity ? read.identity->factoryNumber : 0, QDate::currentDate());
    setup.unread = [this] { return CommissioningReportUnread(); };
    auto *dialog = new CommissioningReportDialog(setup, this);
    // The hint follows the reads asked for below (the counters once the page has noted them).
    connect(Keitiklis->Diagnostics(), &DiagnosticsController::CountersRead, dialog, &CommissioningReportDialog::ShowUnread,
            Qt::QueuedConnection);
    connect(Keitiklis->Values(), &CurrentValuesController::CycleEnded, dialog, &CommissioningReportDialog::ShowUnread);
    connect(Keitiklis, &Converter::ReadBackFinished, dialog, &CommissioningReportDialog::ShowUnread);
    // Read once more now; the dialog is the connections' context, so they go with it.
    connect(Keitiklis->Clock(), &ClockController::ClockRead, dialog, [this, clock](qint64 seconds) {
        clock->seconds = seconds;
        clock->epoch = Keitiklis->LinkEpoch();
        clock->since.start();
    });
    // On a closed link nothing is asked for, and the hint keeps listing what is unread.
    if (Keitiklis->IsOpen()) {
        Keitiklis->Clock()->NuskaitytiLaika();
        Keitiklis->Diagnostics()->Poll();
        // Values are requested only when no cycle is running and meters exist. A running cycle's
        // CycleEnded refreshes the hint anyway.
        if (!Data().EsamuApklausaVyksta && Data().SkaitikliuKiekis > 0)
            Keitiklis->Values()->NuskaitytiEsamas();
    }
    return dialog;
}
