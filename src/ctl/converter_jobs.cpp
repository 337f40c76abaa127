/*
 * Holds the jobs that each run one converter command once the shared read-back has ended:
 * diagnostics counters, reading or setting the clock, reading the configuration or keeping a
 * backup of it, applying a profile file, reading current values once or watching them, and
 * searching for meters and adopting them. Every job here is a ReadingJob whose AfterReading(whole)
 * is where its own work starts. It connects to the controllers that Device() hands out, sends its
 * requests, and ends through Finish(outcome) or Fail(text); Ended() keeps late signals from acting
 * twice. An outcome carries a status, a short text, the output bytes and a file suffix, and writes
 * are logged with a WriteVerdict.
 */
#include "ctl/converter_jobs.h"

#include "core/audit_log.h"
#include "core/converter_profile.h"
#include "core/file_access.h"
#include "core/grid_captions.h"
#include "core/meter_identity.h"
#include "core/table_text.h"
#include "core/value_text.h"
#include "ctl/backup_store.h"
#include "ctl/text_output.h"
#include "core/link_texts.h"
#include "session/configuration_record.h"
#include "session/meter_list_controller.h"
#include "session/current_values_controller.h"
#include "session/meter_search_controller.h"
#include "session/profile_writer.h"
#include "session/write_audit.h"
#include "core/device_time.h"
#include "session/clock_controller.h"
#include "session/diagnostics_controller.h"
#ifdef MV3_WITH_MQTT
#include "publish/mqtt_publisher.h"
#endif

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QJsonDocument>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <cstdio>


// json_ picks the output form: one indented JSON object, or text lines.
DiagnosticsJob::DiagnosticsJob(const ConverterLinkOptions &options, QString name, bool json)
    : ReadingJob(options, std::move(name)), json_(json)
{
}

// Whether the read-back was whole does not matter here. The signals are connected before Poll() so
// that none is missed, and PollEnded always leads to Report, which decides between a result and a
// failure.
void DiagnosticsJob::AfterReading(bool)
{
    DiagnosticsController *diagnostics = Device()->Diagnostics();
    // Report fails unless this has fired during the poll.
    connect(diagnostics, &DiagnosticsController::CountersRead, this, [this] { countersRead_ = true; });
    // captured_ is how many bytes of the last sequence are held in GrupesBaitai; cut says that
    // only part of the sequence is shown.
    connect(diagnostics, &DiagnosticsController::SequenceCaptured, this, [this](int shown, bool cut) {
        captured_ = shown;
        captureCut_ = cut;
    });
    connect(diagnostics, &DiagnosticsController::PollEnded, this, &DiagnosticsJob::Report);
    diagnostics->Poll();
}

void DiagnosticsJob::Report()
{
    // A poll can end without the counters having answered; only the counters decide the outcome,
    // not the sequence.
    if (!countersRead_) {
        Fail(QCoreApplication::translate("mv3ctl", "keitiklis neatsakė į statistikos užklausą"));
        return;
    }
    const ConverterData &d = Data();
    // Only the first captured_ bytes of GrupesBaitai are taken. A count of zero leaves the
    // sequence empty, so the text output leaves out its line and the JSON "capture" is an empty
    // string. Three bytes, for example, print as three uppercase hex pairs separated by spaces.
    const QByteArray sequence =
        captured_ > 0 ? QByteArray(reinterpret_cast<const char *>(d.GrupesBaitai.data()), captured_) : QByteArray();
    JobOutcome outcome;
    outcome.status = JobOutcome::Status::Done;
    outcome.text = QCoreApplication::translate("mv3ctl", "perskaityta");
    if (json_) {
        // "captureLength" is GrupesIlgis, the sequence's full length. When the capture was cut it
        // is larger than the number of bytes in "capture".
        QJsonObject o{{QStringLiteral("received"), qint64(d.PriimtaTeisingai)},
                      {QStringLiteral("errors"), qint64(d.PriimtaSuKlaidomis)},
                      {QStringLiteral("missing"), qint64(d.NegautaAtsakymu)},
                      {QStringLiteral("captureLength"), int(d.GrupesIlgis)},
                      {QStringLiteral("capture"), QString::fromLatin1(sequence.toHex(' ').toUpper())}};
        outcome.output = QJsonDocument(o).toJson(QJsonDocument::Indented);
        outcome.outputSuffix = QStringLiteral(".json");
    } else {
        QString text = QCoreApplication::translate("mv3ctl", "Priimta teisingai: %1\nPriimta su klaidomis: %2\nNegauta atsakymų: %3\n")
                           .arg(d.PriimtaTeisingai)
                           .arg(d.PriimtaSuKlaidomis)
                           .arg(d.NegautaAtsakymu);
        // The length shown is GrupesIlgis, with a note added when captureCut_ says that only part
        // of it is printed.
        if (!sequence.isEmpty())
            text += QCoreApplication::translate("mv3ctl", "Paskutinė seka (%1 B%2): %3\n")
                        .arg(d.GrupesIlgis)
                        .arg(captureCut_ ? QCoreApplication::translate("mv3ctl", ", parodyta dalis") : QString())
                        .arg(QString::fromLatin1(sequence.toHex(' ').toUpper()));
        outcome.output = text.toUtf8();
        outcome.outputSuffix = QStringLiteral(".txt");
    }
    Finish(outcome);
}

