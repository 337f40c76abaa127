#pragma once
// The audit log of writes: every write the window or mv3ctl makes to a converter, appended as one
// JSON object a line (UTF-8, '\n') to the user's own log, never rewritten:
//   Linux    ~/.local/share/mv3konfig/audit.jsonl
//   Windows  %LOCALAPPDATA%/mv3konfig/audit.jsonl
// (MV3_AUDIT_LOG names another file). Each line:
//   {"prev":"<64 hex>","time":"2026-12-13T10:15:00.123+02:00","user":"jonas","host":"laptop","program":"mv3ctl",
//    "factory":30512345,"link":"tcp:10.0.0.5:502 unit 1","group":"pollTimes",
//    "old":"60 s, 2 s","new":"120 s, 2 s","outcome":"confirmed"}
// outcome: "confirmed" (read back as written), "differs" (read back, another value), "refused"
// (an exception answer), "no answer", "unconfirmed" (written, not read back). A write that failed is
// never logged as confirmed. "old" is the value as last read ("" when never read).
//
// "prev", always first, is the SHA-256 (lower-case hex) of the line before it, its exact bytes
// without the '\n'; the first line of a log hashes the empty string. A line changed, removed or
// put in by hand breaks that chain at the next line, which Verify finds. Lines written before
// the chain (no "prev") at the start of a log are read as ever and vouched for only as a whole,
// by the first chained line's hash of the last of them. Appends hold a lock file beside the log
// (PATH.lock) while they read the last line and write theirs: the window and mv3ctl may append
// at the same moment.
//
// Over TLS a "role" (our certificate's role) follows the outcome; a write the tool itself
// refused, never sent, is "refused" with a "reason" ("read-only").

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

    struct Verification {
        enum class Fault : uint8_t {
            None,
            Unreadable,      // the file could not be read (error says why)
            BrokenChain,     // line `line`'s "prev" is not the hash of the line before it
            MissingHash,     // line `line` has no "prev" although the chain started before it
            CutLastLine,     // the last line ends without '\n' (cut short)
        };
        Fault fault = Fault::None;
        int line = 0;              // the first line (from 1) that does not match
        int lines = 0;             // lines in the file
        int unchained = 0;         // lines at the start written before the chain
        int torn = 0;              // lines cut short by a crash, vouched for by the line after them
        QString error;
        bool Intact() const { return fault == Fault::None; }
        // In the operator's words: intact, or which line does not match and what that means.
        QString Text(const QString &path) const;
    };
    // Walks the whole chain (under the append lock, so that a line being written is not taken for
    // a cut one). A log that does not exist is intact and empty.
    Verification Verify() const;

    // The chain's hash of one line's bytes (without its '\n').
    static QByteArray LineHash(const QByteArray &line);

    const QString &Path() const { return path_; }

    static QString CurrentUser();
    static QString HostName();

private:
    QString path_;
};
