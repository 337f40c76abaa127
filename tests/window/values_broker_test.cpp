// The window's --mqtt against a real broker (mosquitto, started here on loopback): a retained
// reading and the converter's status a late subscriber gets, a watch rule broken and kept again
// on its topic, and a broker that is not there, goes away and comes back while the values are
// polled on: the status line says which, and polling never stops.

#include "app/values_watch.h"
#include "core/converter_registers.h"
#include "core/float_order.h"
#include "support/window_harness.h"
#include "support/converter_test_access.h"
#ifdef MV3_WITH_MQTT
#include "publish/mqtt_publisher.h"
#endif

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "support/mosquitto_broker.h"

namespace {

constexpr uint32_t kClock = 834842096;

quint16 FreePort()
{
    return FreeLoopbackPort();
}

using Broker = MosquittoBroker;

// The retained payload of one topic a subscriber that comes now gets ("<none>": nothing).
QString Retained(quint16 port, const QString &topic)
{
    QProcess sub;
    sub.start(QStringLiteral("mosquitto_sub"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                QString::number(port), QStringLiteral("-t"), topic, QStringLiteral("-C"),
                                                QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("3")});
    sub.waitForFinished(10000);
    const QString out = QString::fromUtf8(sub.readAllStandardOutput()).trimmed();
    return out.isEmpty() && sub.exitCode() != 0 ? QStringLiteral("<none>") : out;
}

void SetBlock(RegisterMapBackend &r, int meter, float supply, uint32_t readTime)
{
    const auto base = uint16_t(RegEsamos + EsamuBlokas * meter);
    r.SetRegister(base, 0xFFFF);
    for (int k = 0; k < 12; ++k) {
        uint8_t b[4];
        FloatToBytes(k == 8 ? supply : float(k + 1), 0, b);
        r.SetRegister(uint16_t(base + 1 + 2 * k), uint16_t(b[0] << 8 | b[1]));
        r.SetRegister(uint16_t(base + 2 + 2 * k), uint16_t(b[2] << 8 | b[3]));
    }
    r.SetRegister(uint16_t(base + 25), uint16_t(readTime >> 16));
    r.SetRegister(uint16_t(base + 26), uint16_t(readTime & 0xFFFF));
}

int BlockReads(const WindowHarness &h)
{
    int n = 0;
    for (const RequestRecord &r : h.Requests())
        n += r.function == 3 && r.start >= RegEsamos && r.start < RegEsamos + EsamuBlokas * MaxMeters;
    return n;
}

void Tick(TForm1 &form)
{
    QMetaObject::invokeMethod(form.Timer1, "timeout");
    WaitIdle(form);
}

} // namespace

class ValuesBrokerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef MV3_WITH_MQTT
        QSKIP("built without MQTT (libmosquitto)");
