// Opening, closing and losing the link, and the events the window hears about it.

#include "link/support/scripted_component.h"

#include <QtTest>

// Private inheritance supplies mb, line and rec, which init rebuilds before each test.
class LinkStateTest : public QObject, private ScriptedComponent {
    Q_OBJECT

private:
    // Each tag becomes a one-register read at address 10, handed over in list order.
    void HandOver(std::initializer_list<uint32_t> tags)
    {
        for (uint32_t tag : tags) {
            MODBUS_STACK r = rec.Read(tag, 10, 1);
            mb->Exchange(r);
        }
    }

private slots:
    void init() { Rebuild(); }

    void cleanup() { mb.reset(); }

    // The component's properties as a new one has them (the converter object makes one and sets
    // what its link needs).
    void designProperties()
    {
        // A default-constructed component, attached to nothing, so only its property values are
        // checked.
        const TFastModbus fresh;
        QCOMPARE(fresh.ComPort, pnCOM2);
        QCOMPARE(fresh.FullDuplex, true);
        QCOMPARE(fresh.ASCIIMode, mdZEVURO);
        QCOMPARE(fresh.TimeOutValue, LinkTimeouts::Design);
        QCOMPARE(fresh.TCP_Portas, uint16_t(0));
        QVERIFY(!fresh.ClientIP.isEmpty());
    }

    void settingsTakeEffectAtTheNextConnect()
    {
        // One device path per COM index; pnCOM3 picks the third, "/dev/three".
        mb->SetSerialDevices({"/dev/one", "/dev/two", "/dev/three", "/dev/four"});
        mb->SetSerialLine(19200, SerialParity::Even);
        mb->SetModbusType(mtRTU);
        mb->SetComPort(pnCOM3);
        QCOMPARE(mb->ComPort, pnCOM3);
        QVERIFY(mb->Connect());
        QCOMPARE(line.opened.size(), 1);
        LinkParams p = line.opened.last();
        QCOMPARE(p.type, mtRTU);
        QCOMPARE(p.comIndex, 2);
        QCOMPARE(p.serialDevice, QStringLiteral("/dev/three"));
        QCOMPARE(p.baudRate, 19200);
        QCOMPARE(p.parity, SerialParity::Even);

        // Setting the link properties alone opens nothing: opened stays at 1 until Connect.
        mb->SetModbusType(mtTCPIP);
        mb->SetIP("10.1.2.3");
        mb->SetTCPPort(1502);
        QCOMPARE(mb->ClientIP, QStringLiteral("10.1.2.3"));
        QCOMPARE(line.opened.size(), 1);
        QVERIFY(mb->Connected());   // still the RTU link until the next Connect
        QVERIFY(mb->Connect());
        p = line.opened.last();
        QCOMPARE(p.type, mtTCPIP);
        QCOMPARE(p.host, QStringLiteral("10.1.2.3"));
        QCOMPARE(p.port, uint16_t(1502));
        // Only the TCP open produced an event; the RTU open above added nothing to the log.
        QTRY_COMPARE(rec.log, QStringList{"connected"});
    }

    void rtuOpenFailureIsRemembered()
    {
        // The next RTU open fails for this reason.
        line.openFailure = OpenFailure::Busy;
        QVERIFY(!mb->Connect());
        QVERIFY(!mb->Connected());
        QCOMPARE(mb->LastOpenFailure(), OpenFailure::Busy);
        QVERIFY(!mb->LastOpenError().isEmpty());
        // A request handed over with no open link ends in noreply alone, with no timeout event
        // before it.
        HandOver({1});
        QTRY_COMPARE(rec.log, QStringList{"noreply 1"});

        line.openFailure = OpenFailure::None;
        QVERIFY(mb->Connect());
        QVERIFY(mb->Connected());
        QCOMPARE(mb->LastOpenFailure(), OpenFailure::None);
    }

    void tcpAttemptEndsInExactlyOneEvent_data()
    {
        QTest::addColumn<int>("refusal");          // 0: the transport connects
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("connected");

        QTest::newRow("connects") << 0 << QStringList{"connected"} << true;
        QTest::newRow("refused") << 10061 << QStringList{"tcp error 10061"} << false;
        // -1 neither connects nor refuses, so the component's own connect wait ends the attempt as
        // 10060; the 8000 ms wait allows for it.
        QTest::newRow("never answers") << -1 << QStringList{"tcp error 10060"} << false;
    }

    void tcpAttemptEndsInExactlyOneEvent()
    {
        QFETCH(int, refusal);
        QFETCH(QStringList, expected);
        QFETCH(bool, connected);

        // With automatic connect off, the test decides when and how the transport's attempt ends.
        line.tcpAutoConnect = false;
        mb->SetModbusType(mtTCPIP);
        QVERIFY(mb->Connect());
        QVERIFY(!mb->Connected());
        if (refusal == 0)
            line.Connect();
        else if (refusal > 0)
            line.Refuse(refusal);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log, expected, 8000);
        QCOMPARE(mb->Connected(), connected);
        // Whatever the transport says afterwards, the attempt has had its event.
        line.Connect();
        if (!connected)
            line.Refuse(10061);
        QTest::qWait(30);
        QCOMPARE(rec.log, expected);
    }

    void brokenLinkEndsPendingRequestsThenTellsWhy_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("event");

        QTest::newRow("tcp connection breaks") << true << "tcp error 10054";
        QTest::newRow("serial adapter unplugged") << false << "lost";
    }

    void brokenLinkEndsPendingRequestsThenTellsWhy()
    {
        QFETCH(bool, tcp);
        QFETCH(QString, event);

        mb->SetModbusType(tcp ? mtTCPIP : mtRTU);
        QVERIFY(mb->Connect());
        QTRY_VERIFY(mb->Connected());
        rec.log.clear();
        // Only the first request goes out; the second waits behind it.
        HandOver({1, 2});
        QTRY_COMPARE(line.sent.size(), 1);
        if (tcp)
            line.Refuse(10054);
        else
            line.Lose("gone");
        QVERIFY(!mb->Connected());
        // Both pending requests end before the event that tells why the link broke.
        QTRY_COMPARE(rec.log, (QStringList{"noreply 1", "noreply 2", event}));
        QCOMPARE(mb->PendingCount(), 0);
    }

    void disconnectWhileConnectingIsSilent()
    {
        line.tcpAutoConnect = false;
        mb->SetModbusType(mtTCPIP);
        QVERIFY(mb->Connect());
        line.Connect();             // reported, but not yet delivered ...
        mb->Disconnect();           // ... when the operator gives up
        QTest::qWait(30);
        // The connect reported before Disconnect never reaches the log.
        QVERIFY(rec.log.isEmpty());
        QVERIFY(!mb->Connected());
    }
};

QTEST_GUILESS_MAIN(LinkStateTest)
#include "link_state_test.moc"
