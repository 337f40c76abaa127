#include "ctl/converter_jobs.h"

#include "core/audit_log.h"
#include "core/device_time.h"
#include "session/clock_controller.h"
#include "session/diagnostics_controller.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>


OwnerDrain::OwnerDrain(ConverterSession *session, RequestOwner owner, std::function<void()> then, QObject *parent)
    : QObject(parent), session_(session), owner_(owner), then_(std::move(then))
{
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (session_->InFlight(owner_) > 0)
            return;
        poll_.stop();
        if (then_)
            then_();
    });
    poll_.start(5);
}

DiagnosticsJob::DiagnosticsJob(const ConverterLinkOptions &options, QString name, bool json)
    : LinkedJob(options, std::move(name)), json_(json)
{
}

void DiagnosticsJob::Begin()
{
    diagnostics_ = new DiagnosticsController(Session(), &Data(), this);
    connect(diagnostics_, &DiagnosticsController::CountersRead, this, [this] { countersRead_ = true; });
    connect(diagnostics_, &DiagnosticsController::SequenceCaptured, this, [this](int shown, bool cut) {
        captured_ = shown;
        captureCut_ = cut;
    });
    diagnostics_->Poll();
    new OwnerDrain(Session(), RequestOwner::Diagnostics, [this] { Report(); }, this);
}

void DiagnosticsJob::Report()
{
    if (!countersRead_) {
        Fail(QCoreApplication::translate("mv3ctl", "keitiklis neatsakė į statistikos užklausą"));
        return;
    }
    const ConverterData &d = Data();
    const QByteArray sequence =
        captured_ > 0 ? QByteArray(reinterpret_cast<const char *>(d.GrupesBaitai.data()), captured_) : QByteArray();
    JobOutcome outcome;
    outcome.status = JobOutcome::Status::Done;
    outcome.text = QCoreApplication::translate("mv3ctl", "perskaityta");
    if (json_) {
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

ClockJob::ClockJob(const ConverterLinkOptions &options, QString name, bool set)
    : LinkedJob(options, std::move(name)), set_(set)
{
}

void ClockJob::Begin()
{
    clock_ = new ClockController(Session(), &Data(), this);
    connect(clock_, &ClockController::ClockRead, this, &ClockJob::ClockRead);
    connect(clock_, &ClockController::ClockRefusedChanged, this, [this](const QString &raw) {
        if (!raw.isEmpty())
            Fail(QCoreApplication::translate("mv3ctl", "keitiklio laikrodis rodo netinkamą reikšmę (%1)").arg(raw));
    });
    connect(clock_, &ClockController::ClockSet, this, [this] { Read(); });
    connect(clock_, &ClockController::SetUnanswered, this, [this] {
        Audit(QStringLiteral("no answer"));
        Fail(QCoreApplication::translate("mv3ctl", "keitiklis neatsakė į laiko nustatymą"));
    });
    connect(clock_, &ClockController::SetRefused, this, [this](uint32_t code, uint32_t) {
        Audit(QStringLiteral("refused"));
        Fail(QCoreApplication::translate("mv3ctl", "keitiklis atmetė laiko nustatymą (klaida %1)").arg(code));
    });
    Read();
}

void ClockJob::Read()
{
    readCame_ = false;
    clock_->NuskaitytiLaika();
    new OwnerDrain(Session(), RequestOwner::Clock, [this] {
        if (!readCame_ && !Ended()) {
            if (written_ >= 0)
                Audit(QStringLiteral("unconfirmed"));
            Fail(QCoreApplication::translate("mv3ctl", "keitiklis neatsakė į laiko užklausą"));
        }
    }, this);
}

void ClockJob::ClockRead(qint64 seconds)
{
    readCame_ = true;
    if (Ended())
        return;
    const QDateTime computer = CurrentWallClock();
    const qint64 difference = seconds - qint64(DateTimeToDeviceTime(computer));
    if (set_ && written_ < 0) {
        before_ = seconds;
        written_ = DateTimeToDeviceTime(CurrentWallClock());
        clock_->NustatytiLaika(uint32_t(written_));
        return;
    }
    JobOutcome outcome;
    outcome.status = JobOutcome::Status::Done;
    outcome.text = written_ >= 0 ? QCoreApplication::translate("mv3ctl", "laikas nustatytas") : QCoreApplication::translate("mv3ctl", "perskaityta");
    // A clock set and read back within two seconds of the computer's holds what was written.
    if (written_ >= 0) {
        const bool held = qAbs(difference) <= 2;
        Audit(held ? QStringLiteral("confirmed") : QStringLiteral("differs"));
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

void ClockJob::Audit(const QString &outcome)
{
    AuditRecord record;
    record.program = QStringLiteral("mv3ctl");
    record.factory = identityRead_ ? Data().GamyklinisNumeris : 0;
    record.link = Link()->Options().LinkText();
    record.group = QStringLiteral("clock");
    record.oldValue = before_ >= 0 ? FormatWallClock(DeviceTimeToDateTime(uint32_t(before_))) : QString();
    record.newValue = FormatWallClock(DeviceTimeToDateTime(uint32_t(written_)));
    record.outcome = outcome;
    if (const QString error = AuditLog().Append(record); !error.isEmpty())
        std::fprintf(stderr, "mv3ctl: %s\n", qUtf8Printable(error));
}
