#pragma once
// A converter profile: what was read from one converter (its settings, its identity and its meter
// list), kept in a JSON file a person can read, and loaded into the configuration page of a
// window on another converter to be written there. The file's format is described in the README.

#include "core/meter_address.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int ProfileFormat = 1;

struct ProfileIdentity {
    QString version;             // "2.05", as the page shows it after "Versija: "
    uint32_t factoryNumber = 0;  // registers 601-602, unsigned
};
struct ProfilePollTimes {
    int period = 0;              // register 501, seconds
    int pause = 0;               // register 502, seconds
};
struct ProfileMbusLine {
    int speedCode = 0;           // register 620: 0..5 = 300..9600 baud
    int parityCode = 0;          // register 621: 0 none, 1 odd, 3 even
};
struct ProfileMeter {
    int index = 0;
    SkaitiklioAdresas address{};
};

// Every part is optional: a group that was not read from the converter is not in the file, and a
// part missing from a file is neither loaded nor written.
struct ConverterProfile {
    QString savedAt;                                 // local time, "2026-03-01T10:15:00"
    std::optional<ProfileIdentity> identity;         // shown, never written
    std::optional<int> floatLayout;                  // register 657
    std::optional<int> address;                      // register 500
    std::optional<ProfilePollTimes> pollTimes;
    std::optional<ProfileMbusLine> mbusLine;
    std::optional<int> restartPeriod;                // register 531, seconds
    std::optional<std::vector<ProfileMeter>> meters;
};

// The parts of a converter's setup, as a profile holds them and as the configuration page reads
// and writes them: the settings groups first (Count of them: each read and written as one), then
// the meter list. LinkParams is the page's name for the M-Bus line's group.
enum class ProfilePart {
    FloatLayout,
    Address,
    PollTimes,
    MbusLine,
    RestartPeriod,
    MeterList,
    LinkParams = MbusLine,
    Count = MeterList,
};
// The same parts where they stand for the page's groups of settings.
using ConfigGroup = ProfilePart;
// The order a profile is written to a converter: the settings groups, the meter list, and the
// address last (over TCP/IP the link follows it).
inline constexpr ProfilePart AllProfileParts[] = {ProfilePart::FloatLayout,   ProfilePart::PollTimes,
                                                  ProfilePart::MbusLine,      ProfilePart::RestartPeriod,
                                                  ProfilePart::MeterList,     ProfilePart::Address};

// The caption the configuration page gives the part.
QString ProfilePartName(ProfilePart part);
bool HasPart(const ConverterProfile &profile, ProfilePart part);
void RemovePart(ConverterProfile &profile, ProfilePart part);
// Why a part holds what no file may carry (empty when it may): a code no item of the page stands
// for, a value beyond its field's limits, more than 250 meters or an index beyond the 16 bits of
// its register (-32768..32767, as the table shows it). The reader refuses such a file; a save
// leaves such a part out.
QString PartProblem(const ConverterProfile &profile, ProfilePart part);

// What a file keeps of a profile as read: a parity code of 2, which the converter takes for
// none, as "NONE", as the page shows it and a write of the file sends it back. The window's save
// and mv3ctl's read and backup write this.
ConverterProfile ProfileAsSaved(ConverterProfile profile);

QByteArray ProfileToJson(const ConverterProfile &profile);

struct ProfileRead {
    std::optional<ConverterProfile> profile;
    QString error;               // why the file is refused, in the operator's words
};
ProfileRead ProfileFromJson(const QByteArray &bytes);

// Why the profile's meter list does not fit a converter with `meterSlots` meter slots (more
// meters than slots); empty when it fits or there is no list. Indexes are written as the file has
// them: a backup puts back what the converter held, an index beyond its slots too.
QString MeterListFitProblem(const ConverterProfile &profile, int meterSlots);

// Values as the page shows them ("kodas 7" for a code no item stands for).
QString FloatLayoutText(int code);
QString SpeedText(int code);
QString ParityText(int code);

struct ProfileDifference {
    QString what;
    QString inFile;
    QString inConverter;
    bool operator==(const ProfileDifference &) const = default;
};
// Every value of `file` that `converter` does not hold as the file has it. A part of the file the
// converter side lacks (not read back) is listed as not checked. Parts not in the file are not
// compared, and neither is the identity.
QList<ProfileDifference> CompareProfiles(const ConverterProfile &file, const ConverterProfile &converter);
// How many of the file's meters the converter's list holds in the same place, index and address
// alike.
int MetersHeldAsInFile(const std::vector<ProfileMeter> &file, const std::vector<ProfileMeter> &converter);
