#pragma once
// Modbus RTU on a serial device, on Qt's QModbusRtuSerialServer: it does the framing, the CRC,
// the inter-frame timing and the slave-address filter, and hands each request to
// processRequest, which answers from the converter model.
//
// Silence: an invalid QModbusResponse makes Qt's RTU server send nothing.
// Timing: every answer waits as long as the request would take on a real line at the front end's
// speed, plus the 3.5-character silence that ends a frame, so that a master on a pty sees a
// converter's turnaround; with answerAtOnce it does not (a line that carries bytes at once: a
// device server's virtual port, a USB device's own port).
// Delay: processRequest is synchronous and Qt writes what it returns at once, so a late answer
// waits in a local event loop. The TCP front-end and the timers keep running meanwhile; a frame
// that arrives on this line before the answer has gone out is not taken (the converter is busy
// with the line), as on a half-duplex RS-485 bus.

#include "core/link_params.h"
#include "server/request_desk.h"

#include <QModbusRtuSerialServer>
#include <QObject>
#include <QSerialPort>

class ModbusRtuFrontEnd : public QModbusRtuSerialServer {
    Q_OBJECT
public:
    struct Line {
        QString device;
        int baudRate = DefaultBaudRate;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        int address = RtuSlaveAddress;
        bool answerAtOnce = false;
        // The device the master opens at the other end of a pty pair (empty: none). A pty
        // carries bytes whatever its settings; with the peer named, a request is heard only
        // while that end is set to this line's speed and parity (odd or not: a pty drops the
        // parity enable), as on a real line.
        QString peer;
    };

    ModbusRtuFrontEnd(RequestDesk *desk, const Line &line, QObject *parent = nullptr);

    bool Open(QString *error);
    void Close();
    ~ModbusRtuFrontEnd() override;
    const Line &LineSettings() const { return line_; }
    // "9600 8N1"
    QString Framing() const;

protected:
    QModbusResponse processRequest(const QModbusPdu &request) override;

private:
    // Empty when the peer's end is set as this line is, else its settings ("19200 8E1").
    QString PeerMismatch() const;

    RequestDesk *desk_;
    Line line_;
    bool answering_ = false;
    int peerFd_ = -1;
};
