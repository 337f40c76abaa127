#pragma once
// Writes a converter profile part by part through the configuration and meter-list controllers,
// each part ending with the read that checks it, and reports every difference the converter
// still holds at the end.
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
    // Why the write stopped before its end (a converter that fell silent, a step past its limit);
    // empty when every part was written.
    QString stoppedBecause;
    // The differences the converter still holds from the file (the table's rows).
    int differences = 0;
};

class ProfileWriter : public QObject {
    Q_OBJECT
public:
    // `answering` tells whether the converter answers now: a write stops once it does not.
    ProfileWriter(ConverterSession *session, const ConfigurationRecord *record, ConfigurationController *configuration,
                  MeterListController *meterList, std::function<bool()> answering, QObject *parent = nullptr);

    // Writes the parts `profile` holds, in writing order; addressLeftOut: its address is not
    // written (over TCP/IP the link goes at the converter's address in force). False, nothing
    // written, while a write runs.
    bool Start(const ConverterProfile &profile, const QString &fileName, bool addressLeftOut);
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
    size_t next_ = 0;                   // the part written now (then the next to write)
    std::array<uint32_t, std::size(AllProfileParts)> serialAtWrite_{};   // readSerial_ as each part's write began
    QTimer stepLimit_;
};
