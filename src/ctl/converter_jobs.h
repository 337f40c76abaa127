#pragma once
// The converter commands' work on one converter, each on the session's controllers as the window
// uses them.

#include "ctl/linked_job.h"
#include "session/write_verdict.h"
#include "watch/new_readings.h"
#include "watch/reading_keeper.h"
#include "watch/meter_freshness.h"
#include "watch/watch_rules.h"

#include <QFile>
#include <QTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>

class BackupStore;
struct BackupOutcome;
class ReadingLog;
class MqttPublisher;
struct ProfileWriteReport;

// Every command first reads the converter's configuration as the window does when a link opens
// (identity, settings, clock, meter list), then does its own part (LinkedJob::AfterReading).
using ReadingJob = LinkedJob;

// `mv3ctl diagnostics`: the M-Bus counters and the sequence the converter captured last (after the
// read-back, so that the converter is named by its factory number and firmware).
class DiagnosticsJob : public ReadingJob {
    Q_OBJECT
public:
    DiagnosticsJob(const ConverterLinkOptions &options, QString name, bool json);

protected:
    void AfterReading(bool whole) override;

private:
    void Report();
    bool json_;
    bool countersRead_ = false;
    int captured_ = -1;
    bool captureCut_ = false;
};

// `mv3ctl clock`: the converter's clock against the computer's; with `set` it is set to the
// computer's wall-clock time and read again to confirm, and the write goes into the audit log.
class ClockJob : public ReadingJob {
    Q_OBJECT
public:
    ClockJob(const ConverterLinkOptions &options, QString name, bool set);

protected:
    void AfterReading(bool whole) override;

private:
    void Read();
    void ClockRead(qint64 seconds);
    void NoDate(const QString &raw);
    void Audit(WriteVerdict verdict);
    bool set_;
    bool readCame_ = false;
    qint64 before_ = -1;       // the clock as read before the set
    qint64 written_ = -1;      // what was set
};

// `mv3ctl read`: the profile the window saves; `mv3ctl backup` keeps it in a store.
class ReadJob : public ReadingJob {
    Q_OBJECT
public:
    // No store: the profile is the output; else it is kept there under `name` (one store serves a
    // whole fleet).
    ReadJob(const ConverterLinkOptions &options, QString name, std::shared_ptr<BackupStore> store = {});
    // A stop while the backup is being written lets it end: the file is whole and told as kept.
    void Stop() override;

protected:
    void AfterReading(bool whole) override;

private:
    void Kept(const BackupOutcome &kept);
    std::shared_ptr<BackupStore> store_;
    bool keeping_ = false;
};

// `mv3ctl apply PROFILE [--dry-run] [--all]`: the profile written as the window's write-all writes
// it (the parts the converter does not hold as the file has them, or with all every part), the
// difference report as the output; each part's write goes into the audit log.
class ApplyJob : public ReadingJob {
    Q_OBJECT
public:
    ApplyJob(const ConverterLinkOptions &options, QString name, const ConverterProfile &profile, QString fileName,
             bool dryRun, bool everything = false);
    ~ApplyJob() override;

protected:
    void AfterReading(bool whole) override;
    JobOutcome Interrupted(const QString &why, bool stopped) override;

private:
    void Written(const ProfileWriteReport &report);
    std::unique_ptr<ConverterProfile> profile_;
    QString fileName_;
    QString lastProblem_;      // the controllers' last words on a write that went wrong
    QStringList refusals_;     // writes refused, in those words
    bool dryRun_;
    bool everything_;
    bool writing_ = false;
};

// `mv3ctl values`: the current values as the window exports them (CSV, or JSON); with a period,
// a row for each meter whose read time changed, every period until the duration is over, each
// flushed as it comes.
class ValuesJob : public ReadingJob {
    Q_OBJECT
public:
    struct Options {
        bool json = false;
        int everySeconds = 0;      // 0: one cycle
        int forSeconds = 0;        // with everySeconds: how long (0: until stopped)
        FILE *stream = nullptr;    // rows go here as they come (one converter)
        QString streamFile;        // or into this file as they come (each converter of a fleet)
        ReadingLog *log = nullptr;          // every new reading kept here too (shared by a fleet)
        MqttPublisher *publisher = nullptr; // and published (shared by a fleet)
        // Watching: the watch rules (by factory number); a rule broken or kept again goes to
        // standard error and to the publisher.
        const WatchRuleSet *rules = nullptr;
    };
    ValuesJob(const ConverterLinkOptions &options, QString name, Options values);

protected:
    void AfterReading(bool whole) override;
    JobOutcome Interrupted(const QString &why, bool stopped) override;

private:
    void Cycle();
    void CycleEnded();
    void Emit(const QByteArray &bytes);
    QByteArray Rows(bool header);
    void Keep();
    void Watch();
    Options options_;
    MeterFreshness freshness_;
    WatchRuleEvaluator rules_;
    bool cycling_ = false;
    NewReadings newReadings_;
    ReadingKeeper keeper_;
    QByteArray collected_;
    QList<int> fresh_;          // the meters with a new reading in the cycle just ended
    int stateSaid_ = -1;        // the link state last published (a LinkState)
    std::unique_ptr<QFile> file_;
    bool headerDone_ = false;
    int rows_ = 0;
    QElapsedTimer running_;
    QTimer next_;
};

// `mv3ctl search [--adopt]`: the converter searches its line; the meters found are the output,
// and with adopt the converter takes them as its list (read back to tell).
class SearchJob : public ReadingJob {
    Q_OBJECT
public:
    SearchJob(const ConverterLinkOptions &options, QString name, bool adopt);

protected:
    void AfterReading(bool whole) override;

private:
    void Poll();
    void FoundListChanged();
    void Adopted(WriteVerdict verdict);
    void Report(const QString &adoptOutcome, JobOutcome::Status status);
    bool adopt_;
    QTimer poll_;
    bool seenRunning_ = false;
    bool adopting_ = false;
    int countBefore_ = 0;
};
