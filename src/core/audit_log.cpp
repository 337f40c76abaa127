#include "core/audit_log.h"

#include "core/file_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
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

QString Clip(const QString &text)
{
    return text.left(4096);
}

// The name of the account the process runs under: cron jobs and services start without USER
// and LOGNAME, and the log must still say whose write it was.
QString AccountName()
{
#ifdef Q_OS_WIN
    wchar_t name[256 + 1];
    DWORD size = DWORD(std::size(name));
    if (GetUserNameW(name, &size) && size > 1)
        return QString::fromWCharArray(name, int(size) - 1);
    return QString();
#else
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(hint > 0 && hint < 1 << 20 ? hint : 16384));
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString();
#endif
}

} // namespace

QString AuditLog::DefaultPath()
{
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

} // namespace

QString AuditLog::Check() const
{
    const QFileInfo info(path_);
    if (info.exists() && !info.isFile())
        return Unwritable(path_, QCoreApplication::translate("AuditLog",
                                                             "tai ne failas, o aplankas ar įrenginys. Nurodykite failą "
                                                             "(MV3_AUDIT_LOG)."));
    if (!QDir().mkpath(info.absolutePath()))
        return Unwritable(path_, WriteFailureText(path_, QString()));
    // Opened as Append opens it (an empty log may be left: it is one).
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return Unwritable(path_, WriteFailureText(path_, file.errorString()));
    file.close();
    // Room for a few records at least: a full disk takes none.
    constexpr qint64 room = 16 * 1024;
    const QStorageInfo storage(info.absolutePath());
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < room)
        return Unwritable(path_, WriteFailureText(path_, QString(), room));
    return {};
}

QString AuditLog::CurrentUser()
{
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
    line[QStringLiteral("time")] = record.time.toOffsetFromUtc(record.time.offsetFromUtc()).toString(Qt::ISODateWithMs);
    line[QStringLiteral("user")] = Clip(record.user);
    line[QStringLiteral("host")] = Clip(record.host);
    line[QStringLiteral("program")] = Clip(record.program);
    line[QStringLiteral("factory")] = double(record.factory);
    line[QStringLiteral("link")] = Clip(record.link);
    line[QStringLiteral("group")] = Clip(record.group);
    line[QStringLiteral("old")] = Clip(record.oldValue);
    line[QStringLiteral("new")] = Clip(record.newValue);
    line[QStringLiteral("outcome")] = Clip(record.outcome);
    if (!record.role.isEmpty())
        line[QStringLiteral("role")] = Clip(record.role);
    if (!record.reason.isEmpty())
        line[QStringLiteral("reason")] = Clip(record.reason);
    QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact);
    bytes += '\n';

    if (const QFileInfo info(path_); info.exists() && !info.isFile())
        return Check();
    QDir().mkpath(QFileInfo(path_).absolutePath());
    {
        // A line torn by a crash is closed first, so that it costs no record written after it.
        QFile last(path_);
        if (last.size() > 0 && last.open(QIODevice::ReadOnly) && last.seek(last.size() - 1) &&
            last.read(1) != "\n")
            bytes.prepend('\n');
    }
    QFile file(path_);
    // Append mode: the system puts each line at the end even when two programs write at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return Unwritable(path_, WriteFailureText(path_, file.errorString(), bytes.size()));
    if (file.write(bytes) != bytes.size() || !file.flush())
        return Unwritable(path_, WriteFailureText(path_, file.errorString(), bytes.size()));
    return {};
}

AuditLog::ReadResult AuditLog::Read(const std::optional<QDateTime> &since) const
{
    ReadResult result;
    QFile file(path_);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(MaxLineBytes).trimmed();
        if (line.isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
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
        record.factory = factory >= 0 && factory <= 4294967295.0 ? uint32_t(factory) : 0;
        record.link = o.value(QStringLiteral("link")).toString();
        record.group = o.value(QStringLiteral("group")).toString();
        record.oldValue = o.value(QStringLiteral("old")).toString();
        record.newValue = o.value(QStringLiteral("new")).toString();
        record.outcome = o.value(QStringLiteral("outcome")).toString();
        record.role = o.value(QStringLiteral("role")).toString();
        record.reason = o.value(QStringLiteral("reason")).toString();
        if (since && record.time < *since)
            continue;
        result.records.append(record);
    }
    return result;
}
