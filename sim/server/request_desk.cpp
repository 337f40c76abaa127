#include "server/request_desk.h"

RequestDesk::RequestDesk(ConverterModel *model, const SimClock *clock, const FaultOptions &faults,
                         RequestLog *log)
    : model_(model), clock_(clock), faults_(faults), log_(log), losses_(faults.loseSeed)
{
    sinceStart_.start();
}

DeskAnswer RequestDesk::Handle(const QString &transport, uint8_t slave,
                               const QByteArray &requestPdu, const QStringList &notes,
                               bool broadcast)
{
    const QDateTime when = clock_->WallClockNow();
    const quint64 n = ++requests_;
    QStringList logNotes;
    DeskAnswer answer;
    QString outcome;
    const auto function = requestPdu.isEmpty() ? uint8_t(0) : uint8_t(requestPdu.at(0));
    if (faults_.silentFirstMs > 0 && sinceStart_.elapsed() < faults_.silentFirstMs) {
        // Still starting up: it hears nothing, so a write changes nothing either.
        outcome = QStringLiteral("no answer");
        logNotes << QStringLiteral("starting");
    } else if ((faults_.noAnswerEvery > 0 && n % quint64(faults_.noAnswerEvery) == 0)
               || (faults_.losePercent > 0 && int(losses_() % 100) < faults_.losePercent)) {
        // Lost on the line: the converter never hears it, so a write changes nothing.
        outcome = QStringLiteral("no answer");
        logNotes << QStringLiteral("fault");
    } else if ((faults_.exceptionEvery > 0 && n % quint64(faults_.exceptionEvery) == 0)
               || (faults_.refuseWrites && (function == 6 || function == 16))) {
        answer.silent = false;
        answer.pdu = ExceptionPdu(function, 4);
        outcome = QStringLiteral("exception 4");
        logNotes << QStringLiteral("fault");
    } else {
        const bool restarting = model_->Restarting();
        const BackendReply reply = model_->Process(slave, requestPdu);
        answer.silent = reply.silent;
        answer.pdu = reply.pdu;
        if (reply.silent) {
            outcome = QStringLiteral("no answer");
            if (restarting)
                logNotes << QStringLiteral("restarting");
        } else if (!reply.pdu.isEmpty() && (uint8_t(reply.pdu.at(0)) & 0x80)) {
            outcome = QStringLiteral("exception %1").arg(reply.pdu.size() > 1 ? uint8_t(reply.pdu.at(1)) : 0);
        } else {
            outcome = QStringLiteral("answered");
        }
    }
    if (broadcast && !answer.silent) {
        // Nobody answers a broadcast; the converter still acts on it.
        answer.silent = true;
        outcome = QStringLiteral("no answer");
        logNotes << QStringLiteral("broadcast");
    }
    const int delayMs = faults_.onceLateMs > 0 && n == quint64(faults_.onceLateAt) ? faults_.onceLateMs : faults_.delayMs;
    if (!answer.silent && delayMs > 0) {
        answer.delayMs = delayMs;
        logNotes << QStringLiteral("delayed %1 ms").arg(delayMs);
    }
    logNotes << notes;
    if (log_) {
        QString line = RequestLog::Line(when, transport, slave, requestPdu, outcome, logNotes);
        if (log_->Replies() && !answer.silent && function == 3 && answer.pdu.size() > 2
            && uint8_t(answer.pdu.at(0)) == 3)
            line += QStringLiteral(" reply=") + QString::fromLatin1(answer.pdu.mid(2).toHex());
        log_->Write(line);
    }
    return answer;
}

DeskAnswer RequestDesk::Refuse(const QString &transport, uint8_t slave, const QByteArray &requestPdu, uint8_t code,
                               const QString &why)
{
    ++requests_;
    const auto function = requestPdu.isEmpty() ? uint8_t(0) : uint8_t(requestPdu.at(0));
    if (log_) {
        log_->Write(RequestLog::Line(clock_->WallClockNow(), transport, slave, requestPdu,
                                     QStringLiteral("exception %1").arg(code), {why}));
    }
    DeskAnswer answer;
    answer.silent = false;
    answer.pdu = ExceptionPdu(function, code);
    return answer;
}

void RequestDesk::Ignore(const QString &transport, uint8_t slave, const QByteArray &requestPdu,
                         const QString &why)
{
    if (log_) {
        log_->Write(RequestLog::Line(clock_->WallClockNow(), transport, slave, requestPdu,
                                     QStringLiteral("no answer"), {why}));
    }
}
