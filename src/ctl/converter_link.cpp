#include "ctl/converter_link.h"

#include "link/fast_modbus.h"
#include "link/modbus_stack.h"
#include "session/converter_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

QString ConverterLinkOptions::LinkText() const
{
    if (link == InventoryLink::Serial)
        return QStringLiteral("serial:") + device;
    return QStringLiteral("tcp:%1:%2").arg(host).arg(port);
}

ConverterLink::ConverterLink(const ConverterLinkOptions &options, QObject *parent)
    : QObject(parent), options_(options)
{
    mb_ = new TFastModbus(this);
    session_ = new ConverterSession(mb_, this);
    const bool tcp = options_.link == InventoryLink::Tcp;
    const uint8_t slave = SlaveAddressFor(tcp ? mtTCPIP : mtRTU, int16_t(options_.unit));
    session_->SetSlaveRule([slave] { return slave; });
    mb_->SetModbusType(tcp ? mtTCPIP : mtRTU);
    if (tcp) {
        mb_->SetIP(options_.host);
        mb_->SetTCPPort(options_.port);
        mb_->SetTimeOut(uint16_t(options_.replyTimeoutMs > 0 ? options_.replyTimeoutMs : LinkTimeouts::Tcp));
    } else {
        std::array<QString, 4> devices = DefaultSerialDevices();
        devices[0] = options_.device;
        mb_->SetSerialDevices(devices);
        mb_->SetComPort(TComPortNumber(0));
        mb_->SetSerialLine(options_.baudRate, options_.parity);
        mb_->SetTimeOut(uint16_t(options_.replyTimeoutMs > 0 ? options_.replyTimeoutMs : LinkTimeouts::Rtu));
    }
    mb_->OnLinkLost = [this](const QString &reason) {
        lost_ = reason.isEmpty() ? tr("ryšys nutrūko") : reason;
        emit Lost(lost_);
    };
}

ConverterLink::~ConverterLink()
{
    // The session goes before the component it hands requests to.
    delete session_;
    session_ = nullptr;
    if (mb_)
        mb_->Disconnect();
}

bool ConverterLink::Open(QString *error)
{
    lost_.clear();
    if (options_.link == InventoryLink::Serial) {
        if (mb_->Connect())
            return true;
        *error = tr("nepavyko atidaryti %1: %2").arg(options_.device, mb_->LastOpenError());
        return false;
    }
    bool ended = false, connected = false;
    int errorNumber = 0;
    mb_->OnTCPConnected = [&](uint32_t, uint32_t) { ended = connected = true; };
    mb_->OnTCP_Error = [&](uint32_t, uint32_t, int32_t code) {
        ended = true;
        errorNumber = code;
    };
    mb_->Connect();
    QDeadlineTimer deadline(options_.connectTimeoutMs);
    QEventLoop loop;
    QTimer tick;
    tick.start(10);
    while (!ended && !mb_->Connected() && !deadline.hasExpired())
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    mb_->OnTCPConnected = nullptr;
    mb_->OnTCP_Error = nullptr;
    if (connected || mb_->Connected())
        return true;
    mb_->Disconnect();
    if (!ended)
        *error = tr("%1:%2 neatsakė per %3 s").arg(options_.host).arg(options_.port).arg(options_.connectTimeoutMs / 1000.0);
    else
        *error = tr("nepavyko prisijungti prie %1:%2 (klaida %3)").arg(options_.host).arg(options_.port).arg(errorNumber);
    return false;
}

void ConverterLink::Close()
{
    mb_->Disconnect();
}

bool ConverterLink::IsOpen() const
{
    return mb_->Connected();
}
