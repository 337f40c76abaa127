#pragma once
// The audit log of writes: every write the window or mv3ctl makes to a converter, appended as one
// JSON object a line (UTF-8, '\n') to the user's own log, never rewritten:
//   Linux    ~/.local/share/mv3konfig/audit.jsonl
//   Windows  %LOCALAPPDATA%/mv3konfig/audit.jsonl
// (MV3_AUDIT_LOG names another file). Each line:
//   {"time":"2026-12-13T10:15:00.123+02:00","user":"jonas","host":"laptop","program":"mv3ctl",
//    "factory":30512345,"link":"tcp:10.0.0.5:502 unit 1","group":"pollTimes",
//    "old":"60 s, 2 s","new":"120 s, 2 s","outcome":"confirmed"}
// outcome: "confirmed" (read back as written), "differs" (read back, another value), "refused"
// (an exception answer), "no answer", "unconfirmed" (written, not read back). A write that failed is
// never logged as confirmed. "old" is the value as last read ("" when never read). Over TLS a
// "role" (our certificate's role) follows; a write the tool itself refused, never sent, is
// "refused" with a "reason" ("read-only").

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct AuditRecord {
    QDateTime time;
    QString user;
    QString host;
    QString program;
    uint32_t factory = 0;        // 0: not known
    QString link;
    QString group;
    QString oldValue;
    QString newValue;
    QString outcome;
    QString role;                // the role in our TLS certificate ("" when none, or no TLS)
    QString reason;              // why a write was refused before it was sent ("read-only")
};

class AuditLog {
public:
    // The log of the user running the program.
    static QString DefaultPath();
    explicit AuditLog(QString path = DefaultPath());

    // Appends one line; user, host and time are filled in when empty. Empty on success, else why
    // not (in the operator's words, naming the log).
    QString Append(AuditRecord record) const;
    // Whether a line could be appended now, tried before a write is sent to a converter: the log is
    // (or can be made) a regular file that opens for appending, on a disk with room. Nothing is
    // written. Empty when it can, else why not (in the operator's words, naming the log).
    QString Check() const;

    struct ReadResult {
        QList<AuditRecord> records;   // in the order written
        int unreadable = 0;           // lines that are not a record (a torn last line, say)
        QString error;
    };
    // The records at or after `since` (all when not given).
    ReadResult Read(const std::optional<QDateTime> &since = std::nullopt) const;

    const QString &Path() const { return path_; }

    static QString CurrentUser();
    static QString HostName();

private:
    QString path_;
};
