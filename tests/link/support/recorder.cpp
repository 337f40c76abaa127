/*
 * Builds requests whose three handlers all call back into one recorder, and turns each component
 * event and handler call into one text line in a shared log, in the order they ran. Attach must
 * run before any exchange so that events are caught. Read and Write return MODBUS_STACK values
 * that the tests pass to Exchange. Reply keeps both the raw register bytes and a whole copy of the
 * body for later checks, and Count tallies log lines by how they start.
 */
#include "link/support/recorder.h"

#include <cstring>

void Recorder::Attach(TFastModbus &mb)
{
    // Each lambda captures this, so the recorder has to outlive the component it is attached to;
    // the extra event arguments are ignored.
    mb.OnReceived = [this](uint32_t tag, uint32_t) { log << QStringLiteral("received %1").arg(tag); };
    mb.OnTimeOut = [this](uint32_t tag, uint32_t) { log << QStringLiteral("timeout %1").arg(tag); };
    mb.OnTCPConnected = [this](uint32_t, uint32_t) { log << QStringLiteral("connected"); };
    mb.OnTCP_Error = [this](uint32_t, uint32_t, int32_t code) {
        log << QStringLiteral("tcp error %1").arg(code);
    };
    mb.OnLinkLost = [this](const QString &) { log << QStringLiteral("lost"); };
    mb.OnHandlerException = [this](const QString &message) {
        log << QStringLiteral("exception ") + message;
    };
}

MODBUS_STACK Recorder::Read(uint32_t tag, uint16_t start, uint8_t count, uint8_t slave)
{
    MODBUS_STACK r{};
    r.OnReply = ReplyHandler<&Recorder::Reply>(this);
    r.OnNoReply = ReplyHandler<&Recorder::NoReply>(this);
    r.OnError = ErrorHandler<&Recorder::Error>(this);
    r.Tag = tag;
    r.SlaveAddress = slave;
    r.FunctionCode = 3;
    r.StartRegister = start;
    r.RegisterCount = count;
    return r;
}

MODBUS_STACK Recorder::Write(uint32_t tag, uint16_t start, std::initializer_list<uint16_t> values,
                             uint8_t slave)
{
    // Write takes its handlers, tag and slave from Read and then replaces the function code; the
    // register count is the number of values given.
    MODBUS_STACK r = Read(tag, start, static_cast<uint8_t>(values.size()), slave);
    r.FunctionCode = 16;
    r.ByteCount = static_cast<uint8_t>(2 * values.size());
    int at = 0;
    for (uint16_t v : values) {
        // Each value is stored high byte first: 0x012C becomes the bytes 0x01, 0x2C.
        r.Data[at++] = static_cast<uint8_t>(v >> 8);
        r.Data[at++] = static_cast<uint8_t>(v & 0xFF);
    }
    return r;
}

void Recorder::Reply(uint32_t, MODBUS_BODY *body)
{
    log << QStringLiteral("reply %1").arg(body->Tag);
    // Takes RegisterCount registers of two bytes each from Data, so a body of 2 registers gives 4
    // bytes.
    replyData << QByteArray(reinterpret_cast<const char *>(body->Data), 2 * body->RegisterCount);
    MODBUS_BODY copy;
    // A byte-for-byte copy keeps the body as it was during this call, whatever later happens to
    // what body points at.
    std::memcpy(&copy, body, sizeof copy);
    replyBodies << copy;
}

void Recorder::NoReply(uint32_t, MODBUS_BODY *body)
{
    log << QStringLiteral("noreply %1").arg(body->Tag);
}

void Recorder::Error(uint32_t exceptionCode, uint32_t function, uint32_t start)
{
    log << QStringLiteral("error %1 %2 %3").arg(exceptionCode).arg(function).arg(start);
}

int Recorder::Count(const QString &prefix) const
{
    int n = 0;
    // Matching is at the start of each line only, so Count("reply") counts "reply 7" but not
    // "noreply 7".
    for (const QString &line : log)
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}
