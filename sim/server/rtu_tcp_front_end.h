#pragma once
// Modbus RTU frames over TCP in front of the converter model, as a serial device server in
// transparent mode passes them: slave, PDU and CRC, no MBAP header. Several converters may sit
// behind one listener (a gateway), each under its own slave address; a request to a slave that
// is not there goes unanswered, as on an RS-485 bus.

#include "server/request_desk.h"
#include "server/tcp_connections.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>

class QTcpSocket;

class RtuTcpFrontEnd : public QObject {
    Q_OBJECT
public:
    // desks: the converter behind each slave address.
    explicit RtuTcpFrontEnd(QHash<uint8_t, RequestDesk *> desks, QObject *parent = nullptr);

    bool Listen(const QHostAddress &address, quint16 port, QString *error) { return net_.Listen(address, port, error); }
    void Close() { net_.Close(); }
    // Another converter behind the same port (a gateway).
    void AddDesk(uint8_t slave, RequestDesk *desk) { desks_.insert(slave, desk); }
    int MostConnections() const { return net_.MostConnections(); }
    QHostAddress Address() const { return net_.Address(); }
    quint16 Port() const { return net_.Port(); }

private:
    struct Connection {
        QByteArray buffer;
    };

    void Serve(QTcpSocket *socket);

    QHash<uint8_t, RequestDesk *> desks_;
    TcpConnections<Connection> net_{this, [this](QTcpSocket *socket) { Serve(socket); }};
};
