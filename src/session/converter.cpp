/*
 * Assembles one converter's stack: a Modbus master, the session every controller sends through, a
 * link supervisor and the controllers, all QObject children sharing data_ and record_. The
 * constructor wires the supervisor's events to reads. An opened link (when readsOnOpen_) and an
 * answer after a silence both clear the configuration's retries and read it whole. A plain answer
 * instead retries an incomplete read-back unless a run is under way. Each ended epoch bumps
 * record_.linkEpoch_, so earlier reads drop out of AsRead(). Link settings reach the master only
 * through ApplyLink, called at construction and from SetLink and Open.
 */
#include "session/converter.h"

#include "core/converter_registers.h"
#include "link/fast_modbus.h"
#include "link/tls_files.h"
#include "link/transport.h"
#include "session/clock_controller.h"
#include "session/configuration_controller.h"
#include "session/converter_session.h"
#include "session/current_values_controller.h"
#include "session/diagnostics_controller.h"
#include "session/meter_list_controller.h"
#include "session/meter_search_controller.h"
#include "session/profile_writer.h"
#include "session/write_audit.h"

#include <algorithm>

Converter::Converter(const ConverterLinkSettings &link, const QString &program, ConverterTransportFactory factory,
                     QObject *parent)
    : QObject(parent), link_(link)
{
    mb_ = new TFastModbus(this);
    mb_->setObjectName(QStringLiteral("MB"));
    if (factory)
        mb_->SetTransportFactory(std::move(factory));
    mb_->SetLocalExceptF(true);
    // Made after the link: children go in the order they came, so the link, which may still hold
    // requests of the session, goes first.
    session_ = new ConverterSession(mb_, this);
    session_->setObjectName(QStringLiteral("Session"));
    // The rule reads link_ each time it is called instead of copying the slave now, so a later
    // SetSlave is seen without a new session.
    session_->SetSlaveRule([this] { return link_.Slave(); });
    supervisor_ = new LinkSupervisor(mb_, this);
    supervisor_->setObjectName(QStringLiteral("Supervisor"));

    // The first meter-list layout until a converter reports version 2.00 or later.
    data_.SetMeterListLayout(FirstMeterListLayout);

    clock_ = new ClockController(session_, &data_, this);
    clock_->setObjectName(QStringLiteral("ConverterClock"));
    // The address the converter is asked at: over TCP/IP the unit id of the link.
    ConverterAddressLink address{
        .overTcp = [this] { return link_.Tcp(); },
        .address = [this] { return link_.Tcp() ? link_.unit : int(data_.JutiklioAdresas); },
        .setAddress =
            [this](int a) {
                // Only a TCP link keeps a new address, as its low byte (0x1F7 becomes 0xF7); over
                // a serial line the call changes nothing here.
                if (link_.Tcp())
                    link_.unit = a & 0xFF;
            },
    };
    configuration_ = new ConfigurationController(session_, &data_, &record_, clock_, std::move(address), this);
    configuration_->setObjectName(QStringLiteral("Configuration"));
    meterList_ = new MeterListController(session_, &data_, &record_, configuration_, this);
    meterList_->setObjectName(QStringLiteral("MeterList"));
    // The meter-list controller is built with the configuration controller, so the configuration
    // can only be handed the list afterwards.
    configuration_->SetMeterList(meterList_);
    search_ = new MeterSearchController(session_, &data_, this);
    search_->setObjectName(QStringLiteral("MeterSearch"));
    values_ = new CurrentValuesController(
        session_, &data_, [this](const MODBUS_BODY *reply) { return supervisor_->EndedUnsent(reply); }, this);
    values_->setObjectName(QStringLiteral("Values"));
    values_->SetLayoutInForce([this] { return configuration_->FloatLayoutInForce(); });
    // A row that gets another meter shows no reading the converter took before the change.
    values_->SetConverterNow([this]() -> std::optional<qint64> {
        // Estimated converter time is the last clock read plus whole seconds since: read 1000 at
        // 5000 ms and asked at 7800 ms gives 1000 + 2 = 1002. There is no estimate before a read
        // or after a set.
        if (clockReadAtMs_ < 0)
            return std::nullopt;
        return clockSeconds_ + std::max<qint64>(0, supervisor_->NowMs() - clockReadAtMs_) / 1000;
    });
    connect(clock_, &ClockController::ClockRead, this, [this](qint64 seconds) {
        clockSeconds_ = seconds;
        // Stamped with the supervisor's clock, the same one the estimate subtracts from.
        clockReadAtMs_ = supervisor_->NowMs();
    });
    connect(clock_, &ClockController::SetStarted, this, [this] {
        // Setting the clock makes the last read stale, so the estimate stops until the next
        // ClockRead.
        clockReadAtMs_ = -1;
        values_->ClockMoved();
    });
    connect(meterList_, &MeterListController::MeterReplaced, values_, &CurrentValuesController::ForgetMeter);
    diagnostics_ = new DiagnosticsController(session_, &data_, this);
    diagnostics_->setObjectName(QStringLiteral("Diagnostics"));
    writer_ = new ProfileWriter(session_, &record_, configuration_, meterList_,
                                [this] { return supervisor_->Status().Answering(); }, this);
    writer_->setObjectName(QStringLiteral("Writer"));
    audit_ = new WriteAudit(configuration_, meterList_, clock_, &data_, &record_, program,
                            [this] { return link_.LinkTextWithUnit(); }, this);
    audit_->setObjectName(QStringLiteral("Audit"));
    audit_->Watch(search_);
    audit_->SetRole([this] { return role_; });
    audit_->SetReadOnly([this] { return session_->ReadOnly(); });

    connect(supervisor_, &LinkSupervisor::StatusChanged, this, &Converter::StatusChanged);
    connect(supervisor_, &LinkSupervisor::Opened, this, &Converter::Opened);
    connect(supervisor_, &LinkSupervisor::EpochEnded, this, &Converter::EpochEnded);
    connect(supervisor_, &LinkSupervisor::Idle, this, &Converter::Idle);
    connect(supervisor_, &LinkSupervisor::HandlerException, this, &Converter::HandlerException);
    connect(supervisor_, &LinkSupervisor::Answered, this, [this](bool again) {
        // Over TCP, UnitConfirmed fires once per unit. SetLink and SetUnit reset confirmedUnit_ to
        // -1, so the next answer announces the unit again.
        if (link_.Tcp() && confirmedUnit_ != link_.unit) {
            confirmedUnit_ = link_.unit;
            emit UnitConfirmed(confirmedUnit_);
        }
        if (again) {
            // Answering again after a silence (a restart, a converter swapped): read as at
            // start-up.
            configuration_->ForgetRetries();
            configuration_->NuskaitytiKonfiguracija();
        } else if (!readBackRunning_) {
            configuration_->RetryIncompleteReadBack();
        }
        emit Answered(again);
    });
    // A lossy line: the pieces a run missed are asked again at once while the converter answers.
    configuration_->SetRetryAtOnce([this] { return supervisor_->Status().Answering(); });
    connect(configuration_, &ConfigurationController::ReadBackRunStarted, this, [this] { readBackRunning_ = true; });
    connect(configuration_, &ConfigurationController::ReadBackOver, this, [this](bool incomplete) {
        readBackRunning_ = false;
        // whole is the opposite of the controller's incomplete flag.
        emit ReadBackFinished(!incomplete);
    });
    connect(configuration_, &ConfigurationController::AddressRead, this, &Converter::AddressRead);
    // Applied last, once everything that reads link_ exists; this also sets role_.
    ApplyLink();
}

