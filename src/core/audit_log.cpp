/*
 * Keeps a log of configuration writes as one JSON object per line, where every line that Append
 * writes starts with a "prev" field holding the lowercase SHA-256 hex of the line before it, so
 * changing, removing or inserting a line breaks the chain. Append fills in missing fields, takes
 * the ".lock" file beside the log, hashes the last line with ReadTailLine and appends the chained
 * line. Verify walks the file in 64 KiB pieces under the same lock, recomputing each line's hash
 * and comparing it with the next line's "prev". Read parses records back without looking at the
 * chain, and Check tests beforehand that the path can be opened for appending and has room.
 */
#include "core/audit_log.h"

#include "core/file_access.h"

#include <QCoreApplication>
#include <algorithm>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <iterator>
#else
#include <pwd.h>
#include <unistd.h>
#include <vector>
#endif

namespace {

// Far above any record; a longer line is not one of ours.
constexpr qint64 MaxLineBytes = 64 * 1024;

// Each text field is cut to its first 4096 UTF-16 code units, so one long value cannot grow a
// record without bound.
QString Clip(const QString &text)
{
    return text.left(4096);
}

// The name of the account the process runs under: cron jobs and services start without USER
// and LOGNAME, and the log must still say whose write it was.
QString AccountName()
{
#ifdef Q_OS_WIN
    // One element beyond 256 for the terminator; on success GetUserNameW counts that terminator in
    // size, hence size - 1, and size > 1 rejects an empty name.
    wchar_t name[256 + 1];
    DWORD size = DWORD(std::size(name));
    if (GetUserNameW(name, &size) && size > 1)
        return QString::fromWCharArray(name, int(size) - 1);
    return QString();
#else
    // sysconf may give -1 or an unreasonable value; anything not in 1 byte to under 1 MiB falls
    // back to 16384 bytes.
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(hint > 0 && hint < 1 << 20 ? hint : 16384));
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r can return 0 with found left null when the effective uid has no entry, so both
    // are checked.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString();
#endif
}

} // namespace

QString AuditLog::DefaultPath()
{
    // A non-empty MV3_AUDIT_LOG overrides the default; otherwise the generic data folder is used,
    // or the home folder when that is empty.
    const QString chosen = qEnvironmentVariable("MV3_AUDIT_LOG");
    if (!chosen.isEmpty())
        return chosen;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("mv3konfig/audit.jsonl"));
}

AuditLog::AuditLog(QString path) : path_(std::move(path)) {}

namespace {

QString Unwritable(const QString &path, const QString &why)
{
    return QCoreApplication::translate("AuditLog", "Įrašymų žurnalas %1: %2").arg(QDir::toNativeSeparators(path), why);
}

QString LockPath(const QString &path)
{
    return path + QStringLiteral(".lock");
}

// 9 bytes of {"prev":" plus 64 hex digits plus the 2 bytes ", so 75 bytes.
constexpr int HashPrefixBytes = 9 + 64 + 2;   // {"prev":"<64 hex>",

// The "prev" hash a line starts with, or empty.
QByteArray PrevHash(const QByteArray &head)
{
    // Byte 73 must be the quote that closes the hash.
    if (head.size() < HashPrefixBytes || !head.startsWith("{\"prev\":\"") || head.at(9 + 64) != '"')
        return {};
    const QByteArray hash = head.mid(9, 64);
    // Only lowercase hex, as toHex writes it: an uppercase or other digit makes the line count as
    // having no hash.
    for (const char c : hash) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    }
    return hash;
}

struct TailLine {
    QByteArray hash;                 // of the last line ("" hashed for an empty file)
    bool endsWithNewline = true;
};

// The last line's hash, read backwards from the end in pieces: a hostile file with one huge line
// costs time, never memory.
TailLine ReadTailLine(const QString &path)
{
    TailLine tail;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QFile file(path);
    // A file that cannot be opened or is empty yields the hash of no bytes, the same value Verify
    // expects in the first chained line.
    const qint64 size = file.open(QIODevice::ReadOnly) ? file.size() : 0;
    if (size > 0 && file.seek(size - 1)) {
        // The closing newline is left out of the hashed bytes, as Verify does.
        tail.endsWithNewline = file.read(1) == "\n";
        const qint64 end = tail.endsWithNewline ? size - 1 : size;
        qint64 start = 0;
        constexpr qint64 piece = 64 * 1024;
        // Scans back 64 KiB at a time for the last newline before end; if none is found start
        // stays 0 and the whole file is the line. Example: "A\nBC\n" has size 5, end 4, the piece
        // "A\nBC" has its newline at 1, so start is 2 and "BC" is hashed.
        for (qint64 at = end; at > 0;) {
            const qint64 from = std::max<qint64>(0, at - piece);
            if (!file.seek(from))
                break;
            const QByteArray bytes = file.read(at - from);
            const qsizetype newline = bytes.lastIndexOf('\n');
            if (newline >= 0) {
                start = from + newline + 1;
                break;
            }
            at = from;
        }
        if (file.seek(start)) {
            // The line is hashed in pieces as well; a short read stops early rather than looping.
            for (qint64 left = end - start; left > 0;) {
                const QByteArray bytes = file.read(std::min<qint64>(left, piece));
                if (bytes.isEmpty())
                    break;
                hash.addData(bytes);
                left -= bytes.size();
            }
        }
    }
    tail.hash = hash.result().toHex();
    return tail;
}

} // namespace

