#pragma once
// The converter commands' work on one converter, each on the session's controllers as the window
// uses them.

#include "ctl/linked_job.h"
#include "session/converter_session.h"

#include <QTimer>
#include <functional>

class ClockController;
class DiagnosticsController;

// Waits until every request of `owner` has ended, then calls `then` (from the event loop).
class OwnerDrain : public QObject {
    Q_OBJECT
public:
    OwnerDrain(ConverterSession *session, RequestOwner owner, std::function<void()> then, QObject *parent);

private:
    ConverterSession *session_;
    RequestOwner owner_;
    std::function<void()> then_;
    QTimer poll_;
};

// `mv3ctl diagnostics`: the M-Bus counters and the sequence the converter captured last.
class DiagnosticsJob : public LinkedJob {
    Q_OBJECT
public:
    DiagnosticsJob(const ConverterLinkOptions &options, QString name, bool json);

protected:
    void Begin() override;

private:
    void Report();
    bool json_;
    DiagnosticsController *diagnostics_ = nullptr;
    bool countersRead_ = false;
    int captured_ = -1;
    bool captureCut_ = false;
};

// `mv3ctl clock`: the converter's clock against the computer's; with `set` it is set to the
// computer's wall-clock time and read again to confirm, and the write goes into the audit log.
class ClockJob : public LinkedJob {
    Q_OBJECT
public:
    ClockJob(const ConverterLinkOptions &options, QString name, bool set);

protected:
    void Begin() override;

private:
    void Read();
    void ClockRead(qint64 seconds);
    void Audit(const QString &outcome);
    bool set_;
    ClockController *clock_ = nullptr;
    bool reading_ = false;
    bool readCame_ = false;
    qint64 before_ = -1;       // the clock as read before the set
    qint64 written_ = -1;      // what was set
};
