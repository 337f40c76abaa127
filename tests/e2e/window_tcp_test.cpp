// The window over the real TCP transport: a connection to a loopback port where nothing
// listens ends in the error box with the address and the error number; against mv3sim, a new
// converter address is followed once the converter answers at it, and a connection the converter
// drops is made again by itself.

#include "session/link_supervisor.h"
#include "sim/support/sim_process.h"
#include "support/tcp_peer.h"
#include "support/window_harness.h"
#include "widgets/elided_label.h"
#include "widgets/indicator_lamp.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

QByteArray TcpConfig(quint16 port, int address)
{
    return "[SERIAL]\nAdresas=" + QByteArray::number(address) + "\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\nPortas="
           + QByteArray::number(port) + "\n";
}

// Replaces a spin field's text as an operator does: select all, type, Enter.
void TypeInto(TSpinField *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

QString NoticeText(const TForm1 &form)
{
    const auto *detail = form.findChild<QLabel *>(QStringLiteral("LbNeraRysioPriezastis"));
    return detail ? detail->text() : QString();
}

} // namespace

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
        // The error in words, not a number of another system's socket library.
        QCOMPARE(h.messages.first().text, QStringLiteral("Negalimas sujungimas su 127.0.0.1  Klaida: ryšys atmestas"));
        QVERIFY(h.messages.first().informative.contains(QString::number(port)));
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Sujungti"));
        QVERIFY(form.ConnectBt->isVisibleTo(&form));
        QVERIFY(!form.Keitiklis->IsOpen());
    }

    void newAddressIsFollowedOnceConfirmed()
    {
        // mv3sim hears only the unit id its register 500 holds, as a converter on a LAN.
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--address"),
                           QStringLiteral("7")}));
        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(TcpConfig(sim.TcpPort(), 7));
        TForm1 &form = h.Start();
        form.Timer1->stop();
        form.show();
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.ReadBackDone() && form.ConverterAnswering(), 10000);

        form.EdJutiklioAdresas->SetValue(12);
        QTest::mouseClick(form.LMDButton2, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.LbIrasymas->FullText().startsWith(QStringLiteral("Įrašyta ir patikrinta")), 10000);
        QCOMPARE(form.Settings.Address, int16_t(12));
        QVERIFY(h.ReadConfig().contains("Adresas=12"));
        QVERIFY(!form.NoLinkShown());
        QVERIFY(form.ConnectInd->Lit());
        sim.Stop();
    }

    void wrongUnitIsNamedAndMendedOnTheNotice_data()
    {
        QTest::addColumn<bool>("pymodbus");
        QTest::newRow("mv3sim") << false;
        QTest::newRow("pymodbus") << true;
    }

    void wrongUnitIsNamedAndMendedOnTheNotice()
    {
        // A converter at unit 1; the technician asks unit 7.
        QFETCH(bool, pymodbus);
        TcpPeerAtUnitOne peer;
        QString error;
        QVERIFY2(peer.Start(pymodbus, &error), qPrintable(error));
        const quint16 port = peer.port;
        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(TcpConfig(port, 1));
        TForm1 &form = h.Start();
        form.show();
        TypeInto(form.EdTcpUnit, QStringLiteral("7"));
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);

        // Nothing answers: after the first request's time-out the notice names the address, the
        // port and the unit asked, and the unit and port fields stand on it.
        qint64 openedAt = -1;
        connect(form.Keitiklis->Supervisor(), &LinkSupervisor::Opened, this,
                [&] { openedAt = form.Keitiklis->Status().sinceMs; });
        QTRY_VERIFY_WITH_TIMEOUT(form.NoLinkShown(), 10000);
        const LinkStatus &status = form.Keitiklis->Status();
        QVERIFY(openedAt >= 0 || status.sinceMs >= 0);
        if (openedAt >= 0)
            QVERIFY2(status.sinceMs - openedAt <= form.Keitiklis->Link().ReplyTimeoutMs() + 500,
                     qPrintable(QStringLiteral("silent %1 ms after the connection").arg(status.sinceMs - openedAt)));
        const QString place = QStringLiteral("127.0.0.1:%1").arg(port);
        const QString notice = NoticeText(form);
        QVERIFY2(notice.contains(place) && notice.contains(QStringLiteral("unit id 7")), qPrintable(notice));
        QVERIFY(form.EdTcpUnit->isVisible());
        QVERIFY(form.EdTcpPortas->isVisible());
        if (!pymodbus)
            SaveLightAndDarkShots(&form, QStringLiteral("wrong-tcp-unit"));
        QVERIFY(form.ConnectBt->isVisible());
        // The unit asked is not saved until the converter confirms it.
        QVERIFY(h.ReadConfig().contains("Adresas=1"));

        // "Atjungti" brings the pages back.
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QVERIFY(!form.NoLinkShown());
        QVERIFY(form.PgMain->isVisible());
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Sujungti"));

        // Again with 7; the right unit typed on the notice is asked from the next request on.
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.NoLinkShown(), 10000);
        TypeInto(form.EdTcpUnit, QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(!form.NoLinkShown() && form.ConverterAnswering(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h.ReadConfig().contains("Adresas=1"), 5000);
        QCOMPARE(form.Settings.Address, int16_t(1));
        QTRY_VERIFY_WITH_TIMEOUT(form.ReadBackDone(), 10000);

        // A wrong unit once more, and a change of link type brings the pages back as well.
        TypeInto(form.EdTcpUnit, QStringLiteral("9"));
        QTRY_VERIFY_WITH_TIMEOUT(form.NoLinkShown(), 10000);
        form.MobdusTipoRb->Button(0)->click();
        QVERIFY(!form.NoLinkShown());
        QVERIFY(form.PgMain->isVisible());
        QVERIFY(!h.ReadConfig().contains("Adresas=9"));
    }

    void droppedConnectionIsMadeAgain()
    {
        // The converter closes every connection after its 12th request.
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--address"),
                           QStringLiteral("1"), QStringLiteral("--drop-connection-after"), QStringLiteral("12")}));
        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(TcpConfig(sim.TcpPort(), 1));
        TForm1 &form = h.Start();
        form.show();
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(form.Keitiklis->IsOpen(), 10000);
        // The read-back and the clock reads soon pass 12 requests: the link breaks and is made
        // again by itself, without a box.
        QTRY_VERIFY_WITH_TIMEOUT(form.Keitiklis->Supervisor()->ReconnectTimer()->isActive() || !form.Keitiklis->IsOpen(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(form.Keitiklis->IsOpen() && form.ConverterAnswering(), 15000);
        QVERIFY2(h.messages.isEmpty(), qPrintable(h.MessageTexts().join(QLatin1Char('\n'))));
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Atjungti"));
        sim.Stop();
    }
};

QTEST_MAIN(WindowTcpTest)
#include "window_tcp_test.moc"
