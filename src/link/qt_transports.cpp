#include "link/qt_transports.h"

#include <QModbusReply>
#include <QModbusRtuSerialClient>
#include <QModbusTcpClient>
#include <QTcpSocket>
#include <QtDebug>
#include <algorithm>

namespace {

// Qt's clients ignore time-outs below 10 ms.
constexpr int MinTimeoutMs = 10;

QSerialPort::Parity QtParity(SerialParity parity)
{
    switch (parity) {
    case SerialParity::Even:
        return QSerialPort::EvenParity;
    case SerialParity::Odd:
        return QSerialPort::OddParity;
    case SerialParity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QModbusRequest RequestFromPdu(const QByteArray &pdu)
{
    return QModbusRequest(QModbusPdu::FunctionCode(static_cast<uint8_t>(pdu.at(0))), pdu.mid(1));
}

// Qt strips the exception bit from functionCode(); the component wants the PDU as it came.
QByteArray PduBytes(const QModbusResponse &response)
{
    QByteArray pdu;
    pdu.append(static_cast<char>(response.functionCode() | (response.isException() ? 0x80 : 0)));
    pdu.append(response.data());
    return pdu;
}

TransportResult ResultOf(const QModbusReply *reply)
{
    TransportResult result;
    const QModbusResponse raw = reply->rawResult();
    switch (reply->error()) {
    case QModbusDevice::NoError:
        result.status = TransportResult::Answered;
        result.pdu = PduBytes(raw);
        break;
    case QModbusDevice::ProtocolError:
        // Qt marks an exception response as a protocol error and keeps the response.
        if (raw.isException()) {
            result.status = TransportResult::Answered;
            result.pdu = PduBytes(raw);
        } else {
            result.status = TransportResult::Failed;
        }
        break;
    case QModbusDevice::TimeoutError:
        result.status = TransportResult::NoAnswer;
        break;
    default:
        result.status = TransportResult::Failed;
        break;
    }
    result.detail = reply->errorString();
    return result;
}

bool Says(const QString &text, const char *words)
{
    return text.contains(QLatin1String(words), Qt::CaseInsensitive);
}

} // namespace

int OperatorErrorNumber(QAbstractSocket::SocketError error, const QString &errorString)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return SocketErrorNumber::Refused;
    case QAbstractSocket::RemoteHostClosedError:
        return SocketErrorNumber::ConnectionReset;
    case QAbstractSocket::HostNotFoundError:
        return SocketErrorNumber::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return SocketErrorNumber::TimedOut;
    case QAbstractSocket::NetworkError:
        // Qt folds these system errors into one code; only its text keeps them apart.
        if (Says(errorString, "host unreachable"))
            return SocketErrorNumber::HostUnreachable;
        if (Says(errorString, "network unreachable"))
            return SocketErrorNumber::NetworkUnreachable;
        if (Says(errorString, "timed out"))
            return SocketErrorNumber::TimedOut;
        break;
    default:
        break;
    }
    return SocketErrorNumber::Base + int(error);
}

OpenFailure ClassifyOpenError(QSerialPort::SerialPortError error, const QString &errorString)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return OpenFailure::NoSuchDevice;
    case QSerialPort::PermissionError:
        if (Says(errorString, "lock") || Says(errorString, "busy"))
            return OpenFailure::Busy;
#ifdef Q_OS_WIN
        // Windows has no per-user rights on COM ports: access denied means another program.
        return OpenFailure::Busy;
#else
        return OpenFailure::PermissionDenied;
#endif
    default:
        if (Says(errorString, "busy"))
            return OpenFailure::Busy;
        return OpenFailure::Other;
    }
}

std::unique_ptr<ModbusTransport> MakeQtTransport(const LinkParams &params)
{
    if (params.type == mtRTU)
        return std::make_unique<QtRtuTransport>(params);
    return std::make_unique<QtTcpTransport>(params);
}

// ---------------------------------------------------------------------------------------------
// Both

QtClientTransport::QtClientTransport(const LinkParams &params, QObject *parent)
    : ModbusTransport(parent), params_(params)
{
}

