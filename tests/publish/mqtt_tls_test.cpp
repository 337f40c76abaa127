// The broker a fleet's pipeline runs: TLS with a CA and a client certificate, a password file
// (mosquitto started here on loopback, certificates made by openssl for the test). Readings get
// there; a refusal is said with what to do; after the broker restarts with nothing kept, a new
// subscriber gets the statuses and the broken rules again.

#include "publish/mqtt_publisher.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "support/mosquitto_broker.h"

namespace {

// User and Password go to both sides: the broker's password setup in StartBroker, the publisher
// through Options, and mosquitto_sub through Subscribe. Changing one here changes the broker and
// every client together, so they keep matching.
const QString User = QStringLiteral("pipeline");
const QString Password = QStringLiteral("s3cret: with spaces");

// Builds the twelve values PublishReading takes. Every slot is 1.5 and the first is set to first.
// For example, Values(812.25f) gives 812.25 followed by eleven 1.5s, and the test reads that
// 812.25 back as the reading's "energy1".
std::array<float, 12> Values(float first)
{
    std::array<float, 12> v{};
    v.fill(1.5f);
    v[0] = first;
    return v;
}

QString Payload(const QStringList &lines, const QString &topic)
{
    for (const QString &line : lines) {
        if (line.startsWith(topic + QLatin1Char(' ')))
            return line.mid(topic.size() + 1);
    }
    return QStringLiteral("<none>");
}

} // namespace

class MqttTlsTest : public QObject {
    Q_OBJECT

private:
    // Made once in initTestCase and shared by every test function: the CA, the broker's and the
    // client's certificate pairs, and a second CA for the refusal row.
    TestCertificates certificates_;

    // A full TLS, client-certificate and password setup on loopback. The refusal rows start from
    // it and clear or swap one field at a time.
    MqttOptions Options(quint16 port) const
    {
        MqttOptions options;
        options.port = port;
        options.clientId = QStringLiteral("tls-tool");
        options.caFile = certificates_.Ca();
        options.certFile = certificates_.ClientCert();
        options.keyFile = certificates_.ClientKey();
        options.user = User;
        options.password = Password;
        return options;
    }

    // An empty TlsConfig is treated as failure before Start is tried, so a broker is only launched
    // with a configuration built from the same CA, user and password the clients use.
    bool StartBroker(MosquittoBroker &broker, quint16 port)
    {
        const QString tls = broker.TlsConfig(certificates_.Ca(), certificates_.BrokerCert(), certificates_.BrokerKey(), User, Password);
        return !tls.isEmpty() && broker.Start(port, tls);
    }