// With set true the job writes the computer's time once after the first answer and then reads the
// clock back to check it.
ClockJob::ClockJob(const ConverterLinkOptions &options, QString name, bool set)
    : ReadingJob(options, std::move(name)), set_(set)
{
}

// A read answer goes to ClockRead. An accepted set leads to a fresh read, and an unanswered or
// refused set is audited and fails the job. Read() then starts the first request.
void ClockJob::AfterReading(bool)
{
    ClockController *clock = Device()->Clock();
    connect(clock, &ClockController::ClockRead, this, &ClockJob::ClockRead);
    // After a write (written_ >= 0), a read that went unanswered cannot confirm the write, so the
    // write is audited as unconfirmed. A non-empty RefusedValue means that the clock held
    // something other than a date.
    connect(clock, &ClockController::ReadEnded, this, [this](bool answered) {
        if (Ended())
            return;
        if (!answered) {
            if (written_ >= 0)
                Audit(WriteVerdict::Unconfirmed);
            Fail(QCoreApplication::translate("mv3ctl", "keitiklis neatsakė į laiko užklausą"));
            return;
        }
        if (const QString raw = Device()->Clock()->RefusedValue(); !raw.isEmpty())
            NoDate(raw);
    });
    // The read-back after a set runs through ClockRead again, and this time it takes the checking
    // branch because written_ is no longer negative.
    connect(clock, &ClockController::ClockSet, this, [this] { Read(); });
    connect(clock, &ClockController::SetUnanswered, this, [this] {
        Audit(WriteVerdict::NoAnswer);
        Fail(QCoreApplication::translate("mv3ctl", "keitiklis neatsakė į laiko nustatymą"));
    });
    connect(clock, &ClockController::SetRefused, this, [this](uint32_t code, uint32_t) {
        Audit(WriteVerdict::Refused);
        Fail(QCoreApplication::translate("mv3ctl", "keitiklis atmetė laiko nustatymą: %1").arg(ModbusExceptionText(code)));
    });
    Read();
}

// With --set and nothing written yet, the clock is written instead of being reported. Otherwise
// the outcome is Differences, and if a write already happened it is audited as Differs.
void ClockJob::NoDate(const QString &raw)
{
    // A clock that holds no date is what --set is there to mend.
    if (set_ && written_ < 0) {
        // A before_ of -1 makes Audit log an empty "before" value, because the clock held no date.
        before_ = -1;
        // written_ holds the device-time value that was sent. Being >= 0 marks that a write was
        // made and switches the later reads into checking.
        written_ = DateTimeToDeviceTime(CurrentWallClock());
        Device()->Clock()->NustatytiLaika(uint32_t(written_));
        return;
    }
    if (written_ >= 0)
        Audit(WriteVerdict::Differs);
    JobOutcome outcome;
    outcome.status = JobOutcome::Status::Differences;
    outcome.text = written_ >= 0 ? QCoreApplication::translate("mv3ctl", "nustatytas, bet keitiklio laikrodis vis tiek rodo ne datą")
                                 : QCoreApplication::translate("mv3ctl", "keitiklio laikrodis rodo ne datą: nustatykite jį (--set)");
    // The raw value the converter refused is shown through DeviceTimeText, next to the computer's
    // clock.
    outcome.output = QCoreApplication::translate("mv3ctl", "Keitiklio laikrodis: %1\nKompiuterio laikas: %2\n")
                         .arg(DeviceTimeText(raw.toUInt()), FormatWallClock(CurrentWallClock()))
                         .toUtf8();
    outcome.outputSuffix = QStringLiteral(".txt");
    Finish(outcome);
}

void ClockJob::Read()
{
    // Cleared before each request, so that readCame_ tells whether an answer came after this
    // request.
    readCame_ = false;
    Device()->Clock()->NuskaitytiLaika();
}

void ClockJob::ClockRead(qint64 seconds)
{
    readCame_ = true;
    if (Ended())
        return;
    const QDateTime computer = CurrentWallClock();
    // The difference is the converter minus the computer, in seconds, so a positive value means
    // the converter runs ahead. For example, 1000 read against a computer's 998 gives 2.
    const qint64 difference = seconds - qint64(DateTimeToDeviceTime(computer));
    // This is the first answer under --set: the time read is kept as the audit's "before" value
    // and the current time is written. ClockSet then triggers the read-back.
    if (set_ && written_ < 0) {
        before_ = seconds;
        written_ = DateTimeToDeviceTime(CurrentWallClock());
        Device()->Clock()->NustatytiLaika(uint32_t(written_));
        return;
    }
    JobOutcome outcome;
    outcome.status = JobOutcome::Status::Done;
    outcome.text = written_ >= 0 ? QCoreApplication::translate("mv3ctl", "laikas nustatytas") : QCoreApplication::translate("mv3ctl", "perskaityta");
    // A clock set and read back within two seconds of the computer's holds what was written.
    if (written_ >= 0) {
        // The read-back is compared with the computer's time at that moment, not with written_. A
        // difference of 2 is held, while 3 is audited as Differs and turns the outcome into
        // Differences.
        const bool held = qAbs(difference) <= 2;
        Audit(held ? WriteVerdict::Confirmed : WriteVerdict::Differs);
        if (!held) {
            outcome.status = JobOutcome::Status::Differences;
            outcome.text = QCoreApplication::translate("mv3ctl", "nustatytas, bet keitiklis rodo kitą laiką");
        }
    }
    outcome.output = QCoreApplication::translate("mv3ctl", "Keitiklio laikas: %1\nKompiuterio laikas: %2\nSkirtumas: %3 s\n")
                         .arg(FormatWallClock(DeviceTimeToDateTime(uint32_t(seconds))), FormatWallClock(computer))
                         .arg(difference)
                         .toUtf8();
    outcome.outputSuffix = QStringLiteral(".txt");
    Finish(outcome);
}

