#pragma once
// A transport whose every step the test decides: it records what went out and answers only when
// told (or at once from a backend), so the component's timing can be checked exactly.

#include "model/modbus_backend.h"
#include "link/transport.h"

#include <QList>
#include <QPointer>

class ScriptedTransport;

struct SentRequest {
    uint8_t slave = 0;
    QByteArray pdu;
    int timeoutMs = 0;
};

// Shared by every transport the component builds during a test.
class ScriptedLine {
public:
    TransportFactory Factory();

    // Behaviour.
    ModbusBackend *autoAnswer = nullptr;   // answer every request at once from this backend ...
    int autoAnswerMs = -1;                 // ... reporting this answer time (-1: unknown)
    bool needsQuietLine = false;
    bool tcpAutoConnect = true;            // TCP: Connected on the next event-loop turn
    OpenFailure openFailure = OpenFailure::None;

    // What happened.
    QList<LinkParams> opened;              // the link of every Open()
    QList<SentRequest> sent;
    QList<int> extended;                   // every ExtendReplyTimeout of the request on the line
    int outstanding = 0;                   // sent and not yet finished, aborted or closed
    int maxOutstanding = 0;
    int aborts = 0;
    int closes = 0;

    // Acting on the transport the component uses now.
    ScriptedTransport *Transport() const { return transport_; }
    // answerMs: how long after the request went out the answer came, as the transport measures
    // it (-1: unknown).
    void Answer(const QByteArray &pdu, int answerMs = -1);
    void NoAnswer();
    void Fail();
    void Activity();
    // A whole answer came that no request could take: late, or early for the request on the line;
    // answerMs after the request it may answer went out (-1: unknown).
    void Stray(const QByteArray &pdu, int answerMs = -1, bool early = false);
    void Connect();
    void Refuse(int code);
    void Lose(const QString &reason);

private:
    friend class ScriptedTransport;
    QPointer<ScriptedTransport> transport_;
};

class ScriptedTransport : public ModbusTransport {
    Q_OBJECT
public:
    ScriptedTransport(ScriptedLine *line, const LinkParams &params);

    bool Open(OpenFailure *failure, QString *reason) override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    void Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs) override;
    void Abort() override;
    void ExtendReplyTimeout(int timeoutMs) override { line_->extended.append(timeoutMs); }
    bool NeedsQuietLineAfterTimeout() const override { return line_->needsQuietLine; }

    void Finish(TransportResult::Status status, const QByteArray &pdu = {}, int answerMs = -1);
    void SetOpen(bool open) { open_ = open; }

private:
    ScriptedLine *line_;
    LinkParams params_;
    bool open_ = false;
};

// Response PDUs for the tests.
QByteArray ReadAnswerPdu(std::initializer_list<uint16_t> values);
QByteArray Hex(const char *hex);
