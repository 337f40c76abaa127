/*
 * Splits each connection's byte stream into Modbus TCP frames, hands each request to the request
 * desk of its unit and writes the answer frame back at once or after a delay. TcpConnections calls
 * Serve on every readyRead and keeps each connection's buffer, counters and flags in
 * net_.connections. Over TLS the client certificate's role is read once per connection, and
 * anything but a read from a role outside writeRoles_ is refused with exception 1. When the fault
 * plan's dropConnectionAfter is reached, the connection is marked closing and CloseWhenDone
 * disconnects it once every delayed answer has been written.
 */
#include "server/tcp_front_end.h"

#include "link/modbus_pdu.h"
#include "link/tls_files.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {

// The length field counts the unit byte and the PDU, so a whole frame is 6 + length bytes.
constexpr int kHeaderSize = 7;     // transaction, protocol, length, unit
constexpr int kMaxLength = 254;    // unit + largest PDU

} // namespace

ModbusTcpFrontEnd::ModbusTcpFrontEnd(RequestDesk *desk, bool anyUnit, QObject *parent)
    : QObject(parent), desk_(desk), anyUnit_(anyUnit)
{
}

void ModbusTcpFrontEnd::Serve(QTcpSocket *socket)
{
    // A socket no longer in the map has already been closed or removed; its bytes are not read.
    auto it = net_.connections.find(socket);
    if (it == net_.connections.end())
        return;
    it->buffer += socket->readAll();
    // Several frames may come in one read; a partial frame stays in the buffer until more bytes
    // arrive.
    while (it->buffer.size() >= kHeaderSize) {
        const QByteArray &buffer = it->buffer;
        const uint16_t transaction = PduWord(buffer, 0);
        const uint16_t protocol = PduWord(buffer, 2);
        const uint16_t length = PduWord(buffer, 4);
        const auto unit = static_cast<uint8_t>(buffer.at(6));
        // A length below 2 leaves no function code after the unit byte.
        if (protocol != 0 || length < 2 || length > kMaxLength) {
            // Not Modbus: there is no frame boundary left to trust.
            socket->abort();
            return;
        }
        // Example: a header with length 6 needs 12 bytes before the frame is taken.
        if (buffer.size() < 6 + length)
            return;
        // The PDU is copied before the frame is removed, since `buffer` refers to the bytes being
        // removed.
        const QByteArray pdu = buffer.mid(kHeaderSize, length - 1);
        it->buffer.remove(0, 6 + length);
        // Frames after the one that set closing are consumed and dropped unanswered.
        if (it->closing)
            continue;
        RequestDesk *desk = DeskAt(unit);
        // No converter answers this unit, so the frame is logged through the first desk and gets
        // no answer.
        if (!desk) {
            desk_->Ignore(QStringLiteral("tcp"), unit, pdu, QStringLiteral("other unit"));
            continue;
        }
        // Under TLS the listening server is a QSslServer, so the socket is a QSslSocket; the role
        // is read once, at the first routed request.
        if (net_.Tls() && !it->roleRead) {
            it->roleRead = true;
            it->role = CertificateRole(static_cast<QSslSocket *>(socket)->peerCertificate());
        }
        const auto function = pdu.isEmpty() ? uint8_t(0) : uint8_t(pdu.at(0));
        // Functions 1 to 4 are the Modbus reads; function 0, for an empty PDU, is refused too.
        if (net_.Tls() && !(function >= 1 && function <= 4) && !writeRoles_.contains(it->role)) {
            // The role decides, not the register: exception 1 as for a function not allowed.
            const QString why = it->role.isEmpty() ? QStringLiteral("no role, read only")
                                                   : QStringLiteral("role %1 may only read").arg(it->role);
            // A refused request is not counted towards dropConnectionAfter and is answered without
            // delay.
            const DeskAnswer refused = desk->Refuse(QStringLiteral("tls"), unit, pdu, 1, why);
            QByteArray frame;
            AppendPduWord(frame, transaction);
            AppendPduWord(frame, 0);
            AppendPduWord(frame, uint16_t(refused.pdu.size() + 1));
            frame.append(static_cast<char>(unit));
            frame.append(refused.pdu);
            Send(socket, frame, 0);
            continue;
        }
        ++it->requests;
        const int dropAfter = desk->Faults().dropConnectionAfter;
        // Example: with dropConnectionAfter 3, the third handled request is answered and then
        // closes the connection; 0 never closes.
        const bool last = dropAfter > 0 && it->requests >= dropAfter;
        QStringList notes;
        if (last)
            notes << QStringLiteral("connection closed");
        const DeskAnswer answer = desk->Handle(net_.Tls() ? QStringLiteral("tls") : QStringLiteral("tcp"), unit, pdu, notes);
        // A silent answer writes nothing but still counts as a request.
        if (!answer.silent) {
            QByteArray frame;
            AppendPduWord(frame, transaction);
            AppendPduWord(frame, 0);
            AppendPduWord(frame, uint16_t(answer.pdu.size() + 1));
            frame.append(static_cast<char>(unit));
            frame.append(answer.pdu);
            Send(socket, frame, answer.delayMs);
        }
        // Returning leaves any later frames in the buffer; the closing flag makes later reads drop
        // them.
        if (last) {
            it->closing = true;
            CloseWhenDone(socket);
            return;
        }
    }
}

// With anyUnit every unit goes to the first desk; otherwise the first desk's address is tried
// first, then the added desks in the order they were added.
RequestDesk *ModbusTcpFrontEnd::DeskAt(uint8_t unit) const
{
    if (anyUnit_ || unit == desk_->Model()->ModbusAddress())
        return desk_;
    for (RequestDesk *desk : more_) {
        if (unit == desk->Model()->ModbusAddress())
            return desk;
    }
    return nullptr;
}

void ModbusTcpFrontEnd::Send(QTcpSocket *socket, const QByteArray &frame, int delayMs)
{
    if (delayMs <= 0) {
        socket->write(frame);
        return;
    }
    // Every answer is equally late, so answers keep the order of their requests.
    ++net_.connections[socket].pendingAnswers;
    // The timer is bound to the socket, so it does not fire once the socket is gone; the map check
    // covers a connection that has already disconnected.
    QTimer::singleShot(delayMs, socket, [this, socket, frame] {
        auto it = net_.connections.find(socket);
        if (it == net_.connections.end())
            return;
        socket->write(frame);
        --it->pendingAnswers;
        if (it->closing)
            CloseWhenDone(socket);
    });
}

void ModbusTcpFrontEnd::CloseWhenDone(QTcpSocket *socket)
{
    const auto it = net_.connections.constFind(socket);
    // With answers still pending nothing happens here; the last timer callback calls this again.
    if (it != net_.connections.constEnd() && it->pendingAnswers == 0)
        socket->disconnectFromHost();   // after what is written has gone out
}
