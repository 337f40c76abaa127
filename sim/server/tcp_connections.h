#pragma once
// A listening TCP socket and the connections it took, each with its front-end's own framing
// state: what the simulator's Modbus TCP and RTU-over-TCP front-ends share.

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

template <typename Connection>
class TcpConnections {
public:
    // `owner` is the front-end (the connections' signals go to it); `serve` reads what came on a
    // connection.
    TcpConnections(QObject *owner, std::function<void(QTcpSocket *)> serve)
        : owner_(owner), serve_(std::move(serve)), server_(std::make_unique<QTcpServer>())
    {
        Hook();
    }
    // Before Listen: connections are taken over TLS only, each once its handshake (the client's
    // certificate checked) is done; a failed handshake never reaches the front-end.
    void UseTls(const QSslConfiguration &configuration)
    {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(configuration);
        server->setHandshakeTimeout(10000);
        QObject::connect(server.get(), &QSslServer::errorOccurred, owner_,
                         [](QSslSocket *socket, QAbstractSocket::SocketError) {
                             if (socket->isEncrypted())
                                 return;
                             std::fprintf(stderr, "mv3sim: TLS connection from %s refused: %s\n",
                                          qPrintable(socket->peerAddress().toString()), qPrintable(socket->errorString()));
                             // Closed now: a client that finished its side of the handshake
                             // (TLS 1.3) learns at once that it was not taken.
                             socket->abort();
                         });
        server_ = std::move(server);
        tls_ = true;
        Hook();
    }
    bool Tls() const { return tls_; }
    ~TcpConnections() { Close(); }
    TcpConnections(const TcpConnections &) = delete;
    TcpConnections &operator=(const TcpConnections &) = delete;

    bool Listen(const QHostAddress &address, quint16 port, QString *error)
    {
        if (server_->listen(address, port))
            return true;
        *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(server_->errorString());
        return false;
    }

    void Close()
    {
        server_->close();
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
    QHostAddress Address() const { return server_->serverAddress(); }
    quint16 Port() const { return server_->serverPort(); }

    QHash<QTcpSocket *, Connection> connections;

private:
    void Hook()
    {
        QObject::connect(server_.get(), &QTcpServer::newConnection, owner_, [this] { Accept(); });
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, owner_, [this] { Accept(); });
    }

    void Accept()
    {
        while (QTcpSocket *socket = server_->nextPendingConnection()) {
            connections.insert(socket, Connection{});
            mostConnections_ = std::max(mostConnections_, int(connections.size()));
            QObject::connect(socket, &QTcpSocket::readyRead, owner_, [this, socket] { serve_(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, owner_, [this, socket] {
                connections.remove(socket);
                socket->deleteLater();
            });
            // Over TLS a request may have come with the end of the handshake.
            if (socket->bytesAvailable() > 0)
                serve_(socket);
        }
    }

    QObject *owner_;
    std::function<void(QTcpSocket *)> serve_;
    int mostConnections_ = 0;
    bool tls_ = false;
    std::unique_ptr<QTcpServer> server_;
};
