/*
 * Runs one simulated converter: the constructor builds its model, and Start opens the log and
 * builds the RequestDesk. The desk joins the model, the clock, the fault options and the log, and
 * every front-end the options ask for (Modbus TCP with or without TLS, RTU over TCP, RTU on a
 * serial device) is built on that one desk. StartBehind is the alternative for a fleet member
 * behind a gateway: it builds its own desk but hangs it on another server's front-ends, opening
 * none of its own. Stop closes whatever was opened, and Banner, ConnectionsSaid and the port
 * getters report only the front-ends this server owns.
 */
#include "server/sim_server.h"

#include "link/tls_files.h"

SimServer::SimServer(const SimOptions &options, const SimClock *clock, QObject *parent)
    : QObject(parent),
      options_(options),
      clock_(clock),
      model_(std::make_unique<ConverterModel>(options.converter, clock))
{
}

SimServer::~SimServer()
{
    // Stopping here closes the listeners and the serial line before the members holding them are
    // destroyed.
    Stop();
}

bool SimServer::Start(QString *error)
{
    // Set before Open, so that the setting applies from the log's first line.
    log_.SetReplies(options_.logReplies);
    if (!options_.log.isEmpty() && !log_.Open(options_.log, error))
        return false;
    // A log that was not asked for, or not opened, is passed as null.
    desk_ = std::make_unique<RequestDesk>(model_.get(), clock_, options_.faults,
                                          log_.IsOpen() ? &log_ : nullptr);
    if (options_.tcp) {
        tcp_ = std::make_unique<ModbusTcpFrontEnd>(desk_.get(), options_.anyUnit);
        // TLS is set up before Listen, so no plain connection is accepted first.
        if (options_.tls) {
            QSslConfiguration tls;
            if (!ServerTlsConfiguration(options_.tlsFiles, &tls, error))
                return false;
            tcp_->UseTls(tls, options_.writeRoles);
        }
        // A failure returns at once, leaving front-ends already opened as they are until Stop or
        // the destructor closes them.
        if (!tcp_->Listen(options_.tcpAddress, options_.tcpPort, error))
            return false;
    }
    if (options_.rtuTcp) {
        // The one desk sits under the RTU slave address, and further slaves join through AddDesk.
        rtuTcp_ = std::make_unique<RtuTcpFrontEnd>(QHash<uint8_t, RequestDesk *>{{uint8_t(options_.rtuLine.address), desk_.get()}});
        if (!rtuTcp_->Listen(options_.rtuTcpAddress, options_.rtuTcpPort, error))
            return false;
    }
    if (options_.rtu) {
        rtu_ = std::make_unique<ModbusRtuFrontEnd>(desk_.get(), options_.rtuLine);
        if (!rtu_->Open(error))
            return false;
    }
    return true;
}

// The gateway must already be started, since its front-ends are what this desk joins; this
// server's own tcp_, rtuTcp_ and rtu_ stay null.
bool SimServer::StartBehind(SimServer *gateway, QString *error)
{
    log_.SetReplies(options_.logReplies);
    if (!options_.log.isEmpty() && !log_.Open(options_.log, error))
        return false;
    desk_ = std::make_unique<RequestDesk>(model_.get(), clock_, options_.faults, log_.IsOpen() ? &log_ : nullptr);
    if (gateway->tcp_)
        gateway->tcp_->AddDesk(desk_.get());
    // The RTU slave comes from this member's options, which FleetMemberOptions has already counted
    // up.
    if (gateway->rtuTcp_)
        gateway->rtuTcp_->AddDesk(uint8_t(options_.rtuLine.address), desk_.get());
    return true;
}

QStringList SimServer::ConnectionsSaid() const
{
    QStringList lines;
    if (tcp_)
        lines << QStringLiteral("mv3sim: at most %1 connections at once on %2").arg(tcp_->MostConnections()).arg(tcp_->Port());
    if (rtuTcp_)
        lines << QStringLiteral("mv3sim: at most %1 connections at once on %2").arg(rtuTcp_->MostConnections()).arg(rtuTcp_->Port());
    return lines;
}

void SimServer::Stop()
{
    if (tcp_)
        tcp_->Close();
    if (rtu_)
        rtu_->Close();
    if (rtuTcp_)
        rtuTcp_->Close();
}

QStringList SimServer::Banner() const
{
    QStringList lines;
    if (tcp_) {
        QString address = tcp_->Address().toString();
        if (tcp_->Address().protocol() == QAbstractSocket::IPv6Protocol)
            address = QLatin1Char('[') + address + QLatin1Char(']');
        // Reads the model's current address, so it reflects a register 500 value given with
        // --register.
        const QString unit = options_.anyUnit
                                 ? QStringLiteral("any unit")
                                 : QStringLiteral("unit %1").arg(model_->ModbusAddress());
        if (options_.tls) {
            lines << QStringLiteral("mv3sim: Modbus TCP on %1:%2, %3, over TLS, roles that may write: %4")
                         .arg(address)
                         .arg(tcp_->Port())
                         .arg(unit, options_.writeRoles.join(QStringLiteral(", ")));
        } else {
            lines << QStringLiteral("mv3sim: Modbus TCP on %1:%2, %3").arg(address).arg(tcp_->Port()).arg(unit);
        }
    }
    if (rtuTcp_) {
        lines << QStringLiteral("mv3sim: Modbus RTU over TCP on %1:%2, slave %3")
                     .arg(rtuTcp_->Address().toString())
                     .arg(rtuTcp_->Port())
                     .arg(options_.rtuLine.address);
    }
    if (rtu_) {
        lines << QStringLiteral("mv3sim: Modbus RTU on %1, slave %2, %3")
                     .arg(options_.rtuLine.device)
                     .arg(options_.rtuLine.address)
                     .arg(rtu_->Framing());
    }
    return lines;
}

quint16 SimServer::TcpPort() const
{
    // Returns 0 when this server has no TCP front-end, e.g. a member started behind a gateway.
    return tcp_ ? tcp_->Port() : 0;
}

quint16 SimServer::RtuTcpPort() const
{
    return rtuTcp_ ? rtuTcp_->Port() : 0;
}