    // What a subscriber over TLS that comes now sees: "topic payload" lines.
    QStringList Subscribe(quint16 port, int count, const QString &topic = QStringLiteral("mv3/#")) const
    {
        // -C makes mosquitto_sub exit after count messages, -W after 5 s of waiting, and -v puts
        // the topic before each payload. The subscriber connects after the publishing, so earlier
        // messages reach it only if retained. If fewer than count retained topics exist, it waits
        // out -W and returns what it got.
        QProcess sub;
        sub.start(QStringLiteral("mosquitto_sub"),
                  {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                   QStringLiteral("--cafile"), certificates_.Ca(), QStringLiteral("--cert"), certificates_.ClientCert(),
                   QStringLiteral("--key"), certificates_.ClientKey(), QStringLiteral("-u"), User, QStringLiteral("-P"), Password,
                   QStringLiteral("-t"), topic, QStringLiteral("-v"), QStringLiteral("-C"), QString::number(count),
                   QStringLiteral("-W"), QStringLiteral("5")});
        sub.waitForFinished(10000);
        // Each element is one "topic payload" line for Payload to search.
        return QString::fromUtf8(sub.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        // Checking the tools up front fails once with a hint, instead of every test timing out on
        // a program that cannot start.
        for (const char *program : {"mosquitto_sub", "mosquitto_passwd", "openssl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is needed (scripts/setup installs it)").arg(QString::fromLatin1(program))));
        }
        QVERIFY(QFileInfo::exists(MosquittoBroker::Program()));
        QVERIFY(certificates_.Make());
    }

    void readingsOverTlsAndStatusesAgainAfterARestart()
    {
        // A fresh port per test keeps a broker from an earlier test out of the way.
        const quint16 port = FreeLoopbackPort();
        auto broker = std::make_unique<MosquittoBroker>();
        QVERIFY(StartBroker(*broker, port));
        MqttPublisher publisher(Options(port));
        QString error;
        // Start reports only setup errors at once; the connection comes later, so the wait below
        // shows Problem() if it never happens.
        QVERIFY2(publisher.Start(&error), qPrintable(error));
        QTRY_VERIFY2_WITH_TIMEOUT(publisher.Connected(), qPrintable(publisher.Problem()), 15000);
        publisher.PublishReading(305, 2, QStringLiteral("36137989"), QStringLiteral("2026-12-13T10:15:00"), Values(812.25f));
        publisher.PublishConverterState(305, QStringLiteral("answering"), QStringLiteral("keitiklis atsako"));
        publisher.PublishRules(305, 2, {QStringLiteral("range:supplyTemperature:40..95"), QStringLiteral("silent:3")},
                               {QStringLiteral("Tiek. temperat. už ribų 40…95"), QStringLiteral("nėra naujų rodmenų")});
        // A rule of another meter broken and kept again: nothing of it is said again later.
        publisher.PublishRules(305, 7, {QStringLiteral("silent:3")}, {QStringLiteral("nėra naujų rodmenų")});
        // Publishing an empty rule list for meter 7 after a broken one is what the later checks on
        // meter 7 rely on.
        publisher.PublishRules(305, 7, {}, {});

        // Eight retained messages are awaited; lookups go by topic, so their order does not
        // matter.
        const QStringList seen = Subscribe(port, 8);
        const QJsonObject reading = QJsonDocument::fromJson(Payload(seen, QStringLiteral("mv3/305/meters/2/reading")).toUtf8()).object();
        QCOMPARE(reading.value(QStringLiteral("values")).toObject().value(QStringLiteral("energy1")).toDouble(), 812.25);
        QCOMPARE(Payload(seen, QStringLiteral("mv3/305/status")), QStringLiteral("online"));

        // The broker restarts and forgets every retained message.
        broker.reset();
        // Waiting to see the disconnect first ensures the Connected() below belongs to the new
        // broker, not the old session.
        QTRY_VERIFY_WITH_TIMEOUT(!publisher.Connected(), 10000);
        broker = std::make_unique<MosquittoBroker>();
        QVERIFY(StartBroker(*broker, port));
        // The longer timeout leaves room for the publisher's reconnect attempts.
        QTRY_VERIFY2_WITH_TIMEOUT(publisher.Connected(), qPrintable(publisher.Problem()), 40000);
        // Pending() at 0 is taken as everything queued having been sent, so the new subscriber
        // finds the complete retained set.
        QTRY_COMPARE_WITH_TIMEOUT(publisher.Pending(), 0, 5000);

        // A subscriber that comes now: the statuses, the rules (text and machine words) and the
        // link state, as they were before the restart.
        const QStringList again = Subscribe(port, 7);
        QCOMPARE(Payload(again, QStringLiteral("mv3/305/status")), QStringLiteral("online"));
        // The tool topic names the publisher's own status topic built from clientId "tls-tool" in
        // Options. Changing clientId changes both expected values.
        QCOMPARE(Payload(again, QStringLiteral("mv3/305/tool")), QStringLiteral("mv3/tools/tls-tool/status"));
        QCOMPARE(Payload(again, QStringLiteral("mv3/tools/tls-tool/status")), QStringLiteral("online"));
        QCOMPARE(Payload(again, QStringLiteral("mv3/305/meters/2/rule")),
                 QStringLiteral("Tiek. temperat. už ribų 40…95; nėra naujų rodmenų"));
        const QJsonArray rules =
            QJsonDocument::fromJson(Payload(again, QStringLiteral("mv3/305/meters/2/rules")).toUtf8()).object().value(QStringLiteral("rules")).toArray();
        QCOMPARE(rules.size(), 2);
        QCOMPARE(rules.at(0).toObject().value(QStringLiteral("rule")).toString(), QStringLiteral("range:supplyTemperature:40..95"));
        QCOMPARE(rules.at(1).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("nėra naujų rodmenų"));
        const QJsonObject state = QJsonDocument::fromJson(Payload(again, QStringLiteral("mv3/305/state")).toUtf8()).object();
        QCOMPARE(state.value(QStringLiteral("state")).toString(), QStringLiteral("answering"));
        // The cleared rules of meter 7 leave no text line but still a JSON object with an empty
        // list.
        QCOMPARE(Payload(again, QStringLiteral("mv3/305/meters/7/rule")), QStringLiteral("<none>"));
        QCOMPARE(QJsonDocument::fromJson(Payload(again, QStringLiteral("mv3/305/meters/7/rules")).toUtf8())
                     .object().value(QStringLiteral("rules")).toArray().size(),
                 0);
    }

    // Each way the broker or TLS turns the tool away, said in words with what to check; never
    // taken for connected.
    void refusalsAreSaid_data()
    {
        // change names the one edit refusalsAreSaid applies. said lists substrings that must all
        // appear in Problem().
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("wrong password") << "password" << QStringList{QStringLiteral("neleidžiama"), QStringLiteral("--mqtt-user")};
        QTest::newRow("no user name") << "no user" << QStringList{QStringLiteral("be vartotojo vardo")};
        QTest::newRow("broker signed by another CA") << "other CA" << QStringList{QStringLiteral("TLS"), QStringLiteral("--mqtt-ca")};
        QTest::newRow("no client certificate") << "no certificate" << QStringList{QStringLiteral("TLS"), QStringLiteral("--mqtt-cert")};
        QTest::newRow("plain MQTT to the TLS port") << "no TLS" << QStringList{QStringLiteral("nutrūko")};
    }

    void refusalsAreSaid()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, said);
        const quint16 port = FreeLoopbackPort();
        MosquittoBroker broker;
        QVERIFY(StartBroker(broker, port));
        MqttOptions options = Options(port);
        // Row names must match these strings exactly; an unknown change leaves the options
        // untouched.
        if (change == QLatin1String("password"))
            options.password = QStringLiteral("wrong");
        else if (change == QLatin1String("no user"))
            options.user.clear();
        else if (change == QLatin1String("other CA"))
            options.caFile = certificates_.OtherCa();
        else if (change == QLatin1String("no certificate"))
            options.certFile = options.keyFile = QString();
        else if (change == QLatin1String("no TLS"))
            options.caFile = options.certFile = options.keyFile = QString();
        MqttPublisher publisher(options);
        QString error;
        QVERIFY2(publisher.Start(&error), qPrintable(error));
        // Start still succeeds: the refusal only shows later in Problem(), which is what this
        // waits for.
        QTRY_VERIFY_WITH_TIMEOUT(!publisher.Problem().isEmpty(), 15000);
        for (const QString &words : said)
            QVERIFY2(publisher.Problem().contains(words), qPrintable(publisher.Problem()));
        QVERIFY(!publisher.Connected());
        // EverConnected rules out a brief connection that dropped before the check.
        QVERIFY(!publisher.EverConnected());
    }

    // A CA file that is not there is refused at the start, not tried for ever.
    void aMissingCaFileIsRefusedAtTheStart()
    {
        // No broker runs on this port; the refusal has to come from Start itself before any
        // connection.
        MqttOptions options = Options(FreeLoopbackPort());
        // Path names a file inside the certificate folder that is never made.
        options.caFile = certificates_.Path("none.crt");
        MqttPublisher publisher(options);
        QString error;
        QVERIFY(!publisher.Start(&error));
        QVERIFY2(error.contains(QStringLiteral("--mqtt-ca")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(MqttTlsTest)
#include "mqtt_tls_test.moc"
