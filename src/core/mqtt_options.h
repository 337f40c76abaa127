#pragma once
// How the tool reaches an MQTT broker: address, TLS files, user name and password, the topic
// prefix and Home Assistant discovery; and the command-line options that set them, shared by the
// window (mv3konfig) and mv3ctl values. The password is never kept in konfig.ini: it comes from
// a file only its owner can read (--mqtt-password-file) or from MV3_MQTT_PASSWORD.

#include <QCommandLineOption>
#include <QString>

class QCommandLineParser;

struct MqttOptions {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 1883;
    QString prefix = QStringLiteral("mv3");
    QString clientId;              // empty: mv3-<host>-<process id>
    int keepAliveSeconds = 30;
    // A broker that takes the connection and does not answer it within this is told as silent.
    int answerWaitMs = 10000;
    // How long a stop waits for a broker still being connected to, so that what waits is sent.
    int flushWaitMs = 3000;
    // TLS, on when a CA is given: the broker's certificate must be signed by it and name the host.
    QString caFile;
    // The tool's own certificate and key (PEM), for a broker that asks the client for one.
    QString certFile;
    QString keyFile;
    QString user;                  // empty: none sent
    QString password;
    // One retained configuration per value under DISCOVERY/sensor/…/config.
    bool discovery = false;
    QString discoveryPrefix = QStringLiteral("homeassistant");

    bool Tls() const { return !caFile.isEmpty(); }
};

// "HOST[:PORT]" as --mqtt takes it (without a port: 1883, or 8883 when options has a CA already);
// an empty error when taken.
QString ParseMqttBroker(const QString &text, MqttOptions *options);

// The password in a file's first line. Refused (with what to do) when the file is not a small
// regular file, is empty, or (where the system has such rights) others than its owner may read
// or change it. Empty on success, else why not.
QString ReadMqttPasswordFile(const QString &path, QString *password);

// Whether a text may stand as one or more topic levels: no wildcards, no empty level, no control
// characters.
bool IsTopicPrefix(const QString &text);

// The broker options of both programs' command lines.
class MqttCommandLine {
public:
    MqttCommandLine();
    void AddTo(QCommandLineParser &parser) const;
    bool Given(const QCommandLineParser &parser) const;
    // The options as given (the password from its file or MV3_MQTT_PASSWORD); empty when taken,
    // else why not, in the operator's words naming the option.
    QString Take(const QCommandLineParser &parser, MqttOptions *options) const;

    QCommandLineOption broker;
    QCommandLineOption ca;
    QCommandLineOption cert;
    QCommandLineOption key;
    QCommandLineOption user;
    QCommandLineOption passwordFile;
    QCommandLineOption discovery;
    QCommandLineOption discoveryPrefix;
};
