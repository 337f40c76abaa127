/*
 * Starts the programs the simulator tests need and talks to them. SimProcess runs mv3sim and reads
 * its stdout until enough start-up lines have appeared, then takes the TCP port from them. PtyPair
 * runs socat to make two linked pty paths, and SimOnPty puts mv3sim on one of them. RunMbpoll runs
 * mbpoll and collects the register values it prints. BareTcpClient sends raw MBAP frames and
 * matches each answer to its request by transaction id. The log helpers read the simulator's
 * request log and split its lines into fields.
 */
#include "sim_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

QString BinaryPath(const QString &name)
{
    return QDir(qEnvironmentVariable("MV3_BIN_DIR")).filePath(name);
}

bool ToolExists(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Stops the process when the object goes out of scope, so a test that fails halfway does not leave
// mv3sim running or holding its port.
SimProcess::~SimProcess()
{
    Stop(2000);
}

QList<quint16> SimProcess::FleetPorts() const
{
    QList<quint16> ports;
    static const QRegularExpression banner(QStringLiteral("Modbus TCP on 127\\.0\\.0\\.1:(\\d+)"));
    for (auto it = banner.globalMatch(output_); it.hasNext();)
        ports << it.next().captured(1).toUShort();
    return ports;
}

bool SimProcess::Start(const QStringList &arguments, int frontEnds, int timeoutMs)
{
    // Keeps stderr apart, so error text cannot mix into the start-up lines scanned below.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(BinaryPath(QStringLiteral("mv3sim")), arguments);
    if (!process_.waitForStarted(timeoutMs))
        return false;
    // The multiline option lets ^ anchor at each line. Each TCP, RTU or RTU-over-TCP start-up line
    // counts as one front-end.
    static const QRegularExpression listening(QStringLiteral("^mv3sim: Modbus (TCP|RTU|RTU over TCP) on (\\S+)"),
                                              QRegularExpression::MultilineOption);
    static const QRegularExpression tcpPort(QStringLiteral("Modbus TCP on .*:(\\d+),"));
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Output is appended on each pass, so lines split across reads are complete by the time
        // the next match runs.
        output_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
        int found = 0;
        for (auto it = listening.globalMatch(output_); it.hasNext(); it.next())
            ++found;
        if (found >= frontEnds) {
            const auto port = tcpPort.match(output_);
            if (port.hasMatch())
                tcpPort_ = quint16(port.captured(1).toUInt());
            return true;
        }
        // A process that exits before printing enough start-up lines fails at once rather than at
        // the deadline.
        if (process_.state() == QProcess::NotRunning)
            return false;
        // Waits at most 200 ms at a time, so an exit is noticed soon. The wait is at least 1 ms,
        // because remainingTime() reaches 0 at the deadline.
        process_.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(200, deadline.remainingTime()))));
    }
    return false;
}

