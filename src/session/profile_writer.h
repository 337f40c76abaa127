#pragma once
// Writes a converter profile part by part through the configuration and meter-list controllers,
// each part ending with the read that checks it, and reports every difference the converter
// still holds at the end. Only the parts the converter, as last read on this link, does not hold
// as the file has them are written, unless every part is asked for.
//
// A part's step ends when the controller that wrote it says its write has ended (its check read,
// or the read-back after an address or float layout write, included); nothing else on the line
// ends it. A step that does not end within a limit stops the write, as does a converter that
// stopped answering.

#include "core/converter_profile.h"
#include "session/configuration_record.h"
#include "session/converter_session.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <vector>

class ConfigurationController;
class MeterListController;

// Copies one part from `from` into `to`.
void CopyProfilePart(const ConverterProfile &from, ConverterProfile &to, ProfilePart part);

// What a profile write ended with: the report's text, informative text and table (header row
// first), and the status line.
struct ProfileWriteReport {
    QString fileName;
    QString text;
    QString informative;
    QList<QStringList> table;
    QString status;
    bool problem = false;
    // The list was not read after its write: the page shows the file's list, not the converter's.
    bool listNotChecked = false;
    // The parts left as they were, for the converter held them as the file has them (their names,
    // empty when none), and how many parts were sent.
    QString unchanged;
    int partsWritten = 0;
    // Why the write stopped before its end (a converter that fell silent, a step past its limit);
    // empty when every part was written.
    QString stoppedBecause;
    // The differences the converter still holds from the file (the table's rows).
    int differences = 0;
};

// What a write of a profile sends and what it leaves.
struct ProfileWritePlan {
    ConverterProfile write;       // the parts sent
    ConverterProfile unchanged;   // the parts the converter already holds as the file has them
    bool addressLeftOut = false;  // the file's address is not sent (over TCP/IP)
};

class ProfileWriter : public QObject {
    Q_OBJECT
public:
    // `answering` tells whether the converter answers now: a write stops once it does not.
    ProfileWriter(ConverterSession *session, const ConfigurationRecord *record, ConfigurationController *configuration,
                  MeterListController *meterList, std::function<bool()> answering, QObject *parent = nullptr);

    // Which parts of `profile` a write sends: those the converter, as read on the link in use,
    // does not hold as the file has them (a group read beyond its limits, shown clamped, or a
    // part never read is sent), or with `everything` every part; addressLeftOut: its address is
    // not written (over TCP/IP the link goes at the converter's address in force).
    ProfileWritePlan Plan(const ConverterProfile &profile, bool addressLeftOut, bool everything) const;
    // Writes the parts of Plan(), in writing order. False, nothing written, while a write runs.
    bool Start(const ConverterProfile &profile, const QString &fileName, bool addressLeftOut, bool everything = false);
    bool Running() const { return active_; }
    // The parts a profile holds, as the questions and reports name them.
    static QString PartNames(const ConverterProfile &profile);

    // A step that has not ended after this long is given up.
    void SetStepLimitMs(int ms) { stepLimit_.setInterval(ms); }
    static constexpr int DefaultStepLimitMs = 120000;

signals:
    // A part's write begins (the status line's text).
    void StepStarted(ProfilePart part, const QString &status);
    void Finished(const ProfileWriteReport &report);

private:
    void RunStep();
    void GroupWriteEnded(ConfigGroup group);
    void ListWriteEnded();
    void StepEnded();
    void NextStep();
    void Finish(const QString &stoppedBecause);

    ConverterSession *session_;
    const ConfigurationRecord *record_;
    ConfigurationController *configuration_;
    MeterListController *meterList_;
    std::function<bool()> answering_;

    bool active_ = false;
    bool stepRunning_ = false;
    ConverterProfile profile_;
    QString fileName_;
    std::vector<ProfilePart> parts_;    // in writing order
    bool addressLeftOut_ = false;
    ConverterProfile unchanged_;        // the parts left as the converter held them
    size_t next_ = 0;                   // the part written now (then the next to write)
    std::array<uint32_t, std::size(AllProfileParts)> serialAtWrite_{};   // readSerial_ as each part's write began
    QTimer stepLimit_;
};