void ClockJob::Audit(WriteVerdict verdict)
{
    // A negative before_ (no date was held) logs an empty "before" value. The "after" value is
    // always the time written.
    AuditWrite(QStringLiteral("clock"), before_ >= 0 ? DeviceTimeText(uint32_t(before_)) : QString(),
               DeviceTimeText(uint32_t(written_)), verdict);
}

namespace {

QString Incomplete()
{
    // The shared failure used when the read-back did not get every answer its job needs.
    return QCoreApplication::translate("mv3ctl", "konfigūracija perskaityta ne visa: keitiklis atsakė ne į visas užklausas");
}

QByteArray DifferenceTable(const QList<ProfileDifference> &rows, const QString &fileColumn, const QString &converterColumn)
{
    // The first row is the header: the value's name followed by the two given column titles. Then
    // comes one row per difference, aligned by FormatColumns and encoded as UTF-8.
    TextRows table{{QCoreApplication::translate("mv3ctl", "Reikšmė"), fileColumn, converterColumn}};
    for (const ProfileDifference &d : rows)
        table << QStringList{d.what, d.inFile, d.inConverter};
    return FormatColumns(table).toUtf8();
}

} // namespace

// A null store means that the profile is printed as JSON. A store means that a backup is kept in
// it instead.
ReadJob::ReadJob(const ConverterLinkOptions &options, QString name, std::shared_ptr<BackupStore> store)
    : ReadingJob(options, std::move(name)), store_(std::move(store))
{
}

namespace {

// Where backups are written: off the event loop, so that one converter's file being synced to disk
// holds up neither the other converters' requests nor the other files.
QThreadPool &BackupWriters()
{
    // A function-local static, so it is built on first use. Its size is set once through the
    // static initializer: at most 8 backups are written at the same time, and any more queue.
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(8);
        return true;
    }();
    (void)sized;
    return pool;
}

} // namespace

void ReadJob::AfterReading(bool whole)
{
    // A partial read never becomes a backup or an output.
    if (!whole) {
        Fail(Incomplete());
        return;
    }
    // As the window saves it, so that apply takes back whatever read or backup wrote.
    const ConverterProfile profile = ProfileAsSaved(AsRead());
    if (!store_) {
        JobOutcome outcome;
        outcome.status = JobOutcome::Status::Done;
        outcome.text = QCoreApplication::translate("mv3ctl", "perskaityta");
        outcome.output = ProfileToJson(profile);
        outcome.outputSuffix = QStringLiteral(".json");
        Finish(outcome);
        return;
    }
    // While keeping_ is set, Stop() does nothing, so the job ends with the store's outcome rather
    // than as interrupted.
    keeping_ = true;
    QPointer<ReadJob> job(this);
    // The worker gets its own copies of the store pointer, the name, the factory number and the
    // profile. It touches nothing of the job, and QPointer lets the queued call notice a job that
    // has already been deleted.
    BackupWriters().start([job, store = store_, name = Name(), factory = Data().GamyklinisNumeris, profile] {
        const BackupOutcome kept = store->Keep(name, factory, profile);
        // Back on the job's thread; dropped when the job is gone.
        QMetaObject::invokeMethod(job.data(), [job, kept] {
            if (job)
                job->Kept(kept);
        }, Qt::QueuedConnection);
    });
}

// A stop that arrives while a backup is being written is ignored. Kept then ends the job, and once
// keeping_ is clear or the job has ended, the normal stop applies.
void ReadJob::Stop()
{
    if (keeping_ && !Ended())
        return;
    ReadingJob::Stop();
}

void ReadJob::Kept(const BackupOutcome &kept)
{
    // Cleared before anything else, so that a stop coming later is no longer ignored.
    keeping_ = false;
    if (Ended())
        return;
    if (!kept.error.isEmpty()) {
        Fail(kept.error);
        return;
    }
    JobOutcome outcome;
    outcome.status = JobOutcome::Status::Done;
    // Three cases: a first copy for this converter, a rewrite with the count of changes, or
    // nothing changed. The output begins with the backup's path and adds a table only when there
    // are changes.
    if (kept.first)
        outcome.text = QCoreApplication::translate("mv3ctl", "pirmoji kopija");
    else if (kept.written)
        outcome.text = QCoreApplication::translate("mv3ctl", "pakeista: %n", nullptr, int(kept.changes.size()));
    else
        outcome.text = QCoreApplication::translate("mv3ctl", "nepakeista");
    QByteArray text = (QDir::toNativeSeparators(kept.path) + QLatin1Char('\n')).toUtf8();
    if (!kept.changes.isEmpty())
        // The store compares the older backup (in the file's place) with the converter as read now.
        text += DifferenceTable(kept.changes, QCoreApplication::translate("mv3ctl", "Anksčiau"),
                                QCoreApplication::translate("mv3ctl", "Dabar"));
    outcome.output = text;
    outcome.outputSuffix = QStringLiteral(".txt");
    Finish(outcome);
}

