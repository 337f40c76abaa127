// Readings to a real MQTT broker (mosquitto, started here on loopback): retained readings a late
// subscriber gets, a broker that comes only later (or goes and comes back) with nothing lost but
// superseded readings, an orderly stop that says offline, and the will when the tool dies.

#include "publish/mqtt_publisher.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "support/mosquitto_broker.h"

namespace {

// Tests a publisher that sends meter readings to a mosquitto broker started on a free loopback
// port. Each test starts a broker and one or more publishers, publishes, then runs mosquitto_sub
// through Subscribe to see which retained messages the broker holds. Payload picks one topic out
// of those lines, and Values builds the twelve readings with a NaN in the last slot. main doubles
// as a child process when MV3_MQTT_CHILD_PORT is set, so the will test can kill a real publishing
// process and watch the broker speak for it.
quint16 FreePort()
{
    return FreeLoopbackPort();
}

using Broker = MosquittoBroker;

// What a subscriber that comes now sees (retained messages), "topic payload" lines.
QStringList Subscribe(quint16 port, int count, int waitSeconds = 5, const QString &topic = QStringLiteral("mv3/#"))
{
    // -v prints each message as "topic payload", -C stops after that many messages and -W gives up
    // after that many seconds. A topic with a wildcard returns every retained match.
    QProcess sub;
    sub.start(QStringLiteral("mosquitto_sub"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                QString::number(port), QStringLiteral("-t"), topic, QStringLiteral("-v"),
                                                QStringLiteral("-C"), QString::number(count), QStringLiteral("-W"),
                                                QString::number(waitSeconds)});
    // Five seconds more than mosquitto_sub's own -W limit, so its timeout ends the process before
    // this wait runs out.
    sub.waitForFinished((waitSeconds + 5) * 1000);
    // SkipEmptyParts drops the empty piece after the final newline.
    QStringList lines = QString::fromUtf8(sub.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted, so the result does not depend on the order in which the broker delivers retained
    // messages.
    lines.sort();
    return lines;
}

QString Payload(const QStringList &lines, const QString &topic)
{
    // The topic must be followed by a space, so "mv3/7/status" does not match a line for a longer
    // topic that starts with the same text.
    for (const QString &line : lines) {
        if (line.startsWith(topic + QLatin1Char(' ')))
            return line.mid(topic.size() + 1);
    }
    // Gives a readable mismatch in QCOMPARE. Parsed as JSON it yields an empty object, so the
    // field checks that follow fail instead of crashing.
    return QStringLiteral("<none>");
}

// Twelve values: the first as given, the middle ten 0.5, the last NaN. Values(1234.5f) is why the
// first test expects energy1 to be 1234.5.
std::array<float, 12> Values(float first)
{
    std::array<float, 12> v{};
    v.fill(0.5f);
    v[0] = first;
    v[11] = std::numeric_limits<float>::quiet_NaN();   // a value the meter did not give
    return v;
}

} // namespace

class MqttPublisherTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fails rather than skips, so a machine without the broker cannot pass silently.
        if (!QFileInfo::exists(MosquittoBroker::Program()) || QStandardPaths::findExecutable(QStringLiteral("mosquitto_sub")).isEmpty())
            QFAIL("mosquitto and mosquitto_sub are needed (scripts/setup installs them)");
    }

    void readingsAreRetainedForALateSubscriber()
    {
        const quint16 port = FreePort();
        Broker broker;
        QVERIFY(broker.Start(port));
        MqttOptions options;
        options.port = port;
        options.clientId = QStringLiteral("test-tool");
        MqttPublisher publisher(options);
        QString error;
        QVERIFY2(publisher.Start(&error), qPrintable(error));
        // Connecting is asynchronous after Start, so the test polls for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(publisher.Connected(), 10000);
        publisher.PublishReading(30512345, 3, QStringLiteral("36137989"), QStringLiteral("2026-12-13T10:15:00"), Values(1234.5f));
        publisher.PublishReading(30512345, 4, QStringLiteral("21349205"), QStringLiteral("2026-12-13T10:15:02"), Values(7.0f));
        // Gives the broker time to store the two readings before the subscriber arrives.
        QTest::qWait(300);
        // Four retained messages are expected: the converter status, the tool status and the
        // readings of meters 3 and 4.
        const QStringList seen = Subscribe(port, 4);
        QCOMPARE(Payload(seen, QStringLiteral("mv3/30512345/status")), QStringLiteral("online"));
        QCOMPARE(Payload(seen, QStringLiteral("mv3/tools/test-tool/status")), QStringLiteral("online"));
        const QJsonObject reading =
            QJsonDocument::fromJson(Payload(seen, QStringLiteral("mv3/30512345/meters/3/reading")).toUtf8()).object();
        QCOMPARE(reading.value(QStringLiteral("serial")).toString(), QStringLiteral("36137989"));
        QCOMPARE(reading.value(QStringLiteral("readTime")).toString(), QStringLiteral("2026-12-13T10:15:00"));
        const QJsonObject values = reading.value(QStringLiteral("values")).toObject();
        QCOMPARE(values.value(QStringLiteral("energy1")).toDouble(), 1234.5);
        QVERIFY(!values.contains(QStringLiteral("time2")));   // NaN left out, the JSON still valid

        // An orderly stop says offline, for the converter and the tool.
        publisher.Stop();
        // Stop replaced both retained statuses, so a subscriber that comes after the stop sees
        // offline.
        const QStringList after = Subscribe(port, 4);
        QCOMPARE(Payload(after, QStringLiteral("mv3/30512345/status")), QStringLiteral("offline"));
        QCOMPARE(Payload(after, QStringLiteral("mv3/tools/test-tool/status")), QStringLiteral("offline"));
    }

    // A one-off command publishes and stops at once: what it published still reaches the broker.
    void aStopRightAfterPublishingStillDelivers()
    {
        const quint16 port = FreePort();
        Broker broker;
        QVERIFY(broker.Start(port));
        MqttOptions options;
        options.port = port;
        options.clientId = QStringLiteral("one-off");
        {
            MqttPublisher publisher(options);
            QString error;
            QVERIFY(publisher.Start(&error));
            publisher.PublishReading(42, 0, QStringLiteral("1"), QStringLiteral("now"), Values(3.0f));
            publisher.Stop();
        }
        const QJsonObject reading =
            QJsonDocument::fromJson(Payload(Subscribe(port, 1, 5, QStringLiteral("mv3/42/meters/0/reading")),
                                            QStringLiteral("mv3/42/meters/0/reading"))
                                        .toUtf8())
                .object();
        QCOMPARE(reading.value(QStringLiteral("readTime")).toString(), QStringLiteral("now"));
    }

    // No broker at the start, one that comes later, goes and comes back: publishing never waits,
    // the latest reading of each meter gets there, older ones of the same meter are dropped.
    void aBrokerThatComesLaterGetsTheLatestReadings()
    {
        const quint16 port = FreePort();
        MqttOptions options;
        options.port = port;
        options.clientId = QStringLiteral("late");
        MqttPublisher publisher(options);
        QString error;
        QVERIFY(publisher.Start(&error));
        QElapsedTimer clock;
        clock.start();
        // No broker is listening yet. A thousand readings of the same meter test that publishing
        // neither blocks nor grows the queue.
        for (int i = 0; i < 1000; ++i)
            publisher.PublishReading(7, 1, QStringLiteral("1"), QStringLiteral("t%1").arg(i), Values(float(i)));
        // Two seconds for a thousand calls shows that PublishReading did not wait for a
        // connection.
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(!publisher.Connected());
        QCOMPARE(publisher.Pending(), 4);   // tool status, converter status and tool, meter 1's reading
        {
            // The broker lives only inside this block. Leaving the block destroys it and stops it.
            Broker broker;
            QVERIFY(broker.Start(port));
            QTRY_VERIFY_WITH_TIMEOUT(publisher.Connected(), 15000);
            // Pending reaching zero means every queued message was sent to this broker.
            QTRY_COMPARE_WITH_TIMEOUT(publisher.Pending(), 0, 5000);
            // The reading's own topic: of the four retained ones, the first three to come may be
            // the statuses. One the broker has not stored yet still comes to the subscriber live.
            const QString topic = QStringLiteral("mv3/7/meters/1/reading");
            const QJsonObject reading = QJsonDocument::fromJson(Payload(Subscribe(port, 1, 5, topic), topic).toUtf8()).object();
            // t999 is the readTime of the last loop pass, i = 999. The 999 earlier readings of
            // meter 1 never arrived.
            QCOMPARE(reading.value(QStringLiteral("readTime")).toString(), QStringLiteral("t999"));
        }
        // The broker went away (and, started without persistence, forgot everything).
        QTRY_VERIFY_WITH_TIMEOUT(!publisher.Connected(), 10000);
        // Published while disconnected, so it waits in the queue for the next broker.
        publisher.PublishReading(7, 1, QStringLiteral("1"), QStringLiteral("after"), Values(1.0f));
        Broker again;
        QVERIFY(again.Start(port));
        // A long bound, because the publisher has to find the restarted broker on its own.
        QTRY_VERIFY_WITH_TIMEOUT(publisher.Connected(), 40000);
        QTRY_COMPARE_WITH_TIMEOUT(publisher.Pending(), 0, 5000);
        // Lets the broker store the reading before the subscriber arrives.
        QTest::qWait(300);
        const QJsonObject reading =
            QJsonDocument::fromJson(Payload(Subscribe(port, 1, 5, QStringLiteral("mv3/7/meters/1/reading")),
                                            QStringLiteral("mv3/7/meters/1/reading"))
                                        .toUtf8())
                .object();
        QCOMPARE(reading.value(QStringLiteral("readTime")).toString(), QStringLiteral("after"));
    }

    // A tool that dies without a word: the broker tells its will.
    void theWillTellsOfAToolThatDied()
    {
        const quint16 port = FreePort();
        Broker broker;
        QVERIFY(broker.Start(port));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Setting this variable makes main in the child act as a lone publisher with client id
        // "dying".
        env.insert(QStringLiteral("MV3_MQTT_CHILD_PORT"), QString::number(port));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList{});
        // The child prints a line only once ConnectionChanged reports a connection, so readable
        // output means it is connected.
        QVERIFY(child.waitForReadyRead(15000));
        QCOMPARE(Payload(Subscribe(port, 1, 5, QStringLiteral("mv3/tools/dying/status")),
                         QStringLiteral("mv3/tools/dying/status")),
                 QStringLiteral("online"));
        // A kill gives the child no chance to publish offline itself. Any offline that follows
        // comes from the broker's will.
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        // Subscribe is run again until the broker has noticed the dropped connection and published
        // the will, for up to twenty seconds.
        QTRY_COMPARE_WITH_TIMEOUT(Payload(Subscribe(port, 1, 5, QStringLiteral("mv3/tools/dying/status")),
                                          QStringLiteral("mv3/tools/dying/status")),
                                  QStringLiteral("offline"), 20000);
    }

    // Home Assistant discovery: one retained configuration per value naming the reading's topic,
    // the converter as the device and its availability; a hostile serial reaches no topic and
    // breaks no JSON. Off unless asked for.
    void discoveryConfigurations()
    {
        const quint16 port = FreePort();
        Broker broker;
        QVERIFY(broker.Start(port));
        MqttOptions options;
        options.port = port;
        options.clientId = QStringLiteral("ha-tool");
        options.discovery = true;
        MqttPublisher publisher(options);
        MqttOptions plainOptions = options;
        plainOptions.clientId = QStringLiteral("plain-tool");
        plainOptions.discovery = false;
        MqttPublisher plain(plainOptions);
        QString error;
        QVERIFY(publisher.Start(&error));
        QVERIFY(plain.Start(&error));
        QTRY_VERIFY_WITH_TIMEOUT(publisher.Connected() && plain.Connected(), 10000);
        // The serial holds a quote, MQTT's separator and wildcard characters, a backslash, a
        // newline and a brace, to check escaping in both topic and JSON.
        const QString serial = QStringLiteral("12\"/+#\\\n}");
        // Supplies the firmware version that each configuration's device.sw_version must carry.
        publisher.DescribeConverter(305, QStringLiteral("3.07"));
        publisher.PublishReading(305, 4, serial, QStringLiteral("t"), Values(1.0f));
        // A second publisher, with discovery off, for converter 306. Any homeassistant topic it
        // produced would make the count below 13.
        plain.PublishReading(306, 0, QStringLiteral("1"), QStringLiteral("t"), Values(1.0f));
        QTRY_COMPARE_WITH_TIMEOUT(publisher.Pending() + plain.Pending(), 0, 5000);

        // Asks for 13 messages but expects 12, so mosquitto_sub waits out its three seconds and
        // any extra configuration would show up.
        const QStringList lines = Subscribe(port, 13, 3, QStringLiteral("homeassistant/#"));
        QCOMPARE(lines.size(), 12);
        // The object id allows only letters and digits after mv3_305_4_, so nothing from the
        // serial can reach the topic.
        static const QRegularExpression topic(QStringLiteral("^homeassistant/sensor/mv3_305_4_[A-Za-z0-9]+/config$"));
        QSet<QString> values;
        for (const QString &line : lines) {
            const QString name = line.section(u' ', 0, 0);
            QVERIFY2(topic.match(name).hasMatch(), qPrintable(name));
            QJsonParseError parse;
            const QJsonObject config = QJsonDocument::fromJson(line.section(u' ', 1).toUtf8(), &parse).object();
            QVERIFY2(parse.error == QJsonParseError::NoError, qPrintable(line));
            // unique_id must equal the third topic level, e.g. mv3_305_4_energy1.
            QCOMPARE(config.value(QStringLiteral("unique_id")).toString(), name.section(u'/', 2, 2));
            QCOMPARE(config.value(QStringLiteral("state_topic")).toString(), QStringLiteral("mv3/305/meters/4/reading"));
            QVERIFY(config.value(QStringLiteral("name")).toString().contains(serial));
            // "homeassistant/sensor/mv3_305_4_energy1/config" split at '_' from the fourth field
            // gives "energy1/config", and cutting at '/' leaves "energy1".
            const QString value = name.section(u'_', 3).section(u'/', 0, 0);
            values << value;
            QCOMPARE(config.value(QStringLiteral("value_template")).toString(),
                     QStringLiteral("{{ value_json['values']['%1'] }}").arg(value));
            const QJsonArray availability = config.value(QStringLiteral("availability")).toArray();
            QCOMPARE(availability.at(0).toObject().value(QStringLiteral("topic")).toString(), QStringLiteral("mv3/305/status"));
            QCOMPARE(availability.at(1).toObject().value(QStringLiteral("topic")).toString(), QStringLiteral("mv3/tools/ha-tool/status"));
            const QJsonObject device = config.value(QStringLiteral("device")).toObject();
            QCOMPARE(device.value(QStringLiteral("identifiers")).toArray().at(0).toString(), QStringLiteral("mv3_305"));
            QCOMPARE(device.value(QStringLiteral("sw_version")).toString(), QStringLiteral("3.07"));
            if (value == QLatin1String("supplyTemperature"))
                QCOMPARE(config.value(QStringLiteral("unit_of_measurement")).toString(), QStringLiteral("°C"));
        }
        // Twelve distinct names, one configuration for each of the twelve values Values supplies.
        QCOMPARE(values.size(), 12);
    }

    void brokerAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");   // "host port" or "error"
        // With no port given, the expected result is port 1883.
        QTest::newRow("host") << "127.0.0.1" << "127.0.0.1 1883";
        QTest::newRow("host and port") << "broker.lan:8883" << "broker.lan 8883";
        QTest::newRow("port 0") << "127.0.0.1:0" << "error";
        QTest::newRow("port past 65535") << "127.0.0.1:65536" << "error";
        QTest::newRow("blank") << "" << "error";
        QTest::newRow("a path") << "mqtt://x/y" << "error";
    }

    void brokerAddresses()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        MqttOptions options;
        // ParseMqttBroker returns an error text, which is empty on success. Only then are host and
        // port compared.
        const QString error = ParseMqttBroker(text, &options);
        if (expected == QLatin1String("error"))
            QVERIFY(!error.isEmpty());
        else
            QCOMPARE(QStringLiteral("%1 %2").arg(options.host).arg(options.port), expected);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // As a child, the process runs a publisher that stays connected until it is killed. The test
    // process itself never sets this variable.
    if (const QString port = qEnvironmentVariable("MV3_MQTT_CHILD_PORT"); !port.isEmpty()) {
        MqttOptions options;
        options.port = quint16(port.toUInt());
        options.clientId = QStringLiteral("dying");
        // Parented to app, so the publisher lives as long as the event loop it runs in.
        auto *publisher = new MqttPublisher(options, &app);
        QString error;
        // Exit code 3 tells the parent that Start failed before any connection.
        if (!publisher->Start(&error))
            return 3;
        QObject::connect(publisher, &MqttPublisher::ConnectionChanged, &app, [](bool connected) {
            if (connected) {
                std::fprintf(stdout, "connected\n");
                std::fflush(stdout);
            }
        });
        return app.exec();
    }
    // Without the variable, the process runs the test slots as usual.
    MqttPublisherTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mqtt_publisher_test.moc"