QByteArray AuditLog::LineHash(const QByteArray &line)
{
    return QCryptographicHash::hash(line, QCryptographicHash::Sha256).toHex();
}

// Both the unchained count and the torn count only describe lines that passed the chain check up
// to the first fault.
AuditLog::Verification AuditLog::Verify() const
{
    Verification result;
    QFile file(path_);
    // With no file the default-constructed result is returned.
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.fault = Verification::Fault::Unreadable;
        result.error = file.errorString();
        return result;
    }
    // A line being appended now is not taken for a cut one.
    QLockFile lock(LockPath(path_));
    // A lock older than 10 s is taken as stale; the outcome of tryLock is not checked, so a held
    // lock only delays the check by up to 5 s.
    lock.setStaleLockTime(10000);
    lock.tryLock(5000);

    // The first chained line must carry the hash of an empty line.
    QByteArray previous = LineHash(QByteArray());
    // Once one line has carried a "prev", each later line must carry one too.
    bool chained = false;
    bool lastTorn = false;        // the line before was cut short: vouched for if the chain holds
    bool endsWithNewline = true;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray head;              // the line's first bytes: its "prev", and whether it is JSON
    bool headFull = false;
    // Closes the line just read: checks its "prev" against the previous line's hash, then makes
    // its own hash the previous one. Lines without "prev" before the first chained one are only
    // counted as unchained.
    auto endLine = [&]() -> bool {
        ++result.lines;
        const QByteArray prev = PrevHash(head);
        if (prev.isEmpty()) {
            if (chained) {
                result.fault = Verification::Fault::MissingHash;
                result.line = result.lines;
                return false;
            }
            ++result.unchained;
        } else {
            if (prev != previous) {
                result.fault = Verification::Fault::BrokenChain;
                result.line = result.lines;
                return false;
            }
            chained = true;
        }
        // The line before is counted as torn only now, once this line's "prev" has matched its
        // hash.
        if (lastTorn)
            ++result.torn;
        // A chained line is torn when it overran MaxLineBytes or its first bytes do not parse as
        // JSON; the last line of the file is never counted here.
        lastTorn = chained && (headFull || QJsonDocument::fromJson(head).isNull());
        previous = hash.result().toHex();
        hash.reset();
        head.clear();
        headFull = false;
        return true;
    };
    // A read that returns nothing before the end counts as unreadable.
    while (!file.atEnd()) {
        const QByteArray piece = file.read(64 * 1024);
        if (piece.isEmpty()) {
            result.fault = Verification::Fault::Unreadable;
            result.error = file.errorString();
            return result;
        }
        qsizetype from = 0;
        // A line can span pieces: its bytes keep going into hash and head until a newline ends it.
        while (from < piece.size()) {
            const qsizetype newline = piece.indexOf('\n', from);
            const qsizetype to = newline < 0 ? piece.size() : newline;
            const QByteArrayView part(piece.constData() + from, to - from);
            hash.addData(part);
            // Only the first MaxLineBytes bytes are kept; past that head is cut to the hash
            // prefix, which is all PrevHash needs, so memory stays bounded.
            if (!headFull) {
                head += part;
                if (head.size() > MaxLineBytes) {
                    headFull = true;   // no record of ours is this long
                    head.truncate(HashPrefixBytes);
                }
            }
            // Steps past the newline; without one, from passes piece.size() and the inner loop
            // ends.
            from = to + 1;
            endsWithNewline = newline >= 0;
            if (newline >= 0 && !endLine())
                return result;
        }
    }
    // An unterminated last line still has its "prev" checked by endLine; only if that holds is it
    // reported as cut.
    if (!endsWithNewline) {
        // The last line, without its end: its own "prev" is still checked.
        if (!endLine())
            return result;
        result.fault = Verification::Fault::CutLastLine;
        result.line = result.lines;
    }
    return result;
}

