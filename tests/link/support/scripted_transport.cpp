/*
 * Lets a test drive a Modbus transport by hand. The component gets its transports from the
 * factory, while ScriptedLine keeps a pointer to the newest one and turns the test's Answer,
 * NoAnswer, Stray and link calls into that transport's results and signals. Send records each
 * request and counts it as outstanding, and Finish, Abort and Close bring the count back down. An
 * optional backend answers each request on the next event-loop turn, and ReadAnswerPdu builds read
 * replies for the scripts.
 */
#include "link/support/scripted_transport.h"

#include <QTimer>
#include <algorithm>

TransportFactory ScriptedLine::Factory()
{
    return [this](const LinkParams &params) -> std::unique_ptr<ModbusTransport> {
        auto transport = std::make_unique<ScriptedTransport>(this, params);
        // Each transport built replaces the one the line acts on; because transport_ is a
        // QPointer, once that transport is destroyed the line's calls find null and do nothing.
        transport_ = transport.get();
        return transport;
    };
}

void ScriptedLine::Answer(const QByteArray &pdu, int answerMs)
{
    if (transport_)
        transport_->Finish(TransportResult::Answered, pdu, answerMs);
}

void ScriptedLine::NoAnswer()
{
    if (transport_)
        transport_->Finish(TransportResult::NoAnswer);
}

void ScriptedLine::Fail()
{
    if (transport_)
        transport_->Finish(TransportResult::Failed);
}

void ScriptedLine::Activity()
{
    if (transport_)
        emit transport_->LineActivity();
}

void ScriptedLine::Stray(const QByteArray &pdu, int answerMs, bool early)
{
    // The component sees activity on the line first, and then the whole answer with its early flag
    // and its time.
    if (transport_) {
        emit transport_->LineActivity();
        emit transport_->StrayAnswer(pdu, early, answerMs);
    }
}

void ScriptedLine::Connect()
{
    if (!transport_)
        return;
    transport_->SetOpen(true);
    emit transport_->Connected();
}

void ScriptedLine::Refuse(int code)
{
    if (transport_)
        emit transport_->ConnectionFailed(code, QStringLiteral("refused by the test"));
}

void ScriptedLine::Lose(const QString &reason)
{
    if (!transport_)
        return;
    transport_->SetOpen(false);
    emit transport_->Lost(reason);
}

ScriptedTransport::ScriptedTransport(ScriptedLine *line, const LinkParams &params)
    : line_(line), params_(params)
{
}

bool ScriptedTransport::Open(OpenFailure *failure, QString *reason)
{
    line_->opened.append(params_);
    // RTU opens at once or fails as scripted. TCP reports success here and connects later, and
    // only when tcpAutoConnect is set, on the next event-loop turn, so Connected reaches the
    // component after Open has returned.
    if (params_.type == mtRTU) {
        if (line_->openFailure != OpenFailure::None) {
            *failure = line_->openFailure;
            *reason = QStringLiteral("scripted failure");
            return false;
        }
        open_ = true;
        return true;
    }
    if (line_->tcpAutoConnect)
        QTimer::singleShot(0, this, [this] {
            open_ = true;
            emit Connected();
        });
    return true;
}

void ScriptedTransport::Close()
{
    ++line_->closes;
    open_ = false;
    line_->outstanding = 0;
}

void ScriptedTransport::Send(uint8_t slave, const QByteArray &requestPdu, int timeoutMs)
{
    line_->sent.append({slave, requestPdu, timeoutMs});
    // outstanding counts this request until it is finished; maxOutstanding keeps the highest count
    // ever reached, which shows whether two requests were ever on the line together.
    line_->maxOutstanding = std::max(line_->maxOutstanding, ++line_->outstanding);
    if (ModbusBackend *backend = line_->autoAnswer) {
        const BackendReply reply = backend->Process(slave, requestPdu);
        // The answer time is taken when the request is sent, and the result comes from the event
        // loop instead of inside Send, so Send has returned before the component is answered.
        QTimer::singleShot(0, this, [this, reply, ms = line_->autoAnswerMs] {
            Finish(reply.silent ? TransportResult::NoAnswer : TransportResult::Answered, reply.pdu, ms);
        });
    }
}

void ScriptedTransport::Abort()
{
    ++line_->aborts;
    line_->outstanding = 0;
}

void ScriptedTransport::Finish(TransportResult::Status status, const QByteArray &pdu, int answerMs)
{
    // Clamped at zero, because Abort and Close already set the count to zero and a later Finish
    // must not drive it negative.
    line_->outstanding = std::max(0, line_->outstanding - 1);
    TransportResult result;
    result.status = status;
    result.pdu = pdu;
    result.answerMs = answerMs;
    emit Finished(result);
}

QByteArray ReadAnswerPdu(std::initializer_list<uint16_t> values)
{
    // Function code 3, then the byte count, then each value high byte first: {7} gives 03 02 00
    // 07.
    QByteArray pdu(1, 3);
    pdu.append(static_cast<char>(2 * values.size()));
    for (uint16_t v : values) {
        pdu.append(static_cast<char>(v >> 8));
        pdu.append(static_cast<char>(v & 0xFF));
    }
    return pdu;
}

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}
