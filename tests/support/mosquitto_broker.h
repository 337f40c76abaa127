#pragma once
// A real MQTT broker for tests: mosquitto started on a loopback port of its own, anonymous, with
// nothing kept on disk; stopped (and killed if need be) when it goes.

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// A loopback port nobody listens on now.
inline quint16 FreeLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

class MosquittoBroker {
public:
    // True once the broker takes connections on 127.0.0.1:port.
    bool Start(quint16 port)
    {
        const QString config = dir_.filePath(QStringLiteral("mosquitto.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n").arg(port).toUtf8());
        f.close();
        process_.start(Program(), {QStringLiteral("-c"), config});
        if (!process_.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(100))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    void Stop()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
    }
    ~MosquittoBroker() { Stop(); }
    static QString Program()
    {
        const QString onPath = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
        return onPath.isEmpty() ? QStringLiteral("/usr/sbin/mosquitto") : onPath;
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
};
