#pragma once
// A listening TCP socket and the connections it took, each with its front-end's own framing
// state: what the simulator's Modbus TCP and RTU-over-TCP front-ends share.

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <functional>

template <typename Connection>
class TcpConnections {
public:
    // `owner` is the front-end (the connections' signals go to it); `serve` reads what came on a
    // connection.
    TcpConnections(QObject *owner, std::function<void(QTcpSocket *)> serve) : owner_(owner), serve_(std::move(serve))
    {
        QObject::connect(&server_, &QTcpServer::newConnection, owner_, [this] { Accept(); });
    }
    ~TcpConnections() { Close(); }
    TcpConnections(const TcpConnections &) = delete;
    TcpConnections &operator=(const TcpConnections &) = delete;

    bool Listen(const QHostAddress &address, quint16 port, QString *error)
    {
        if (server_.listen(address, port))
            return true;
        *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(server_.errorString());
        return false;
    }

    void Close()
    {
        server_.close();
        const auto sockets = connections.keys();
        connections.clear();
        for (QTcpSocket *socket : sockets) {
            socket->disconnect(owner_);
            socket->abort();
            socket->deleteLater();
        }
    }

    // The most connections that were open at once.
    int MostConnections() const { return mostConnections_; }
    QHostAddress Address() const { return server_.serverAddress(); }
    quint16 Port() const { return server_.serverPort(); }

    QHash<QTcpSocket *, Connection> connections;

private:
    void Accept()
    {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            connections.insert(socket, Connection{});
            mostConnections_ = std::max(mostConnections_, int(connections.size()));
            QObject::connect(socket, &QTcpSocket::readyRead, owner_, [this, socket] { serve_(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, owner_, [this, socket] {
                connections.remove(socket);
                socket->deleteLater();
            });
        }
    }

    QObject *owner_;
    std::function<void(QTcpSocket *)> serve_;
    int mostConnections_ = 0;
    QTcpServer server_;
};
