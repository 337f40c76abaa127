#pragma once
// One line per request, flushed at once so that a test or a technician can follow it live:
//   2026-12-12T10:00:00.123 tcp slave=1 fc=16 start=500 count=1 data=0005 answered
// (the transport: tcp, tls, rtu or rtutcp)
// Writes (16, and 6 where it is taken) carry data=; other functions their whole PDU as pdu=.
// The outcome is "answered", "exception N" or "no answer", followed by notes in parentheses
// where there is more to say (with SetReplies, an answered read ends in reply=HEX, its register
// bytes): "(restarting)", "(starting)", "(fault)", "(other unit)", "(busy)",
// "(broadcast)", "(delayed 250 ms)", "(connection closed)".

#include "link/modbus_pdu.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

class RequestLog {
public:
    // target: a file name, or "-" for standard output. False with a reason when it cannot open.
    bool Open(const QString &target, QString *error);
    bool IsOpen() const { return file_ != nullptr; }
    void Write(const QString &line);
    // Answered reads also carry the bytes of their answer (reply=HEX).
    void SetReplies(bool replies) { replies_ = replies; }
    bool Replies() const { return replies_; }

    static QString Line(const QDateTime &when, const QString &transport, uint8_t slave,
                        const QByteArray &requestPdu, const QString &outcome,
                        const QStringList &notes = {});

private:
    std::unique_ptr<QFile> file_;
    bool replies_ = false;
};
