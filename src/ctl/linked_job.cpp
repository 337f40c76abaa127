/*
 * Runs one command on one converter from start to end. SetCtlReadOnly sets a file-wide flag that
 * each new job passes to its converter. A LinkedJob creates its own Converter, or borrows one
 * through UseConverter before Start. Start opens the link, rereads it, or skips the read when it
 * is fresh. Link status changes and the end of the configuration read-back either end the job with
 * a reason in words, or hand over to the command's AfterReading. The flags ended_, reading_ and
 * identityRead_ make Finish run only once and start the steps only once, and a single-shot
 * deadline ends any job that outlives it.
 */
#include "ctl/linked_job.h"

#include "core/audit_log.h"
#include "core/link_texts.h"
#include "session/configuration_controller.h"
#include "session/configuration_record.h"
#include "session/clock_controller.h"
#include "session/meter_search_controller.h"
#include "session/write_audit.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
// The flag is read only in the constructor. It must therefore be set before jobs are created;
// later changes do not reach converters that already exist.
bool readOnly = false;
} // namespace

void SetCtlReadOnly(bool on)
{
    readOnly = on;
}

bool CtlReadOnly()
{
    return readOnly;
}

QString LinkFailureText(const ConverterLinkOptions &link, const LinkStatus &status)
{
    // A TLS error code in the Failed or Reconnecting state comes before the state-specific texts,
    // so certificate trouble is always named as such.
    if (SocketErrorNumber::IsTls(status.errorCode)
        && (status.state == LinkState::Failed || status.state == LinkState::Reconnecting)) {
        // Over TLS the reason is the point: which certificate, and what is wrong with it.
        QString text = QCoreApplication::translate("mv3ctl", "saugus ryšys su %1:%2 nesukurtas: %3")
                           .arg(link.host)
                           .arg(link.port)
                           .arg(SocketErrorWords(status.errorCode));
        if (!status.reason.isEmpty())
            text += QStringLiteral(" (%1)").arg(status.reason);
        return text;
    }
    switch (status.state) {
    case LinkState::Failed: {
        QString text = QCoreApplication::translate("mv3ctl", "nepavyko prisijungti prie %1:%2: %3")
                           .arg(link.host)
                           .arg(link.port)
                           .arg(SocketErrorWords(status.errorCode));
        // Only refused and timed-out connections get a hint on what to check.
        if (status.errorCode == SocketErrorNumber::Refused)
            text += QCoreApplication::translate("mv3ctl", " (šiuo adresu ir prievadu niekas nelaukia ryšio: patikrinkite IP adresą ir prievadą)");
        else if (status.errorCode == SocketErrorNumber::TimedOut)
            text += QCoreApplication::translate("mv3ctl", " (patikrinkite, ar keitiklis įjungtas ir pasiekiamas tinkle)");
        return text;
    }
    case LinkState::Unavailable: {
        QString text = QCoreApplication::translate("mv3ctl", "nepavyko atidaryti %1: %2")
                           .arg(link.device, OpenFailureWords(status.openFailure));
        // The system's own reason is added only for the otherwise unclassified open failure.
        if (status.openFailure == OpenFailure::Other && !status.reason.isEmpty())
            text += QStringLiteral(" (%1)").arg(status.reason);
        return text;
    }
    case LinkState::Lost:
        return QCoreApplication::translate("mv3ctl", "ryšys nutrūko: %1 dingo (adapteris ištrauktas?)").arg(link.device);
    case LinkState::Reconnecting:
        return QCoreApplication::translate("mv3ctl", "ryšys nutrūko: %1").arg(SocketErrorWords(status.errorCode));
    // Waiting and any other state fall through to the general text.
    default:
        break;
    }
    return QCoreApplication::translate("mv3ctl", "ryšys nutrūko");
}

// converter_ is initialized from own_.get(), which relies on own_ being declared before converter_
// in the class.
LinkedJob::LinkedJob(const ConverterLinkOptions &options, QString name, QObject *parent)
    : ConverterJob(parent), name_(std::move(name)),
      own_(std::make_unique<Converter>(options, QStringLiteral("mv3ctl"))), converter_(own_.get())
{
    // A one-off command does not wait for a port to come back or a connection to be made again.
    converter_->Supervisor()->SetRecovers(false);
    converter_->SetReadOnly(readOnly);
    deadline_.setSingleShot(true);
    // A deadline that fires after the job ended does nothing.
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (!ended_)
            Finish(Interrupted(QCoreApplication::translate("mv3ctl", "keitiklis neatsakė laiku"), false));
    });
    // A clock set and a search's adoption are logged by their commands, with the read that checks
    // them; the converter's own log takes the settings groups and the meter list.
    QObject::disconnect(converter_->Clock(), nullptr, converter_->Audit(), nullptr);
    QObject::disconnect(converter_->Search(), nullptr, converter_->Audit(), nullptr);
    Attach();
}

