#pragma once
// The work on one converter, as every mv3ctl command does it: the link opened, the converter's
// data and the session's controllers on it, the command's own steps, and one outcome. A link that
// cannot open or breaks, and a converter that stays silent past the job's deadline, end the job
// failed with the reason; a stop ends it with what it did.

#include "ctl/converter_link.h"
#include "ctl/fleet_runner.h"
#include "session/converter_data.h"
#include "session/write_verdict.h"

#include <QTimer>
#include <memory>

class LinkedJob : public ConverterJob {
    Q_OBJECT
public:
    LinkedJob(const ConverterLinkOptions &options, QString name, QObject *parent = nullptr);

    void Start() final;
    void Stop() override;

protected:
    // The link is open: the command's steps begin.
    virtual void Begin() = 0;
    // A stop (stopped), the deadline or a broken link came before the steps ended: what to report
    // (by default the job stopped, or failed with `why`).
    virtual JobOutcome Interrupted(const QString &why, bool stopped);

    ConverterSession *Session() const { return link_->Session(); }
    ConverterLink *Link() const { return link_.get(); }
    ConverterData &Data() { return data_; }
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
    bool identityRead_ = false;

private:
    QString name_;
    std::unique_ptr<ConverterLink> link_;
    ConverterData data_;
    QTimer deadline_;
    bool ended_ = false;
};