// The profile is copied into an owned object. The deadline is 15 × 60 × 1000 = 900000 ms, that is
// 15 minutes.
ApplyJob::ApplyJob(const ConverterLinkOptions &options, QString name, const ConverterProfile &profile, QString fileName,
                   bool dryRun, bool everything)
    : ReadingJob(options, std::move(name)),
      profile_(std::make_unique<ConverterProfile>(profile)),
      fileName_(std::move(fileName)),
      dryRun_(dryRun),
      everything_(everything)
{
    // A whole list on a slow serial line takes minutes.
    SetDeadline(15 * 60 * 1000);
}

ApplyJob::~ApplyJob() = default;

// An interruption goes through the base class either way. Flushing first writes out the audit of a
// write that was still in progress.
JobOutcome ApplyJob::Interrupted(const QString &why, bool stopped)
{
    // A write that a stop, the deadline or a broken link cut short is logged as unconfirmed.
    if (writing_)
        Device()->Audit()->Flush();
    return ReadingJob::Interrupted(why, stopped);
}

void ApplyJob::AfterReading(bool whole)
{
    if (!whole) {
        Fail(Incomplete());
        return;
    }
    // A profile whose meter list does not fit this converter's MaxSkaitikliu is refused before
    // anything is compared or sent.
    if (const QString problem = MeterListFitProblem(*profile_, Data().MaxSkaitikliu); !problem.isEmpty()) {
        Fail(QCoreApplication::translate("mv3ctl", "profilis netinka šiam keitikliui: %1").arg(problem));
        return;
    }
    const ConverterLinkOptions &link = Options();
    // Over TCP/IP the link goes at the converter's address: another address in the file is not
    // written, as the window's write-all leaves it.
    const bool addressLeftOut = link.Tcp() && profile_->address && *profile_->address != (link.unit & 0xFF);
    if (dryRun_) {
        // The dry run compares a copy with the address removed, so that an address that will not
        // be written is not reported as a difference. The plan gets the original profile together
        // with the flag.
        ConverterProfile file = *profile_;
        if (addressLeftOut)
            file.address.reset();
        const QList<ProfileDifference> rows = CompareProfiles(file, AsRead());
        // The same plan as the write: what it would send and what it would leave.
        const ProfileWritePlan plan = Device()->Writer()->Plan(*profile_, addressLeftOut, everything_);
        JobOutcome outcome;
        // Any row left means Differences, so a fleet run exits with 2 when something would change.
        outcome.status = rows.isEmpty() ? JobOutcome::Status::Done : JobOutcome::Status::Differences;
        outcome.text = rows.isEmpty() ? QCoreApplication::translate("mv3ctl", "keitiklis jau laiko tai, kas faile")
                                      : QCoreApplication::translate("mv3ctl", "būtų pakeista: %n", nullptr, int(rows.size()));
        if (!rows.isEmpty())
            outcome.output = DifferenceTable(rows, QCoreApplication::translate("mv3ctl", "Faile"),
                                             QCoreApplication::translate("mv3ctl", "Keitiklyje"));
        QStringList plain;
        if (const QString sent = ProfileWriter::PartNames(plan.write); !sent.isEmpty())
            plain << QCoreApplication::translate("mv3ctl", "Būtų įrašyta: %1.").arg(sent);
        if (const QString kept = ProfileWriter::PartNames(plan.unchanged); !kept.isEmpty())
            plain << QCoreApplication::translate("mv3ctl", "Liktų kaip yra (keitiklis jau laiko taip, kaip faile): %1.")
                         .arg(kept);
        if (plan.addressLeftOut)
            plain << QCoreApplication::translate("mv3ctl", "Modbus adresas nebūtų įrašytas: per TCP/IP ryšys eina "
                                                           "keitiklio dabartiniu adresu.");
        if (!plain.isEmpty())
            outcome.output += (plain.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        outcome.outputSuffix = QStringLiteral(".txt");
        Finish(outcome);
        return;
    }
    // Each part's write goes into the audit log, as the window logs its writes. A record the log
    // could not take is said where it happens (the log was tried before the command began).
    connect(Device()->Audit(), &WriteAudit::Unaudited, this, [told = QStringList()](const QString &why) mutable {
        if (told.contains(why))
            return;
        told << why;
        std::fprintf(stderr, "mv3ctl: %s\n", qUtf8Printable(why));
        std::fflush(stderr);
    });
    // A write refused (by the converter, or unsent because the tool is read-only) is the answer
    // the command gives, not only a difference left.
    // The controllers say how a write ended just after its words.
    const auto noteWords = [this](const QString &text, bool problem) {
        if (problem)
            lastProblem_ = text;
    };
    const auto noteVerdict = [this](WriteVerdict verdict) {
        if (verdict == WriteVerdict::Refused && !lastProblem_.isEmpty() && !refusals_.contains(lastProblem_))
            refusals_ << lastProblem_;
    };
    connect(Device()->Configuration(), &ConfigurationController::WriteStatus, this, noteWords);
    connect(Device()->MeterList(), &MeterListController::WriteStatus, this, noteWords);
    connect(Device()->Configuration(), &ConfigurationController::GroupWriteJudged, this,
            [noteVerdict](ConfigGroup, WriteVerdict verdict) { noteVerdict(verdict); });
    connect(Device()->MeterList(), &MeterListController::ListWriteJudged, this, noteVerdict);
    // Set before Start, so that an interruption at any point of the write flushes the audit.
    writing_ = true;
    connect(Device()->Writer(), &ProfileWriter::Finished, this, &ApplyJob::Written);
    // If Start refuses, the job fails at once and no Finished signal is waited for.
    if (!Device()->Writer()->Start(*profile_, fileName_, addressLeftOut, everything_))
        Fail(QCoreApplication::translate("mv3ctl", "profilio įrašymas nepradėtas"));
}

// The outcome is chosen in order of weight. Refusals fail the job, then a stop reason fails it,
// then leftover differences give Differences, then zero parts written means nothing was needed,
// and otherwise everything was written and checked.
void ApplyJob::Written(const ProfileWriteReport &report)
{
    if (Ended())
        return;
    writing_ = false;
    Device()->Audit()->Flush();
    JobOutcome outcome;
    if (!refusals_.isEmpty()) {
        outcome.status = JobOutcome::Status::Failed;
        outcome.text = refusals_.join(QStringLiteral("; "));
        // The certificate role is added only on a writable link whose role is known, where it may
        // explain the refusal.
        if (!Device()->ReadOnly() && !Device()->Role().isEmpty())
            outcome.text += QCoreApplication::translate("mv3ctl", " (mūsų sertifikato vaidmuo „%1“: keitiklis jam rašyti neleidžia)")
                                .arg(Device()->Role());
    } else if (!report.stoppedBecause.isEmpty()) {
        outcome.status = JobOutcome::Status::Failed;
        outcome.text = report.stoppedBecause;
    } else if (report.differences > 0) {
        outcome.status = JobOutcome::Status::Differences;
        outcome.text = QCoreApplication::translate("mv3ctl", "liko skirtumų: %1").arg(report.differences);
    } else if (report.partsWritten == 0) {
        outcome.status = JobOutcome::Status::Done;
        outcome.text = QCoreApplication::translate("mv3ctl", "keitiklis jau laikė tai, kas faile: nieko neįrašyta");
    } else {
        outcome.status = JobOutcome::Status::Done;
        outcome.text = QCoreApplication::translate("mv3ctl", "įrašyta ir patikrinta");
    }
    QString text = report.text + QLatin1Char('\n');
    if (!report.informative.isEmpty())
        text += report.informative + QLatin1Char('\n');
    // A report table that holds only its header row is left out.
    if (report.table.size() > 1)
        text += FormatColumns(report.table);
    outcome.output = text.toUtf8();
    outcome.outputSuffix = QStringLiteral(".txt");
    Finish(outcome);
}

ValuesJob::ValuesJob(const ConverterLinkOptions &options, QString name, Options values)
    : ReadingJob(options, std::move(name)), options_(values)
{
    // next_ runs each cycle after the first one, and it is restarted by hand at the end of every
    // cycle.
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, &ValuesJob::Cycle);
    keeper_.SetLog(options_.log);
    keeper_.SetPublisher(options_.publisher);
    // A watch gets its duration plus 120 s. With forSeconds 600 that is 720000 ms, and with no
    // duration it is the largest int. A single read keeps the base deadline.
    if (options_.everySeconds > 0)
        SetDeadline(options_.forSeconds > 0 ? (options_.forSeconds + 120) * 1000 : std::numeric_limits<int>::max());
}