QString AuditLog::Verification::Text(const QString &path) const
{
    const QString log = QDir::toNativeSeparators(path);
    switch (fault) {
    case Fault::None: {
        QString text = QCoreApplication::translate("AuditLog", "Žurnalas %1 nepakeistas: eilučių %2.").arg(log).arg(lines);
        if (unchained > 0)
            text += QLatin1Char(' ') + QCoreApplication::translate("AuditLog",
                                                                  "Pirmosios %1 eilutės įrašytos senesne programa be "
                                                                  "grandinės: jas laiduoja tik pirmoji grandinės "
                                                                  "eilutė, visas kartu, o ne kiekvieną atskirai.")
                                           .arg(unchained);
        if (torn > 0)
            text += QLatin1Char(' ') + QCoreApplication::translate("AuditLog",
                                                                  "Nukirstų eilučių (programa nutrūko rašydama): %1; "
                                                                  "jas laiduoja po jų einanti eilutė.")
                                           .arg(torn);
        return text;
    }
    case Fault::Unreadable:
        return QCoreApplication::translate("AuditLog", "Žurnalo %1 nepavyko perskaityti: %2").arg(log, error);
    case Fault::BrokenChain:
        if (line == 1)
            return QCoreApplication::translate("AuditLog",
                                               "Žurnalas %1 pakeistas: 1 eilutė nepradeda grandinės (išbrauktos "
                                               "pirmosios eilutės arba pakeista 1 eilutė).")
                .arg(log);
        return QCoreApplication::translate("AuditLog",
                                           "Žurnalas %1 pakeistas: %2 eilutė neatitinka %3 eilutės (pakeista %3 "
                                           "eilutė, išbraukta eilutė tarp jų arba pakeista %2 eilutė).")
            .arg(log)
            .arg(line)
            .arg(line - 1);
    case Fault::MissingHash:
        return QCoreApplication::translate("AuditLog",
                                           "Žurnalas %1 pakeistas: %2 eilutė be grandinės maišos (įrašyta ar "
                                           "pakeista ranka).")
            .arg(log)
            .arg(line);
    case Fault::CutLastLine:
        return QCoreApplication::translate("AuditLog",
                                           "Žurnalas %1 pakeistas: paskutinė (%2) eilutė nukirsta, be eilutės pabaigos "
                                           "(sutrumpinta ranka arba programa nutrūko ją rašydama).")
            .arg(log)
            .arg(line);
    }
    return {};
}

QString AuditLog::Check() const
{
    const QFileInfo info(path_);
    // A folder or device at the path is refused before anything is created.
    if (info.exists() && !info.isFile())
        return Unwritable(path_, QCoreApplication::translate("AuditLog",
                                                             "tai ne failas, o aplankas ar įrenginys. Nurodykite failą "
                                                             "(MV3_AUDIT_LOG)."));
    if (!QDir().mkpath(info.absolutePath()))
        return Unwritable(path_, WriteFailureText(path_, QString()));
    // Opened as Append opens it (an empty log may be left: it is one).
    QFile file(path_);
    // Opening for append creates an empty file if none exists and never truncates one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return Unwritable(path_, WriteFailureText(path_, file.errorString()));
    file.close();
    // Room for a few records at least: a full disk takes none.
    constexpr qint64 room = 16 * 1024;
    const QStorageInfo storage(info.absolutePath());
    // An invalid volume or an unknown free space (-1) does not refuse; only a known shortfall
    // below 16 KiB does.
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < room)
        return Unwritable(path_, WriteFailureText(path_, QString(), room));
    return {};
}

QString AuditLog::CurrentUser()
{
    // The environment is tried first; the account database next, and "?" when neither gives a
    // name.
    for (const char *name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString user = qEnvironmentVariable(name);
        if (!user.isEmpty())
            return user;
    }
    const QString account = AccountName();
    return account.isEmpty() ? QStringLiteral("?") : account;
}

QString AuditLog::HostName()
{
    return QSysInfo::machineHostName();
}

