#pragma once
// pymodbus's own Modbus server playing the converter (tests/support/pymodbus_slave.py): a peer
// the tool's authors did not write, over RTU on one end of a pty pair or over TCP on loopback.
// Needs Debian's python3-pymodbus and python3-serial-asyncio (scripts/setup installs them).

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class PymodbusSlave {
public:
    ~PymodbusSlave() { Stop(); }

    // RTU on `device`.
    bool Start(const QString &device, const QStringList &more, QString *error)
    {
        return Run(QStringList{QStringLiteral("--port"), device} + more, error);
    }

    // TCP on 127.0.0.1, a port free a moment ago (Port() tells it).
    bool StartTcp(const QStringList &more, QString *error)
    {
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) {
                *error = QStringLiteral("no free loopback port");
                return false;
            }
            port_ = probe.serverPort();
        }
        return Run(QStringList{QStringLiteral("--tcp"), QString::number(port_)} + more, error);
    }

    quint16 Port() const { return port_; }

    void Stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }

private:
    bool Run(const QStringList &arguments, QString *error)
    {
        const QString script =
            QDir(qEnvironmentVariable("MV3_SOURCE_DIR")).filePath(QStringLiteral("tests/support/pymodbus_slave.py"));
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
        QElapsedTimer waited;
        waited.start();
        QString output;
        while (waited.elapsed() < 15000) {
            process_.waitForReadyRead(200);
            output += QString::fromUtf8(process_.readAll());
            if (output.contains(QStringLiteral("pymodbus slave")))
                return true;
            if (process_.state() == QProcess::NotRunning)
                break;
        }
        *error = QStringLiteral("the pymodbus slave did not start (python3-pymodbus and python3-serial-asyncio, "
                                "installed by scripts/setup): ")
                 + output;
        return false;
    }

    QProcess process_;
    quint16 port_ = 0;
};