void QtClientTransport::SendThrough(QModbusClient *client, uint8_t slave,
                                    const QByteArray &requestPdu, int timeoutMs)
{
    const quint64 generation = generation_;
    client->setTimeout(std::max(timeoutMs, MinTimeoutMs));
    QModbusReply *reply = client->sendRawRequest(RequestFromPdu(requestPdu), slave);
    if (!reply) {
        // A link that broke inside the call has ended the request already.
        if (generation == generation_)
            FailLater(client->errorString());
        return;
    }
    // Every reply is deleted, also one we stopped listening to.
    connect(reply, &QModbusReply::finished, reply, &QObject::deleteLater);
    // Finished already (a broadcast waits for no answer): no finished signal follows.
    if (reply->isFinished()) {
        reply->deleteLater();
        FailLater(QStringLiteral("no answer expected"));
        return;
    }
    reply_ = reply;
    connect(reply, &QModbusReply::finished, this, [this, reply] { OnReplyFinished(reply); });
}

void QtClientTransport::DropReply()
{
    if (!reply_)
        return;
    disconnect(reply_, nullptr, this, nullptr);
    reply_ = nullptr;
}

void QtClientTransport::OnReplyFinished(QModbusReply *reply)
{
    if (reply != reply_)
        return;
    reply_ = nullptr;
    emit Finished(ResultOf(reply));
}

// ---------------------------------------------------------------------------------------------
// RTU

QtRtuTransport::QtRtuTransport(const LinkParams &params, QObject *parent)
    : QtClientTransport(params, parent), client_(new QModbusRtuSerialClient(this))
{
    // Every parameter explicitly: Qt's default parity is even, the converter's line is not.
    client_->setConnectionParameter(QModbusDevice::SerialPortNameParameter, params.serialDevice);
    client_->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, params.baudRate);
    client_->setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    client_->setConnectionParameter(QModbusDevice::SerialParityParameter, QtParity(params.parity));
    client_->setConnectionParameter(QModbusDevice::SerialStopBitsParameter, QSerialPort::OneStop);
    // The component decides about repeating; Qt would repeat three times by default.
    client_->setNumberOfRetries(0);

    port_ = client_->findChild<QSerialPort *>();
    if (port_) {
        connect(port_, &QSerialPort::readyRead, this, &ModbusTransport::LineActivity);
        connect(port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
            // A hung-up tty (unplugged USB adapter) reads end-of-file: Qt reports that as a read
            // error, over and over, not as a resource error.
            if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError
                || error == QSerialPort::WriteError || error == QSerialPort::DeviceNotFoundError
                || error == QSerialPort::PermissionError)
                OnDeviceGone();
        });
    } else
        qWarning("QtRtuTransport: the RTU client has no serial port child; no quiet-line wait");
    connect(client_, &QModbusDevice::errorOccurred, this,
            [this](QModbusDevice::Error error) { OnClientError(int(error)); });
}

QtRtuTransport::~QtRtuTransport()
{
    DropReply();
    disconnect(client_, nullptr, this, nullptr);
    client_->disconnectDevice();
}

bool QtRtuTransport::Open(OpenFailure *failure, QString *reason)
{
    busy_ = true;
    const bool opened = client_->connectDevice()
                        && client_->state() == QModbusDevice::ConnectedState;
    busy_ = false;
    if (opened) {
        open_ = true;
        return true;
    }
    const QSerialPort::SerialPortError error = port_ ? port_->error() : QSerialPort::UnknownError;
    const QString text = port_ ? port_->errorString() : client_->errorString();
    const OpenFailure why = ClassifyOpenError(error, text);
    QString human;
    switch (why) {
    case OpenFailure::NoSuchDevice:
        human = QStringLiteral("no such device");
        break;
    case OpenFailure::PermissionDenied:
#ifdef Q_OS_LINUX
        human = QStringLiteral("permission denied (the user must be in the dialout group)");
#else
        human = QStringLiteral("permission denied");
#endif
        break;
    case OpenFailure::Busy:
        human = QStringLiteral("in use by another program");
        break;
    default:
        human = text;
        break;
    }
    if (failure)
        *failure = why;
    if (reason)
        *reason = params_.serialDevice + QStringLiteral(": ") + human;
    client_->disconnectDevice();
    return false;
}

