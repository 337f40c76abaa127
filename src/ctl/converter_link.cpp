/*
 * Opens one converter link for the command line. The constructor sets up TFastModbus for TCP or
 * serial from the options and wraps it in a ConverterSession. That session's slave rule reads
 * options_.unit on every request, so a later SetUnit takes effect. StartOpening either opens the
 * serial port at once or starts a TCP connect that races a deadline. Every path ends in
 * EndOpening, which lets only the first result through as Opened. Open waits for that signal in a
 * loop of its own.
 */
#include "ctl/converter_link.h"

#include "link/fast_modbus.h"
#include "link/modbus_stack.h"
#include "session/converter_session.h"

#include <QCoreApplication>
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
    // The lambda reads options_.unit through `this` on each call, so a unit changed later by
    // SetUnit reaches every later request.
    session_->SetSlaveRule([this, tcp] { return SlaveAddressFor(tcp ? mtTCPIP : mtRTU, int16_t(options_.unit)); });
    mb_->SetModbusType(tcp ? mtTCPIP : mtRTU);
    if (tcp) {
        mb_->SetIP(options_.host);
        mb_->SetTCPPort(options_.port);
        // A reply time-out of zero or less falls back to the default for the link type.
        mb_->SetTimeOut(uint16_t(options_.replyTimeoutMs > 0 ? options_.replyTimeoutMs : LinkTimeouts::Tcp));
    } else {
        std::array<QString, 4> devices = DefaultSerialDevices();
        // Only the first slot of the default device list is replaced, and port 0 picks that slot.
        devices[0] = options_.device;
        mb_->SetSerialDevices(devices);
        mb_->SetComPort(TComPortNumber(0));
        mb_->SetSerialLine(options_.baudRate, options_.parity);
        mb_->SetTimeOut(uint16_t(options_.replyTimeoutMs > 0 ? options_.replyTimeoutMs : LinkTimeouts::Rtu));
    }
    mb_->OnLinkLost = [this](const QString &reason) {
        // An empty reason from the component still leaves LostReason non-empty, so callers can
        // test it.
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

void ConverterLink::StartOpening()
{
    lost_.clear();
    opening_ = true;
    if (options_.link == InventoryLink::Serial) {
        const QString error = mb_->Connect()
                                  ? QString()
                                  : tr("nepavyko atidaryti %1: %2").arg(options_.device, mb_->LastOpenError());
        // The serial result is handed over through the event loop, so Opened never fires inside
        // StartOpening and a caller that connects afterwards still receives it.
        QTimer::singleShot(0, this, [this, error] { EndOpening(error); });
        return;
    }
    mb_->OnTCPConnected = [this](uint32_t, uint32_t) { EndOpening(QString()); };
    mb_->OnTCP_Error = [this](uint32_t, uint32_t, int32_t code) {
        EndOpening(tr("nepavyko prisijungti prie %1:%2 (klaida %3)").arg(options_.host).arg(options_.port).arg(code));
    };
    // The deadline timer is made on the first TCP attempt and reused by later ones.
    if (!connectDeadline_) {
        connectDeadline_ = new QTimer(this);
        connectDeadline_->setSingleShot(true);
        connect(connectDeadline_, &QTimer::timeout, this, [this] {
            EndOpening(tr("%1:%2 neatsakė per %3 s").arg(options_.host).arg(options_.port).arg(options_.connectTimeoutMs / 1000.0));
        });
    }
    connectDeadline_->start(options_.connectTimeoutMs);
    mb_->Connect();
}

void ConverterLink::EndOpening(const QString &error)
{
    // Connected, TCP error and deadline can all arrive; only the first ends the opening, and the
    // others are dropped here.
    if (!opening_)
        return;
    opening_ = false;
    if (connectDeadline_)
        connectDeadline_->stop();
    mb_->OnTCPConnected = nullptr;
    mb_->OnTCP_Error = nullptr;
    // A failed TCP attempt is disconnected; a failed serial open has nothing to tear down.
    if (!error.isEmpty() && options_.link == InventoryLink::Tcp)
        mb_->Disconnect();
    emit Opened(error);
}

bool ConverterLink::Open(QString *error)
{
    QString result;
    bool ended = false;
    QEventLoop loop;
    const auto connection = connect(this, &ConverterLink::Opened, &loop, [&](const QString &e) {
        result = e;
        ended = true;
        loop.quit();
    });
    StartOpening();
    // If Opened already came, the loop is skipped, because a quit issued before exec would not end
    // it.
    if (!ended)
        loop.exec();
    disconnect(connection);
    *error = result;
    return result.isEmpty();
}

void ConverterLink::Close()
{
    mb_->Disconnect();
}

bool ConverterLink::IsOpen() const
{
    return mb_->Connected();
}
