#include "server/rtu_front_end.h"

#include "link/modbus_frames.h"

#include <QEventLoop>
#include <QTimer>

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

bool ModbusRtuFrontEnd::Open(QString *error)
{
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
