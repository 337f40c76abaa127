#pragma once
// mv3sim's command line.

#include "core/link_params.h"
#include "model/converter_model.h"
#include "server/request_desk.h"
#include "server/rtu_front_end.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

struct SimOptions {
    ConverterConfig converter;
    bool tcp = false;
    QHostAddress tcpAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 tcpPort = 502;
    bool anyUnit = false;
    // Modbus TCP over TLS (port 802 unless --tcp names one): our certificate, the CA a client's
    // must be signed by, and the roles that may write (any other reads only).
    bool tls = false;
    TlsFiles tlsFiles;
    QStringList writeRoles;
    bool rtuTcp = false;               // RTU frames over TCP, as behind a serial device server
    QHostAddress rtuTcpAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 rtuTcpPort = 0;
    bool rtu = false;
    ModbusRtuFrontEnd::Line rtuLine;
    FaultOptions faults;
    QString log;   // empty: no log; "-": standard output
    bool logReplies = false;   // answered reads log the bytes they answered with
    // A fleet in one process: this many converters over TCP, on consecutive ports from tcpPort
    // (port 0: each a free port of its own), factory numbers counting up from the one given, seeds
    // likewise, so that each is a converter of its own.
    int converters = 1;
    // The fleet behind one port, as behind a gateway: TCP units and RTU slaves counting up from
    // --address and --rtu-address.
    bool gateway = false;
};

// The options of converter `index` (0 .. converters - 1) of a fleet.
SimOptions FleetMemberOptions(const SimOptions &options, int index);

enum class OptionsResult { Run, Help, Error };

// Run: *options filled. Help: *text is the help. Error: *text says what is wrong.
OptionsResult ParseSimOptions(const QStringList &arguments, SimOptions *options, QString *text);
