#pragma once
// The work on one converter, as every mv3ctl command does it: the converter opened on its link and
// read as the window reads it when a link opens (identity, settings, clock, meter list), then the
// command's own steps, and one outcome. A link that cannot open or breaks, and a converter that
// stays silent past the job's deadline, end the job failed with the reason in words; a stop ends
// it with what it did.

#include "ctl/fleet_runner.h"
#include "ctl/link_options.h"
#include "session/converter.h"
#include "session/write_verdict.h"

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

// mv3ctl read-only (--read-only, MV3_READ_ONLY or the system-wide settings): every converter a
// job opens refuses to send a write, and each write so refused is audited as refused.
void SetCtlReadOnly(bool readOnly);
bool CtlReadOnly();

class LinkedJob : public ConverterJob {
    Q_OBJECT
public:
    LinkedJob(const ConverterLinkOptions &options, QString name, QObject *parent = nullptr);
    ~LinkedJob() override;

    void Start() final;
    void Stop() override;

    // Before Start: the work is done on this converter (a fleet window's, whose link is open or
    // opened by it) instead of one of the job's own. Its configuration, when read on the link in
    // use, is not read again; its link is left open when the job ends; its writes go into the
    // audit log by the converter's own log.
    void UseConverter(Converter *converter);
    bool Borrowed() const { return borrowed_; }

    // How long a serial converter that has not answered yet is given (one still starting up)
    // before the job says nothing answers.
    static constexpr int FirstAnswerPatienceMs = 6000;

protected:
    // The configuration has been read (whole: every piece came): the command's steps begin.
    virtual void AfterReading(bool whole) = 0;
    // A stop (stopped), the deadline or a broken link came before the steps ended: what to report
    // (by default the job stopped, or failed with `why`).
    virtual JobOutcome Interrupted(const QString &why, bool stopped);

    Converter *Device() const { return converter_; }
    const ConverterData &Data() const { return converter_->Data(); }
    const ConverterLinkOptions &Options() const { return converter_->Link(); }
    const QString &Name() const { return name_; }
    // Ends the job (once); the factory number and firmware are taken from the data when read.
    void Finish(JobOutcome outcome);
    // Ends it failed with `why`.
    void Fail(const QString &why);
    bool Ended() const { return ended_; }
    // How long the steps may take all together (the reply time-out's share of it is the link's).
    void SetDeadline(int ms) { deadline_.start(ms); }
    // One write into the user's audit log, as the window logs its own (the converter named by its
    // factory number once read); a log that cannot take it is said on standard error.
    void AuditWrite(const QString &group, const QString &oldValue, const QString &newValue, WriteVerdict verdict);
    // The converter's version and factory number have been read (the summary names them).
    bool IdentityRead() const { return identityRead_; }
    // The configuration as read, as a profile (the window's "what the converter holds").
    ConverterProfile AsRead() const { return converter_->AsRead(); }

private:
    void Attach();
    void LinkStatusChanged();
    void ReadBackFinished(bool whole);
    // Why nothing answers, in words, with the link asked and how to find the right one.
    QString NothingAnswers() const;

    QString name_;
    std::unique_ptr<Converter> own_;
    Converter *converter_ = nullptr;
    bool borrowed_ = false;
    QTimer deadline_;
    QElapsedTimer opened_;
    bool ended_ = false;
    bool reading_ = false;
    bool identityRead_ = false;
};

// A TCP or serial link's failure to open, in words ("connection refused: nothing listens at ...").
QString LinkFailureText(const ConverterLinkOptions &link, const LinkStatus &status);
