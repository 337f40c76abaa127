// The window over the real TCP transport: a connection to a loopback port where nothing
// listens ends in the error box with the address and the error number.

#include "support/window_harness.h"

#include <QPushButton>
#include <QTcpServer>
#include <QTest>

class WindowTcpTest : public QObject {
    Q_OBJECT

private slots:
    void refusedConnectionShowsTheMessage()
    {
        // A port that was free a moment ago: bind, note it, release it.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig("[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\nPortas=" + QByteArray::number(port) + "\n");
        TForm1 &form = h.Start();
        form.show();
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(h.messages.size(), 1, 10000);
        QCOMPARE(h.messages.first().text, QStringLiteral("Negalimas sujungimas su 127.0.0.1  Klaida 10061"));
        QVERIFY(h.messages.first().informative.contains(QString::number(port)));
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Sujungti"));
        QVERIFY(form.ConnectBt->isVisibleTo(&form));
        QVERIFY(!form.MB->Connected());
    }
};

QTEST_MAIN(WindowTcpTest)
#include "window_tcp_test.moc"
