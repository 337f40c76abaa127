// The link tells the truth and finds its way back: the unit id over TCP/IP follows only an
// address the converter confirmed, a silence keeps the moment it began, a port refused or busy is
// tried again, the notice never stays up for want of a request, refused answers count as none, and
// a broken TCP connection is made again by itself.

#include "core/converter_registers.h"
#include "link/traffic_observer.h"
#include "support/request_expectations.h"
#include "session/link_supervisor.h"
#include "support/window_harness.h"
#include "widgets/elided_label.h"
#include "widgets/indicator_lamp.h"
#include "widgets/spin_field.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QDateTime>
#include <QTest>
#include <QTimer>

namespace {

const char *const RtuConfig = "[SERIAL]\nCOMM=1\n";
const char *const TcpConfig = "[SERIAL]\nAdresas=7\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\n";

// Fires a timer once, as its own timeout would, and lets the replies come in.
void Fire(TForm1 &form, QTimer *timer)
{
    QMetaObject::invokeMethod(timer, "timeout");
    WaitIdle(form);
}

// A converter on a LAN at unit 7, connected by the operator, its configuration read.
TForm1 &StartConnectedOverTcp(WindowHarness &h)
{
    h.registers.SetRegister(RegAdresas, 7);
    FillReadableConverter(h.registers);
    h.registers.SetAcceptAnyWrite(true);
    h.line.SetTcpUnit([&h] { return h.registers.Register(RegAdresas) & 0xFF; });
    TForm1 &form = h.StartShown(TcpConfig);
    QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
    if (!QTest::qWaitFor([&form] { return form.Keitiklis->IsOpen(); }, 2000))
        qWarning("the TCP connection was not made");
    WaitIdle(form);
    return form;
}

QList<uint8_t> Slaves(const QList<RequestRecord> &requests)
{
    QList<uint8_t> slaves;
    for (const RequestRecord &r : requests)
        slaves << r.slave;
    return slaves;
}

} // namespace

class LinkRecoveryTest : public QObject {
    Q_OBJECT

private slots:
    void typedAddressDoesNotMoveTheTcpLink()
    {
        WindowHarness h;
        TForm1 &form = StartConnectedOverTcp(h);
        QVERIFY(form.ConverterAnswering());

        // 9 typed into the address field and not sent; the poll times are sent.
        h.line.ClearLog();
        form.EdJutiklioAdresas->SetValue(9);
        QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
        WaitIdle(form);
        Fire(form, form.Timer1);
        QVERIFY(!h.Requests().isEmpty());
        QCOMPARE(Slaves(h.Requests()), QList<uint8_t>(h.Requests().size(), 7));
        QVERIFY(!form.NoLinkShown());
        QVERIFY(h.ReadConfig().contains("Adresas=7"));
    }

    void unconfirmedAddressKeepsTheUnitInUse()
    {
        WindowHarness h;
        TForm1 &form = StartConnectedOverTcp(h);

        // The write goes unanswered and the converter keeps its address: nobody answers at 12.
        h.line.ClearLog();
        h.line.SilenceNext();
        form.EdJutiklioAdresas->SetValue(12);
        QTest::mouseClick(form.LMDButton2, Qt::LeftButton);
        WaitIdle(form);
        QCOMPARE(h.Requests().value(0), Write(RegAdresas, "000c", 7));
        QCOMPARE(h.Requests().value(1), Read(RegAdresas, 1, 12));
        QCOMPARE(form.Settings.Address, int16_t(7));
        QVERIFY(h.ReadConfig().contains("Adresas=7"));
        QVERIFY2(form.LbIrasymas->FullText().contains(QStringLiteral("nepatvirtino naujo adreso 12")),
                 qPrintable(form.LbIrasymas->FullText()));

        // Everything after it goes to the unit id the converter answers at, and it answers.
        h.line.ClearLog();
        Fire(form, form.Timer1);
        WaitIdle(form);
        QVERIFY(!h.Requests().isEmpty());
        QCOMPARE(Slaves(h.Requests()), QList<uint8_t>(h.Requests().size(), 7));
        QVERIFY(!form.NoLinkShown());

        // Over RTU nothing changes: slave 254, the address saved as it is sent.
    }

