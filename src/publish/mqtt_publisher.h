#pragma once
// Readings and watch-rule changes published to an MQTT broker, for a utility's own dashboards.
//
// Topics (PREFIX is "mv3" unless given; FACTORY the converter's factory number, INDEX the meter's
// index in its list):
//   PREFIX/FACTORY/status                  "online" while the tool watches the converter, "offline"
//                                          when it stops (retained)
//   PREFIX/FACTORY/tool                    the tool topic below of the tool that said "online"
//                                          (retained): one connection has one will, so a tool that
//                                          is killed leaves "online" here, and its own status tells
//                                          "offline"
//   PREFIX/FACTORY/meters/INDEX/reading    the meter's latest reading as JSON (retained):
//       {"serial":"36137989","index":3,"readTime":"2026-12-13T10:15:00","values":{"energy1":…}}
//   PREFIX/FACTORY/meters/INDEX/rule       the watch rules the meter breaks now, in the operator's
//                                          words, "; " between them (retained; empty: none)
//   PREFIX/tools/CLIENT/status             "online", or the broker's will "offline" when the tool
//                                          stops without saying so (a crash, a pulled cable)
//
// docs/mqtt.md tells the same for the people who subscribe.
//
// The client runs on libmosquitto's own network thread: nothing here waits for the broker. A
// broker that cannot be reached or goes away is tried again (1 s, doubling up to 30 s) while the
// tool goes on; meanwhile only the latest message of each topic is kept, and sent once the broker
// is back.

#include <QHash>
#include <atomic>
#include <QMutex>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

class QTimer;
struct mosquitto;
struct MosquittoApi;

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
};

// "HOST[:PORT]" as --mqtt takes it; an empty error when taken.
QString ParseMqttBroker(const QString &text, MqttOptions *options);

class MqttPublisher : public QObject {
    Q_OBJECT
public:
    explicit MqttPublisher(const MqttOptions &options, QObject *parent = nullptr);
    ~MqttPublisher() override;

    // Starts connecting (and keeps trying); false only when the client cannot be made at all.
    bool Start(QString *error);
    // Says "offline" for every converter and the tool, then leaves the broker; messages still
    // waiting for a broker being connected to get flushWaitMs to go out.
    void Stop();

    bool Connected() const;
    QString Problem() const;       // why the broker is not reached, in the operator's words ("" when it is)
    int Pending() const;           // messages waiting for the broker
    // After Stop: the messages the broker did not take (never connected, or gone before it
    // acknowledged them).
    int Undelivered() const { return undelivered_; }
    // Whether the broker was ever reached since Start.
    bool EverConnected() const { return everConnected_; }
    // "HOST:PORT" as the operator gave it.
    QString BrokerText() const;

    void PublishReading(uint32_t factory, int meterIndex, const QString &serial, const QString &readTime,
                        const std::array<float, 12> &values);
    // text empty: the rule is kept again.
    void PublishRule(uint32_t factory, int meterIndex, const QString &text);
    void PublishConverterStatus(uint32_t factory, bool online);

signals:
    void ConnectionChanged(bool connected);
    // Problem() changed (to "" when the broker is reached again).
    void ProblemChanged(const QString &problem);

private:
    void Publish(const QString &topic, const QByteArray &payload);
    void SendPending();
    void OnConnected(int code);
    void OnDisconnected(int code, int systemError);
    void SetProblem(const QString &problem);
    static void ConnectCallback(mosquitto *, void *self, int code);
    static void DisconnectCallback(mosquitto *, void *self, int code);
    static void PublishCallback(mosquitto *, void *self, int mid);
    // Waits (at most flushWaitMs, the event loop running) until the broker has acknowledged
    // every message handed to it.
    void WaitForAcknowledgements();

    MqttOptions options_;
    const MosquittoApi *api_ = nullptr;   // libmosquitto, loaded at the first Start
    mosquitto *client_ = nullptr;
    bool started_ = false;
    bool connected_ = false;
    std::atomic<int> unacknowledged_{0};   // handed to libmosquitto, not yet acknowledged by the broker
    QString problem_;
    int undelivered_ = 0;
    bool everConnected_ = false;
    QTimer *answerWait_ = nullptr;
    QHash<QString, QByteArray> pending_;   // topic -> latest payload not yet handed to the broker
    QHash<uint32_t, bool> converters_;     // factory -> online as last said
};
