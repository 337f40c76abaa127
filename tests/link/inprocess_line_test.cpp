// The in-process line the window tests stand on, driven through the component as the window
// drives it, and a converter that falls silent under a running poll.

#include "link/fast_modbus.h"
#include "support/inprocess_transport.h"
#include "support/register_map_backend.h"
#include "link/support/recorder.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <functional>

using Arrange = std::function<void(InProcessLine &)>;
// Registering the functor type lets QFETCH carry each row's setup lambda as a data column.
Q_DECLARE_METATYPE(Arrange)

class InProcessLineTest : public QObject {
    Q_OBJECT

private:
    // The register map the line answers from; init refills it so every test starts with registers
    // 10 to 12 and 20 set.
    RegisterMapBackend backend;
    // cleanup resets mb before line, because the transport factory mb was given holds line's raw
    // pointer.
    std::unique_ptr<InProcessLine> line;
    Recorder rec;
    std::unique_ptr<TFastModbus> mb;

    // Results do not come back from here; they reach the recorder's log as events.
    void HandOver(const MODBUS_STACK &r) { mb->Exchange(r); }

private slots:
    void init()
    {
        backend.Clear();
        // A read of three from address 10 yields the bytes 01 02 03 04 05 06 checked in the
        // answered row; register 20 holds 222, which is 0x00DE.
        backend.SetRegisters(10, {0x0102, 0x0304, 0x0506});
        backend.SetRegister(20, 222);
        line = std::make_unique<InProcessLine>(&backend);
        // A fresh recorder per test keeps log and replyData from carrying over.
        rec = Recorder();
        mb = std::make_unique<TFastModbus>();
        mb->SetTransportFactory(InProcessTransport::Factory(line.get()));
        // The deadline waits below, at least 350 ms, rest on this 100 ms time-out.
        mb->SetTimeOut(100);
        rec.Attach(*mb);
    }

    void cleanup()
    {
        mb.reset();
        line.reset();
    }

    // Each row gives a setup applied to the line before one read of three registers at address 10
    // from unit 254, the outcome the line logs, and the events the recorder must see.
    void behaviours_data()
    {
        QTest::addColumn<Arrange>("arrange");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("answered") << Arrange([](InProcessLine &) {}) << "answered"
                                  << QStringList{"received 1", "reply 1"};
        // Exception 6 on function 3 at address 10 is reported as "error 6 3 10".
        QTest::newRow("rejected") << Arrange([](InProcessLine &l) { l.RejectNext(6); }) << "exception 6"
                                  << QStringList{"received 1", "error 6 3 10"};
        // With the map emptied, the same read is refused with exception 2.
        QTest::newRow("backend refuses") << Arrange([](InProcessLine &l) {
            static_cast<RegisterMapBackend *>(l.Backend())->Clear();
        }) << "exception 2" << QStringList{"received 1", "error 2 3 10"};
        QTest::newRow("silenced once") << Arrange([](InProcessLine &l) { l.SilenceNext(); }) << "silent"
                                       << QStringList{"timeout 1", "noreply 1"};
        QTest::newRow("silent line") << Arrange([](InProcessLine &l) { l.SetSilent(true); }) << "silent"
                                     << QStringList{"timeout 1", "noreply 1"};
        // A shortened reply ends the request with only noreply, without a timeout or received
        // event.
        QTest::newRow("shortened") << Arrange([](InProcessLine &l) { l.ShortenNext(); }) << "short"
                                   << QStringList{"noreply 1"};
        // Without a backend the line behaves as silent.
        QTest::newRow("no backend") << Arrange([](InProcessLine &l) { l.SetBackend(nullptr); }) << "silent"
                                    << QStringList{"timeout 1", "noreply 1"};
    }