JobOutcome ValuesJob::Interrupted(const QString &why, bool stopped)
{
    // A watch stopped by the operator has done its work: what it collected is its output.
    if (stopped && options_.everySeconds > 0 && cycling_) {
        JobOutcome outcome;
        outcome.status = JobOutcome::Status::Done;
        outcome.text = QCoreApplication::translate("mv3ctl", "eilučių: %1").arg(rows_);
        outcome.output = collected_;
        outcome.outputSuffix = options_.json ? QStringLiteral(".jsonl") : QStringLiteral(".csv");
        return outcome;
    }
    return ReadingJob::Interrupted(why, stopped);
}

void ValuesJob::AfterReading(bool whole)
{
    if (!whole) {
        Fail(Incomplete());
        return;
    }
    // The stream file is truncated when it opens. A file that cannot be opened fails the job
    // before any request is sent.
    if (!options_.streamFile.isEmpty()) {
        file_ = std::make_unique<QFile>(options_.streamFile);
        if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            Fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(options_.streamFile),
                                              WriteFailureText(options_.streamFile, file_->errorString())));
            return;
        }
    }
    CurrentValuesController *values = Device()->Values();
    cycling_ = true;
    // running_ times the whole watch. It sets the pace of the cycles, the end of forSeconds, and
    // the elapsed time given to freshness_.
    running_.start();
    // The converter's clock as the read-back read it a moment ago: the readings' ages and
    // silences are judged on it.
    if (const qint64 clock = Device()->Clock()->Seconds(); clock >= 0)
        freshness_.ClockRead(clock, 0);
    connect(values, &CurrentValuesController::CycleEnded, this, &ValuesJob::CycleEnded);
    connect(values, &CurrentValuesController::MeterRead, this, [this](int meter) {
        // Indexes outside 0..MaxMeters-1 are ignored, so Data() is never indexed past its array.
        if (meter < 0 || meter >= MaxMeters)
            return;
        const SkaitiklioReiksmes &m = Data().SkaitikliuReiksmes[size_t(meter)];
        freshness_.MeterAnswered(meter, m.Galioja, m.Galioja ? m.NuskaitymoSekundes : 0,
                                 running_.elapsed());
    });
    // Rules apply only to a watch and are looked up by this converter's factory number.
    if (options_.rules && options_.everySeconds > 0)
        rules_.SetRules(options_.rules->value(Data().GamyklinisNumeris), Data());
    Cycle();
}

