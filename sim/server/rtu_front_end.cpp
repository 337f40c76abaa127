#include "server/rtu_front_end.h"

#include "link/modbus_frames.h"

#include <QEventLoop>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
int BaudOf(speed_t speed)
{
    static const std::pair<speed_t, int> table[] = {
        {B50, 50},       {B75, 75},       {B110, 110},     {B134, 134},       {B150, 150},       {B200, 200},
        {B300, 300},     {B600, 600},     {B1200, 1200},   {B1800, 1800},     {B2400, 2400},     {B4800, 4800},
        {B9600, 9600},   {B19200, 19200}, {B38400, 38400}, {B57600, 57600},   {B115200, 115200}, {B230400, 230400},
    };
    for (const auto &[code, baud] : table) {
        if (code == speed)
            return baud;
    }
    return 0;
}
#endif

} // namespace

ModbusRtuFrontEnd::ModbusRtuFrontEnd(RequestDesk *desk, const Line &line, QObject *parent)
    : QModbusRtuSerialServer(parent), desk_(desk), line_(line)
{
    setConnectionParameter(QModbusDevice::SerialPortNameParameter, line.device);
    setConnectionParameter(QModbusDevice::SerialBaudRateParameter, line.baudRate);
    setConnectionParameter(QModbusDevice::SerialParityParameter, line.parity);
    setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    setConnectionParameter(QModbusDevice::SerialStopBitsParameter, QSerialPort::OneStop);
    setServerAddress(line.address);
}

ModbusRtuFrontEnd::~ModbusRtuFrontEnd()
{
#ifdef Q_OS_UNIX
    if (peerFd_ >= 0)
        ::close(peerFd_);
#endif
}

bool ModbusRtuFrontEnd::Open(QString *error)
{
    if (!line_.peer.isEmpty()) {
#ifdef Q_OS_UNIX
        // Held open (never read) so that its settings last while the master closes and reopens it.
        peerFd_ = ::open(line_.peer.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (peerFd_ < 0) {
            *error = QStringLiteral("cannot open the line's other end %1").arg(line_.peer);
            return false;
        }
#else
        *error = QStringLiteral("--line-peer needs a pty");
        return false;
#endif
    }
    if (connectDevice())
        return true;
    *error = QStringLiteral("cannot open %1: %2").arg(line_.device, errorString());
    return false;
}

void ModbusRtuFrontEnd::Close()
{
    disconnectDevice();
}

QString ModbusRtuFrontEnd::Framing() const
{
    const char parity = line_.parity == QSerialPort::EvenParity  ? 'E'
                        : line_.parity == QSerialPort::OddParity ? 'O'
                                                                 : 'N';
    return QString::number(line_.baudRate) + QStringLiteral(" 8") + QLatin1Char(parity)
           + QLatin1Char('1');
}

QString ModbusRtuFrontEnd::PeerMismatch() const
{
#ifdef Q_OS_UNIX
    termios t{};
    if (peerFd_ < 0 || ::tcgetattr(peerFd_, &t) != 0)
        return {};
    // A pty keeps the speed and the odd-parity flag, but drops the parity enable: odd parity can
    // be told from the rest, even not from none.
    const int baud = BaudOf(cfgetospeed(&t));
    const bool odd = (t.c_cflag & PARODD) != 0;
    if (baud == line_.baudRate && odd == (line_.parity == QSerialPort::OddParity))
        return {};
    return QStringLiteral("%1 %2").arg(baud).arg(odd ? QStringLiteral("8O1") : QStringLiteral("8N1 or 8E1"));
#else
    return {};
#endif
}

QModbusResponse ModbusRtuFrontEnd::processRequest(const QModbusPdu &request)
{
    QByteArray pdu;
    pdu.append(static_cast<char>(request.functionCode()));
    pdu.append(request.data());
    const bool broadcast = processesBroadcast();
    const auto slave = broadcast ? uint8_t(0) : uint8_t(serverAddress());
    if (answering_) {
        desk_->Ignore(QStringLiteral("rtu"), slave, pdu, QStringLiteral("busy"));
        return QModbusResponse();
    }
    // Sent at another speed or parity, the frame reaches a real converter as noise.
    if (const QString other = PeerMismatch(); !other.isEmpty()) {
        desk_->Ignore(QStringLiteral("rtu"), slave, pdu, QStringLiteral("sent at ") + other);
        return QModbusResponse();
    }
    const DeskAnswer answer = desk_->Handle(QStringLiteral("rtu"), slave, pdu, {}, broadcast);
    if (answer.silent || answer.pdu.isEmpty())
        return QModbusResponse();   // Qt's RTU server sends nothing for an invalid response
    const QModbusResponse response(QModbusPdu::FunctionCode(uint8_t(answer.pdu.at(0))),
                                   answer.pdu.mid(1));
    // A pty carries bytes at once; a real line takes the request's time on the wire, and the
    // converter answers only after the 3.5-character silence that ends it.
    const SerialTiming timing = SerialTiming::For(line_.baudRate, line_.parity != QSerialPort::NoParity);
    const int64_t turnaroundNs = line_.answerAtOnce ? 0 : timing.WireNs(pdu.size() + 3) + timing.silence35Ns;
    const int delayMs = answer.delayMs + int((turnaroundNs + 999999) / 1000000);
    if (delayMs > 0) {
        answering_ = true;
        QEventLoop wait;
        QTimer::singleShot(delayMs, Qt::PreciseTimer, &wait, &QEventLoop::quit);
        wait.exec();
        answering_ = false;
    }
    return response;
}
