/*
 * Writes a converter profile one part at a time. Plan sorts the file's parts into those the
 * converter already holds as the record has read it and those to send. Start queues the parts to
 * send, and RunStep hands each to the configuration or meter list controller. A step ends on that
 * controller's end signal, on a refused list, or when the step timer runs out. Finish compares
 * each part sent with the converter's read made after that part's write began, and builds the
 * operator's report.
 */
#include "session/profile_writer.h"

#include "core/device_time.h"
#include "session/configuration_controller.h"
#include "session/meter_list_controller.h"

#include <QCoreApplication>
#include <algorithm>

// The texts the operator reads are the window's, in its translation context (the part names the
// profile transfer's).

void CopyProfilePart(const ConverterProfile &from, ConverterProfile &to, ProfilePart part)
{
    // Only the member for `part` is copied; the rest of `to` stays as it was, so copying into an
    // empty profile yields a profile holding just that one part.
    switch (part) {
    case ProfilePart::FloatLayout:
        to.floatLayout = from.floatLayout;
        break;
    case ProfilePart::Address:
        to.address = from.address;
        break;
    case ProfilePart::PollTimes:
        to.pollTimes = from.pollTimes;
        break;
    case ProfilePart::MbusLine:
        to.mbusLine = from.mbusLine;
        break;
    case ProfilePart::RestartPeriod:
        to.restartPeriod = from.restartPeriod;
        break;
    case ProfilePart::MeterList:
        to.meters = from.meters;
        break;
    }
}

ProfileWriter::ProfileWriter(ConverterSession *session, const ConfigurationRecord *record,
                             ConfigurationController *configuration, MeterListController *meterList,
                             std::function<bool()> answering, QObject *parent)
    : QObject(parent), session_(session), record_(record), configuration_(configuration), meterList_(meterList),
      answering_(std::move(answering))
{
    // One limit per step, restarted by RunStep; if it runs out, the whole write stops with a text
    // naming the part under way and the limit in whole seconds (interval / 1000).
    stepLimit_.setSingleShot(true);
    stepLimit_.setInterval(DefaultStepLimitMs);
    connect(&stepLimit_, &QTimer::timeout, this, [this] {
        if (!active_)
            return;
        Finish(QCoreApplication::translate("TForm1", "Dalies „%1“ įrašymas neužsibaigė per %2 s.")
                   .arg(ProfilePartName(parts_[next_]))
                   .arg(stepLimit_.interval() / 1000));
    });
    // Both end signals come from writes this class may not have started; the slots act only while
    // a step of the matching part is running.
    connect(configuration_, &ConfigurationController::GroupWriteEnded, this, &ProfileWriter::GroupWriteEnded);
    connect(meterList_, &MeterListController::ListWriteEnded, this, &ProfileWriter::ListWriteEnded);
}

QString ProfileWriter::PartNames(const ConverterProfile &profile)
{
    QStringList names;
    for (ProfilePart part : AllProfileParts) {
        if (!HasPart(profile, part))
            continue;
        // The meter list is named with its entry count, every other part by its quoted name; a
        // profile with no parts gives an empty string.
        names << (part == ProfilePart::MeterList
                      ? QCoreApplication::translate("ProfileTransfer", "skaitiklių sąrašas (%1)")
                            .arg(profile.meters->size())
                      : QCoreApplication::translate("ProfileTransfer", "„%1“").arg(ProfilePartName(part)));
    }
    return names.join(QStringLiteral(", "));
}

ProfileWritePlan ProfileWriter::Plan(const ConverterProfile &profile, bool addressLeftOut, bool everything) const
{
    ProfileWritePlan plan;
    // Leaving the address out counts only when the file has an address to leave out.
    plan.addressLeftOut = addressLeftOut && profile.address;
    // The converter as last read, against which each part is compared; the flag passed tells
    // whether the last meter count was refused.
    const ConverterProfile held = ConverterAsRead(*record_, !meterList_->CountRefused().isEmpty());
    for (ProfilePart part : AllProfileParts) {
        if (!HasPart(profile, part) || (part == ProfilePart::Address && addressLeftOut))
            continue;
        ConverterProfile one;
        CopyProfilePart(profile, one, part);
        // A value read beyond its limits is shown clamped: the converter holds another.
        const bool readClamped = part != ProfilePart::MeterList && !record_->groupRefused_[size_t(part)].isEmpty();
        // A part goes to `unchanged` only when no differences are found, it was not read clamped,
        // and `everything` is false; e.g. poll times equal to those read are not sent.
        const bool same = !everything && !readClamped && CompareProfiles(one, held).isEmpty();
        CopyProfilePart(profile, same ? plan.unchanged : plan.write, part);
    }
    return plan;
}