LinkedJob::~LinkedJob() = default;

void LinkedJob::Attach()
{
    connect(converter_, &Converter::StatusChanged, this, &LinkedJob::LinkStatusChanged);
    connect(converter_, &Converter::ReadBackFinished, this, &LinkedJob::ReadBackFinished);
    connect(converter_->Configuration(), &ConfigurationController::IdentityRead, this, [this] { identityRead_ = true; });
    connect(converter_, &Converter::HandlerException, this, [this](const QString &message) {
        std::fprintf(stderr, "mv3ctl: %s: %s\n", qUtf8Printable(name_), qUtf8Printable(message));
    });
}

// Ignored for null or for the converter already in use. The signals of the job's own converter are
// cut before that converter is destroyed, and then the new one is attached.
void LinkedJob::UseConverter(Converter *converter)
{
    if (!converter || converter == converter_)
        return;
    disconnect(converter_, nullptr, this, nullptr);
    disconnect(converter_->Configuration(), nullptr, this, nullptr);
    own_.reset();
    converter_ = converter;
    borrowed_ = true;
    Attach();
}

void LinkedJob::Start()
{
    // Two minutes unless the command gives its own: far more than any command takes on a line
    // that answers, and an end for one that does not.
    if (!deadline_.isActive())
        deadline_.start(120000);
    if (borrowed_) {
        const ConfigurationRecord &record = converter_->Record();
        // An epoch of 0 means never read. Both the identity and the meter list must have been read
        // on the converter's current link epoch.
        const bool read = record.identityReadEpoch_ != 0 && record.identityReadEpoch_ == converter_->LinkEpoch()
            && record.meterListReadEpoch_ == converter_->LinkEpoch();
        if (converter_->IsOpen() && converter_->Status().Answering() && read && !converter_->ReadBackRunning()) {
            // Read on this link a moment ago by its fleet: the steps begin (from the event loop,
            // as a read-back's end would call them).
            identityRead_ = true;
            // Deferred to the event loop, so the steps begin after Start returns. A stop in
            // between, or steps already begun, cancel it.
            QTimer::singleShot(0, this, [this] {
                if (ended_ || reading_)
                    return;
                reading_ = true;
                AfterReading(true);
            });
            return;
        }
        // The link is open but not read on it yet: a read-back is started unless one is running,
        // and its end arrives in ReadBackFinished.
        if (converter_->IsOpen()) {
            if (!converter_->ReadBackRunning())
                converter_->ReadConfiguration();
            return;
        }
        // A closed borrowed converter is told to read on opening, then opened below like the job's
        // own.
        converter_->SetReadsOnOpen(true);
    }
    converter_->Open();
}

void LinkedJob::Stop()
{
    if (!ended_)
        Finish(Interrupted(QCoreApplication::translate("mv3ctl", "sustabdyta"), true));
}

void LinkedJob::LinkStatusChanged()
{
    if (ended_)
        return;
    const LinkStatus &status = converter_->Status();
    switch (status.state) {
    case LinkState::Waiting:
        // The clock starts at the first Waiting only; ReadBackFinished uses it for the serial
        // patience.
        if (!opened_.isValid())
            opened_.start();
        break;
    case LinkState::Unavailable:
    case LinkState::Failed:
        Fail(LinkFailureText(Options(), status));
        break;
    case LinkState::Lost:
    case LinkState::Reconnecting:
        // Lost and Reconnecting go through Interrupted, so a command can report what it had
        // already done.
        Finish(Interrupted(LinkFailureText(Options(), status), false));
        break;
    default:
        break;
    }
}