Converter::~Converter()
{
    // The session goes before the link it hands requests to; nothing is called any more.
    mb_->Disconnect();
    // The link, made first, goes first among the children: the supervisor, which unhooks itself
    // from it, goes now while it is still there.
    delete supervisor_;
    supervisor_ = nullptr;
}

void ApplyLinkSettings(TFastModbus *mb, const ConverterLinkSettings &link)
{
    mb->SetModbusType(link.ModbusType());
    if (link.OverSocket()) {
        mb->SetIP(link.host);
        mb->SetTCPPort(link.port);
        mb->SetConnectTimeout(link.connectTimeoutMs);
        mb->SetTls(link.Secured(), link.tlsFiles);
    } else {
        // Only the slot chosen by comIndex takes the link's device, and the other slots keep the
        // defaults. An index out of range is clamped, so 5 selects slot 3 and -1 selects slot 0.
        std::array<QString, 4> devices = DefaultSerialDevices();
        const int com = std::clamp(link.comIndex, 0, 3);
        devices[size_t(com)] = link.device;
        mb->SetSerialDevices(devices);
        mb->SetComPort(TComPortNumber(com));
        mb->SetSerialLine(link.baudRate, link.parity);
    }
    // Clamped into 1..65535 ms before narrowing to uint16_t, so 0 becomes 1 and 70000 becomes
    // 65535 instead of wrapping.
    mb->SetTimeOut(uint16_t(std::clamp(link.ReplyTimeoutMs(), 1, 65535)));
}

