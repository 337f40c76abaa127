#pragma once
// Modbus TCP in front of the converter model.
//
// Qt's QModbusTcpServer is not used here: its connection handler writes a response for every
// request it processes (an invalid QModbusResponse still goes out as a frame), calls
// processRequest synchronously so an answer cannot be held back without blocking the event loop,
// only lets the one serverAddress() through, and never tells processRequest which connection a
// request came on. The converter has to stay silent, answer late, follow register 500 or take
// any unit, and drop a connection after N requests, so this front-end does the MBAP framing
// itself (a seven-byte header; there is no checksum on TCP) over QTcpServer.

#include "server/request_desk.h"
#include "server/tcp_connections.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>

class QTcpSocket;

class ModbusTcpFrontEnd : public QObject {
    Q_OBJECT
public:
    ModbusTcpFrontEnd(RequestDesk *desk, bool anyUnit, QObject *parent = nullptr);

    bool Listen(const QHostAddress &address, quint16 port, QString *error) { return net_.Listen(address, port, error); }
    void Close() { net_.Close(); }
    // Before Listen: over TLS only, a client certificate required; a client whose certificate's
    // role is not one of writeRoles may only read (a write is answered with exception 1).
    void UseTls(const QSslConfiguration &configuration, const QStringList &writeRoles)
    {
        net_.UseTls(configuration);
        writeRoles_ = writeRoles;
    }
    // Another converter behind the same port (a gateway): it answers at its own unit id.
    void AddDesk(RequestDesk *desk) { more_.append(desk); }
    // The most connections that were open at once.
    int MostConnections() const { return net_.MostConnections(); }
    QHostAddress Address() const { return net_.Address(); }
    quint16 Port() const { return net_.Port(); }

private:
    struct Connection {
        QByteArray buffer;
        int requests = 0;
        int pendingAnswers = 0;   // delayed answers not yet written
        bool closing = false;
        bool roleRead = false;
        QString role;             // TLS: the client certificate's role
    };

    void Serve(QTcpSocket *socket);
    void Send(QTcpSocket *socket, const QByteArray &frame, int delayMs);
    void CloseWhenDone(QTcpSocket *socket);

    // The converter at `unit`: the first one's with any unit, else the one whose address it is.
    RequestDesk *DeskAt(uint8_t unit) const;

    RequestDesk *desk_;
    QList<RequestDesk *> more_;
    bool anyUnit_;
    QStringList writeRoles_;
    TcpConnections<Connection> net_{this, [this](QTcpSocket *socket) { Serve(socket); }};
};
