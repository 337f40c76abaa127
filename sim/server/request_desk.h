#pragma once
// Where both front-ends hand their requests: the injected faults, the converter model and the
// request log, in that order. Faults are counted over all front-ends together, so that
// "every 3rd request" means every 3rd request the converter hears, whatever the line.

#include "model/converter_model.h"
#include "server/request_log.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <random>

struct FaultOptions {
    int noAnswerEvery = 0;          // 0: never
    int losePercent = 0;            // this many requests in a hundred lost at random ...
    uint32_t loseSeed = 1;          // ... drawn from a generator seeded so
    int exceptionEvery = 0;         // answered with exception 4 (server device failure)
    bool refuseWrites = false;      // every write answered with exception 4, reads as usual
    int delayMs = 0;                // every answer this late
    int dropConnectionAfter = 0;    // TCP: close a connection after this many requests
    int silentFirstMs = 0;          // nothing answered for this long after the start
    int onceLateMs = 0;             // one answer this late instead (0: none) ...
    int onceLateAt = 1;             // ... the one to this request (1: the first)
};

struct DeskAnswer {
    bool silent = true;
    QByteArray pdu;
    int delayMs = 0;
};

class RequestDesk {
public:
    RequestDesk(ConverterModel *model, const SimClock *clock, const FaultOptions &faults,
                RequestLog *log);

    // One request the converter hears. notes are logged with it (e.g. that the front-end
    // closes the connection after it).
    DeskAnswer Handle(const QString &transport, uint8_t slave, const QByteArray &requestPdu,
                      const QStringList &notes = {}, bool broadcast = false);
    // A request the converter refuses before it acts on it (a TLS client whose role may not
    // write): answered with exception `code`, logged with why.
    DeskAnswer Refuse(const QString &transport, uint8_t slave, const QByteArray &requestPdu, uint8_t code,
                      const QString &why);
    // A request the converter does not take (another unit, or the line busy with an answer).
    void Ignore(const QString &transport, uint8_t slave, const QByteArray &requestPdu,
                const QString &why);

    const FaultOptions &Faults() const { return faults_; }
    ConverterModel *Model() const { return model_; }
    quint64 Requests() const { return requests_; }

private:
    ConverterModel *model_;
    const SimClock *clock_;
    FaultOptions faults_;
    RequestLog *log_;
    quint64 requests_ = 0;
    QElapsedTimer sinceStart_;
    std::mt19937 losses_;
};
