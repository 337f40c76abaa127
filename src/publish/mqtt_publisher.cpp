#include "publish/mqtt_publisher.h"

#include "core/value_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QTimer>
#include <QLibrary>
#include <QRegularExpression>
#include <QSysInfo>
#include <cerrno>
#include <cmath>
#include <utility>
#include <mosquitto.h>

// libmosquitto is loaded when a broker is first asked for, not with the program: it brings TLS
// libraries whose loading would slow every start of the window and of mv3ctl.
#define MV3_MOSQUITTO_FUNCTIONS(X) \
    X(connack_string) \
    X(connect_async) \
    X(connect_callback_set) \
    X(destroy) \
    X(disconnect) \
    X(disconnect_callback_set) \
    X(log_callback_set) \
    X(publish_callback_set) \
    X(lib_init) \
    X(loop_start) \
    X(loop_stop) \
    X(new) \
    X(publish) \
    X(reconnect_async) \
    X(reconnect_delay_set) \
    X(strerror) \
    X(tls_opts_set) \
    X(tls_set) \
    X(username_pw_set) \
    X(will_set)

struct MosquittoApi {
#define MV3_MOSQUITTO_POINTER(name) decltype(&::mosquitto_##name) mosquitto_##name = nullptr;
    MV3_MOSQUITTO_FUNCTIONS(MV3_MOSQUITTO_POINTER)
#undef MV3_MOSQUITTO_POINTER
};