void QtRtuTransport::Close()
{
    ++generation_;
    DropReply();
    open_ = false;
    busy_ = true;
    client_->disconnectDevice();
    busy_ = false;
}

bool QtRtuTransport::IsOpen() const
{
    return open_ && client_->state() == QModbusDevice::ConnectedState;
}

void QtRtuTransport::Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs)
{
    Q_ASSERT_X(!reply_, "QtRtuTransport::Send", "one request at a time");
    ++generation_;
    if (requestPdu.isEmpty() || !IsOpen()) {
        FailLater(QStringLiteral("the serial port is not open"));
        return;
    }
    busy_ = true;
    SendThrough(client_, slave, requestPdu, timeoutMs);
    busy_ = false;
}

void QtRtuTransport::Abort()
{
    ++generation_;
    if (!reply_)
        return;
    QModbusReply *reply = reply_;
    DropReply();
    if (reply->isFinished())
        return;
    // Qt's client still waits for an answer to it: reopening the port empties its queue and its
    // buffers, so nothing of the old request can reach the next one.
    busy_ = true;
    client_->disconnectDevice();
    const bool reopened = client_->connectDevice()
                          && client_->state() == QModbusDevice::ConnectedState;
    busy_ = false;
    if (!reopened) {
        const QString reason = DeviceError();
        open_ = false;
        client_->disconnectDevice();
        LoseLater(reason);
    }
}

void QtRtuTransport::OnClientError(int error)
{
    if (error == QModbusDevice::ConnectionError)
        OnDeviceGone();
}

void QtRtuTransport::OnDeviceGone()
{
    // Qt leaves replies pending when the device goes away; closing ends them and the component
    // ends its requests with OnNoReply.
    if (busy_ || !open_)
        return;
    const QString reason = DeviceError();
    Close();
    emit Lost(reason);
}

QString QtRtuTransport::DeviceError() const
{
    return params_.serialDevice + QStringLiteral(": ")
           + (port_ ? port_->errorString() : client_->errorString());
}

void QtRtuTransport::LoseLater(const QString &reason)
{
    Later([this, reason] { emit Lost(reason); });
}

// ---------------------------------------------------------------------------------------------
// TCP
//
// Qt's TCP client matches a reply to its request by the transaction id only: it neither checks
// the unit id of the reply nor shows it through its public API. With one request on the line at
// a time and one converter behind the address, the transaction id is what we rely on.

QtTcpTransport::QtTcpTransport(const LinkParams &params, QObject *parent)
    : QtClientTransport(params, parent)
{
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, [this] {
        if (state_ == State::Reconnecting)
            Fail(SocketErrorNumber::TimedOut, QStringLiteral("reconnection timed out"));
    });
}

QtTcpTransport::~QtTcpTransport()
{
    DropClient();
}

bool QtTcpTransport::Open(OpenFailure *failure, QString *reason)
{
    if (failure)
        *failure = OpenFailure::None;
    if (reason)
        reason->clear();
    ++generation_;
    state_ = State::Connecting;
    if (!StartClient())
        FailConnectionLater(SocketErrorNumber::HostNotFound, QStringLiteral("invalid address ") + params_.host);
    return true;
}

void QtTcpTransport::Close()
{
    ++generation_;
    state_ = State::Closed;
    pending_.reset();
    reconnectTimer_.stop();
    DropClient();
}

bool QtTcpTransport::IsOpen() const
{
    return state_ == State::Open || state_ == State::Reconnecting;
}

void QtTcpTransport::Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs)
{
    Q_ASSERT_X(!reply_ && !pending_, "QtTcpTransport::Send", "one request at a time");
    ++generation_;
    if (requestPdu.isEmpty() || !IsOpen()) {
        FailLater(QStringLiteral("not connected"));
        return;
    }
    if (state_ == State::Reconnecting) {
        pending_ = PendingSend{slave, requestPdu, timeoutMs};
        return;
    }
    SendThrough(client_, slave, requestPdu, timeoutMs);
}

