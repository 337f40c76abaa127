#pragma once
// A real MQTT broker for tests: mosquitto started on a loopback port of its own, anonymous unless
// told otherwise, with nothing kept on disk; stopped (and killed if need be) when it goes.
// TestCertificates makes a throwaway CA with a broker and a client certificate (openssl), and
// MosquittoBroker::TlsConfig the listener lines that use them with a password file.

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
    // True once the broker takes connections on 127.0.0.1:port. `listenerLines`: more of the
    // listener's configuration (TLS, a password file); with them nobody anonymous is let in.
    bool Start(quint16 port, const QString &listenerLines = QString())
    {
        const QString config = dir_.filePath(QStringLiteral("mosquitto.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // As root, mosquitto would become another user that cannot read the test's files.
        f.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous %2\npersistence false\nuser root\n%3")
                    .arg(port)
                    .arg(listenerLines.isEmpty() ? QStringLiteral("true") : QStringLiteral("false"), listenerLines)
                    .toUtf8());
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

    // The broker's side of TLS with a client certificate asked for, and a password file with one
    // user (made by mosquitto_passwd); empty when the file could not be made.
    QString TlsConfig(const QString &caFile, const QString &certFile, const QString &keyFile, const QString &user,
                      const QString &password)
    {
        const QString passwords = dir_.filePath(QStringLiteral("passwords"));
        QProcess make;
        make.start(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-b"), QStringLiteral("-c"), passwords, user, password});
        if (!make.waitForFinished(10000) || make.exitCode() != 0)
            return {};
        QFile::setPermissions(passwords, QFile::ReadOwner | QFile::WriteOwner);
        return QStringLiteral("password_file %1\ncafile %2\ncertfile %3\nkeyfile %4\nrequire_certificate true\n")
            .arg(passwords, caFile, certFile, keyFile);
    }

private:
    QTemporaryDir dir_;
    QProcess process_;
};

// A CA of its own, a broker certificate for 127.0.0.1 and a client certificate, made by openssl
// in a temporary folder (no key is kept anywhere else).
class TestCertificates {
public:
    bool Make()
    {
        const QString curve = QStringLiteral("ec_paramgen_curve:prime256v1");
        if (!Run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"), curve,
                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), Path("ca.key"), QStringLiteral("-out"), Path("ca.crt"),
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=mv3 test CA")}))
            return false;
        // Another CA, that signed nothing here: a tool that trusts it must not take the broker.
        if (!Run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"), curve,
                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), Path("other-ca.key"), QStringLiteral("-out"), Path("other-ca.crt"),
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=another CA")}))
            return false;
        return Signed("broker", QStringLiteral("subjectAltName=IP:127.0.0.1\n")) &&
               Signed("client", QStringLiteral("extendedKeyUsage=clientAuth\n"));
    }
    QString Path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QString Ca() const { return Path("ca.crt"); }
    QString OtherCa() const { return Path("other-ca.crt"); }
    QString BrokerCert() const { return Path("broker.crt"); }
    QString BrokerKey() const { return Path("broker.key"); }
    QString ClientCert() const { return Path("client.crt"); }
    QString ClientKey() const { return Path("client.key"); }

private:
    bool Signed(const char *name, const QString &extensions)
    {
        const QString base = QString::fromLatin1(name);
        QFile ext(dir_.filePath(base + QStringLiteral(".ext")));
        if (!ext.open(QIODevice::WriteOnly) || ext.write(extensions.toUtf8()) < 0)
            return false;
        ext.close();
        return Run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                    dir_.filePath(base + QStringLiteral(".key")), QStringLiteral("-out"), dir_.filePath(base + QStringLiteral(".csr")),
                    QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}) &&
               Run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), dir_.filePath(base + QStringLiteral(".csr")),
                    QStringLiteral("-CA"), Ca(), QStringLiteral("-CAkey"), Path("ca.key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-out"), dir_.filePath(base + QStringLiteral(".crt")), QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-extfile"), ext.fileName()});
    }
    bool Run(const QStringList &arguments)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    }
    QTemporaryDir dir_;
};
