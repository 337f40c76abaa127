/*
 * Builds a profile stamped with the current time from a ConfigurationRecord, copying the identity,
 * each settings group and the meter list only when they were read under the record's current link
 * epoch.
 */
#include "session/configuration_record.h"

#include "session/profile_writer.h"

#include <QDateTime>

ConverterProfile ConverterAsRead(const ConfigurationRecord &record, bool listCountRefused)
{
    ConverterProfile profile;
    profile.savedAt = QDateTime::currentDateTime().toString(Qt::ISODate);
    // A read epoch of 0 means never read, so nothing is copied before a first read.
    if (record.identityReadEpoch_ != 0 && record.identityReadEpoch_ == record.linkEpoch_)
        profile.identity = record.converterRead_.identity;
    for (int g = 0; g < int(ConfigGroup::Count); ++g) {
        if (record.groupReadEpoch_[size_t(g)] != 0 && record.groupReadEpoch_[size_t(g)] == record.linkEpoch_)
            CopyProfilePart(record.converterRead_, profile, ConfigGroup(g));
    }
    if (record.meterListReadEpoch_ != 0 && record.meterListReadEpoch_ == record.linkEpoch_ && !listCountRefused)
        profile.meters = record.converterRead_.meters;
    return profile;
}
