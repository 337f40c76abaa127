#pragma once
// The whole simulated converter as a program runs it: one model, the request log, the fault
// plan and the front-ends the options ask for, all on one event loop.

#include "model/converter_model.h"
#include "server/request_desk.h"
#include "server/request_log.h"
#include "server/rtu_front_end.h"
#include "server/rtu_tcp_front_end.h"
#include "server/sim_options.h"
#include "server/tcp_front_end.h"

#include <QObject>
#include <QStringList>
#include <memory>

class SimServer : public QObject {
    Q_OBJECT
public:
    SimServer(const SimOptions &options, const SimClock *clock, QObject *parent = nullptr);
    ~SimServer() override;

    // Opens the log and the front-ends; false with the reason when one cannot start.
    bool Start(QString *error);
    // Starts as one more converter behind `gateway`'s ports (its TCP unit and RTU slave its own);
    // it listens nowhere itself.
    bool StartBehind(SimServer *gateway, QString *error);
    // "mv3sim: at most N connections at once on PORT", one line per front end that listens.
    QStringList ConnectionsSaid() const;
    void Stop();
    // Where it listens, one line per front-end:
    //   mv3sim: Modbus TCP on 127.0.0.1:15020, unit 1
    //   mv3sim: Modbus RTU on /dev/pts/5, slave 254, 9600 8N1
    QStringList Banner() const;

    ConverterModel &Model() { return *model_; }
    quint16 TcpPort() const;
    quint16 RtuTcpPort() const;

private:
    SimOptions options_;
    const SimClock *clock_;
    std::unique_ptr<ConverterModel> model_;
    RequestLog log_;
    std::unique_ptr<RequestDesk> desk_;
    std::unique_ptr<ModbusTcpFrontEnd> tcp_;
    std::unique_ptr<ModbusRtuFrontEnd> rtu_;
    std::unique_ptr<RtuTcpFrontEnd> rtuTcp_;
};
