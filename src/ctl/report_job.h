#pragma once
// `mv3ctl report`: the commissioning report of a converter. After the read every command makes,
// the converter's clock, its M-Bus counters and one cycle of its meters' values are read, and the
// report is made of all of it with the watch rules and today's writes from the audit log.

#include "ctl/converter_jobs.h"
#include "report/commissioning_report.h"

#include <functional>
#include <memory>
#include <optional>

class ReportJob : public ReadingJob {
    Q_OBJECT
public:
    struct Setup {
        QString technician;
        QString note;
        QString program;                          // "mv3ctl 1.0.0"
        std::optional<ConverterProfile> profile;  // compared with what the converter holds
        QString profileName;
        WatchRuleSet rules;
        QString rulesProblem;
        // Turns the report into the output's bytes (a PDF); empty with *error on a failure. The
        // pages need Qt Gui, which this library does not link.
        std::function<QByteArray(const ReportDocument &, QString *error)> render;
    };
    ReportJob(const ConverterLinkOptions &options, QString name, std::shared_ptr<const Setup> report);

protected:
    void AfterReading(bool whole) override;

private:
    void ReadCounters();
    void ReadValues();
    void Make();
    std::shared_ptr<const Setup> report_;
    bool whole_ = true;
    bool countersRead_ = false;
    bool clockNoDate_ = false;
    qint64 clockSeconds_ = -1;      // the converter's clock as read, at clockAtMs_
    qint64 clockAtMs_ = 0;
    QElapsedTimer running_;
    MeterFreshness freshness_;
    int stage_ = 0;
};