// Starts one cycle of current-value reads, whose end arrives as CycleEnded.
void ValuesJob::Cycle()
{
    if (Ended())
        return;
    // No meter, no read: the cycle is over as it begins.
    if (Data().SkaitikliuKiekis <= 0) {
        // With no meters, the end of the cycle is queued through the event loop rather than called
        // directly, so CycleEnded does not run inside AfterReading.
        QTimer::singleShot(0, this, &ValuesJob::CycleEnded);
        return;
    }
    Device()->Values()->NuskaitytiEsamas();
}

void ValuesJob::CycleEnded()
{
    if (Ended())
        return;
    fresh_.clear();
    // The caption row goes out with the first cycle only. Rows also fills fresh_ with the meters
    // read again in this cycle.
    Emit(Rows(!headerDone_));
    headerDone_ = true;
    // Emit and Keep can fail the job, so each step checks Ended() before the next one runs.
    if (Ended())
        return;
    Keep();
    if (Ended())
        return;
    Watch();
    const bool watching = options_.everySeconds > 0;
    // A single read finishes after its first cycle, and a watch finishes at the first cycle end at
    // or after forSeconds.
    if (!watching || (options_.forSeconds > 0 && running_.elapsed() >= qint64(options_.forSeconds) * 1000)) {
        JobOutcome outcome;
        outcome.status = JobOutcome::Status::Done;
        outcome.text = QCoreApplication::translate("mv3ctl", "eilučių: %1").arg(rows_);
        outcome.output = collected_;
        outcome.outputSuffix = options_.json ? QStringLiteral(".jsonl") : QStringLiteral(".csv");
        Finish(outcome);
        return;
    }
    const qint64 period = qint64(options_.everySeconds) * 1000;
    // The next cycle is aligned to multiples of the period from the start. For example, with
    // everySeconds 10 and 23500 ms elapsed, the timer waits 10000 − 3500 = 6500 ms and the cycle
    // starts at 30 s.
    next_.start(int(period - running_.elapsed() % period));
}

// Rows go to one place, in this order of choice: the stream, else the stream file, else memory,
// which becomes the outcome's output.
void ValuesJob::Emit(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // Rows that did not go out end the watch with the reason: nothing is lost unsaid.
    if (options_.stream) {
        QString why;
        if (!WriteStream(options_.stream, bytes, &why))
            Fail(why);
    } else if (file_) {
        if (file_->write(bytes) != bytes.size() || !file_->flush())
            Fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file_->fileName()),
                                              WriteFailureText(file_->fileName(), file_->errorString(), bytes.size())));
    } else {
        collected_ += bytes;
    }
}

void ValuesJob::Keep()
{
    QString error;
    // A log that cannot take a cycle (a full disk) ends the watch: nothing is lost unsaid.
    if (!keeper_.Keep(Data(), fresh_, &error))
        Fail(QCoreApplication::translate("mv3ctl", "reikšmių žurnalas: %1").arg(error));
#ifdef MV3_WITH_MQTT
    // The link as it is at the cycle's end (a link that fails ends the command).
    if (options_.publisher && Data().GamyklinisNumeris != 0) {
        // The state is published only when it differs from the last one sent. stateSaid_ holds
        // that value as an int.
        const LinkState state = Device()->Status().state;
        if (int(state) != stateSaid_) {
            options_.publisher->PublishConverterState(Data().GamyklinisNumeris, LinkStateWord(state), LinkStateText(state));
            stateSaid_ = int(state);
        }
    }
#endif
}

