#include "ctl/report_job.h"

#include "core/audit_log.h"
#include "core/device_time.h"
#include "session/clock_controller.h"
#include "session/current_values_controller.h"
#include "session/diagnostics_controller.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

ReportJob::ReportJob(const ConverterLinkOptions &options, QString name, std::shared_ptr<const Setup> report)
    : ReadingJob(options, std::move(name)), report_(std::move(report))
{
    // 250 meters' values on a slow serial line take minutes.
    SetDeadline(15 * 60 * 1000);
}

void ReportJob::AfterReading(bool whole)
{
    // A read with pieces missing still makes a report: what did not come is said unread.
    whole_ = whole;
    running_.start();
    ClockController *clock = Device()->Clock();
    connect(clock, &ClockController::ReadEnded, this, [this](bool answered) {
        if (Ended() || stage_ != 0)
            return;
        stage_ = 1;
        const ClockController *c = Device()->Clock();
        clockNoDate_ = answered && !c->RefusedValue().isEmpty();
        if (answered && c->RefusedValue().isEmpty() && c->Seconds() >= 0) {
            clockSeconds_ = c->Seconds();
            clockAtMs_ = running_.elapsed();
            freshness_.ClockRead(clockSeconds_, clockAtMs_);
        }
        ReadCounters();
    });
    clock->NuskaitytiLaika();
}

void ReportJob::ReadCounters()
{
    DiagnosticsController *diagnostics = Device()->Diagnostics();
    connect(diagnostics, &DiagnosticsController::CountersRead, this, [this] { countersRead_ = true; });
    connect(diagnostics, &DiagnosticsController::PollEnded, this, [this] {
        if (Ended() || stage_ != 1)
            return;
        stage_ = 2;
        ReadValues();
    });
    diagnostics->Poll();
}

void ReportJob::ReadValues()
{
    CurrentValuesController *values = Device()->Values();
    connect(values, &CurrentValuesController::MeterRead, this, [this](int meter) {
        if (meter < 0 || meter >= MaxMeters)
            return;
        const SkaitiklioReiksmes &m = Data().SkaitikliuReiksmes[size_t(meter)];
        freshness_.MeterAnswered(meter, m.Galioja, m.Galioja ? m.NuskaitymoSekundes : 0, running_.elapsed());
    });
    connect(values, &CurrentValuesController::CycleEnded, this, [this] {
        if (Ended() || stage_ != 2)
            return;
        stage_ = 3;
        Make();
    });
    // No list, or an empty one: nothing to read.
    if (!AsRead().meters || Data().SkaitikliuKiekis <= 0) {
        stage_ = 3;
        QTimer::singleShot(0, this, &ReportJob::Make);
        return;
    }
    values->NuskaitytiEsamas();
}

void ReportJob::Make()
{
    if (Ended())
        return;
    const ConverterData &data = Data();
    const ConverterProfile read = AsRead();
    CommissioningFacts facts;
    facts.madeAt = CurrentWallClock();
    facts.technician = report_->technician;
    facts.note = report_->note;
    facts.program = report_->program;
    facts.link = Options().LinkTextWithUnit();
    const qint64 now = running_.elapsed();
    if (clockSeconds_ >= 0)
        facts.converterClock = clockSeconds_ + (now - clockAtMs_) / 1000;
    facts.clockNoDate = clockNoDate_;
    facts.profile = report_->profile;
    facts.profileName = report_->profileName;
    facts.freshness = &freshness_;
    facts.nowMs = now;
    facts.rulesProblem = report_->rulesProblem;
    if (read.identity)
        facts.rules = report_->rules.value(data.GamyklinisNumeris);
    facts.countersRead = countersRead_;
    // Today's records only: the log of a long-used computer is long.
    const AuditLog::ReadResult audit = AuditLog().Read(QDate::currentDate().startOfDay());
    facts.audit = audit.records;
    facts.auditProblem = audit.error;
    const ReportDocument document = CommissioningReport(data, read, facts);
    QString error;
    const QByteArray bytes = report_->render ? report_->render(document, &error) : QByteArray();
    if (bytes.isEmpty()) {
        Fail(error.isEmpty() ? QCoreApplication::translate("mv3ctl", "ataskaitos sudaryti nepavyko") : error);
        return;
    }
    JobOutcome outcome;
    outcome.status = JobOutcome::Status::Done;
    outcome.text = whole_ ? QCoreApplication::translate("mv3ctl", "ataskaita sudaryta")
                          : QCoreApplication::translate("mv3ctl", "ataskaita sudaryta; konfigūracija perskaityta ne visa");
    outcome.output = bytes;
    outcome.outputSuffix = QStringLiteral(".pdf");
    Finish(outcome);
}
