#include "ctl/converter_jobs.h"

#include "session/diagnostics_controller.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>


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