bool ProfileWriter::Start(const ConverterProfile &profile, const QString &fileName, bool addressLeftOut, bool everything)
{
    // A second Start while a write runs returns false and leaves the running write untouched.
    if (active_)
        return false;
    const ProfileWritePlan plan = Plan(profile, addressLeftOut, everything);
    active_ = true;
    profile_ = profile;
    fileName_ = fileName;
    addressLeftOut_ = plan.addressLeftOut;
    unchanged_ = plan.unchanged;
    parts_.clear();
    next_ = 0;
    serialAtWrite_.fill(0);
    // Parts are sent in AllProfileParts order, skipping those the plan leaves out.
    for (ProfilePart part : AllProfileParts) {
        if (HasPart(plan.write, part))
            parts_.push_back(part);
    }
    // Nothing differs: the report is built at once, and its text says the converter already held
    // the file.
    if (parts_.empty()) {
        Finish(QString());
        return true;
    }
    RunStep();
    return true;
}

void ProfileWriter::RunStep()
{
    const ProfilePart part = parts_[next_];
    const ConverterProfile &p = profile_;
    // The record's read serial at this step's start; Finish treats a later read of the part as
    // showing the result of this write.
    serialAtWrite_[size_t(part)] = record_->readSerial_;
    stepRunning_ = true;
    // Started before the write call, because a list that is refused ends the step inside this
    // call, and StepEnded stops the timer.
    stepLimit_.start();
    emit StepStarted(part, QCoreApplication::translate("TForm1", "Įrašomas profilis „%1“: %2 (%3 iš %4)")
                               .arg(fileName_, ProfilePartName(part))
                               .arg(next_ + 1)
                               .arg(parts_.size()));
    // Each part's controller writes the file's values.
    switch (part) {
    case ProfilePart::FloatLayout:
        configuration_->PerduotiFloatSeka(*p.floatLayout);
        break;
    case ProfilePart::Address:
        configuration_->PerduotiAdresa(*p.address);
        break;
    case ProfilePart::PollTimes:
        configuration_->PerduotiLaikus(p.pollTimes->period, p.pollTimes->pause);
        break;
    case ProfilePart::MbusLine:
        configuration_->PerduotiRysioParametrus(p.mbusLine->speedCode, p.mbusLine->parityCode);
        break;
    case ProfilePart::RestartPeriod:
        configuration_->PerduotiPerleidimoLaika(*p.restartPeriod);
        break;
    case ProfilePart::MeterList:
        // A list longer than this converter's slots is never sent: the step ends unwritten.
        if (!meterList_->PerduotiSkaitikliuAdresus(*p.meters))
            StepEnded();
        break;
    }
}

void ProfileWriter::GroupWriteEnded(ConfigGroup group)
{
    // `stepRunning_` stops a second end signal for the same step from moving on twice.
    if (active_ && stepRunning_ && parts_[next_] == group)
        StepEnded();
}

void ProfileWriter::ListWriteEnded()
{
    if (active_ && stepRunning_ && parts_[next_] == ProfilePart::MeterList)
        StepEnded();
}

void ProfileWriter::StepEnded()
{
    stepRunning_ = false;
    stepLimit_.stop();
    // The next part is written once the handler that ended this one has returned.
    QTimer::singleShot(0, this, &ProfileWriter::NextStep);
}

void ProfileWriter::NextStep()
{
    if (!active_)
        return;
    // Advanced before the answering check, so the part that just ended counts as written even when
    // the rest is stopped.
    ++next_;
    // With no answering function set, the check is skipped and every part is tried.
    if (answering_ && !answering_()) {
        Finish(QCoreApplication::translate("TForm1", "Keitiklis nustojo atsakyti, todėl likusios dalys neįrašytos."));
        return;
    }
    if (next_ < parts_.size())
        RunStep();
    else
        Finish(QString());
}