void QtTcpTransport::Abort()
{
    ++generation_;
    pending_.reset();
    if (!reply_)
        return;
    const bool stuck = !reply_->isFinished();
    DropReply();
    if (!stuck || state_ != State::Open)
        return;
    // Qt's client stops its time-out as soon as a reply header arrives: after a truncated reply
    // (or a length of 0) it would wait for the rest for good. A fresh connection clears it.
    DropClient();
    state_ = State::Reconnecting;
    reconnectTimer_.start(ReconnectTimeoutMs);
    if (!StartClient())
        FailConnectionLater(SocketErrorNumber::HostNotFound, QStringLiteral("invalid address ") + params_.host);
}

bool QtTcpTransport::StartClient()
{
    DropClient();
    client_ = new QModbusTcpClient(this);
    client_->setConnectionParameter(QModbusDevice::NetworkAddressParameter, params_.host);
    client_->setConnectionParameter(QModbusDevice::NetworkPortParameter, int(params_.port));
    client_->setNumberOfRetries(0);
    socket_ = client_->findChild<QTcpSocket *>();
    connect(client_, &QModbusDevice::stateChanged, this,
            [this](QModbusDevice::State state) { OnClientState(int(state)); });
    if (socket_) {
        connect(socket_, &QAbstractSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError error) { OnSocketError(error); });
        connect(socket_, &QAbstractSocket::disconnected, this, [this] { OnSocketDisconnected(); });
    } else {
        qWarning("QtTcpTransport: the TCP client has no socket child; errors are reported late");
        connect(client_, &QModbusDevice::errorOccurred, this, [this](QModbusDevice::Error) {
            if (state_ != State::Closed && client_->state() == QModbusDevice::UnconnectedState)
                Fail(SocketErrorNumber::Unknown, client_->errorString());
        });
    }
    return client_->connectDevice();
}

void QtTcpTransport::DropClient()
{
    DropReply();
    if (!client_)
        return;
    disconnect(client_, nullptr, this, nullptr);
    if (socket_) {
        disconnect(socket_, nullptr, this, nullptr);
        // abort(), not disconnectFromHost(): the latter lets a connection under way complete.
        socket_->abort();
    }
    // We may be inside one of its signals.
    client_->deleteLater();
    client_ = nullptr;
    socket_ = nullptr;
}

void QtTcpTransport::OnClientState(int state)
{
    if (state != QModbusDevice::ConnectedState)
        return;
    if (state_ == State::Connecting) {
        state_ = State::Open;
        emit Connected();
    } else if (state_ == State::Reconnecting) {
        // A reset is the transport's own business: no Connected for it.
        state_ = State::Open;
        reconnectTimer_.stop();
        if (pending_) {
            const PendingSend send = *pending_;
            pending_.reset();
            SendThrough(client_, send.slave, send.pdu, send.timeoutMs);
        }
    }
}

void QtTcpTransport::OnSocketError(QAbstractSocket::SocketError error)
{
    if (state_ == State::Closed || !socket_)
        return;
    const QString text = socket_->errorString();
    Fail(OperatorErrorNumber(error, text), text);
}

void QtTcpTransport::OnSocketDisconnected()
{
    if (state_ == State::Open || state_ == State::Reconnecting)
        Fail(SocketErrorNumber::ConnectionReset, QStringLiteral("connection closed by the converter"));
}

void QtTcpTransport::Fail(int code, const QString &reason)
{
    // A reply still pending ends with the link: the component hears Failed first.
    if (reply_) {
        DropReply();
        emit Finished({TransportResult::Failed, {}, reason});
    }
    ++generation_;
    pending_.reset();
    reconnectTimer_.stop();
    state_ = State::Closed;
    DropClient();
    emit ConnectionFailed(code, reason);
}

void QtTcpTransport::FailConnectionLater(int code, const QString &reason)
{
    Later([this, code, reason] { Fail(code, reason); });
}
