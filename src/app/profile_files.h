#pragma once
// The window's files: a converter profile saved from what was read, loaded into the configuration
// page (marked as from the file, never as read) and written to the converter part by part; the
// two tables copied or exported as CSV; a CSV meter list imported into the meter table.

#include "core/converter_profile.h"
#include "core/meter_list_csv.h"
#include "core/table_text.h"

#include <QObject>
#include <QString>
#include <array>

class TForm1;
struct ProfileWriteReport;

class ProfileFiles : public QObject {
    Q_OBJECT
public:
    explicit ProfileFiles(TForm1 *form);

    // What the converter on this link was last read to hold (parts never read are absent).
    ConverterProfile ConverterAsRead() const;
    // Saves what was read from the converter on the link in use.
    void SaveProfile();
    // Loads a profile into the configuration page (marked as from a file) and offers to write it.
    void LoadProfile();
    // Writes the loaded profile part by part (the parts the converter does not hold as the file
    // has them, or every part), each followed by its read-back, then reports.
    void WriteProfile(bool everything = false);
    // Offers to write every part of the loaded profile, those the converter holds already too.
    void WriteWholeProfile();
    bool ProfileWriteRunning() const;
    // The tables as the screen shows them, header row first.
    TextTable CurrentValuesTable() const;
    TextTable MeterListTable() const;
    void CopyCurrentValues();
    void ExportCurrentValues();
    void CopyMeterList();
    void ExportMeterList();
    void ImportMeterList();

    // Which values the page shows from a loaded profile rather than from the converter; a group
    // read from the converter (or discarded) shows the converter's again.
    bool GroupFromFile(ConfigGroup group) const { return groupFromFile_[size_t(group)]; }
    void GroupNotFromFile(ConfigGroup group) { groupFromFile_[size_t(group)] = false; }
    const ConverterProfile &Loaded() const { return loadedProfile_; }
    const QString &LoadedName() const { return loadedProfileName_; }
    bool ListFromFile() const { return meterListFromFile_; }
    const QString &ListFileName() const { return meterListFileName_; }
    void ListNotFromFile();
    // The meter table's look (from a file, read earlier, refused count) and its tooltip.
    void ShowMeterListSource();
    // The profile's values shown again over fields refilled from the converter's.
    void ShowFileValues();

private:
    void ShowProfileOnPage(const ConverterProfile &profile, const QString &fileName);
    // Asks before the loaded profile is written (what goes, what stays), then writes it.
    void OfferProfileWrite(bool everything);
    void ShowUnchangedAsRead(const ConverterProfile &unchanged);
    void ShowMeterRows(const QList<ImportedMeter> &meters);
    void MarkMeterListFromFile(const QString &fileName);
    // Over TCP/IP the address write goes out to the new address already, and every request
    // after it: a profile's other address is not written as part of the whole.
    bool AddressLeftOutOverTcp(const ConverterProfile &profile) const;
    void ProfileWriteFinished(const ProfileWriteReport &report);
    bool WriteTableFile(const TextTable &table, const QString &caption, const QString &suggestedName);
    void ShowReport(const QString &caption, const QString &text, const QString &informative,
                    const QList<QStringList> &table);

    TForm1 *f_;
    std::array<bool, int(ConfigGroup::Count)> groupFromFile_{};
    bool meterListFromFile_ = false;
    QString meterListFileName_;
    ConverterProfile loadedProfile_;           // the profile the page shows values of
    QString loadedProfileName_;
};
