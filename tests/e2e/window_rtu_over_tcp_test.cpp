// The window over RTU per TCP/IP with the real transport: through a device-server stand-in (socat
// between a TCP listener and a pty pair, mv3sim answering at once on the other end) it reads the
// converter as over its serial line; the RTU address typed on the panel is asked from the next
// request on, and the link type and address are kept in konfig.ini.

#include "sim/support/sim_process.h"
#include "support/window_harness.h"
#include "widgets/spin_field.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace {

quint16 UnusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QByteArray RtuTcpConfig(quint16 port)
{
    return "[MODBUS]\nTIPAS=1\nRTUperTCP=1\n[Ethernet]\nIP=127.0.0.1\nPortas=" + QByteArray::number(port) + "\n";
}

} // namespace

class WindowRtuOverTcpTest : public QObject {
    Q_OBJECT

private slots:
    void readsThroughADeviceServer()
    {
        QTemporaryDir dir;
        PtyPair pty;
        QString error;
        QVERIFY2(pty.Start(dir.path(), &error), qPrintable(error));
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--serial"), pty.SimEnd(), QStringLiteral("--answer-at-once"),
                           QStringLiteral("--factory-number"), QStringLiteral("6160")}));
        const quint16 port = UnusedPort();
        QProcess server;
        server.start(QStringLiteral("socat"), {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
                                               QStringLiteral("FILE:%1,raw,echo=0").arg(pty.ClientEnd())});
        QVERIFY(server.waitForStarted(5000));

        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(RtuTcpConfig(port));
        TForm1 &form = h.Start();
        form.show();
        QVERIFY(form.EdRtuAdresas->isVisibleTo(&form));
        QVERIFY(!form.EdTcpUnit->isVisibleTo(&form));
        // socat may still be starting: "Sujungti" again until it listens (bounded).
        QDeadlineTimer deadline(10000);
        do {
            QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(form.Keitiklis->IsOpen() || !h.messages.isEmpty(), 5000);
            if (form.Keitiklis->IsOpen())
                break;
            h.messages.clear();
        } while (!deadline.hasExpired());
        QVERIFY(form.Keitiklis->IsOpen());
        QTRY_VERIFY_WITH_TIMEOUT(form.Lb_GamyklinisNumeris->text().contains(QStringLiteral("6160")), 10000);
        QCOMPARE(form.Keitiklis->Link().link, LinkKind::RtuTcp);
        QCOMPARE(int(form.Keitiklis->Link().Slave()), 254);
        h.Close();
        QVERIFY(h.ReadConfig().contains("RTUperTCP=1"));
        QVERIFY(h.ReadConfig().contains("TIPAS=1"));
        server.kill();
        server.waitForFinished(3000);
    }

    // mv3sim's own RTU-over-TCP front end at slave 3: 254 gets no answer, the address typed on the
    // panel is asked from the next request on and the converter is read.
    void rtuAddressTypedOnThePanel()
    {
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--rtu-tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--rtu-address"),
                           QStringLiteral("3"), QStringLiteral("--factory-number"), QStringLiteral("7170")}));
        const auto match = QRegularExpression(QStringLiteral("RTU over TCP on 127\\.0\\.0\\.1:(\\d+)")).match(sim.Output());
        QVERIFY(match.hasMatch());
        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(RtuTcpConfig(quint16(match.captured(1).toUInt())));
        TForm1 &form = h.Start();
        form.show();
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.NoLinkShown(), 10000);
        form.EdRtuAdresas->setFocus();
        QTest::keyClick(form.EdRtuAdresas, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.EdRtuAdresas, QStringLiteral("3"));
        QTest::keyClick(form.EdRtuAdresas, Qt::Key_Return);
        QCOMPARE(int(form.Keitiklis->Link().Slave()), 3);
        QTRY_VERIFY_WITH_TIMEOUT(form.Lb_GamyklinisNumeris->text().contains(QStringLiteral("7170")), 15000);
        h.Close();
        QVERIFY2(h.ReadConfig().contains("RTUAdresas=3"), h.ReadConfig().constData());
    }
};

QTEST_MAIN(WindowRtuOverTcpTest)
#include "window_rtu_over_tcp_test.moc"