QString AuditLog::Append(AuditRecord record) const
{
    if (!record.time.isValid())
        record.time = QDateTime::currentDateTime();
    if (record.user.isEmpty())
        record.user = CurrentUser();
    if (record.host.isEmpty())
        record.host = HostName();
    QJsonObject line;
    // Pins the time to its current offset from UTC, so the ISO text carries that offset.
    line[QStringLiteral("time")] = record.time.toOffsetFromUtc(record.time.offsetFromUtc()).toString(Qt::ISODateWithMs);
    line[QStringLiteral("user")] = Clip(record.user);
    line[QStringLiteral("host")] = Clip(record.host);
    line[QStringLiteral("program")] = Clip(record.program);
    // Stored as a JSON number; a double holds every uint32_t value exactly.
    line[QStringLiteral("factory")] = double(record.factory);
    line[QStringLiteral("link")] = Clip(record.link);
    line[QStringLiteral("group")] = Clip(record.group);
    line[QStringLiteral("old")] = Clip(record.oldValue);
    line[QStringLiteral("new")] = Clip(record.newValue);
    line[QStringLiteral("outcome")] = Clip(record.outcome);
    // Role and reason are written only when set; Read gives empty strings for the absent keys.
    if (!record.role.isEmpty())
        line[QStringLiteral("role")] = Clip(record.role);
    if (!record.reason.isEmpty())
        line[QStringLiteral("reason")] = Clip(record.reason);
    // Compact JSON has no line breaks, so the record stays one line.
    const QByteArray body = QJsonDocument(line).toJson(QJsonDocument::Compact);

    // A folder or device at the path gets Check's explanation instead of an open error.
    if (const QFileInfo info(path_); info.exists() && !info.isFile())
        return Check();
    // The result of mkpath is not checked: a failure shows up as the open error below.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QFile file(path_);
    // Append mode: the system puts each line at the end even when a writer without the lock
    // (an older tool) writes at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return Unwritable(path_, WriteFailureText(path_, file.errorString(), body.size() + 80));
    // The last line and ours are one step: another program's line between them would break the
    // chain. A lock that cannot be had (a folder without the right to make it, a holder that
    // hangs) does not cost the record of a write already made: it is written all the same.
    QLockFile lock(LockPath(path_));
    lock.setStaleLockTime(10000);
    lock.tryLock(5000);
    // Read under the lock, so no other locked writer can append between reading the tail and
    // writing this line.
    const TailLine tail = ReadTailLine(path_);
    QByteArray bytes;
    bytes.reserve(body.size() + 80);
    // A line torn by a crash is closed first, so that it costs no record written after it.
    if (!tail.endsWithNewline)
        bytes += '\n';
    bytes += "{\"prev\":\"";
    bytes += tail.hash;
    bytes += "\",";
    // The body's opening brace is dropped so "prev" becomes the first key. Example:
    // {"factory":1,...} becomes {"prev":"<hash>","factory":1,...}.
    bytes += body.mid(1);
    bytes += '\n';
    // A short write or a failed flush is reported with the size of the line; an empty string means
    // success, as in Check.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return Unwritable(path_, WriteFailureText(path_, file.errorString(), bytes.size()));
    return {};
}

AuditLog::ReadResult AuditLog::Read(const std::optional<QDateTime> &since) const
{
    ReadResult result;
    QFile file(path_);
    // A missing log is an empty result with no error.
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    while (!file.atEnd()) {
        // A line longer than MaxLineBytes is returned in pieces, each parsed on its own; blank
        // lines are skipped.
        const QByteArray line = file.readLine(MaxLineBytes).trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
        // The "prev" key is ignored here: Read does not check the chain.
        if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
            ++result.unreadable;
            continue;
        }
        const QJsonObject o = doc.object();
        AuditRecord record;
        record.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        if (!record.time.isValid()) {
            ++result.unreadable;
            continue;
        }
        record.user = o.value(QStringLiteral("user")).toString();
        record.host = o.value(QStringLiteral("host")).toString();
        record.program = o.value(QStringLiteral("program")).toString();
        const double factory = o.value(QStringLiteral("factory")).toDouble();
        // A missing, non-numeric, negative, NaN or too-large value becomes 0.
        record.factory = factory >= 0 && factory <= 4294967295.0 ? uint32_t(factory) : 0;
        record.link = o.value(QStringLiteral("link")).toString();
        record.group = o.value(QStringLiteral("group")).toString();
        record.oldValue = o.value(QStringLiteral("old")).toString();
        record.newValue = o.value(QStringLiteral("new")).toString();
        record.outcome = o.value(QStringLiteral("outcome")).toString();
        record.role = o.value(QStringLiteral("role")).toString();
        record.reason = o.value(QStringLiteral("reason")).toString();
        // The since filter comes after parsing, so unreadable counts cover the whole file.
        if (since && record.time < *since)
            continue;
        result.records.append(record);
    }
    return result;
}