#endif
        if (!QFileInfo::exists(MosquittoBroker::Program()) || QStandardPaths::findExecutable(QStringLiteral("mosquitto_sub")).isEmpty())
            QFAIL("mosquitto and mosquitto_sub are needed (scripts/setup installs them)");
    }

    void readingsAndRulesReachABrokerThatComesGoesAndComesBack()
    {
#ifdef MV3_WITH_MQTT
        const quint16 port = FreePort();
        QTemporaryDir dir;
        WatchRule hot;
        hot.kind = WatchRule::Kind::Range;
        hot.value = 8;
        hot.max = 80;
        QString error;
        const QString rules = dir.filePath(QStringLiteral("rules.json"));
        QVERIFY(SaveWatchRules(rules, {{1, {hot}}}, &error));

        WindowHarness h;
        FillReadableConverter(h.registers);   // factory number 1
        h.watchRulesPath = rules;
        h.mqttBroker = QStringLiteral("127.0.0.1:%1").arg(port);
        SetBlock(h.registers, 0, 70, kClock);
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
        form.PgMain->setCurrentWidget(form.TabEsamos);
        TEST_DATA(form).SkaitikliuKiekis = 1;
        QVERIFY(form.Watch->LbBrokeris->isVisibleTo(&form));

        // No broker yet: the status line says it is being tried, and the values are polled on.
        for (int i = 0; i < 3; ++i)
            Tick(form);
        QVERIFY2(form.Watch->LbBrokeris->FullText().startsWith(QStringLiteral("MQTT: jungiamasi prie 127.0.0.1:%1").arg(port)),
                 qPrintable(form.Watch->LbBrokeris->FullText()));
        QVERIFY(BlockReads(h) >= 2);
        QCOMPARE(form.Data().SkaitikliuReiksmes[0].Galioja, true);
        // With the reason in words: nothing listens there.
        QTRY_VERIFY2_WITH_TIMEOUT(form.Watch->LbBrokeris->FullText().contains(QStringLiteral("atmetė ryšį")),
                                  qPrintable(form.Watch->LbBrokeris->FullText()), 5000);

        {
            Broker broker;
            QVERIFY(broker.Start(port));
            QTRY_VERIFY_WITH_TIMEOUT(form.Watch->Broker()->Connected(), 15000);
            Tick(form);
            QCOMPARE(form.Watch->LbBrokeris->FullText(), QStringLiteral("MQTT: prisijungta prie 127.0.0.1:%1").arg(port));
            QTRY_COMPARE_WITH_TIMEOUT(Retained(port, QStringLiteral("mv3/1/status")), QStringLiteral("online"), 10000);
            // The converter's status names the tool whose will covers it.
            QVERIFY(Retained(port, QStringLiteral("mv3/1/tool")).startsWith(QStringLiteral("mv3/tools/mv3-")));
            const QJsonObject reading =
                QJsonDocument::fromJson(Retained(port, QStringLiteral("mv3/1/meters/0/reading")).toUtf8()).object();
            QCOMPARE(reading.value(QStringLiteral("readTime")).toString(), QStringLiteral("2024-06-15T12:34:56"));
            QCOMPARE(reading.value(QStringLiteral("values")).toObject().value(QStringLiteral("supplyTemperature")).toDouble(), 70.0);

            // Too hot: the rule's topic says which rule; back in range: empty again.
            SetBlock(h.registers, 0, 90, kClock + 60);
            Tick(form);
            Tick(form);
            QTRY_COMPARE_WITH_TIMEOUT(Retained(port, QStringLiteral("mv3/1/meters/0/rule")),
                                      QStringLiteral("Paduod. temerat. daugiau nei 80"), 10000);
            // Beside the words, the rule's id and the link's state as a machine reads them.
            const QJsonObject rule = QJsonDocument::fromJson(Retained(port, QStringLiteral("mv3/1/meters/0/rules")).toUtf8())
                                         .object().value(QStringLiteral("rules")).toArray().at(0).toObject();
            QCOMPARE(rule.value(QStringLiteral("rule")).toString(), QStringLiteral("range:supplyTemperature:..80"));
            QCOMPARE(QJsonDocument::fromJson(Retained(port, QStringLiteral("mv3/1/state")).toUtf8())
                         .object().value(QStringLiteral("state")).toString(),
                     QStringLiteral("answering"));
            SetBlock(h.registers, 0, 75, kClock + 120);
            Tick(form);
            Tick(form);
            QTRY_COMPARE_WITH_TIMEOUT(Retained(port, QStringLiteral("mv3/1/meters/0/rule")), QStringLiteral("<none>"), 10000);
        }

        // The broker went (and forgot everything): said on the status line, polling goes on.
        QTRY_VERIFY_WITH_TIMEOUT(!form.Watch->Broker()->Connected(), 10000);
        const int before = BlockReads(h);
        SetBlock(h.registers, 0, 71, kClock + 180);
        Tick(form);
        Tick(form);
        QVERIFY(form.Watch->LbBrokeris->FullText().startsWith(QStringLiteral("MQTT: jungiamasi")));
        QVERIFY(BlockReads(h) >= before + 2);

        // Back: the latest reading gets there.
        Broker again;
        QVERIFY(again.Start(port));
        QTRY_VERIFY_WITH_TIMEOUT(form.Watch->Broker()->Connected(), 40000);
        QTRY_VERIFY_WITH_TIMEOUT(Retained(port, QStringLiteral("mv3/1/meters/0/reading")).contains(QStringLiteral("12:37:56")),
                                 10000);

        // Closing says the converter offline.
        h.Close();
        QTRY_COMPARE_WITH_TIMEOUT(Retained(port, QStringLiteral("mv3/1/status")), QStringLiteral("offline"), 10000);
#endif
    }

    // A broker over TLS that refuses the password: the status line says so, with what to check.
    void aWrongPasswordIsSaidOnTheStatusLine()
    {
#ifdef MV3_WITH_MQTT
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            QFAIL("openssl is needed (scripts/setup installs it)");
        TestCertificates certificates;
        QVERIFY(certificates.Make());
        const quint16 port = FreePort();
        Broker broker;
        QVERIFY(broker.Start(port, broker.TlsConfig(certificates.Ca(), certificates.BrokerCert(), certificates.BrokerKey(),
                                                    QStringLiteral("fleet"), QStringLiteral("right"))));
        WindowHarness h;
        FillReadableConverter(h.registers);
        h.mqttBroker = QStringLiteral("127.0.0.1:%1").arg(port);
        h.mqtt.caFile = certificates.Ca();
        h.mqtt.certFile = certificates.ClientCert();
        h.mqtt.keyFile = certificates.ClientKey();
        h.mqtt.user = QStringLiteral("fleet");
        h.mqtt.password = QStringLiteral("wrong");
        TForm1 &form = h.StartShown("[SERIAL]\nCOMM=1\n");
        QTRY_VERIFY2_WITH_TIMEOUT(form.Watch->LbBrokeris->FullText().contains(QStringLiteral("neleidžiama")),
                                  qPrintable(form.Watch->LbBrokeris->FullText()), 15000);
        QVERIFY(form.Watch->LbBrokeris->FullText().contains(QStringLiteral("slaptažod")));
        // Said where it can be read: the label has room on the line.
        form.resize(1000, 500);
        QTRY_VERIFY2(form.Watch->LbBrokeris->width() > 150, qPrintable(QString::number(form.Watch->LbBrokeris->width())));
        QVERIFY(!form.Watch->Broker()->Connected());
#endif
    }
};

QTEST_MAIN(ValuesBrokerTest)
#include "values_broker_test.moc"