    void silenceKeepsTheMomentItBegan()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);
        TForm1 &form = h.StartShown(RtuConfig);
        QVERIFY(form.LbAtsakymas->text().startsWith(QStringLiteral("Paskutinis atsakymas ")));
        // The supervisor's clock, moved by the test.
        qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        form.Keitiklis->Supervisor()->SetClock([&nowMs] { return nowMs; });

        h.line.SetSilent(true);
        Fire(form, form.Timer1);
        QVERIFY(form.NoLinkShown());
        const QString first = form.LbAtsakymas->text();
        QVERIFY2(first.startsWith(QStringLiteral("Keitiklis neatsako nuo ")), qPrintable(first));
        // A later time-out of the same silence, a minute later, keeps the first moment.
        nowMs += 61'000;
        Fire(form, form.Timer1);
        QCOMPARE(form.LbAtsakymas->text(), first);

        h.line.SetSilent(false);
        Fire(form, form.Timer1);
        QVERIFY(form.LbAtsakymas->text().startsWith(QStringLiteral("Paskutinis atsakymas ")));
    }

    void refusedPortIsTriedAgain_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("advice");   // what the status line tells the operator to do
#ifdef Q_OS_LINUX
        QTest::newRow("permission") << int(OpenFailure::PermissionDenied) << QStringLiteral("dialout");
#else
        QTest::newRow("permission") << int(OpenFailure::PermissionDenied) << QStringLiteral("uždarykite");
