#pragma once
// What the tests of programs and serial lines share: mv3sim started as a program, a socat pty
// pair, mbpoll runs, a bare Modbus TCP client and the request log. Every wait is bounded.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>
#include <optional>

QString BinaryPath(const QString &name);   // $MV3_BIN_DIR/name
bool ToolExists(const QString &name);       // on PATH

class SimProcess {
public:
    ~SimProcess();
    // Starts mv3sim with these arguments and waits for its start-up lines (one per front-end).
    bool Start(const QStringList &arguments, int frontEnds = 1, int timeoutMs = 10000);
    // SIGTERM, then a bounded wait; kills it if it does not stop. The exit code, or -1.
    int Stop(int timeoutMs = 5000);
    quint16 TcpPort() const { return tcpPort_; }
    // Started with --converters N: the port of each, in the order served.
    QList<quint16> FleetPorts() const;
    QString Output() const { return output_; }
    QProcess &Process() { return process_; }

private:
    QProcess process_;
    QString output_;
    quint16 tcpPort_ = 0;
};

// Two linked pseudo-terminals made by socat, a serial line without hardware: the simulator (or
// a device the test plays) opens one end, the client the other.
class PtyPair {
public:
    ~PtyPair() { Stop(); }
    // Starts socat and waits (bounded) until both ends exist in directory; *error says why not.
    bool Start(const QString &directory, QString *error = nullptr, int timeoutMs = 10000);
    // The same in a temporary directory of its own.
    bool Start(QString *error);
    // Both ends go away, like an unplugged adapter.
    void Stop();
    QString SimEnd() const { return a_; }
    QString ClientEnd() const { return b_; }

private:
    std::unique_ptr<QTemporaryDir> ownDirectory_;
    QProcess socat_;
    QString a_, b_;
};

// mv3sim on one end of a pty pair in a directory, logging every exchange to mv3sim.log there; a
// window talks to it on COM1 at the other end.
class SimOnPty {
public:
    bool Start(const QString &directory, const QStringList &moreArguments = {});
    QString LogPath() const { return log_; }
    QByteArray WindowConfig() const { return "[SERIAL]\nCOMM=1\nCOM1=" + pty.ClientEnd().toUtf8() + "\n"; }

    PtyPair pty;
    SimProcess sim;

private:
    QString log_;
};

struct MbpollResult {
    int exitCode = -1;
    QString output;
    QMap<int, QString> values;   // register -> value text, from lines like "[501]: 	45"
};
MbpollResult RunMbpoll(const QStringList &arguments, int timeoutMs = 15000);

// One connection, one request at a time, raw MBAP frames.
class BareTcpClient {
public:
    bool Connect(quint16 port, int timeoutMs = 5000);
    // The response PDU, or nullopt when nothing came within timeoutMs (*closed tells whether the
    // server closed the connection meanwhile).
    std::optional<QByteArray> Exchange(uint8_t unit, const QByteArray &pdu, int timeoutMs = 3000,
                                       bool *closed = nullptr);
    bool WaitClosed(int timeoutMs = 3000);

private:
    QTcpSocket socket_;
    uint16_t transaction_ = 0;
};

QStringList ReadLines(const QString &path);
// The request part of the simulator's log lines (without the time stamp). The configuration
// page reads the clock every two seconds; those reads may fall anywhere, so only the first clock
// read (the read-back's own) is kept.
QStringList LoggedRequests(const QString &logPath);
// Splits a request-log line into its fields: time, transport, slave, fc, start, count, data,
// outcome (with its notes).
QMap<QString, QString> ParseLogLine(const QString &line);
