#include "ctl/linked_job.h"

#include "core/audit_log.h"
#include "session/write_audit.h"

#include <QCoreApplication>
#include <cstdio>

LinkedJob::LinkedJob(const ConverterLinkOptions &options, QString name, QObject *parent)
    : ConverterJob(parent), name_(std::move(name)), link_(std::make_unique<ConverterLink>(options))
{
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (!ended_)
            Finish(Interrupted(QCoreApplication::translate("mv3ctl", "keitiklis neatsakė laiku"), false));
    });
    connect(link_.get(), &ConverterLink::Lost, this, [this](const QString &reason) {
        if (!ended_)
            Finish(Interrupted(QCoreApplication::translate("mv3ctl", "ryšys nutrūko: %1").arg(reason), false));
    });
    connect(link_.get(), &ConverterLink::Opened, this, [this](const QString &error) {
        if (ended_)
            return;
        if (!error.isEmpty()) {
            Fail(error);
            return;
        }
        Begin();
    });
}

void LinkedJob::Start()
{
    // Two minutes unless the command gives its own: far more than any command takes on a line
    // that answers, and an end for one that does not.
    if (!deadline_.isActive())
        deadline_.start(120000);
    link_->StartOpening();
}

void LinkedJob::Stop()
{
    if (!ended_)
        Finish(Interrupted(QCoreApplication::translate("mv3ctl", "sustabdyta"), true));
}

JobOutcome LinkedJob::Interrupted(const QString &why, bool stopped)
{
    JobOutcome outcome;
    outcome.status = stopped ? JobOutcome::Status::Stopped : JobOutcome::Status::Failed;
    outcome.text = why;
    return outcome;
}

void LinkedJob::Finish(JobOutcome outcome)
{
    if (ended_)
        return;
    ended_ = true;
    deadline_.stop();
    if (identityRead_) {
        outcome.factoryNumber = data_.GamyklinisNumeris;
        outcome.firmware = QString::number(data_.Versija, 'f', 2);
    }
    // Nothing more of this converter's requests reaches the job: the link closes with it.
    link_->Close();
    emit Finished(outcome);
}

void LinkedJob::Fail(const QString &why)
{
    JobOutcome outcome;
    outcome.status = JobOutcome::Status::Failed;
    outcome.text = why;
    Finish(outcome);
}

void LinkedJob::AuditWrite(const QString &group, const QString &oldValue, const QString &newValue, WriteVerdict verdict)
{
    const QString error = AppendWrite(AuditLog(), QStringLiteral("mv3ctl"), identityRead_ ? data_.GamyklinisNumeris : 0,
                                      link_->Options().LinkText(), group, oldValue, newValue, verdict);
    if (!error.isEmpty())
        std::fprintf(stderr, "mv3ctl: %s\n", qUtf8Printable(error));
}
