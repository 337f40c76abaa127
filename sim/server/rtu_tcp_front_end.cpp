/*
 * Cuts the byte stream of each TCP connection into Modbus RTU request frames, sized from their
 * function code, and passes each frame whose CRC holds to the RequestDesk kept for its slave
 * address. net_ holds one buffer per socket and calls Serve whenever that socket has data. A
 * desk's answer goes back as an RTU frame, written at once or after the delay the desk asks for. A
 * frame with a bad CRC or for an absent slave is only logged as ignored, and bytes that cannot be
 * sized are dropped.
 */
#include "server/rtu_tcp_front_end.h"

#include "link/modbus_frames.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {

// The length of a request frame from its first bytes; 0: not known yet, -1: cannot be sized.
int RequestFrameLength(const QByteArray &buffer)
{
    if (buffer.size() < 2)
        return 0;
    // Byte 1 is the function code, and byte 0 is the slave.
    switch (uint8_t(buffer.at(1))) {
    // Slave, function, two 16-bit words and a 2-byte CRC: always 8 bytes.
    case 1: case 2: case 3: case 4: case 5: case 6:
        return 8;
    case 15: case 16:
        if (buffer.size() < 7)
            return 0;
        // Slave, function, address, quantity, the byte count at index 6, then the data and the
        // CRC; e.g. writing 2 registers has a byte count of 4, so 9 + 4 = 13.
        return 9 + uint8_t(buffer.at(6));
    default:
        return -1;
    }
}

} // namespace

RtuTcpFrontEnd::RtuTcpFrontEnd(QHash<uint8_t, RequestDesk *> desks, QObject *parent)
    : QObject(parent), desks_(std::move(desks))
{
}

void RtuTcpFrontEnd::Serve(QTcpSocket *socket)
{
    auto it = net_.connections.find(socket);
    if (it == net_.connections.end())
        return;
    // Bytes may arrive split or several frames together, so they pile up per connection and the
    // loop below takes out every whole frame.
    it->buffer += socket->readAll();
    // A request is never larger than this: whatever piles up beyond it is noise.
    if (it->buffer.size() > 4 * RtuMaxFrame)
        it->buffer.clear();
    for (;;) {
        const int length = RequestFrameLength(it->buffer);
        if (length < 0) {
            // No frame boundary to trust: drop what came, as a bus drops a garbled frame.
            it->buffer.clear();
            return;
        }
        if (length == 0 || it->buffer.size() < length)
            return;
        const QByteArray frame = it->buffer.left(length);
        it->buffer.remove(0, length);
        const auto slave = uint8_t(frame.at(0));
        // Drops the slave byte and the two CRC bytes; an 8-byte read gives a 5-byte PDU.
        const QByteArray pdu = frame.mid(1, length - 3);
        RequestDesk *desk = desks_.value(slave);
        // The CRC covers every byte before it and is sent low byte first.
        if (RtuCrc(frame.constData(), length - 2) != uint16_t(uint8_t(frame.at(length - 2)) | uint8_t(frame.at(length - 1)) << 8)) {
            // Ignored frames are logged through whichever desk the hash yields first, since no
            // desk owns them.
            if (!desks_.isEmpty())
                desks_.begin().value()->Ignore(QStringLiteral("rtutcp"), slave, pdu, QStringLiteral("bad CRC"));
            continue;
        }
        if (!desk) {
            if (!desks_.isEmpty())
                desks_.begin().value()->Ignore(QStringLiteral("rtutcp"), slave, pdu, QStringLiteral("other slave"));
            continue;
        }
        const DeskAnswer answer = desk->Handle(QStringLiteral("rtutcp"), slave, pdu);
        if (answer.silent || answer.pdu.isEmpty())
            continue;
        const QByteArray reply = RtuFrame(slave, answer.pdu);
        if (answer.delayMs <= 0) {
            socket->write(reply);
            continue;
        }
        // With the socket as context, the answer is never written once that socket is gone, and
        // the check skips a connection net_ has already let go.
        QTimer::singleShot(answer.delayMs, socket, [this, socket, reply] {
            if (net_.connections.contains(socket))
                socket->write(reply);
        });
    }
}