    void behaviours()
    {
        QFETCH(Arrange, arrange);
        QFETCH(QString, outcome);
        QFETCH(QStringList, expected);

        arrange(*line);
        // pnCOM3 is logged as link index 2.
        mb->SetComPort(pnCOM3);
        QVERIFY(mb->Connect());
        // The RequestRecord below reads {unit 254, function 3, address 10, count 3, no data}.
        HandOver(rec.Read(1, 10, 3, 254));
        // Events may arrive after Exchange returns, so the comparison is retried while the event
        // loop runs.
        QTRY_COMPARE(rec.log, expected);
        // Exactly one request reaches the line per row, the silent rows included.
        QCOMPARE(line->Log().size(), 1);
        const LoggedRequest &logged = line->Log().first();
        QCOMPARE(logged.outcome, outcome);
        QCOMPARE(logged.link.comIndex, 2);
        QCOMPARE(logged.request, (RequestRecord{254, 3, 10, 3, {}}));
        // Only the answered row carries register data: 0x0102, 0x0304, 0x0506 as big-endian bytes.
        if (outcome == "answered")
            QCOMPARE(rec.replyData.first(), QByteArray::fromHex("010203040506"));
    }

    void writesReachTheBackendAndTheLog()
    {
        QVERIFY(mb->Connect());
        // Two registers from address 10; the line records them as function 16, count 2, values
        // big-endian.
        HandOver(rec.Write(1, 10, {0xBEEF, 0x0042}));
        QTRY_COMPARE(rec.log, (QStringList{"received 1", "reply 1"}));
        QCOMPARE(backend.Register(10), uint16_t(0xBEEF));
        QCOMPARE(backend.Register(11), uint16_t(0x0042));
        QCOMPARE(line->Requests(), (QList<RequestRecord>{{1, 16, 10, 2, QByteArray::fromHex("beef0042")}}));
    }

    void silenceWithoutImmediateTimeoutWaitsForTheDeadline()
    {
        // With the line silent and no immediate time-out, only the component's own deadline can
        // end the request.
        line->SetSilent(true);
        line->SetImmediateTimeout(false);
        QVERIFY(mb->Connect());
        QElapsedTimer clock;
        clock.start();
        HandOver(rec.Read(1, 10, 1));
        QTRY_COMPARE(rec.log, (QStringList{"timeout 1", "noreply 1"}));
        // 350 rather than 400 leaves slack for timer granularity.
        QVERIFY2(clock.elapsed() >= 350, qPrintable(QString::number(clock.elapsed())));
    }

    void lateAnswerOfAnAbortedRequestIsDropped()
    {
        // Request 1 is answered only after the component gave up on it, while request 2 is on
        // the line; request 2 must get its own answer.
        line->SetLatencyMs(500);
        QVERIFY(mb->Connect());
        HandOver(rec.Read(1, 10, 1));
        QTRY_COMPARE(rec.log, (QStringList{"timeout 1", "noreply 1"}));
        // Request 2 goes out after request 1 was given up, so request 1's answer, due 500 ms after
        // it was sent, can land while request 2 still waits 250 ms for its own.
        line->SetLatencyMs(250);
        HandOver(rec.Read(2, 20, 1));
        QTRY_COMPARE(rec.Count("reply"), 1);
        // 0x00DE is register 20's 222, which tells it apart from register 10's 0x0102 that request
        // 1 asked for.
        QCOMPARE(rec.replyData.first(), QByteArray::fromHex("00de"));
        // mid(2) skips request 1's two events; nothing about tag 1 may follow them.
        QCOMPARE(rec.log.mid(2), (QStringList{"received 2", "reply 2"}));
    }

    void latencyDelaysTheAnswer()
    {
        line->SetLatencyMs(60);
        QVERIFY(mb->Connect());
        QElapsedTimer clock;
        clock.start();
        HandOver(rec.Read(1, 10, 1));
        QTRY_COMPARE(rec.Count("reply"), 1);
        // 55 rather than 60 allows for timer granularity.
        QVERIFY2(clock.elapsed() >= 55, qPrintable(QString::number(clock.elapsed())));
    }