void ProfileWriter::Finish(const QString &stoppedBecause)
{
    // Clearing `active_` makes later timer runs and step ends do nothing.
    stepLimit_.stop();
    stepRunning_ = false;
    active_ = false;

    // What the converter holds: each written part as read after its own write began. A part is
    // written only when that read shows it as the file has it.
    ConverterProfile written;
    ConverterProfile confirmed;
    ConverterProfile notWritten;
    ConverterProfile held;
    bool listChecked = false;
    for (size_t k = 0; k < parts_.size(); ++k) {
        const ProfilePart part = parts_[k];
        // Parts from `next_` on were never started; after a time limit, the part that was under
        // way is also here.
        if (k >= next_) {
            CopyProfilePart(profile_, notWritten, part);
            continue;
        }
        CopyProfilePart(profile_, written, part);
        const uint32_t readAt =
            part == ProfilePart::MeterList ? record_->meterListReadSerial_ : record_->groupReadSerial_[size_t(part)];
        // Only a read newer than this part's write start puts the part into `held`; a part not
        // read since stays out of `held`, so the comparison below does not use an older read of
        // it.
        if (readAt > serialAtWrite_[size_t(part)]) {
            CopyProfilePart(record_->converterRead_, held, part);
            ConverterProfile one;
            CopyProfilePart(profile_, one, part);
            if (CompareProfiles(one, held).isEmpty())
                CopyProfilePart(profile_, confirmed, part);
            if (part == ProfilePart::MeterList)
                listChecked = true;
        }
    }
    // An address left out is reported as not written, next to the parts never reached.
    if (addressLeftOut_)
        CopyProfilePart(profile_, notWritten, ProfilePart::Address);
    ProfileWriteReport report;
    report.fileName = fileName_;
    QList<ProfileDifference> rows = CompareProfiles(written, held);
    // The list in a word first: how many entries the converter holds as the file has them, as its
    // read after the write shows, or (not read) as the converter answered the writes.
    if (written.meters && !confirmed.meters) {
        const int inFile = int(written.meters->size());
        const QString listName = ProfilePartName(ProfilePart::MeterList);
        if (listChecked) {
            rows.prepend({listName, QCoreApplication::translate("TForm1", "%n skaitiklių", nullptr, inFile),
                          QCoreApplication::translate("TForm1", "kaip faile: %1 iš %2")
                              .arg(MetersHeldAsInFile(*written.meters, held.meters.value_or(std::vector<ProfileMeter>{})))
                              .arg(inFile)});
        } else {
            for (ProfileDifference &row : rows) {
                if (row.what == listName)
                    row.inConverter = QCoreApplication::translate("TForm1", "nepatikrinta; keitiklis patvirtino įrašų %1 iš %2")
                                          .arg(meterList_->ListEntriesConfirmedByWrites())
                                          .arg(inFile);
            }
            report.listNotChecked = true;
        }
    }
    // Compared against an empty profile, so each value of a part not written becomes its own row.
    for (ProfileDifference row : CompareProfiles(notWritten, ConverterProfile{})) {
        row.inConverter = QCoreApplication::translate("TForm1", "neįrašyta");
        rows << row;
    }

    report.table << QStringList{QCoreApplication::translate("TForm1", "Reikšmė"),
                                QCoreApplication::translate("TForm1", "Faile"),
                                QCoreApplication::translate("TForm1", "Keitiklyje")};
    for (const ProfileDifference &row : rows)
        report.table << QStringList{row.what, row.inFile, row.inConverter};

    const QString &name = fileName_;
    // `parts_` is empty only when the plan found nothing to send; the texts then cover three
    // cases: nothing sent and no rows, no rows after a write, or the count of rows.
    const bool nothingSent = parts_.empty();
    report.text = nothingSent && rows.isEmpty()
        ? QCoreApplication::translate("TForm1", "Keitiklis jau laikė tai, kas yra faile „%1“: nieko neįrašyta.").arg(name)
        : rows.isEmpty()
        ? QCoreApplication::translate("TForm1", "Keitiklis dabar laiko tai, kas yra faile „%1“: skirtumų nėra.").arg(name)
        : QCoreApplication::translate("TForm1", "Keitiklis laiko ne viską, kas yra faile „%1“ (skirtumų: %2).")
              .arg(name)
              .arg(rows.size());
    QStringList informative;
    if (!stoppedBecause.isEmpty())
        informative << stoppedBecause;
    if (addressLeftOut_)
        informative << QCoreApplication::translate("TForm1", "Modbus adresas neįrašytas: per TCP/IP ryšys eina keitiklio dabartiniu adresu.");
    report.unchanged = PartNames(unchanged_);
    if (!report.unchanged.isEmpty())
        informative << QCoreApplication::translate("TForm1", "Palikta kaip buvo, nes keitiklis jau laikė taip, kaip faile: %1.")
                           .arg(report.unchanged);
    // A write that sent something always adds a line: either no part was confirmed, or which parts
    // were.
    if (!nothingSent && PartNames(confirmed).isEmpty())
        informative << QCoreApplication::translate("TForm1", "Įrašymas baigtas %1; nė viena dalis nepatikrinta kaip įrašyta.")
                           .arg(TimeOfDayNow());
    else if (!nothingSent)
        informative << QCoreApplication::translate("TForm1", "Įrašymas baigtas %1; įrašyta ir patikrinta: %2.")
                           .arg(TimeOfDayNow(), PartNames(confirmed));
    report.informative = informative.join(QLatin1Char(' '));
    // Any row at all, even one for a part that was only not written, marks the report as a
    // problem.
    report.problem = !rows.isEmpty();
    report.stoppedBecause = stoppedBecause;
    report.differences = int(rows.size());
    // `next_` reaches `parts_.size()` after the last step, so the minimum keeps the count within
    // the parts planned.
    report.partsWritten = int(std::min(next_, parts_.size()));
    report.status = nothingSent && rows.isEmpty()
        ? QCoreApplication::translate("TForm1", "Profilis „%1“: keitiklis jau laikė tai, kas faile, nieko neįrašyta (%2)")
              .arg(name, TimeOfDayNow())
        : rows.isEmpty()
        ? QCoreApplication::translate("TForm1", "Profilis „%1“ įrašytas ir patikrintas %2").arg(name, TimeOfDayNow())
        : QCoreApplication::translate("TForm1", "Profilis „%1“ įrašytas, bet keitiklis laiko kitas reikšmes, skirtumų: %2 (%3)")
              .arg(name)
              .arg(rows.size())
              .arg(TimeOfDayNow());
    emit Finished(report);
}