// Each rule that changes, either broken or held again, is printed to stderr with the job's name.
// With MQTT, the meter's current broken rules are published too.
void ValuesJob::Watch()
{
    if (rules_.Rules().isEmpty())
        return;
    for (const WatchRuleEvent &event : rules_.Evaluate(Data(), freshness_)) {
        const QString text = event.broken ? QCoreApplication::translate("mv3ctl", "%1: taisyklė pažeista: %2")
                                          : QCoreApplication::translate("mv3ctl", "%1: taisyklės vėl laikomasi: %2");
        std::fprintf(stderr, "mv3ctl: %s\n", qUtf8Printable(text.arg(Name(), event.text)));
        std::fflush(stderr);
#ifdef MV3_WITH_MQTT
        if (options_.publisher)
            options_.publisher->PublishRules(Data().GamyklinisNumeris, event.meter, rules_.BrokenIds(event.meter),
                                             rules_.BrokenText(event.meter, Data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
#endif
    }
}

namespace {

QByteArray JsonText(const QString &text)
{
    // The text is serialised as a one-element compact array and the brackets and the trailing
    // newline are cut off, leaving one quoted and escaped JSON string. For example, a"b becomes
    // "a\"b".
    return QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
}

} // namespace

QByteArray ValuesJob::Rows(bool header)
{
    const ConverterData &d = Data();
    // The meter count is clamped into 0..MaxMeters, so a bad count cannot index outside the
    // arrays.
    const int count = std::clamp<int>(d.SkaitikliuKiekis, 0, MaxMeters);
    const bool watching = options_.everySeconds > 0;
    TextTable table;
    QByteArray json;
    // Watching: a row only when the converter read the meter again; once: every meter of the
    // list, as the window's export has it (a meter whose block holds no values by its number only).
    fresh_ = newReadings_.Take(d);
    QList<int> shown = fresh_;
    if (!watching) {
        shown.clear();
        for (int i = 0; i < count; ++i)
            shown << i;
    }
    for (int i : shown) {
        const SkaitiklioReiksmes &meter = d.SkaitikliuReiksmes[size_t(i)];
        // rows_ counts every row across all cycles, and that count is the outcome text.
        ++rows_;
        if (options_.json) {
            // "index" numbers the meter as the broker's topics do (its place in the list, from 0);
            // "meter" is the row's number on the values page (from 1), kept for the scripts that
            // read it.
            QByteArray line = "{\"factory\":" + QByteArray::number(d.GamyklinisNumeris)
                + ",\"index\":" + QByteArray::number(i) + ",\"meter\":" + QByteArray::number(i + 1)
                + ",\"readTime\":"
                + (meter.Galioja ? JsonText(meter.NuskaitymoLaikas.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
                                 : QByteArrayLiteral("null"))
                + ",\"serial\":" + JsonText(SerialText(d.SkaitikliuAdresai[size_t(i)])) + ",\"values\":{";
            // A meter without valid values gets an empty "values" object and a null "readTime".
            for (int k = 0; meter.Galioja && k < CurrentValuesPerMeter; ++k) {
                if (k > 0)
                    line += ',';
                line += '"' + QByteArray(CurrentValueKeys[size_t(k)]) + "\":" + CurrentValueJson(meter.Reiksmes[size_t(k)]);
            }
            json += line + "}}\n";
        } else {
            const auto cells = CurrentValuesRow(i, meter.Galioja, meter.Reiksmes, meter.NuskaitymoLaikas);
            table << QStringList(cells.begin(), cells.end());
        }
    }
    if (options_.json)
        return json;
    if (header) {
        QStringList captions;
        for (const char *caption : CurrentValuesCaptions)
            captions << QCoreApplication::translate("GridCaptions", caption);
        table.prepend(captions);
    }
    // A watch cycle with no fresh readings, after the header has gone out, adds no bytes at all.
    if (table.isEmpty())
        return {};
    QByteArray csv = TableToCsv(table);
    // The byte order mark begins a file only: standard output (a pipe, a terminal) never takes one.
    if ((!header || options_.stream) && csv.startsWith("\xEF\xBB\xBF"))
        csv.remove(0, 3);
    return csv;
}

SearchJob::SearchJob(const ConverterLinkOptions &options, QString name, bool adopt)
    : ReadingJob(options, std::move(name)), adopt_(adopt)
{
    // A search of a long line takes minutes.
    SetDeadline(15 * 60 * 1000);
    // The deadline is 900000 ms. poll_ is not started here: it starts only after the converter has
    // accepted the search start.
    connect(&poll_, &QTimer::timeout, this, &SearchJob::Poll);
}

void SearchJob::AfterReading(bool)
{
    // The adoption's register follows the firmware: the identity must have come.
    if (!IdentityRead()) {
        Fail(Incomplete());
        return;
    }
    MeterSearchController *search = Device()->Search();
    connect(search, &MeterSearchController::StateRead, this, [this] {
        // Records that the search was seen in its running state.
        if (Data().PaieskosBusena == MeterSearchController::Running)
            seenRunning_ = true;
    });
    connect(search, &MeterSearchController::StartEnded, this, [this](WriteVerdict verdict) {
        if (Ended())
            return;
        // A refused start is reported with the converter's exception code as text, and an
        // unanswered one fails on its own. Any other verdict starts polling every 2000 ms.
        if (verdict == WriteVerdict::Refused) {
            Fail(QCoreApplication::translate("mv3ctl", "keitiklis atmetė paieškos pradžią: %1")
                     .arg(ModbusExceptionText(Device()->Search()->RefusalCode())));
        } else if (verdict == WriteVerdict::NoAnswer) {
            Fail(QCoreApplication::translate("mv3ctl", "keitiklis neatsakė į paieškos pradžią"));
        } else {
            // Polled as the window polls its page, once the start has been answered.
            poll_.start(2000);
        }
    });
    connect(search, &MeterSearchController::FoundListChanged, this, &SearchJob::FoundListChanged);
    connect(search, &MeterSearchController::AdoptEnded, this, &SearchJob::Adopted);
    connect(Device()->MeterList(), &MeterListController::ListReadEnded, this, [this] {
        // Acts only on the list read that follows an adoption.
        if (!adopting_ || Ended())
            return;
        adopting_ = false;
        const ConverterData &d = Data();
        // The adoption held when the list has as many meters as were found and each address
        // matches the found one byte for byte. For example, 3 found and 3 equal addresses in the
        // list is Confirmed.
        bool held = d.SkaitikliuKiekis == d.RastuKiekis;
        for (int i = 0; held && i < d.RastuKiekis; ++i)
            held = std::memcmp(&d.SkaitikliuAdresai[size_t(i)], &d.RastiAdresai[size_t(i)], sizeof(SkaitiklioAdresas)) == 0;
        AuditWrite(QStringLiteral("meters"), QCoreApplication::translate("mv3ctl", "%n skaitiklių", nullptr, countBefore_),
                   QCoreApplication::translate("mv3ctl", "%n surastų skaitiklių", nullptr, int(d.RastuKiekis)),
                   held ? WriteVerdict::Confirmed : WriteVerdict::Differs);
        Report(held ? QCoreApplication::translate("mv3ctl", "surasti skaitikliai perimti")
                    : QCoreApplication::translate("mv3ctl", "keitiklio sąrašas nesutampa su surastais"),
               held ? JobOutcome::Status::Done : JobOutcome::Status::Differences);
    });
    search->Start();
}

void SearchJob::FoundListChanged()
{
    // Waits until the search state is Finished and the found list has been read. Changes during
    // adoption are ignored.
    if (Ended() || adopting_ || Data().PaieskosBusena != MeterSearchController::Finished || !Data().RastiNuskaityti)
        return;
    poll_.stop();
    if (!adopt_) {
        Report(QString(), JobOutcome::Status::Done);
        return;
    }
    // The converter takes the meters found as its list; its list read again tells.
    countBefore_ = Data().SkaitikliuKiekis;
    adopting_ = true;
    Device()->Search()->Adopt();
}

void SearchJob::Adopted(WriteVerdict verdict)
{
    if (Ended())
        return;
    // A refused or unanswered adoption is audited with its verdict and fails the job. Any other
    // verdict re-reads the meter list, and ListReadEnded then finishes the job.
    if (verdict == WriteVerdict::Refused || verdict == WriteVerdict::NoAnswer) {
        adopting_ = false;
        AuditWrite(QStringLiteral("meters"), QCoreApplication::translate("mv3ctl", "%n skaitiklių", nullptr, countBefore_),
                   QCoreApplication::translate("mv3ctl", "%n surastų skaitiklių", nullptr, int(Data().RastuKiekis)), verdict);
        Fail(verdict == WriteVerdict::Refused
                 ? QCoreApplication::translate("mv3ctl", "keitiklis atmetė surastų skaitiklių perėmimą: %1")
                       .arg(ModbusExceptionText(Device()->Search()->RefusalCode()))
                 : QCoreApplication::translate("mv3ctl", "keitiklis neatsakė į surastų skaitiklių perėmimą"));
        return;
    }
    Device()->MeterList()->NuskaitytiSkaitikliuAdresus();
}

void SearchJob::Poll()
{
    Device()->Search()->Poll();
}

// Writes the found meters as CSV, numbered from 1 and capped at MaxRastu. An empty adoptOutcome
// gives the count found as the text.
void SearchJob::Report(const QString &adoptOutcome, JobOutcome::Status status)
{
    const ConverterData &d = Data();
    QStringList captions;
    for (const char *caption : WithIdentityCaptions(FoundMetersCaptions))
        captions << QCoreApplication::translate("GridCaptions", caption);
    TextTable table{captions};
    for (int i = 0; i < d.RastuKiekis && i < MaxRastu; ++i) {
        const SkaitiklioAdresas &a = d.RastiAdresai[size_t(i)];
        const MeterIdentityTexts identity = MeterIdentityFromText(MakerAndTypeText(a));
        table << QStringList{QString::number(i + 1), SerialText(a), MakerAndTypeText(a), identity.manufacturer,
                             identity.version, identity.medium};
    }
    JobOutcome outcome;
    outcome.status = status;
    outcome.text = adoptOutcome.isEmpty() ? QCoreApplication::translate("mv3ctl", "surasta: %1").arg(d.RastuKiekis)
                                          : adoptOutcome;
    outcome.output = TableToCsv(table);
    outcome.outputSuffix = QStringLiteral(".csv");
    Finish(outcome);
}