    void portsAndConnections()
    {
        // Port index 1 is COM2, the port the next Connect asks for.
        line->SetPortFails(1, OpenFailure::PermissionDenied);
        mb->SetComPort(pnCOM2);
        QVERIFY(!mb->Connect());
        QCOMPARE(mb->LastOpenFailure(), OpenFailure::PermissionDenied);
        // The error text names the port that failed.
        QVERIFY(mb->LastOpenError().contains("COM2"));
        mb->SetComPort(pnCOM1);
        QVERIFY(mb->Connect());
        // COM2 now opens; OpenCount is 2 because the refused attempt is not counted.
        line->SetPortWorks(1);
        mb->SetComPort(pnCOM2);
        QVERIFY(mb->Connect());
        QCOMPARE(line->OpenCount(), 2);

        mb->SetModbusType(mtTCPIP);
        // On TCP, Connect returns true at once and the refusal arrives later as an event, hence
        // the empty log right after.
        line->SetTcpRefused(10061);
        QVERIFY(mb->Connect());
        QVERIFY(rec.log.isEmpty());
        QTRY_COMPARE(rec.log, QStringList{"tcp error 10061"});
        line->SetTcpRefused(0);
        QVERIFY(mb->Connect());
        // The log then holds the earlier "tcp error 10061" and the new "connected".
        QTRY_COMPARE(rec.log.size(), 2);
        QCOMPARE(rec.log.last(), QStringLiteral("connected"));
        QVERIFY(mb->Connected());
        // The third successful open is the TCP connection; the refused one is not counted.
        QCOMPARE(line->OpenCount(), 3);
    }

    void silentConverterUnderAPollingTimer()
    {
        // The window's 2-second poll, scaled down: a tick every 150 ms hands over three reads;
        // the time-out is 100 ms (the deadline 400 ms, since nothing reports the silence).
        line->SetSilent(true);
        line->SetImmediateTimeout(false);
        QVERIFY(mb->Connect());
        constexpr int Tick = 150;
        int tick = 0;
        // The most requests pending once a time-out has been seen shows whether the queue grows
        // while the converter is silent.
        int maxPendingAfterTimeout = 0;
        QTimer poll;
        poll.setInterval(Tick);
        connect(&poll, &QTimer::timeout, this, [&] {
            ++tick;
            for (int k = 0; k < 3; ++k)
                HandOver(rec.Read(uint32_t(tick * 10 + k), 20, 1));
            if (rec.Count("timeout") > 0)
                maxPendingAfterTimeout = std::max(maxPendingAfterTimeout, mb->PendingCount());
        });
        poll.start();
        QTest::qWait(2000);
        // Two seconds against a 400 ms deadline leaves room for at least two time-outs.
        QVERIFY(rec.Count("timeout") >= 2);
        // The probe on the line and this tick's three, which end on the next turn of the loop.
        QVERIFY2(maxPendingAfterTimeout <= 4, qPrintable(QString::number(maxPendingAfterTimeout)));
        QVERIFY(mb->ConverterSilent());
        const int sentWhileSilent = line->Log().size();
        // At most about one request per 400 ms deadline goes out while silent: 2000/400 = 5, plus
        // 2 slack, against roughly 13 ticks of three reads handed over.
        QVERIFY2(sentWhileSilent <= 2000 / 400 + 2, qPrintable(QString::number(sentWhileSilent)));

        // It answers again.
        const int recoveryTick = tick;
        line->SetSilent(false);
        QElapsedTimer clock;
        clock.start();
        // True once any tick after recovery has all three of its reads answered.
        auto fullTickAnswered = [&] {
            for (int t = recoveryTick + 1; t <= tick; ++t) {
                const auto &log = rec.log;
                if (log.contains(QStringLiteral("reply %1").arg(t * 10))
                    && log.contains(QStringLiteral("reply %1").arg(t * 10 + 1))
                    && log.contains(QStringLiteral("reply %1").arg(t * 10 + 2)))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(fullTickAnswered(), 3000);
        // One deadline for the probe on the line, a tick for the next probe, a tick for the
        // first full poll, and some slack for a busy machine.
        QVERIFY2(clock.elapsed() <= 400 + 2 * Tick + 250, qPrintable(QString::number(clock.elapsed())));
        poll.stop();

        // No burst: nothing handed over before the converter came back went out afterwards,
        // except at most the one probe.
        int staleAnswered = 0;
        for (const QString &entry : rec.log) {
            // mid(6) drops "reply "; the tag over 10 is the tick, so "reply 41" belongs to tick 4.
            if (entry.startsWith("reply ") && entry.mid(6).toInt() / 10 <= recoveryTick)
                ++staleAnswered;
        }
        QVERIFY2(staleAnswered <= 1, qPrintable(rec.log.join(", ")));
        QVERIFY(!mb->ConverterSilent());
    }
};

// A QCoreApplication suffices: the timers and transports need an event loop but no widgets.
QTEST_GUILESS_MAIN(InProcessLineTest)
#include "inprocess_line_test.moc"