int SimProcess::Stop(int timeoutMs)
{
    // A process that already ended gives its exit code, or -1 if it crashed.
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    // terminate() sends SIGTERM. If that does not end the process in time, it is killed and the
    // result is -1.
    process_.terminate();
    if (!process_.waitForFinished(timeoutMs)) {
        process_.kill();
        process_.waitForFinished(timeoutMs);
        return -1;
    }
    // Picks up the stop line and anything else printed after start-up.
    output_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void PtyPair::Stop()
{
    if (socat_.state() == QProcess::NotRunning)
        return;
    socat_.terminate();
    if (!socat_.waitForFinished(3000)) {
        socat_.kill();
        socat_.waitForFinished(3000);
    }
}

bool PtyPair::Start(const QString &directory, QString *error, int timeoutMs)
{
    QString why;
    // Falls back to a local string, so the code below can always write *error.
    if (!error)
        error = &why;
    a_ = QDir(directory).filePath(QStringLiteral("sim"));
    b_ = QDir(directory).filePath(QStringLiteral("client"));
    // Merged channels bring socat's -d -d diagnostics into the error text when no pair appears.
    socat_.setProcessChannelMode(QProcess::MergedChannels);
    socat_.start(QStringLiteral("socat"),
                 {QStringLiteral("-d"), QStringLiteral("-d"),
                  QStringLiteral("pty,raw,echo=0,link=") + a_,
                  QStringLiteral("pty,raw,echo=0,link=") + b_});
    if (!socat_.waitForStarted(timeoutMs)) {
        *error = QStringLiteral("socat did not start: ") + socat_.errorString();
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // socat creates the links asynchronously. This checks every 20 ms and gives up early if socat
    // has exited.
    while (waited.elapsed() < timeoutMs) {
        if (QFileInfo::exists(a_) && QFileInfo::exists(b_))
            return true;
        if (socat_.state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    *error = QStringLiteral("socat made no pty pair: ") + QString::fromLocal8Bit(socat_.readAll());
    return false;
}

bool SimOnPty::Start(const QString &directory, const QStringList &moreArguments)
{
    log_ = QDir(directory).filePath(QStringLiteral("mv3sim.log"));
    // The && order makes sure mv3sim is started only once both pty ends exist.
    return pty.Start(directory)
           && sim.Start(QStringList{QStringLiteral("--serial"), pty.SimEnd(), QStringLiteral("--log"), log_}
                        + moreArguments);
}

bool PtyPair::Start(QString *error)
{
    // The directory lives as long as the PtyPair, so the links stay valid until it is destroyed.
    ownDirectory_ = std::make_unique<QTemporaryDir>();
    if (!ownDirectory_->isValid()) {
        if (error)
            *error = QStringLiteral("no temporary directory");
        return false;
    }
    return Start(ownDirectory_->path(), error);
}

MbpollResult RunMbpoll(const QStringList &arguments, int timeoutMs)
{
    MbpollResult result;
    QProcess mbpoll;
    mbpoll.setProcessChannelMode(QProcess::MergedChannels);
    mbpoll.start(QStringLiteral("mbpoll"), arguments);
    // After a timeout, exitCode stays -1 and values stays empty.
    if (!mbpoll.waitForFinished(timeoutMs)) {
        mbpoll.kill();
        mbpoll.waitForFinished(3000);
        result.output = QStringLiteral("mbpoll did not finish in time");
        return result;
    }
    result.exitCode = mbpoll.exitStatus() == QProcess::NormalExit ? mbpoll.exitCode() : -1;
    result.output = QString::fromLocal8Bit(mbpoll.readAll());
    static const QRegularExpression value(QStringLiteral("^\\[(\\d+)\\]:\\s+(\\S+)"),
                                          QRegularExpression::MultilineOption);
    for (auto it = value.globalMatch(result.output); it.hasNext();) {
        const auto match = it.next();
        result.values.insert(match.captured(1).toInt(), match.captured(2));
    }
    return result;
}

bool BareTcpClient::Connect(quint16 port, int timeoutMs)
{
    socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket_.waitForConnected(timeoutMs);
}

std::optional<QByteArray> BareTcpClient::Exchange(uint8_t unit, const QByteArray &pdu,
                                                  int timeoutMs, bool *closed)
{
    if (closed)
        *closed = false;
    // The id increases with every call and wraps from 65535 to 0.
    const uint16_t transaction = ++transaction_;
    QByteArray frame;
    frame.append(char(transaction >> 8));
    frame.append(char(transaction & 0xFF));
    // The MBAP header is the transaction id, protocol id 0, and a length that counts the unit byte
    // plus the PDU. A 5-byte read PDU gives length 6.
    frame.append(2, char(0));
    frame.append(char((pdu.size() + 1) >> 8));
    frame.append(char((pdu.size() + 1) & 0xFF));
    frame.append(char(unit));
    frame.append(pdu);
    socket_.write(frame);
    socket_.flush();
    QByteArray buffer;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Waits only when nothing is buffered, so bytes already received are parsed first.
        if (socket_.bytesAvailable() == 0)
            socket_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        buffer += socket_.readAll();
        // A full header is 7 bytes. The frame is complete once 6 + length bytes are buffered, and
        // its PDU is the length - 1 bytes after the unit byte.
        if (buffer.size() >= 7) {
            const int length = uint8_t(buffer[4]) << 8 | uint8_t(buffer[5]);
            if (buffer.size() >= 6 + length) {
                const uint16_t answered = uint16_t(uint8_t(buffer[0]) << 8 | uint8_t(buffer[1]));
                if (answered == transaction)
                    return buffer.mid(7, length - 1);
                // Discarding a stale frame lets an answer to a request that timed out earlier not
                // be taken for this one.
                buffer.remove(0, 6 + length);   // a late answer to an earlier request
            }
        }
        // Checked after parsing, so an answer that arrived just before the server closed the
        // connection is still returned.
        if (socket_.state() != QAbstractSocket::ConnectedState) {
            if (closed)
                *closed = true;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool BareTcpClient::WaitClosed(int timeoutMs)
{
    if (socket_.state() == QAbstractSocket::UnconnectedState)
        return true;
    return socket_.waitForDisconnected(timeoutMs);
}

QStringList ReadLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // A missing file gives an empty list. Empty lines are dropped, so a trailing newline adds no
    // entry.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList LoggedRequests(const QString &logPath)
{
    QStringList requests;
    bool clockSeen = false;
    for (const QString &line : ReadLines(logPath)) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        // Lines with no text before a space have no time stamp and are skipped.
        if (space <= 0)
            continue;
        const QString request = line.mid(space + 1);
        if (request.contains(QLatin1String(" fc=3 start=75 count=2 "))) {
            if (clockSeen)
                continue;
            clockSeen = true;
        }
        requests << request;
    }
    return requests;
}

QMap<QString, QString> ParseLogLine(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}) (tcp|tls|rtu|rtutcp) slave=(\\d+) fc=(\\d+) "
        "start=(\\d+) count=(\\d+)(?: data=([0-9a-f]*))?(?: pdu=[0-9a-f]*)? "
        "((?:answered|exception \\d+|no answer)(?: \\(.*\\))?)$"));
    const auto match = pattern.match(line);
    // A line that does not match gives an empty map, so every value() on it returns an empty
    // string. A missing data field gives an empty "data". A pdu field is accepted but not
    // returned.
    if (!match.hasMatch())
        return {};
    return {{QStringLiteral("time"), match.captured(1)},  {QStringLiteral("transport"), match.captured(2)},
            {QStringLiteral("slave"), match.captured(3)}, {QStringLiteral("fc"), match.captured(4)},
            {QStringLiteral("start"), match.captured(5)}, {QStringLiteral("count"), match.captured(6)},
            {QStringLiteral("data"), match.captured(7)},  {QStringLiteral("outcome"), match.captured(8)}};
}
