#pragma once
// Modbus RTU frames over TCP in front of the converter model, as a serial device server in
// transparent mode passes them: slave, PDU and CRC, no MBAP header. Several converters may sit
// behind one listener (a gateway), each under its own slave address; a request to a slave that
// is not there goes unanswered, as on an RS-485 bus.

#include "server/request_desk.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

class RtuTcpFrontEnd : public QObject {
    Q_OBJECT
public:
    // desks: the converter behind each slave address.
    explicit RtuTcpFrontEnd(QHash<uint8_t, RequestDesk *> desks, QObject *parent = nullptr);
    ~RtuTcpFrontEnd() override;

    bool Listen(const QHostAddress &address, quint16 port, QString *error);
    void Close();
    // Another converter behind the same port (a gateway).
    void AddDesk(uint8_t slave, RequestDesk *desk) { desks_.insert(slave, desk); }
    int MostConnections() const { return mostConnections_; }
    QHostAddress Address() const { return server_.serverAddress(); }
    quint16 Port() const { return server_.serverPort(); }

private:
    struct Connection {
        QByteArray buffer;
    };

    void Accept();
    void Serve(QTcpSocket *socket);

    QHash<uint8_t, RequestDesk *> desks_;
    int mostConnections_ = 0;
    QTcpServer server_;
    QHash<QTcpSocket *, Connection> connections_;
};