#endif
        QTest::newRow("busy") << int(OpenFailure::Busy) << QStringLiteral("uždarykite");
        QTest::newRow("other") << int(OpenFailure::Other) << QStringLiteral("bandoma");
    }

    void refusedPortIsTriedAgain()
    {
        QFETCH(int, failure);
        QFETCH(QString, advice);
        WindowHarness h;
        FillReadableConverter(h.registers);
        h.line.SetPortFails(0, OpenFailure(failure));
        TForm1 &form = h.StartShown(RtuConfig);
        QVERIFY(!form.Keitiklis->IsOpen());
        QCOMPARE(h.MessageTexts(), QStringList{QStringLiteral("Blogas portas COM1")});
        QVERIFY(form.Keitiklis->Supervisor()->ReopenTimer()->isActive());
        QVERIFY2(form.LbRysys->FullText().contains(advice), qPrintable(form.LbRysys->FullText()));
        QVERIFY2(form.LbRysys->FullText().contains(QStringLiteral("bandoma")), qPrintable(form.LbRysys->FullText()));

        // Still refused: tried again quietly.
        Fire(form, form.Keitiklis->Supervisor()->ReopenTimer());
        QVERIFY(form.Keitiklis->Supervisor()->ReopenTimer()->isActive());
        QCOMPARE(h.messages.size(), 1);

        // Let in: opened, and read as at start-up.
        h.line.ClearLog();
        h.line.SetPortWorks(0);
        Fire(form, form.Keitiklis->Supervisor()->ReopenTimer());
        QVERIFY(form.Keitiklis->IsOpen());
        QVERIFY(!form.Keitiklis->Supervisor()->ReopenTimer()->isActive());
        QCOMPARE(h.messages.size(), 1);
        QVERIFY(!h.Requests().isEmpty());
        QCOMPARE(h.Requests().first().start, RegFloatIsdestymas);
        QVERIFY(form.ConnectInd->Lit());
    }

    void noticeClearsOnAPageThatAsksNothing()
    {
        WindowHarness h;
        FillReadableConverter(h.registers);   // no meters in the list
        TForm1 &form = h.StartShown(RtuConfig);
        QCOMPARE(form.Data().SkaitikliuKiekis, int16_t(0));

        // One unanswered request (the clock, on the configuration page) raises the notice; the
        // operator is on the values page by then.
        h.line.SetSilent(true);
        Fire(form, form.Timer1);
        QVERIFY(form.NoLinkShown());
        form.PgMain->setCurrentWidget(form.TabEsamos);
        Fire(form, form.Timer1);
        QVERIFY(form.NoLinkShown());

        // The page asks nothing, but the converter is probed while the notice shows.
        h.line.SetSilent(false);
        h.line.ClearLog();
        Fire(form, form.Timer1);
        QVERIFY(!h.Requests().isEmpty());
        QVERIFY(!form.NoLinkShown());
        QVERIFY(form.ConnectInd->Lit());

        // With the link well, the page asks nothing again.
        h.line.ClearLog();
        Fire(form, form.Timer1);
        QVERIFY(h.Requests().isEmpty());
    }

    void refusedAnswersCountAsNoAnswer_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("CRC") << int(FrameFault::BadCrc) << QStringLiteral("CRC");
        QTest::newRow("another slave") << int(FrameFault::OtherSlave) << QStringLiteral("kito adreso");
        QTest::newRow("another unit id") << int(FrameFault::OtherUnit) << QStringLiteral("Unit ID");
    }

    void refusedAnswersCountAsNoAnswer()
    {
        QFETCH(int, fault);
        QFETCH(QString, reason);
        WindowHarness h;
        FillReadableConverter(h.registers);
        TForm1 &form = h.StartShown(RtuConfig);
        QVERIFY(form.ConnectInd->Lit());

        h.line.SpoilAnswers(FrameFault(fault));
        Fire(form, form.Timer1);
        QVERIFY(form.NoLinkShown());
        QVERIFY(!form.ConnectInd->Lit());
        QVERIFY2(form.LbAtsakymas->text().startsWith(QStringLiteral("Atsakymai atmetami nuo ")),
                 qPrintable(form.LbAtsakymas->text()));
        const QString told = form.LbIrasymas->FullText();
        QVERIFY2(told.contains(QStringLiteral("atmetami")) && told.contains(reason), qPrintable(told));
        QVERIFY(h.messages.isEmpty());

        h.line.SpoilAnswers(FrameFault::None);
        Fire(form, form.Timer1);
        QVERIFY(!form.NoLinkShown());
        QVERIFY(form.ConnectInd->Lit());
        QVERIFY(form.LbAtsakymas->text().startsWith(QStringLiteral("Paskutinis atsakymas ")));
    }

    void brokenTcpConnectionIsMadeAgain()
    {
        WindowHarness h;
        TForm1 &form = StartConnectedOverTcp(h);
        QVERIFY(h.messages.isEmpty());

        // The connection breaks and the converter refuses the first attempt: no box, a growing pause.
        h.line.SetTcpRefused(10061);
        h.line.DropTcpConnections(10054);
        WaitIdle(form);
        QVERIFY(!form.Keitiklis->IsOpen());
        QVERIFY(h.messages.isEmpty());
        QVERIFY(form.Keitiklis->Supervisor()->ReconnectTimer()->isActive());
        QCOMPARE(form.Keitiklis->Supervisor()->ReconnectTimer()->interval(), 1000);
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Atjungti"));
        QVERIFY2(form.LbRysys->FullText().contains(QStringLiteral("jungiamasi iš naujo")),
                 qPrintable(form.LbRysys->FullText()));
        Fire(form, form.Keitiklis->Supervisor()->ReconnectTimer());
        QTRY_VERIFY_WITH_TIMEOUT(form.Keitiklis->Supervisor()->ReconnectTimer()->isActive(), 2000);
        QCOMPARE(form.Keitiklis->Supervisor()->ReconnectTimer()->interval(), 2000);
        QVERIFY(h.messages.isEmpty());

        // It listens again: connected, and the configuration read anew.
        h.line.SetTcpRefused(0);
        h.line.ClearLog();
        Fire(form, form.Keitiklis->Supervisor()->ReconnectTimer());
        QTRY_VERIFY_WITH_TIMEOUT(form.Keitiklis->IsOpen(), 2000);
        WaitIdle(form);
        QVERIFY(!h.Requests().isEmpty());
        QCOMPARE(h.Requests().first(), Read(RegFloatIsdestymas, 1, 7));
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Atjungti"));
        QVERIFY(form.ConnectInd->Lit());
        QVERIFY(h.messages.isEmpty());

        // "Atjungti" ends it: a connection the operator closed is not made again.
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QVERIFY(!form.Keitiklis->IsOpen());
        QVERIFY(!form.Keitiklis->Supervisor()->ReconnectTimer()->isActive());
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Sujungti"));
    }

    void firstTcpConnectionThatFailsIsNotRetried()
    {
        WindowHarness h;
        h.line.SetTcpRefused(10061);
        TForm1 &form = h.StartShown(TcpConfig);
        QTest::mouseClick(form.ConnectBt, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!h.messages.isEmpty(), 2000);
        QVERIFY(h.messages.first().text.startsWith(QStringLiteral("Negalimas sujungimas su ")));
        QVERIFY(!form.Keitiklis->Supervisor()->ReconnectTimer()->isActive());
        QCOMPARE(form.ConnectBt->text(), QStringLiteral("Sujungti"));
    }
};

QTEST_MAIN(LinkRecoveryTest)
#include "link_recovery_test.moc"
