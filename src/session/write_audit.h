#pragma once
// Every write the configuration's controllers make (a settings group, the meter list, and the
// clock when its controller is given) appended to the audit log of writes: the converter's factory
// number and link, the group, the value as last read and the one written, and how the write ended.
// The window and mv3ctl keep one each, so that both log alike. A write still under way when the
// program stops or the link breaks is logged by Flush as unconfirmed, never as done.

#include "core/audit_log.h"
#include "core/converter_profile.h"
#include "session/configuration_controller.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>

struct ConverterData;
struct ConfigurationRecord;
class ClockController;
class MeterListController;
class MeterSearchController;

// One part of a profile as text: its JSON value ("" when the profile does not hold it); *key gets
// the part's name in the profile file ("apklausos_laikai").
QString ProfilePartText(const ConverterProfile &profile, ProfilePart part, QString *key = nullptr);

// One write appended to the audit log as every writer logs it (the window's WriteAudit, mv3ctl's
// own checks). Empty on success, else why the log could not take it.
QString AppendWrite(const AuditLog &log, const QString &program, uint32_t factory, const QString &link,
                    const QString &group, const QString &oldValue, const QString &newValue, WriteVerdict verdict,
                    const QString &role = {}, const QString &reason = {});
// The reason logged for a write refused because the tool is read-only.
inline constexpr const char *ReadOnlyReason = "read-only";

class WriteAudit : public QObject {
    Q_OBJECT
public:
    WriteAudit(ConfigurationController *configuration, MeterListController *meterList, ClockController *clock,
               const ConverterData *data, const ConfigurationRecord *record, QString program,
               std::function<QString()> linkText, QObject *parent = nullptr);
    // The search's adoption of the meters found (a write of its own), when given.
    void Watch(MeterSearchController *search);

    // Writes begun and not ended yet are logged as unconfirmed.
    void Flush();
    // Where the records go (the user's own log unless a test names another).
    void SetLog(const AuditLog &log) { log_ = log; }
    // The role each record carries (our TLS certificate's; empty: none).
    void SetRole(std::function<QString()> role) { role_ = std::move(role); }
    // Whether a refused write was refused by the tool itself (read-only), never sent.
    void SetReadOnly(std::function<bool()> readOnly) { readOnly_ = std::move(readOnly); }
    // The last record that could not be appended: why (empty: all went in).
    const QString &LastError() const { return lastError_; }

signals:
    // The log cannot take this write's record (tried as the write starts), or could not take a
    // record: why, in the operator's words.
    void Unaudited(const QString &why);

private:
    struct Pending {
        bool active = false;
        QString key;
        QString oldValue;
        QString newValue;
    };
    void Begin(ProfilePart part, const ConverterProfile &written);
    void End(ProfilePart part, WriteVerdict verdict);
    void Append(const QString &group, const QString &oldValue, const QString &newValue, WriteVerdict verdict);
    void CheckLog();
    uint32_t FactoryNumber() const;

    const ConverterData *data_;
    const ConfigurationRecord *record_;
    QString program_;
    std::function<QString()> linkText_;
    std::function<QString()> role_;
    std::function<bool()> readOnly_;
    AuditLog log_;
    QString lastError_;
    std::array<Pending, std::size(AllProfileParts)> pending_{};
    Pending clock_;
};