namespace {

// The library's functions, or null with the reason when it cannot be loaded.
const MosquittoApi *Mosquitto(QString *error)
{
    static QString problem;
    static const MosquittoApi *api = [] () -> const MosquittoApi * {
        static QLibrary library;
        library.setFileNameAndVersion(QStringLiteral("mosquitto"), 1);
        if (!library.load()) {
            // Where the library carries no version in its name (Windows).
            library.setFileName(QStringLiteral("mosquitto"));
            if (!library.load()) {
                problem = library.errorString();
                return nullptr;
            }
        }
        static MosquittoApi loaded;
        bool all = true;
#define MV3_MOSQUITTO_RESOLVE(name)                                                                    \
    loaded.mosquitto_##name = reinterpret_cast<decltype(loaded.mosquitto_##name)>(                     \
        library.resolve("mosquitto_" #name));                                                          \
    all = all && loaded.mosquitto_##name;
        MV3_MOSQUITTO_FUNCTIONS(MV3_MOSQUITTO_RESOLVE)
#undef MV3_MOSQUITTO_RESOLVE
        if (!all) {
            problem = QStringLiteral("libmosquitto: ") + library.fileName();
            return nullptr;
        }
        loaded.mosquitto_lib_init();
        return &loaded;
    }();
    if (!api && error)
        *error = QCoreApplication::translate("MqttPublisher", "MQTT biblioteka neįkelta: %1").arg(problem);
    return api;
}

// A JSON string: quotes, backslashes and control characters escaped.
void AppendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[u >> 4];
            out += "0123456789abcdef"[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

QString ToolTopic(const MqttOptions &o)
{
    return o.prefix + QStringLiteral("/tools/") + o.clientId + QStringLiteral("/status");
}

// A system error under a connection, in the operator's words.
QString SystemErrorText(int code)
{
    switch (code) {
    case ECONNREFUSED:
        return QCoreApplication::translate("MqttPublisher", "brokeris atmetė ryšį (jo prievadas uždarytas: ar brokeris veikia?)");
    case ECONNRESET:
    case EPIPE:
        return QCoreApplication::translate("MqttPublisher", "brokeris nutraukė ryšį");
    case ETIMEDOUT:
        return QCoreApplication::translate("MqttPublisher", "brokeris neatsako (baigėsi laukimo laikas)");
    case EHOSTUNREACH:
    case ENETUNREACH:
        return QCoreApplication::translate("MqttPublisher", "brokerio adresas nepasiekiamas");
    default:
        return code ? qt_error_string(code) : QCoreApplication::translate("MqttPublisher", "ryšys su brokeriu nutrūko");
    }
}

// libmosquitto's result codes, in the operator's words (its own texts are English, and for a
// system error it reads errno on whatever thread asks).
QString ResultText(const MosquittoApi *api, int code, int systemError)
{
    switch (code) {
    case MOSQ_ERR_ERRNO:
        return SystemErrorText(systemError);
    case MOSQ_ERR_CONN_LOST:
        return QCoreApplication::translate("MqttPublisher", "ryšys su brokeriu nutrūko");
    case MOSQ_ERR_PROTOCOL:
    case MOSQ_ERR_MALFORMED_PACKET:
        return QCoreApplication::translate("MqttPublisher", "brokeris atsakė ne pagal MQTT protokolą (ar tai MQTT brokeris?)");
    case MOSQ_ERR_KEEPALIVE:
        return QCoreApplication::translate("MqttPublisher", "brokeris nustojo atsakyti");
    case MOSQ_ERR_EAI:
        return QCoreApplication::translate("MqttPublisher", "brokerio adreso nepavyko rasti");
    case MOSQ_ERR_NO_CONN:
        return QCoreApplication::translate("MqttPublisher", "neprisijungta prie brokerio");
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
        return QCoreApplication::translate("MqttPublisher",
                                           "TLS ryšys nepavyko: brokerio sertifikato nepasirašė nurodyta įstaiga "
                                           "(--mqtt-ca), jis neatitinka adreso, brokeris netiki programos sertifikatu, "
                                           "arba šiuo prievadu TLS nelaukiama");
    case MOSQ_ERR_AUTH:
        return QCoreApplication::translate("MqttPublisher", "brokeris nepriėmė vartotojo vardo ar slaptažodžio");
    default:
        return QString::fromUtf8(api->mosquitto_strerror(code));
    }
}

// A broker's refusal (its CONNACK code), with what to do. `user`: whether a user name was sent.
QString RefusalText(int code, bool user)
{
    const QString check = QCoreApplication::translate("MqttPublisher",
                                                      "Patikrinkite --mqtt-user ir slaptažodį (--mqtt-password-file "
                                                      "arba MV3_MQTT_PASSWORD).");
    switch (code) {
    case 1:
        return QCoreApplication::translate("MqttPublisher", "brokeris atmetė prisijungimą: nepalaiko šios MQTT versijos");
    case 2:
        return QCoreApplication::translate("MqttPublisher", "brokeris atmetė prisijungimą: netinka kliento vardas");
    case 3:
        return QCoreApplication::translate("MqttPublisher", "brokeris atmetė prisijungimą: šiuo metu nepasiekiamas");
    case 4:
        return QCoreApplication::translate("MqttPublisher", "brokeris atmetė prisijungimą: neteisingas vartotojo vardas ar slaptažodis.")
            + QLatin1Char(' ') + check;
    case 5:
        if (!user)
            return QCoreApplication::translate("MqttPublisher",
                                               "brokeris atmetė prisijungimą: neleidžiama be vartotojo vardo ir "
                                               "slaptažodžio. Nurodykite --mqtt-user ir slaptažodį.");
        return QCoreApplication::translate("MqttPublisher",
                                           "brokeris atmetė prisijungimą: neleidžiama (neteisingas vartotojo vardas ar "
                                           "slaptažodis, arba šiam vartotojui jungtis draudžiama).")
            + QLatin1Char(' ') + check;
    default:
        return QCoreApplication::translate("MqttPublisher", "brokeris atmetė prisijungimą (kodas %1)").arg(code);
    }
}

// A failed TLS handshake, by OpenSSL's reason, with what to check.
QString TlsFailureText(const QString &detail)
{
    QString why;
    if (detail.contains(QLatin1String("certificate verify failed")))
        why = QCoreApplication::translate("MqttPublisher",
                                          "TLS ryšys nepavyko: brokerio sertifikato nepasirašė --mqtt-ca įstaiga arba "
                                          "jis išduotas ne šiam adresui (patikrinkite --mqtt-ca ir --mqtt adresą)");
    else if (detail.contains(QLatin1String("certificate required")))
        why = QCoreApplication::translate("MqttPublisher",
                                          "TLS ryšys nepavyko: brokeris reikalauja programos sertifikato (nurodykite "
                                          "--mqtt-cert ir --mqtt-key)");
    else if (detail.contains(QLatin1String("unknown ca")) || detail.contains(QLatin1String("bad certificate")) ||
             detail.contains(QLatin1String("certificate expired")))
        why = QCoreApplication::translate("MqttPublisher",
                                          "TLS ryšys nepavyko: brokeris netiki programos sertifikatu (--mqtt-cert)");
    else
        why = QCoreApplication::translate("MqttPublisher",
                                          "TLS ryšys nepavyko: brokerio sertifikato nepasirašė nurodyta įstaiga "
                                          "(--mqtt-ca), jis neatitinka adreso, brokeris netiki programos sertifikatu, "
                                          "arba šiuo prievadu TLS nelaukiama");
    return why + QStringLiteral(" (%1)").arg(detail);
}

// Key files protected by a passphrase are refused rather than asked about on a terminal.
int NoKeyPassphrase(char *, int, int, void *)
{
    return 0;
}

// How Home Assistant should take each value: its own kind of state, and units only where the
// converter's value has one whatever the meter (the others carry the meter's own units).
struct DiscoveredValue {
    const char *stateClass;
    const char *deviceClass;
    const char *unit;
};
constexpr std::array<DiscoveredValue, 12> DiscoveredValues = {{
    {"total_increasing", nullptr, nullptr}, {"total_increasing", nullptr, nullptr},
    {"total_increasing", nullptr, nullptr}, {"total_increasing", nullptr, nullptr},
    {"measurement", nullptr, nullptr},      {"measurement", nullptr, nullptr},
    {"measurement", nullptr, nullptr},      {"measurement", nullptr, nullptr},
    {"measurement", "temperature", "\u00b0C"}, {"measurement", "temperature", "\u00b0C"},
    {"total_increasing", nullptr, nullptr}, {"total_increasing", nullptr, nullptr},
}};

} // namespace

MqttPublisher::MqttPublisher(const MqttOptions &options, QObject *parent) : QObject(parent), options_(options)
{
    if (options_.clientId.isEmpty())
        options_.clientId = QStringLiteral("mv3-%1-%2")
                                .arg(QSysInfo::machineHostName().left(40))
                                .arg(QCoreApplication::applicationPid());
    // Topic levels cannot hold these.
    options_.clientId.replace(QRegularExpression(QStringLiteral("[/#+\\s]")), QStringLiteral("_"));
    // A broker that takes the connection and then says nothing gives no callback at all.
    answerWait_ = new QTimer(this);
    answerWait_->setSingleShot(true);
    connect(answerWait_, &QTimer::timeout, this, [this] {
        if (started_ && !connected_ && problem_.isEmpty())
            SetProblem(QCoreApplication::translate("MqttPublisher", "brokeris neatsako"));
    });
}

QString MqttPublisher::BrokerText() const
{
    return QStringLiteral("%1:%2").arg(options_.host).arg(options_.port);
}

void MqttPublisher::SetProblem(const QString &problem)
{
    if (problem == problem_)
        return;
    problem_ = problem;
    emit ProblemChanged(problem_);
}

MqttPublisher::~MqttPublisher()
{
    Stop();
}

bool MqttPublisher::Start(QString *error)
{
    if (started_)
        return true;
    const MosquittoApi *api = Mosquitto(error);
    if (!api)
        return false;
    api_ = api;
    client_ = api_->mosquitto_new(options_.clientId.toUtf8().constData(), true, this);
    if (!client_) {
        *error = QCoreApplication::translate("MqttPublisher", "nepavyko paruošti MQTT kliento");
        return false;
    }
    if (!options_.user.isEmpty()) {
        const QByteArray user = options_.user.toUtf8();
        const QByteArray password = options_.password.toUtf8();
        api_->mosquitto_username_pw_set(client_, user.constData(), password.isEmpty() ? nullptr : password.constData());
    }
    if (options_.Tls()) {
        const QByteArray ca = QFile::encodeName(options_.caFile);
        const QByteArray cert = QFile::encodeName(options_.certFile);
        const QByteArray key = QFile::encodeName(options_.keyFile);
        const int tls = api_->mosquitto_tls_set(client_, ca.constData(), nullptr, cert.isEmpty() ? nullptr : cert.constData(),
                                                key.isEmpty() ? nullptr : key.constData(), &NoKeyPassphrase);
        // The broker's certificate is checked against the CA and the host name.
        if (tls == MOSQ_ERR_SUCCESS)
            api_->mosquitto_tls_opts_set(client_, 1, nullptr, nullptr);
        if (tls != MOSQ_ERR_SUCCESS) {
            *error = QCoreApplication::translate("MqttPublisher",
                                                 "TLS nustatymai netinka: %1 (patikrinkite --mqtt-ca, --mqtt-cert ir "
                                                 "--mqtt-key failus)")
                         .arg(QString::fromUtf8(api_->mosquitto_strerror(tls)));
            api_->mosquitto_destroy(client_);
            client_ = nullptr;
            return false;
        }
    }
    api_->mosquitto_connect_callback_set(client_, &MqttPublisher::ConnectCallback);
    // A TLS handshake that fails is told by the library's log only (no callback follows it).
    if (options_.Tls())
        api_->mosquitto_log_callback_set(client_, &MqttPublisher::LogCallback);
    api_->mosquitto_disconnect_callback_set(client_, &MqttPublisher::DisconnectCallback);
    api_->mosquitto_publish_callback_set(client_, &MqttPublisher::PublishCallback);
    const QByteArray willTopic = ToolTopic(options_).toUtf8();
    api_->mosquitto_will_set(client_, willTopic.constData(), 7, "offline", 1, true);
    api_->mosquitto_reconnect_delay_set(client_, 1, 30, true);
    const int started = api_->mosquitto_loop_start(client_);
    if (started != MOSQ_ERR_SUCCESS) {
        *error = QString::fromUtf8(api_->mosquitto_strerror(started));
        api_->mosquitto_destroy(client_);
        client_ = nullptr;
        return false;
    }
    started_ = true;
    undelivered_ = 0;
    everConnected_ = false;
    // A broker that is not there yet is tried again by the network thread.
    errno = 0;
    const int connecting = api_->mosquitto_connect_async(client_, options_.host.toUtf8().constData(), options_.port,
                                                   options_.keepAliveSeconds);
    const int systemError = errno;
    answerWait_->start(options_.answerWaitMs);
    if (connecting != MOSQ_ERR_SUCCESS) {
        SetProblem(ResultText(api_, connecting, systemError));
        api_->mosquitto_reconnect_async(client_);
    }
    Publish(ToolTopic(options_), "online", Keep::Again);
    return true;
}

void MqttPublisher::Stop()
{
    if (!started_)
        return;
    // What is still waiting gets a short while to reach a broker that is connecting now (a
    // one-off command ends right after its readings); a broker that does not come loses them.
    if (!connected_ && !pending_.isEmpty()) {
        QEventLoop wait;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
        const auto done = connect(this, &MqttPublisher::ConnectionChanged, &wait, &QEventLoop::quit);
        limit.start(options_.flushWaitMs);
        wait.exec();
        disconnect(done);
    }
    started_ = false;
    answerWait_->stop();
    if (connected_) {
        for (auto it = converters_.cbegin(); it != converters_.cend(); ++it) {
            const QByteArray topic = (options_.prefix + QStringLiteral("/%1/status").arg(it.key())).toUtf8();
            if (api_->mosquitto_publish(client_, nullptr, topic.constData(), 7, "offline", 1, true) == MOSQ_ERR_SUCCESS)
                ++unacknowledged_;
        }
        const QByteArray tool = ToolTopic(options_).toUtf8();
        if (api_->mosquitto_publish(client_, nullptr, tool.constData(), 7, "offline", 1, true) == MOSQ_ERR_SUCCESS)
            ++unacknowledged_;
        // A disconnect at once could leave the last readings unsent: the broker acknowledges
        // them first (a one-off command publishes and stops at once).
        WaitForAcknowledgements();
        undelivered_ = int(pending_.size()) + std::max(0, int(unacknowledged_));
        api_->mosquitto_disconnect(client_);
        api_->mosquitto_loop_stop(client_, false);
    } else {
        undelivered_ = int(pending_.size()) + std::max(0, int(unacknowledged_));
        api_->mosquitto_disconnect(client_);
        api_->mosquitto_loop_stop(client_, true);
    }
    pending_.clear();
    api_->mosquitto_destroy(client_);
    client_ = nullptr;
    connected_ = false;
}

bool MqttPublisher::Connected() const
{
    return connected_;
}

QString MqttPublisher::Problem() const
{
    return problem_;
}

int MqttPublisher::Pending() const
{
    return int(pending_.size());
}

void MqttPublisher::PublishReading(uint32_t factory, int meterIndex, const QString &serial, const QString &readTime,
                                   const std::array<float, 12> &values)
{
    // Written out directly: a cycle of 250 readings goes through here on the window's thread.
    QByteArray payload;
    payload.reserve(400);
    payload += "{\"serial\":";
    AppendJsonString(payload, serial);
    payload += ",\"index\":";
    payload += QByteArray::number(meterIndex);
    payload += ",\"readTime\":";
    AppendJsonString(payload, readTime);
    payload += ",\"values\":{";
    bool first = true;
    for (size_t i = 0; i < values.size(); ++i) {
        // JSON has no NaN or infinity: a value a meter did not give is left out.
        if (!std::isfinite(values[i]))
            continue;
        if (!first)
            payload += ',';
        first = false;
        payload += '"';
        payload += CurrentValueKeys[i];
        payload += "\":";
        payload += QByteArray::number(double(values[i]), 'g', QLocale::FloatingPointShortest);
    }
    payload += "}}";
    if (!converters_.value(factory, false))
        PublishConverterStatus(factory, true);
    const QString topic = options_.prefix + u'/' + QString::number(factory) + QStringLiteral("/meters/")
                          + QString::number(meterIndex) + QStringLiteral("/reading");
    if (options_.discovery)
        Discover(factory, meterIndex, serial, topic);
    Publish(topic, payload);
}

void MqttPublisher::DescribeConverter(uint32_t factory, const QString &firmware)
{
    if (firmwares_.value(factory) == firmware)
        return;
    firmwares_.insert(factory, firmware);
    // The device's firmware is in every value's configuration: each is said anew.
    discovered_.removeIf([factory](const auto &entry) { return uint32_t(entry.key() >> 16) == factory; });
}

void MqttPublisher::Discover(uint32_t factory, int meterIndex, const QString &serial, const QString &stateTopic)
{
    const quint64 key = (quint64(factory) << 16) | quint16(meterIndex);
    const auto found = discovered_.constFind(key);
    if (found != discovered_.cend() && found.value() == serial)
        return;
    discovered_.insert(key, serial);
    // Ids and topics are made of numbers and our own value names only: a serial or a name from a
    // converter never reaches a topic.
    const QString device = QStringLiteral("mv3_%1").arg(factory);
    QJsonObject deviceInfo{{QStringLiteral("identifiers"), QJsonArray{device}},
                           {QStringLiteral("name"), QStringLiteral("MV-3 %1").arg(factory)},
                           {QStringLiteral("model"), QStringLiteral("MV-3")},
                           {QStringLiteral("serial_number"), QString::number(factory)}};
    if (const QString firmware = firmwares_.value(factory); !firmware.isEmpty())
        deviceInfo.insert(QStringLiteral("sw_version"), firmware);
    // Available while the converter answers and the tool that says so lives (a tool that dies
    // leaves "online" on the converter's topic; its will says "offline" on its own).
    const QJsonArray availability{
        QJsonObject{{QStringLiteral("topic"), options_.prefix + QStringLiteral("/%1/status").arg(factory)}},
        QJsonObject{{QStringLiteral("topic"), ToolTopic(options_)}}};
    for (size_t i = 0; i < CurrentValueKeys.size(); ++i) {
        const QString value = QString::fromLatin1(CurrentValueKeys[i]);
        const QString id = QStringLiteral("%1_%2_%3").arg(device).arg(meterIndex).arg(value);
        QJsonObject config{
            {QStringLiteral("unique_id"), id},
            {QStringLiteral("object_id"), id},
            {QStringLiteral("name"), QCoreApplication::translate("MqttPublisher", "Skaitiklis %1 (%2) %3")
                                         .arg(meterIndex + 1)
                                         .arg(serial, value)},
            {QStringLiteral("state_topic"), stateTopic},
            // "values" is also a method of a mapping in the template language: index it.
            {QStringLiteral("value_template"), QStringLiteral("{{ value_json['values']['%1'] }}").arg(value)},
            {QStringLiteral("json_attributes_topic"), stateTopic},
            {QStringLiteral("json_attributes_template"),
             QStringLiteral("{{ {'serial': value_json.serial, 'readTime': value_json.readTime} | tojson }}")},
            {QStringLiteral("availability"), availability},
            {QStringLiteral("availability_mode"), QStringLiteral("all")},
            {QStringLiteral("payload_available"), QStringLiteral("online")},
            {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
            {QStringLiteral("state_class"), QString::fromLatin1(DiscoveredValues[i].stateClass)},
            {QStringLiteral("device"), deviceInfo}};
        if (DiscoveredValues[i].deviceClass)
            config.insert(QStringLiteral("device_class"), QString::fromLatin1(DiscoveredValues[i].deviceClass));
        if (DiscoveredValues[i].unit)
            config.insert(QStringLiteral("unit_of_measurement"), QString::fromUtf8(DiscoveredValues[i].unit));
        Publish(options_.discoveryPrefix + QStringLiteral("/sensor/") + id + QStringLiteral("/config"),
                QJsonDocument(config).toJson(QJsonDocument::Compact), Keep::Again);
    }
}

void MqttPublisher::PublishRules(uint32_t factory, int meterIndex, const QStringList &ids, const QStringList &texts)
{
    const QString meter = options_.prefix + QStringLiteral("/%1/meters/%2/").arg(factory).arg(meterIndex);
    // The operator's words as ever, for the subscribers that read them.
    Publish(meter + QStringLiteral("rule"), texts.join(QStringLiteral("; ")).toUtf8(), Keep::Again);
    QJsonArray rules;
    for (qsizetype i = 0; i < ids.size(); ++i)
        rules.append(QJsonObject{{QStringLiteral("rule"), ids.at(i)}, {QStringLiteral("text"), texts.value(i)}});
    Publish(meter + QStringLiteral("rules"), QJsonDocument(QJsonObject{{QStringLiteral("rules"), rules}}).toJson(QJsonDocument::Compact),
            Keep::Again);
}

void MqttPublisher::PublishConverterStatus(uint32_t factory, bool online)
{
    if (online && !converters_.contains(factory))
        Publish(options_.prefix + QStringLiteral("/%1/tool").arg(factory), ToolTopic(options_).toUtf8(), Keep::Again);
    converters_.insert(factory, online);
    Publish(options_.prefix + QStringLiteral("/%1/status").arg(factory),
            online ? QByteArrayLiteral("online") : QByteArrayLiteral("offline"), Keep::Again);
}

void MqttPublisher::PublishConverterState(uint32_t factory, const QString &state, const QString &text)
{
    const QByteArray payload = QJsonDocument(QJsonObject{{QStringLiteral("state"), state}, {QStringLiteral("text"), text}})
                                   .toJson(QJsonDocument::Compact);
    Publish(options_.prefix + QStringLiteral("/%1/state").arg(factory), payload, Keep::Again);
}

void MqttPublisher::Publish(const QString &topic, const QByteArray &payload, Keep keep)
{
    if (!started_)
        return;
    if (keep == Keep::Again) {
        // An empty retained message clears the topic: a broker that lost everything needs none.
        if (payload.isEmpty())
            again_.remove(topic);
        else
            again_.insert(topic, payload);
    }
    if (connected_) {
        const QByteArray t = topic.toUtf8();
        if (api_->mosquitto_publish(client_, nullptr, t.constData(), int(payload.size()), payload.constData(), 1, true)
            == MOSQ_ERR_SUCCESS) {
            ++unacknowledged_;
            return;
        }
    }
    // Only the latest of a topic waits: a broker away for a day costs one message per topic.
    pending_.insert(topic, payload);
}

void MqttPublisher::SendPending()
{
    const QHash<QString, QByteArray> pending = std::exchange(pending_, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        Publish(it.key(), it.value());
}

void MqttPublisher::OnConnected(int code)
{
    if (!started_)
        return;
    if (code != 0) {
        SetProblem(RefusalText(code, !options_.user.isEmpty()));
        return;
    }
    answerWait_->stop();
    tlsFailed_ = false;
    SetProblem(QString());
    const bool was = connected_;
    connected_ = true;
    everConnected_ = true;
    // A broker that restarted without keeping its retained messages would leave a new subscriber
    // with no status and no broken rules: they are said again on every connection. A newer
    // message of a topic waiting in pending_ is the same as again_ holds.
    for (auto it = again_.cbegin(); it != again_.cend(); ++it)
        pending_.insert(it.key(), it.value());
    SendPending();
    if (!was)
        emit ConnectionChanged(true);
}

void MqttPublisher::OnDisconnected(int code, int systemError)
{
    if (!started_)
        return;
    // A refusal told by the connect callback, or a TLS failure told by the log, stands: the close
    // that follows it is its own doing. Any other cause (the broker gone since) is told again.
    const bool tlsClose = tlsFailed_ && (code == MOSQ_ERR_CONN_LOST || code == MOSQ_ERR_TLS || code == MOSQ_ERR_TLS_HANDSHAKE);
    if (!tlsClose)
        tlsFailed_ = false;
    if (code != 0 && !(code == MOSQ_ERR_CONN_REFUSED && !problem_.isEmpty()) && !tlsClose)
        SetProblem(ResultText(api_, code, systemError));
    const bool was = connected_;
    connected_ = false;
    if (was)
        emit ConnectionChanged(false);
}

// From libmosquitto's network thread: handed to the publisher's own thread.
void MqttPublisher::ConnectCallback(mosquitto *, void *self, int code)
{
    auto *publisher = static_cast<MqttPublisher *>(self);
    QMetaObject::invokeMethod(publisher, [publisher, code] { publisher->OnConnected(code); }, Qt::QueuedConnection);
}

void MqttPublisher::LogCallback(mosquitto *, void *self, int level, const char *text)
{
    if (!(level & MOSQ_LOG_ERR) || !text)
        return;
    const QString line = QString::fromUtf8(text).left(300);
    if (!line.contains(QLatin1String("OpenSSL"), Qt::CaseInsensitive) && !line.contains(QLatin1String("TLS")))
        return;
    auto *publisher = static_cast<MqttPublisher *>(self);
    QMetaObject::invokeMethod(publisher, [publisher, line] { publisher->OnTlsError(line); }, Qt::QueuedConnection);
}

void MqttPublisher::OnTlsError(const QString &line)
{
    if (!started_ || connected_)
        return;
    // OpenSSL's own words after ours: "certificate verify failed", "certificate required", ...
    static const QRegularExpression reason(QStringLiteral("(?:error:[0-9A-Fa-f]+:)?(?:[^:]*:){0,3}([^:]+)$"));
    const QRegularExpressionMatch m = reason.match(line);
    const QString detail = (m.hasMatch() ? m.captured(1) : line).trimmed();
    tlsFailed_ = true;
    SetProblem(TlsFailureText(detail));
}

void MqttPublisher::PublishCallback(mosquitto *, void *self, int)
{
    --static_cast<MqttPublisher *>(self)->unacknowledged_;
}

void MqttPublisher::WaitForAcknowledgements()
{
    QElapsedTimer waited;
    waited.start();
    while (unacknowledged_ > 0 && connected_ && waited.elapsed() < options_.flushWaitMs) {
        QEventLoop wait;
        QTimer::singleShot(5, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

void MqttPublisher::DisconnectCallback(mosquitto *, void *self, int code)
{
    // errno is the network thread's own: taken here, where the failure was.
    const int systemError = errno;
    auto *publisher = static_cast<MqttPublisher *>(self);
    QMetaObject::invokeMethod(publisher, [publisher, code, systemError] { publisher->OnDisconnected(code, systemError); },
                              Qt::QueuedConnection);
}