void Converter::ApplyLink()
{
    ApplyLinkSettings(mb_, link_);
    // role_ comes from the certificate file only on a secured link; otherwise it is emptied.
    role_ = link_.Secured() ? CertificateFileRole(link_.tlsFiles.certificateFile) : QString();
}

int Converter::LastConnectionErrorCode() const
{
    return mb_->LastConnectionErrorCode();
}

QString Converter::LastConnectionError() const
{
    return mb_->LastConnectionError();
}

void Converter::SetReadOnly(bool readOnly)
{
    session_->SetReadOnly(readOnly);
}

bool Converter::ReadOnly() const
{
    return session_->ReadOnly();
}

void Converter::SetLink(const ConverterLinkSettings &link)
{
    // Closed before link_ changes, so the close acts on the old link. The new settings reach the
    // master through ApplyLink, but the link stays closed until Open().
    supervisor_->Close();
    link_ = link;
    // The new link has confirmed no unit yet.
    confirmedUnit_ = -1;
    ApplyLink();
}

void Converter::SetSlave(int slave)
{
    link_.slave = slave & 0xFF;
}

void Converter::SetUnit(int unit)
{
    // Only the low byte counts: 0x105 and 0x05 are the same unit, so nothing is reset.
    if ((link_.unit & 0xFF) == (unit & 0xFF))
        return;
    link_.unit = unit & 0xFF;
    confirmedUnit_ = -1;
}

void Converter::Open()
{
    // Reapplies link_ to the master so every open uses the current settings, including a reply
    // time-out set since.
    ApplyLink();
    supervisor_->Open();
}

void Converter::Close()
{
    supervisor_->Close();
}

bool Converter::IsOpen() const
{
    return mb_->Connected();
}

const LinkStatus &Converter::Status() const
{
    return supervisor_->Status();
}

void Converter::SetReplyTimeout(int ms)
{
    link_.replyTimeoutMs = ms;
    // Also stored in link_, so the ApplyLink in a later Open keeps this time-out rather than the
    // link's earlier one.
    mb_->SetTimeOut(uint16_t(std::clamp(ms, 1, 65535)));
}

void Converter::SetQuietWhileIdle(bool quiet)
{
    mb_->SetQuietWhileIdle(quiet);
}

void Converter::SetTrafficObserver(TrafficObserver *observer)
{
    mb_->SetTrafficObserver(observer);
}

TrafficObserver *Converter::TrafficObserverInUse() const
{
    return mb_->TrafficObserverInUse();
}

ConverterProfile Converter::AsRead() const
{
    // With false the meter list is kept whenever its epoch is current.
    return ConverterAsRead(record_, false);
}

void Converter::Opened()
{
    // After SetReadsOnOpen(false), an opened link stays unread until ReadConfiguration.
    if (!readsOnOpen_)
        return;
    configuration_->ForgetRetries();
    configuration_->NuskaitytiKonfiguracija();
}

void Converter::EpochEnded()
{
    // What was read under the epoch before may be another converter's.
    ++record_.linkEpoch_;
    // Retries counted under the old epoch do not carry over into the new one.
    configuration_->ForgetRetries();
}

void Converter::ReadConfiguration()
{
    configuration_->ForgetRetries();
    configuration_->NuskaitytiKonfiguracija();
}

void Converter::Restart()
{
    configuration_->resetMV3();
    // The converter goes silent while it restarts: its first time-out is already a silence, and
    // it is read again as at start-up when it answers.
    supervisor_->NoteRestartCommand();
}

void Converter::Probe()
{
    // A single register, RegVersija, read under the LinkProbe owner.
    session_->Read({RequestOwner::LinkProbe}, RegVersija, 1);
}

bool Converter::Busy() const
{
    // A connection being made counts as busy even with nothing pending.
    return mb_->PendingCount() > 0 || mb_->Connecting();
}

bool Converter::InReply() const
{
    return mb_->InCallback();
}

int Converter::PendingRequests() const
{
    return mb_->PendingCount();
}

quint64 Converter::HandedOver() const
{
    return session_->HandedOver();
}

qint64 Converter::FirstSendMs() const
{
    return mb_->FirstSendMs();
}
