/*
 * Turns the write signals of the configuration, meter-list, clock and search controllers into
 * audit log records. When a write starts, Begin stores in a per-part Pending slot the part's value
 * as last read on the current link and the value being written. When the verdict arrives, End
 * appends the record and clears the slot. Flush closes any slot still open as Unconfirmed. The
 * clock has a slot of its own, and restarts and search adoptions are logged at once. Append adds
 * the factory number and link and emits Unaudited when the log refuses a record.
 */
#include "session/write_audit.h"

#include "core/device_time.h"
#include "session/clock_controller.h"
#include "session/configuration_record.h"
#include "session/converter_data.h"
#include "session/meter_list_controller.h"
#include "session/meter_search_controller.h"
#include "session/profile_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

// Copies the one part into an empty profile, serializes that profile, and removes every key an
// empty profile's JSON also carries. What is left is the part's own key. Objects and arrays come
// back as compact JSON and scalars as their string form. The result is empty when nothing is left.
QString ProfilePartText(const ConverterProfile &profile, ProfilePart part, QString *key)
{
    ConverterProfile one;
    CopyProfilePart(profile, one, part);
    QJsonObject o = QJsonDocument::fromJson(ProfileToJson(one)).object();
    // What every profile file carries (its format, when it was saved) is not the part.
    static const QStringList common = QJsonDocument::fromJson(ProfileToJson(ConverterProfile{})).object().keys();
    for (const QString &k : common)
        o.remove(k);
    if (o.isEmpty())
        return {};
    // When more than one key is left, the first key in the object's order is taken.
    if (key)
        *key = o.begin().key();
    const QJsonValue value = o.begin().value();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

WriteAudit::WriteAudit(ConfigurationController *configuration, MeterListController *meterList, ClockController *clock,
                       const ConverterData *data, const ConfigurationRecord *record, QString program,
                       std::function<QString()> linkText, QObject *parent)
    : QObject(parent), data_(data), record_(record), program_(std::move(program)), linkText_(std::move(linkText))
{
    // Each controller is optional; a null one simply gets no connections.
    if (configuration) {
        connect(configuration, &ConfigurationController::GroupWriteStarted, this,
                [this](ConfigGroup group, const ConverterProfile &written) { Begin(group, written); });
        connect(configuration, &ConfigurationController::GroupWriteJudged, this,
                [this](ConfigGroup group, WriteVerdict verdict) { End(group, verdict); });
        // A restart has no old value, and its record uses "restart" as both group and new value.
        connect(configuration, &ConfigurationController::RestartEnded, this, [this](WriteVerdict verdict) {
            Append(QStringLiteral("restart"), QString(), QStringLiteral("restart"), verdict);
        });
    }
    if (meterList) {
        connect(meterList, &MeterListController::ListWriteStarted, this, [this](const std::vector<ProfileMeter> &list) {
            ConverterProfile written;
            written.meters = list;
            Begin(ProfilePart::MeterList, written);
        });
        connect(meterList, &MeterListController::ListWriteJudged, this,
                [this](WriteVerdict verdict) { End(ProfilePart::MeterList, verdict); });
    }
    if (clock) {
        // The old value stays empty when Seconds() is negative.
        connect(clock, &ClockController::SetStarted, this, [this, clock](uint32_t seconds) {
            CheckLog();
            clock_.active = true;
            // The clock as last read.
            clock_.oldValue = clock->Seconds() >= 0 ? FormatWallClock(DeviceTimeToDateTime(uint32_t(clock->Seconds())))
                                                    : QString();
            clock_.newValue = FormatWallClock(DeviceTimeToDateTime(seconds));
        });
        // An answered set is judged by the clock's read after it.
        const auto endClock = [this](WriteVerdict verdict) {
            // Judged, unanswered and refused all end the same set, so only the first of them to
            // arrive logs a record.
            if (!clock_.active)
                return;
            clock_.active = false;
            Append(QStringLiteral("clock"), clock_.oldValue, clock_.newValue, verdict);
        };
        connect(clock, &ClockController::SetJudged, this, endClock);
        connect(clock, &ClockController::SetUnanswered, this, [endClock] { endClock(WriteVerdict::NoAnswer); });
        connect(clock, &ClockController::SetRefused, this, [endClock] { endClock(WriteVerdict::Refused); });
    }
}

void WriteAudit::Watch(MeterSearchController *search)
{
    // The old value is the meter count the data held, and the new value is how many meters the
    // search found.
    connect(search, &MeterSearchController::AdoptEnded, this, [this](WriteVerdict verdict) {
        Append(QStringLiteral("meters"), QString::number(data_->SkaitikliuKiekis),
               QStringLiteral("%1 found").arg(data_->RastuKiekis), verdict);
    });
}

void WriteAudit::Begin(ProfilePart part, const ConverterProfile &written)
{
    // Slots are indexed by the part's enum value, so pending_ has one slot for each entry of
    // AllProfileParts.
    Pending &p = pending_[size_t(part)];
    // A write of the same group before the last one ended: that one is logged as it stands.
    if (p.active)
        End(part, WriteVerdict::Unconfirmed);
    // The log is probed as the write starts, so the operator learns it cannot be written before
    // the write ends.
    CheckLog();
    p.active = true;
    p.newValue = ProfilePartText(written, part, &p.key);
    // The value as last read on the link in use ("" when it was not).
    const ConverterProfile read = ConverterAsRead(*record_, false);
    p.oldValue = ProfilePartText(read, part);
}

void WriteAudit::End(ProfilePart part, WriteVerdict verdict)
{
    Pending &p = pending_[size_t(part)];
    // An End with no open write is ignored, so Flush after writes that have ended normally logs
    // nothing more.
    if (!p.active)
        return;
    p.active = false;
    Append(p.key, p.oldValue, p.newValue, verdict);
}

void WriteAudit::Flush()
{
    // Parts are closed first, then the clock.
    for (ProfilePart part : AllProfileParts)
        End(part, WriteVerdict::Unconfirmed);
    if (clock_.active) {
        clock_.active = false;
        Append(QStringLiteral("clock"), clock_.oldValue, clock_.newValue, WriteVerdict::Unconfirmed);
    }
}

uint32_t WriteAudit::FactoryNumber() const
{
    // The factory number is 0 unless the identity was read on the link now in use, so a number
    // read over an earlier link is never put on this write.
    return record_->identityReadEpoch_ != 0 && record_->identityReadEpoch_ == record_->linkEpoch_ ? data_->GamyklinisNumeris
                                                                                                     : 0;
}

QString AppendWrite(const AuditLog &log, const QString &program, uint32_t factory, const QString &link,
                    const QString &group, const QString &oldValue, const QString &newValue, WriteVerdict verdict,
                    const QString &role, const QString &reason)
{
    AuditRecord record;
    record.program = program;
    record.factory = factory;
    record.link = link;
    record.group = group;
    record.oldValue = oldValue;
    record.newValue = newValue;
    record.outcome = WriteVerdictText(verdict);
    record.role = role;
    record.reason = reason;
    // Returns the log's own error text; empty means the record went in.
    return log.Append(record);
}

void WriteAudit::Append(const QString &group, const QString &oldValue, const QString &newValue, WriteVerdict verdict)
{
    // The link text and role are empty when their callbacks are not set. The read-only reason is
    // given only for a Refused verdict while readOnly_ reports true.
    const QString error = AppendWrite(log_, program_, FactoryNumber(), linkText_ ? linkText_() : QString(), group,
                                      oldValue, newValue, verdict, role_ ? role_() : QString(),
                                      verdict == WriteVerdict::Refused && readOnly_ && readOnly_()
                                          ? QString::fromLatin1(ReadOnlyReason)
                                          : QString());
    if (error.isEmpty())
        return;
    // A later success returns above and leaves lastError_ as it was.
    lastError_ = error;
    emit Unaudited(error);
}

void WriteAudit::CheckLog()
{
    // Unlike Append, a failed probe only emits the signal and does not set lastError_.
    if (const QString error = log_.Check(); !error.isEmpty())
        emit Unaudited(error);
}