QString LinkedJob::NothingAnswers() const
{
    const ConverterLinkOptions &link = Options();
    // Tcp names the unit id and OverSocket the RTU slave; anything else is described as a serial
    // line with its speed and parity. Each address is shown as its low byte.
    if (link.Tcp())
        return QCoreApplication::translate("mv3ctl",
                                           "keitiklis neatsakė: %1:%2 paklaustas Modbus adresu (unit id) %3, atsakymo nėra. "
                                           "Jei keitiklio adresas kitas, nurodykite jį su --unit N (adresą rodo keitiklio "
                                           "konfigūracija, perskaityta per RTU; dažnai tai 1)")
            .arg(link.host)
            .arg(link.port)
            .arg(link.unit & 0xFF);
    if (link.OverSocket())
        return QCoreApplication::translate("mv3ctl",
                                           "keitiklis neatsakė: %1:%2 (RTU per TCP/IP) paklaustas adresu %3, atsakymo nėra. "
                                           "Patikrinkite serverio prievado greitį ir paritetą, ir RTU adresą (--slave N)")
            .arg(link.host)
            .arg(link.port)
            .arg(link.slave & 0xFF);
    return QCoreApplication::translate("mv3ctl",
                                       "keitiklis neatsakė per %1 (%2, adresas %3): patikrinkite laidus ir ar keitiklio "
                                       "prievado greitis ir paritetas tokie patys (--baud, --parity)")
        .arg(link.device, SerialLineText(link.baudRate, link.parity))
        .arg(link.slave & 0xFF);
}

void LinkedJob::ReadBackFinished(bool whole)
{
    // After the end, or once the steps have begun, a further read-back result is ignored.
    if (ended_ || reading_)
        return;
    if (!whole && !converter_->Status().answeredOnLink) {
        // Nothing answered at all. Over TCP/IP that is said at once, with the unit id asked; a
        // serial converter may still be starting up and is given a few seconds.
        if (!converter_->Link().OverSocket() && opened_.isValid() && opened_.elapsed() < FirstAnswerPatienceMs) {
            converter_->ReadConfiguration();
            return;
        }
        if (SocketErrorNumber::IsTls(converter_->LastConnectionErrorCode())) {
            // The secured connection was ended for a reason of its own (our certificate).
            LinkStatus status;
            // A Failed status is built from the last connection error, so the TLS branch of
            // LinkFailureText gives the text.
            status.state = LinkState::Failed;
            status.errorCode = converter_->LastConnectionErrorCode();
            status.reason = converter_->LastConnectionError();
            Fail(LinkFailureText(Options(), status));
            return;
        }
        Fail(NothingAnswers());
        return;
    }
    // A whole read, or a partial one that got some answer, both start the steps; `whole` tells the
    // command which it was.
    reading_ = true;
    AfterReading(whole);
}

JobOutcome LinkedJob::Interrupted(const QString &why, bool stopped)
{
    JobOutcome outcome;
    outcome.status = stopped ? JobOutcome::Status::Stopped : JobOutcome::Status::Failed;
    outcome.text = why;
    return outcome;
}

void LinkedJob::Finish(JobOutcome outcome)
{
    if (ended_)
        return;
    // ended_ is set before anything else, so signals emitted while the link closes cannot end the
    // job a second time.
    ended_ = true;
    deadline_.stop();
    if (identityRead_) {
        outcome.factoryNumber = Data().GamyklinisNumeris;
        // The firmware is shown with two decimals; for example, 3.1 becomes "3.10".
        outcome.firmware = QString::number(Data().Versija, 'f', 2);
    }
    // Nothing more of this converter's requests reaches the job: the link closes with it (a
    // fleet's converter stays as its fleet has it).
    if (borrowed_)
        disconnect(converter_, nullptr, this, nullptr);
    else
        converter_->Close();
    // Finished is emitted last, after the deadline is stopped and the converter is closed or let
    // go.
    emit Finished(outcome);
}

void LinkedJob::Fail(const QString &why)
{
    JobOutcome outcome;
    outcome.status = JobOutcome::Status::Failed;
    outcome.text = why;
    Finish(outcome);
}

void LinkedJob::AuditWrite(const QString &group, const QString &oldValue, const QString &newValue, WriteVerdict verdict)
{
    // A fleet's converter logs its writes itself.
    if (borrowed_)
        return;
    // The reason is attached only when this converter's own read-only setting refused the write.
    // Until the identity is read, the factory number is logged as 0.
    const bool refusedHere = verdict == WriteVerdict::Refused && converter_->ReadOnly();
    const QString error = AppendWrite(AuditLog(), QStringLiteral("mv3ctl"), identityRead_ ? Data().GamyklinisNumeris : 0,
                                      Options().LinkText(), group, oldValue, newValue, verdict, converter_->Role(),
                                      refusedHere ? QString::fromLatin1(ReadOnlyReason) : QString());
    if (!error.isEmpty())
        std::fprintf(stderr, "mv3ctl: %s\n", qUtf8Printable(error));
}
