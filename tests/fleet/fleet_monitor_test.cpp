// The fleet's turns against simulated converters run as programs: every converter read, one that
// stops answering turned within two periods while the others go on, one on a shared line never
// asked while another of its line is, and one lent to a window left alone. The periods pass on a
// clock the test moves; only the converters' own answers take real time.

#include "fleet/fleet_monitor.h"
#include "session/converter.h"
#include "sim/support/sim_process.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

namespace {

constexpr int Period = 60'000;

FleetMember TcpMember(const QString &name, quint16 port, int unit = 1)
{
    FleetMember m;
    m.name = name;
    m.link.link = LinkKind::Tcp;
    m.link.host = QStringLiteral("127.0.0.1");
    m.link.port = port;
    m.link.unit = unit;
    return m;
}

FleetMonitor::Options TestOptions()
{
    FleetMonitor::Options o;
    o.periodMs = Period;
    o.replyTimeoutMs = 400;
    return o;
}

// The fleet's clock moved on by one period; the turns due then begin.
void NextPeriod(FleetMonitor &fleet, qint64 &mono)
{
    mono += Period;
    fleet.TurnTimer()->start(0);
}

bool Heard(LinkState s)
{
    return s == LinkState::Answering || s == LinkState::Slow;
}

} // namespace

class FleetMonitorTest : public QObject {
    Q_OBJECT
private slots:
    void everyConverterReadAndASilentOneTurnedWithinTwoPeriods()
    {
        SimProcess many;
        QVERIFY(many.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                            QStringLiteral("20"), QStringLiteral("--factory-number"), QStringLiteral("5000"),
                            QStringLiteral("--meters"), QStringLiteral("3")},
                           20));
        const QList<quint16> ports = many.FleetPorts();
        QCOMPARE(ports.size(), 20);
        auto separate = std::make_unique<SimProcess>();
        QVERIFY(separate->Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--factory-number"),
                                 QStringLiteral("9999"), QStringLiteral("--meters"), QStringLiteral("2")}));
        const quint16 separatePort = separate->TcpPort();

        QList<FleetMember> members;
        for (int i = 0; i < ports.size(); ++i)
            members << TcpMember(QStringLiteral("k%1").arg(i + 1), ports[i]);
        members << TcpMember(QStringLiteral("atskiras"), separatePort);
        const int lone = int(members.size()) - 1;

        FleetMonitor fleet(members, TestOptions());
        qint64 mono = 0;
        fleet.SetMonotonicClock([&mono] { return mono; });
        QSignalSpy firstRound(&fleet, &FleetMonitor::FirstRoundDone);
        fleet.Start();
        QTRY_COMPARE_WITH_TIMEOUT(firstRound.count(), 1, 30000);
        QSet<uint32_t> numbers;
        for (int i = 0; i < fleet.Count(); ++i) {
            const FleetRow &row = fleet.Row(i);
            QVERIFY2(row.factoryNumber.has_value(), qPrintable(row.name));
            QVERIFY2(Heard(row.state), qPrintable(row.name));
            QVERIFY(row.configurationRead);
            QVERIFY(!row.firmware.isEmpty());
            QVERIFY(row.clockOffsetSeconds.has_value());
            numbers << *row.factoryNumber;
        }
        QCOMPARE(numbers.size(), 21);
        QCOMPARE(*fleet.Row(lone).factoryNumber, 9999u);
        QCOMPARE(fleet.Row(lone).meters, 2);
        // At most the allowed number of TCP converters were read at once, and each once.
        QCOMPARE(fleet.TurnsBegun(), quint64(21));
        QTRY_COMPARE_WITH_TIMEOUT(fleet.Reading(), 0, 10000);
        QVERIFY(fleet.Row(0).metersRead >= 0 && fleet.Row(0).metersRead <= 3);   // a block may hold no values yet
        // Each keeps its connection between turns, and none is watched while nothing is asked:
        // the event loop looks at no idle link.
        int watched = 0;
        for (int i = 0; i < fleet.Count(); ++i) {
            QVERIFY2(fleet.ConverterAt(i)->IsOpen(), qPrintable(fleet.Row(i).name));
            for (QSocketNotifier *n : fleet.ConverterAt(i)->findChildren<QSocketNotifier *>())
                watched += n->type() == QSocketNotifier::Read && n->isEnabled() ? 1 : 0;
        }
        QCOMPARE(watched, 0);

        // Nothing is asked before the period is over: the turn timer waits for the next one.
        QCoreApplication::processEvents();
        QCOMPARE(fleet.TurnsBegun(), quint64(21));
        QVERIFY(fleet.TurnTimer()->isActive());
        QVERIFY(fleet.TurnTimer()->remainingTime() > Period / 2);

        // The separate converter goes away; within two periods its row says so, and the others
        // were read again meanwhile.
        const qint64 answeredBefore = fleet.Row(0).lastAnswerMs;
        QCOMPARE(separate->Stop(), 0);
        separate.reset();
        for (int period = 0; period < 2 && Heard(fleet.Row(lone).state); ++period) {
            NextPeriod(fleet, mono);
            QTRY_VERIFY_WITH_TIMEOUT(fleet.TurnsBegun(lone) == quint64(2 + period), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(fleet.Reading(), 0, 10000);
        }
        QVERIFY2(!Heard(fleet.Row(lone).state), "the silent converter still shows as answering");
        QVERIFY(fleet.Row(lone).sinceMs > 0);
        QCOMPARE(*fleet.Row(lone).factoryNumber, 9999u);   // what was known of it stays
        for (int i = 0; i < lone; ++i) {
            QVERIFY2(Heard(fleet.Row(i).state), qPrintable(fleet.Row(i).name));
            QVERIFY(fleet.TurnsBegun(i) >= 2);
        }
        QVERIFY(fleet.Row(0).lastAnswerMs >= answeredBefore);

        // Started again on its port: its row comes back, read anew.
        SimProcess again;
        QVERIFY(again.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(separatePort),
                             QStringLiteral("--factory-number"), QStringLiteral("9998"), QStringLiteral("--meters"),
                             QStringLiteral("4")}));
        NextPeriod(fleet, mono);
        QTRY_VERIFY_WITH_TIMEOUT(Heard(fleet.Row(lone).state), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(fleet.Reading(), 0, 10000);
        QCOMPARE(*fleet.Row(lone).factoryNumber, 9998u);
        QCOMPARE(fleet.Row(lone).meters, 4);
        fleet.Stop();
    }

    // More converters due than TCP places: never more read at once than allowed, the ones kept
    // waiting begin as places free up, in inventory order, and each is read once a period.
    void theTcpLimitHoldsAndTheWaitingFollowInOrder()
    {
        SimProcess many;
        QVERIFY(many.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                            QStringLiteral("12"), QStringLiteral("--meters"), QStringLiteral("1")},
                           12));
        const QList<quint16> ports = many.FleetPorts();
        QCOMPARE(ports.size(), 12);
        QList<FleetMember> members;
        for (int i = 0; i < ports.size(); ++i)
            members << TcpMember(QStringLiteral("k%1").arg(i + 1), ports[i]);
        FleetMonitor::Options options = TestOptions();
        options.tcpAtOnce = 3;
        FleetMonitor fleet(members, options);
        qint64 mono = 0;
        fleet.SetMonotonicClock([&mono] { return mono; });
        int most = 0;
        QList<int> order;
        std::vector<quint64> seen(size_t(fleet.Count()), 0);
        auto look = [&] {
            most = std::max(most, fleet.Reading());
            for (int i = 0; i < fleet.Count(); ++i) {
                if (fleet.TurnsBegun(i) != seen[size_t(i)]) {
                    seen[size_t(i)] = fleet.TurnsBegun(i);
                    order << i;
                }
            }
        };
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, look);
        watcher.start(0);
        QSignalSpy firstRound(&fleet, &FleetMonitor::FirstRoundDone);
        fleet.Start();
        QTRY_COMPARE_WITH_TIMEOUT(firstRound.count(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(fleet.Reading(), 0, 10000);
        NextPeriod(fleet, mono);
        QTRY_COMPARE_WITH_TIMEOUT(fleet.TurnsBegun(), quint64(24), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(fleet.Reading(), 0, 10000);
        look();
        watcher.stop();
        QVERIFY2(most <= 3, qPrintable(QStringLiteral("%1 read at once").arg(most)));
        QCOMPARE(most, 3);
        QList<int> expected;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < fleet.Count(); ++i)
                expected << i;
        }
        QCOMPARE(order, expected);
        for (int i = 0; i < fleet.Count(); ++i)
            QVERIFY2(Heard(fleet.Row(i).state), qPrintable(fleet.Row(i).name));
        fleet.Stop();
    }

    // Two converters behind one gateway (one host and port, two unit ids): never read at once.
    void oneAtATimeOnASharedLine()
    {
        SimProcess gateway;
        QVERIFY(gateway.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--any-unit"),
                               QStringLiteral("--meters"), QStringLiteral("2")}));
        SimProcess own;
        QVERIFY(own.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}));
        const QList<FleetMember> members{TcpMember(QStringLiteral("a"), gateway.TcpPort(), 3),
                                         TcpMember(QStringLiteral("b"), gateway.TcpPort(), 4),
                                         TcpMember(QStringLiteral("c"), own.TcpPort())};
        FleetMonitor fleet(members, TestOptions());
        qint64 mono = 0;
        fleet.SetMonotonicClock([&mono] { return mono; });
        QCOMPARE(fleet.LineKey(0), fleet.LineKey(1));
        QVERIFY(fleet.LineKey(0) != fleet.LineKey(2));
        bool together = false;
        bool cWithA = false;
        auto look = [&] {
            together = together || (fleet.Turning(0) && fleet.Turning(1));
            cWithA = cWithA || (fleet.Turning(2) && (fleet.Turning(0) || fleet.Turning(1)));
        };
        connect(&fleet, &FleetMonitor::RowChanged, this, look);
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, look);
        watcher.start(1);
        QSignalSpy firstRound(&fleet, &FleetMonitor::FirstRoundDone);
        fleet.Start();
        QTRY_COMPARE_WITH_TIMEOUT(firstRound.count(), 1, 20000);
        NextPeriod(fleet, mono);
        QTRY_VERIFY_WITH_TIMEOUT(fleet.TurnsBegun(0) == 2 && fleet.TurnsBegun(1) == 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(fleet.Reading(), 0, 10000);
        QVERIFY2(!together, "two converters of one gateway were read at the same time");
        QVERIFY2(cWithA, "a converter of a line of its own waited for another line");
        for (int i = 0; i < 3; ++i)
            QVERIFY(Heard(fleet.Row(i).state));
        fleet.Stop();
    }

    // A converter lent to a window of its own is asked nothing by the fleet; returned, it is.
    void aLentConverterIsLeftAlone()
    {
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                           QStringLiteral("2")},
                          2));
        const QList<quint16> ports = sim.FleetPorts();
        FleetMonitor fleet({TcpMember(QStringLiteral("a"), ports[0]), TcpMember(QStringLiteral("b"), ports[1])},
                           TestOptions());
        qint64 mono = 0;
        fleet.SetMonotonicClock([&mono] { return mono; });
        QSignalSpy firstRound(&fleet, &FleetMonitor::FirstRoundDone);
        fleet.Start();
        QTRY_COMPARE_WITH_TIMEOUT(firstRound.count(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(fleet.Reading(), 0, 10000);
        fleet.Lend(0);
        Converter *lent = fleet.ConverterAt(0);
        const quint64 handed = lent->HandedOver();
        QVERIFY(lent->IsOpen());   // the window gets the link as it is, no second connection
        NextPeriod(fleet, mono);
        QTRY_COMPARE_WITH_TIMEOUT(fleet.TurnsBegun(1), quint64(2), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(fleet.Reading(), 0, 10000);
        QCOMPARE(fleet.TurnsBegun(0), quint64(1));
        QCOMPARE(lent->HandedOver(), handed);
        fleet.Return(0);
        QTRY_COMPARE_WITH_TIMEOUT(fleet.TurnsBegun(0), quint64(1), 1000);
        NextPeriod(fleet, mono);
        QTRY_COMPARE_WITH_TIMEOUT(fleet.TurnsBegun(0), quint64(2), 10000);
        fleet.Stop();
    }
};

QTEST_GUILESS_MAIN(FleetMonitorTest)
#include "fleet_monitor_test.moc"
