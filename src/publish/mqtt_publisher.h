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
//   PREFIX/FACTORY/meters/INDEX/rules      the same as JSON, each rule's stable id beside its words:
//       {"rules":[{"rule":"range:supplyTemperature:40..95","text":"…"}]}
//   PREFIX/FACTORY/state                   the link to the converter (retained):
//       {"state":"answering","text":"keitiklis atsako"}
//   DISCOVERY/sensor/mv3_FACTORY_INDEX_VALUE/config   with discovery on: one retained Home
//                                          Assistant configuration per value
//
// The statuses, the tool topic, the rules, the state and the discovery configurations are said
// again on every connection: a broker restarted without its retained messages has them anew.
//   PREFIX/tools/CLIENT/status             "online", or the broker's will "offline" when the tool
//                                          stops without saying so (a crash, a pulled cable)
//
// docs/mqtt.md tells the same for the people who subscribe.
//
// The client runs on libmosquitto's own network thread: nothing here waits for the broker. A
// broker that cannot be reached or goes away is tried again (1 s, doubling up to 30 s) while the
// tool goes on; meanwhile only the latest message of each topic is kept, and sent once the broker
// is back.

#include "core/mqtt_options.h"

#include <QHash>
#include <atomic>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class QTimer;
struct mosquitto;
struct MosquittoApi;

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
    // The watch rules the meter breaks now: their stable ids and the operator's words, in the same
    // order (none: every rule is kept again).
    void PublishRules(uint32_t factory, int meterIndex, const QStringList &ids, const QStringList &texts);
    void PublishConverterStatus(uint32_t factory, bool online);
    // The link to the converter in a machine word ("answering", "silent", ...) and in words.
    void PublishConverterState(uint32_t factory, const QString &state, const QString &text);
    // The converter's firmware, for Home Assistant's device; told before its readings.
    void DescribeConverter(uint32_t factory, const QString &firmware);

signals:
    void ConnectionChanged(bool connected);
    // Problem() changed (to "" when the broker is reached again).
    void ProblemChanged(const QString &problem);

private:
    // Again: said again on every connection (statuses, rules, discovery), as the latest given.
    enum class Keep : uint8_t { Latest, Again };
    void Publish(const QString &topic, const QByteArray &payload, Keep keep = Keep::Latest);
    void Discover(uint32_t factory, int meterIndex, const QString &serial, const QString &stateTopic);
    void SendPending();
    void OnConnected(int code);
    void OnDisconnected(int code, int systemError);
    void SetProblem(const QString &problem);
    static void ConnectCallback(mosquitto *, void *self, int code);
    static void DisconnectCallback(mosquitto *, void *self, int code);
    static void PublishCallback(mosquitto *, void *self, int mid);
    static void LogCallback(mosquitto *, void *self, int level, const char *text);
    void OnTlsError(const QString &line);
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
    bool tlsFailed_ = false;       // since the last connection: a TLS failure told, which stands
    QTimer *answerWait_ = nullptr;
    QHash<QString, QByteArray> pending_;   // topic -> latest payload not yet handed to the broker
    QHash<uint32_t, bool> converters_;     // factory -> online as last said
    QHash<QString, QByteArray> again_;     // topic -> payload said again on every connection
    QHash<uint32_t, QString> firmwares_;   // factory -> firmware
    QHash<quint64, QString> discovered_;   // factory << 16 | meter -> serial its configuration names
};
