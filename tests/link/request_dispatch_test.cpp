// The component's queue and dispatch, over a scripted transport that answers when the test says.

#include "core/exception_text.h"
#include "support/register_map_backend.h"
#include "link/support/scripted_component.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <stdexcept>

namespace {

enum class Action { Answer, NoAnswer, Fail };

// Handlers that act on the component from inside a handler.
struct Reentrant {
    TFastModbus *mb = nullptr;
    Recorder *rec = nullptr;
    std::function<void()> onHandled = [] {};

    void NotedReply(uint32_t unused, MODBUS_BODY *body)
    {
        onHandled();
        rec->Reply(unused, body);
    }

    void NotedNoReply(uint32_t unused, MODBUS_BODY *body)
    {
        onHandled();
        rec->NoReply(unused, body);
    }

    void NotedError(uint32_t code, uint32_t function, uint32_t start)
    {
        onHandled();
        rec->Error(code, function, start);
    }

    void ChainReply(uint32_t unused, MODBUS_BODY *body)
    {
        rec->Reply(unused, body);
        if (body->Tag == 1) {
            // The window refills its one record and hands it over again from inside a handler.
            MODBUS_STACK r = rec->Read(100, 900, 1);
            mb->Exchange(r);
        }
    }

    void ReconnectReply(uint32_t unused, MODBUS_BODY *body)
    {
        rec->Reply(unused, body);
        mb->Disconnect();
        mb->Connect();
        MODBUS_STACK r = rec->Read(4, 40, 1);
        mb->Exchange(r);
    }

    void ThrowingReply(uint32_t unused, MODBUS_BODY *body)
    {
        rec->Reply(unused, body);
        throw std::runtime_error("Sugadintas atsakymas: ąčęėįšųūž");
    }
};

RegisterMapBackend *CountingBackend()
{
    static RegisterMapBackend backend;
    for (int reg = 0; reg < 2000; ++reg)
        backend.SetRegister(static_cast<uint16_t>(reg), static_cast<uint16_t>(reg * 3 + 1));
    return &backend;
}

} // namespace

Q_DECLARE_METATYPE(Action)

class RequestDispatchTest : public QObject, private ScriptedComponent {
    Q_OBJECT

private:
    void Open()
    {
        mb->SetModbusType(mtRTU);
        QVERIFY(mb->Connect());
    }

private slots:
    void init()
    {
        Rebuild();
        mb->SetTimeOut(100);
    }

    void cleanup() { mb.reset(); }

    void burstKeepsEachCopyAndGoesOutOneAtATime()
    {
        line.autoAnswer = CountingBackend();
        Open();
        MODBUS_STACK r = rec.Read(0, 0, 1);
        for (uint32_t i = 0; i < 250; ++i) {
            r.Tag = i;
            r.StartRegister = static_cast<uint16_t>(100 + 5 * i);
            r.RegisterCount = static_cast<uint8_t>(1 + i % 4);
            mb->Exchange(r);
        }
        QVERIFY2(rec.log.isEmpty(), "no handler may run inside Exchange");
        QCOMPARE(mb->PendingCount(), 250);

        QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply"), 250, 20000);
        QCOMPARE(line.maxOutstanding, 1);
        QCOMPARE(mb->PendingCount(), 0);
        for (int i = 0; i < 250; ++i) {
            const MODBUS_BODY &body = rec.replyBodies.at(i);
            QCOMPARE(body.Tag, uint32_t(i));
            QCOMPARE(body.StartRegister, uint16_t(100 + 5 * i));
            QCOMPARE(body.RegisterCount, uint8_t(1 + i % 4));
            const RequestRecord sent = DecodeRequestPdu(line.sent.at(i).slave, line.sent.at(i).pdu);
            QCOMPARE(sent.start, body.StartRegister);
            QCOMPARE(sent.count, uint16_t(body.RegisterCount));
            QByteArray expected;
            for (int k = 0; k < body.RegisterCount; ++k) {
                const uint16_t v = static_cast<uint16_t>((body.StartRegister + k) * 3 + 1);
                expected.append(static_cast<char>(v >> 8)).append(static_cast<char>(v & 0xFF));
            }
            QCOMPARE(rec.replyData.at(i), expected);
        }
        QCOMPARE(rec.Count("received"), 250);
    }

    void endings_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("emptyOnError");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("expected");

        const QStringList replied{"received 1", "reply 1"};
        const QStringList noReply{"noreply 1"};
        QTest::newRow("read answered") << false << false << Action::Answer << Hex("030400010002") << replied;
        QTest::newRow("write answered") << true << false << Action::Answer << Hex("1001f40002") << replied;
        QTest::newRow("read rejected") << false << false << Action::Answer << Hex("8302")
                                       << QStringList{"received 1", "error 2 3 500"};
        QTest::newRow("write rejected") << true << false << Action::Answer << Hex("9004")
                                        << QStringList{"received 1", "error 4 16 500"};
        QTest::newRow("rejected, OnError empty") << true << true << Action::Answer << Hex("9004")
                                                 << QStringList{"received 1"};
        QTest::newRow("one register fewer") << false << false << Action::Answer << Hex("03020001") << noReply;
        QTest::newRow("byte count says 4, 2 came") << false << false << Action::Answer << Hex("03040001") << noReply;
        QTest::newRow("one register more") << false << false << Action::Answer << Hex("0306000100020003") << noReply;
        QTest::newRow("wrong function") << false << false << Action::Answer << Hex("040400010002") << noReply;
        QTest::newRow("exception of another function") << false << false << Action::Answer << Hex("8402") << noReply;
        QTest::newRow("write echo, other start") << true << false << Action::Answer << Hex("1001f50002") << noReply;
        QTest::newRow("write echo, other count") << true << false << Action::Answer << Hex("1001f40001") << noReply;
        QTest::newRow("empty reply") << false << false << Action::Answer << QByteArray() << noReply;
        QTest::newRow("no answer") << false << false << Action::NoAnswer << QByteArray()
                                   << QStringList{"timeout 1", "noreply 1"};
        QTest::newRow("unusable frame") << true << false << Action::Fail << QByteArray() << noReply;
    }

    void endings()
    {
        QFETCH(bool, write);
        QFETCH(bool, emptyOnError);
        QFETCH(Action, action);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, expected);

        Open();
        MODBUS_STACK r = write ? rec.Write(1, 500, {0x1234, 0x5678}) : rec.Read(1, 500, 2);
        if (emptyOnError) {
            r.OnError = NoErrorHandler;
        }
        mb->Exchange(r);
        QTRY_COMPARE(line.sent.size(), 1);
        QCOMPARE(line.sent.first().pdu, write ? Hex("1001f40002041234" "5678") : Hex("0301f40002"));
        switch (action) {
        case Action::Answer:
            line.Answer(answer);
            break;
        case Action::NoAnswer:
            line.NoAnswer();
            break;
        case Action::Fail:
            line.Fail();
            break;
        }
        QTRY_COMPARE(rec.log, expected);
        QTest::qWait(20);
        QCOMPARE(rec.log, expected);
        if (expected.contains("reply 1") && !write)
            QCOMPARE(rec.replyData.first(), Hex("00010002"));
    }

    void refusedRequests_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("goesOut");

        QTest::newRow("function 4") << 4 << 1 << false;
        QTest::newRow("read 0 registers") << 3 << 0 << false;
        QTest::newRow("read 125 registers") << 3 << 125 << true;
        QTest::newRow("read 126 registers") << 3 << 126 << false;
        QTest::newRow("write 0 registers") << 16 << 0 << false;
        QTest::newRow("write 123 registers") << 16 << 123 << true;
        QTest::newRow("write 124 registers") << 16 << 124 << false;
    }

    void refusedRequests()
    {
        QFETCH(int, function);
        QFETCH(int, count);
        QFETCH(bool, goesOut);

        Open();
        MODBUS_STACK r = rec.Read(1, 10, static_cast<uint8_t>(count));
        r.FunctionCode = static_cast<uint8_t>(function);
        if (!goesOut)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing a request"));
        mb->Exchange(r);
        if (goesOut) {
            QTRY_COMPARE(line.sent.size(), 1);
            const RequestRecord sent = DecodeRequestPdu(1, line.sent.first().pdu);
            QCOMPARE(sent.count, uint16_t(count));
            if (function == 16)
                QCOMPARE(sent.data.size(), 2 * count);
        } else {
            QTRY_COMPARE(rec.log, QStringList{"noreply 1"});
            QCOMPARE(line.sent.size(), 0);
        }
    }

    void closedOrConnectingLinkEndsPromptly()
    {
        MODBUS_STACK r = rec.Read(1, 10, 1);
        mb->Exchange(r);
        QVERIFY(rec.log.isEmpty());
        QTRY_COMPARE(rec.log, QStringList{"noreply 1"});

        // TCP, still connecting: the same, and no time-out notice.
        line.tcpAutoConnect = false;
        mb->SetModbusType(mtTCPIP);
        QVERIFY(mb->Connect());
        QVERIFY(!mb->Connected());
        r.Tag = 2;
        mb->Exchange(r);
        QTRY_COMPARE(rec.log, (QStringList{"noreply 1", "noreply 2"}));
        QCOMPARE(line.sent.size(), 0);
    }

    void disconnectEndsTheLineAndTheQueue()
    {
        Open();
        for (uint32_t tag = 1; tag <= 3; ++tag) {
            MODBUS_STACK r = rec.Read(tag, 10, 1);
            mb->Exchange(r);
        }
        QTRY_COMPARE(line.sent.size(), 1);
        mb->Disconnect();
        QVERIFY(!mb->Connected());
        QVERIFY(rec.log.isEmpty());
        QTRY_COMPARE(rec.log, (QStringList{"noreply 1", "noreply 2", "noreply 3"}));
        QCOMPARE(mb->PendingCount(), 0);
        mb->Disconnect();   // harmless when closed
        QTest::qWait(20);
        QCOMPARE(rec.log.size(), 3);
    }

    void handlerHandsOverBehindTheWaitingOnes()
    {
        line.autoAnswer = CountingBackend();
        Open();
        Reentrant chain{mb.get(), &rec, [] {}};
        for (uint32_t tag = 1; tag <= 3; ++tag) {
            MODBUS_STACK r = rec.Read(tag, static_cast<uint16_t>(10 * tag), 1);
            r.OnReply = ReplyHandler<&Reentrant::ChainReply>(&chain);
            mb->Exchange(r);
        }
        QTRY_COMPARE(rec.Count("reply"), 4);
        QCOMPARE(rec.log, (QStringList{"received 1", "reply 1", "received 2", "reply 2", "received 3",
                                       "reply 3", "received 100", "reply 100"}));
        QCOMPARE(line.maxOutstanding, 1);
    }

    void nextRequestGoesOutBeforeTheHandlerRuns_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("ending");

        QTest::newRow("answer") << Hex("03020004") << "reply 1";
        QTest::newRow("exception") << Hex("8304") << "error 4 3 10";
        QTest::newRow("unusable") << Hex("0302") << "noreply 1";
    }

    void nextRequestGoesOutBeforeTheHandlerRuns()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, ending);

        Open();
        // Every handler notes how many requests the line had been given when it ran.
        QList<qsizetype> sentWhenHandled;
        Reentrant chain{mb.get(), &rec, [] {}};
        chain.onHandled = [&] { sentWhenHandled << line.sent.size(); };
        for (uint32_t tag = 1; tag <= 3; ++tag) {
            MODBUS_STACK r = rec.Read(tag, static_cast<uint16_t>(10 * tag), 1);
            r.OnReply = ReplyHandler<&Reentrant::NotedReply>(&chain);
            r.OnNoReply = ReplyHandler<&Reentrant::NotedNoReply>(&chain);
            r.OnError = ErrorHandler<&Reentrant::NotedError>(&chain);
            mb->Exchange(r);
        }
        QTRY_COMPARE(line.sent.size(), 1);
        line.Answer(answer, 2);
        QCOMPARE(rec.log.value(rec.log.size() - 1), ending);
        line.Answer(Hex("03020005"), 2);
        QCOMPARE(rec.log.last(), QStringLiteral("reply 2"));
        // Each handler ran with the next request already on the line, one at a time.
        QCOMPARE(sentWhenHandled, (QList<qsizetype>{2, 3}));
        QCOMPARE(line.maxOutstanding, 1);

        // A time-out is different: on a line that answers well within the time-out the read goes
        // out once more at once; when that gets no answer either, the waiting requests end with it
        // and nothing goes out.
        line.NoAnswer();
        QCOMPARE(line.sent.size(), 4);
        QCOMPARE(line.sent.last().pdu, line.sent.at(2).pdu);
        line.NoAnswer();
        QTRY_COMPARE(rec.log.last(), QStringLiteral("noreply 3"));
        QCOMPARE(line.sent.size(), 4);
    }

    void handlerDisconnectsAndReconnects()
    {
        Open();
        Reentrant reconnect{mb.get(), &rec, [] {}};
        for (uint32_t tag = 1; tag <= 3; ++tag) {
            MODBUS_STACK r = rec.Read(tag, static_cast<uint16_t>(10 * tag), 1);
            if (tag == 1)
                r.OnReply = ReplyHandler<&Reentrant::ReconnectReply>(&reconnect);
            mb->Exchange(r);
        }
        QTRY_COMPARE(line.sent.size(), 1);
        line.Answer(Hex("03020004"));
        // Request 2 is on the line when the handler disconnects: it ends like the waiting one.
        QTRY_COMPARE(line.sent.size(), 3);
        QCOMPARE(DecodeRequestPdu(1, line.sent.at(1).pdu).start, uint16_t(20));
        QCOMPARE(DecodeRequestPdu(1, line.sent.at(2).pdu).start, uint16_t(40));
        line.Answer(Hex("03020007"));
        QTRY_COMPARE(rec.Count("reply"), 2);
        QCOMPARE(rec.log, (QStringList{"received 1", "reply 1", "noreply 2", "noreply 3", "received 4",
                                       "reply 4"}));
        QVERIFY(mb->Connected());
        QCOMPARE(mb->PendingCount(), 0);
    }

    void exceptionsAreReportedAndTheQueueGoesOn()
    {
        line.autoAnswer = CountingBackend();
        Open();
        Reentrant thrower{mb.get(), &rec, [] {}};
        MODBUS_STACK r = rec.Read(1, 10, 1);
        r.OnReply = ReplyHandler<&Reentrant::ThrowingReply>(&thrower);
        mb->Exchange(r);
        r = rec.Read(2, 20, 1);
        mb->Exchange(r);
        QTRY_COMPARE(rec.Count("reply"), 2);
        QCOMPARE(rec.log, (QStringList{"received 1", "reply 1", "exception Sugadintas atsakymas: ąčęėįšųūž", "received 2", "reply 2"}));

        // An event that throws does not keep the handler from running.
        mb->OnReceived = [](uint32_t, uint32_t) { throw 42; };
        r = rec.Read(3, 30, 1);
        mb->Exchange(r);
        QTRY_COMPARE(rec.Count("reply"), 3);
        QCOMPARE(rec.log.mid(5), (QStringList{"exception " + UnknownExceptionText(), "reply 3"}));
    }

    void ownDeadlineAbortsASilentTransport()
    {
        Open();
        QElapsedTimer clock;
        clock.start();
        MODBUS_STACK r = rec.Read(1, 10, 1);
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log, (QStringList{"timeout 1", "noreply 1"}), 3000);
        QVERIFY2(clock.elapsed() >= 350, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(line.aborts, 1);
        QVERIFY(mb->ConverterSilent());
        // An answer that turns up after all is not taken.
        line.Answer(Hex("03020004"));
        QTest::qWait(20);
        QCOMPARE(rec.log.size(), 2);
    }

    // At rest an answered link wakes nothing: a poll every few seconds must not bring a wake-up
    // of its own deadline besides its reply.
    void answeredLinkRestsWithoutTimers()
    {
        line.autoAnswer = CountingBackend();
        Open();
        for (uint32_t tag = 1; tag <= 3; ++tag) {
            MODBUS_STACK r = rec.Read(tag, 10 * tag, 1);
            mb->Exchange(r);
        }
        QTRY_COMPARE_WITH_TIMEOUT(rec.Count("reply"), 3, 3000);
        struct TimerCounter : QObject {
            int timers = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Timer)
                    ++timers;
                return false;
            }
        } counter;
        QCoreApplication::instance()->installEventFilter(&counter);
        // Past the deadline of the last request (its time-out and the margin).
        QTest::qWait(600);
        QCoreApplication::instance()->removeEventFilter(&counter);
        QCOMPARE(counter.timers, 0);
        // And the next request still has its deadline.
        line.autoAnswer = nullptr;
        MODBUS_STACK r = rec.Read(9, 90, 1);
        mb->Exchange(r);
        QTRY_COMPARE_WITH_TIMEOUT(rec.log.mid(rec.log.size() - 2), (QStringList{"timeout 9", "noreply 9"}), 3000);
    }

    void silentConverterSendsOneProbe()
    {
        Open();
        for (uint32_t tag = 1; tag <= 3; ++tag) {
            MODBUS_STACK r = rec.Read(tag, 10, 1);
            mb->Exchange(r);
        }
        QTRY_COMPARE(line.sent.size(), 1);
        line.NoAnswer();
        QTRY_COMPARE(rec.log, (QStringList{"timeout 1", "noreply 1", "noreply 2", "noreply 3"}));
        QVERIFY(mb->ConverterSilent());

        // The first request handed over goes out alone; the others end at once.
        for (uint32_t tag = 4; tag <= 6; ++tag) {
            MODBUS_STACK r = rec.Read(tag, 10, 1);
            mb->Exchange(r);
        }
        QTRY_COMPARE(rec.log.mid(4), (QStringList{"noreply 5", "noreply 6"}));
        QCOMPARE(line.sent.size(), 2);
        QCOMPARE(mb->PendingCount(), 1);

        // A probe that gets no answer makes room for the next probe.
        line.NoAnswer();
        QTRY_COMPARE(rec.log.mid(6), (QStringList{"timeout 4", "noreply 4"}));
        MODBUS_STACK r = rec.Read(7, 10, 1);
        mb->Exchange(r);
        QTRY_COMPARE(line.sent.size(), 3);

        // The first answer ends silent mode.
        line.Answer(Hex("8302"));
        QTRY_COMPARE(rec.log.mid(8), (QStringList{"received 7", "error 2 3 10"}));
        QVERIFY(!mb->ConverterSilent());
        for (uint32_t tag = 8; tag <= 9; ++tag) {
            MODBUS_STACK again = rec.Read(tag, 10, 1);
            mb->Exchange(again);
        }
        QCOMPARE(mb->PendingCount(), 2);
        QTRY_COMPARE(line.sent.size(), 4);
        line.Answer(Hex("03020001"));
        QTRY_COMPARE(line.sent.size(), 5);
        line.Answer(Hex("03020001"));
        QTRY_COMPARE(rec.log.mid(10), (QStringList{"received 8", "reply 8", "received 9", "reply 9"}));
    }

    void queueIsBounded()
    {
        Open();
        const uint32_t limit = TFastModbus::MaxWaiting;
        for (uint32_t tag = 0; tag < limit + 2; ++tag) {
            MODBUS_STACK r = rec.Read(tag, 10, 1);
            mb->Exchange(r);
        }
        // The first goes onto the line at once; `limit` more may wait behind it.
        QTRY_COMPARE(rec.log, (QStringList{QStringLiteral("noreply %1").arg(limit + 1)}));
        QCOMPARE(mb->PendingCount(), int(limit) + 1);
    }

    void rtuWaitsForAQuietLineAfterATimeout()
    {
        line.needsQuietLine = true;
        Open();
        MODBUS_STACK r = rec.Read(1, 10, 1);
        mb->Exchange(r);
        QTRY_COMPARE(line.sent.size(), 1);
        line.NoAnswer();
        // Watched closely (QTRY polls every 50 ms): the quiet period is capped at four time-outs
        // from the time-out, and what this test spends before the last activity comes out of the
        // two it checks below.
        const auto waitForLog = [this](qsizetype lines) {
            QElapsedTimer waited;
            waited.start();
            while (rec.log.size() < lines && waited.elapsed() < 3000)
                QTest::qWait(1);
        };
        waitForLog(2);
        QCOMPARE(rec.log.size(), 2);
        r.Tag = 2;
        mb->Exchange(r);

        // Bytes keep arriving for a while: the quiet period starts again with each.
        QElapsedTimer sinceActivity;
        for (int i = 0; i < 2; ++i) {
            QTest::qWait(50);
            QCOMPARE(line.sent.size(), 1);
            line.Activity();
            sinceActivity.start();
        }
        QTRY_COMPARE(line.sent.size(), 2);
        // Two time-outs of quiet: a late answer up to three time-outs after its request passes.
        QVERIFY2(sinceActivity.elapsed() >= 190, qPrintable(QString::number(sinceActivity.elapsed())));

        // A line that never goes quiet holds the next request back for at most 4 time-outs.
        line.NoAnswer();
        waitForLog(4);
        QCOMPARE(rec.log.size(), 4);
        r.Tag = 3;
        mb->Exchange(r);
        QElapsedTimer clock;
        clock.start();
        while (line.sent.size() < 3 && clock.elapsed() < 2000) {
            line.Activity();
            QTest::qWait(20);
        }
        QCOMPARE(line.sent.size(), 3);
        QVERIFY2(clock.elapsed() >= 360 && clock.elapsed() < 800, qPrintable(QString::number(clock.elapsed())));
    }

    // Over RTU, after a read of two registers went unanswered on a line that had not answered yet,
    // a read of other registers is answered as the test says, one answer each time it goes out,
    // each answer quick: a read whose answer might be the late one goes out again at once (inside
    // the answer's report, before anything else runs), and is delivered only when two answers in a
    // row are alike. (An answer that came out of turn shortly before brings back the quiet wait
    // before the second send.)
    void suspectReadsAreConfirmedAtOnce_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("stray");          // came unasked before the request
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QStringList>("expected");

        const QByteArray a = ReadAnswerPdu({1, 2});
        const QByteArray b = ReadAnswerPdu({3, 4});
        const QByteArray c = ReadAnswerPdu({5, 6});
        const QByteArray d = ReadAnswerPdu({7, 8});
        const QStringList replied{"received 2", "reply 2"};
        QTest::newRow("two alike") << false << 2 << QByteArray() << QList<QByteArray>{a, a} << replied;
        QTest::newRow("the first was another's") << false << 2 << QByteArray() << QList<QByteArray>{b, a, a}
                                                 << replied;
        QTest::newRow("a late one lands on the second") << false << 2 << QByteArray()
                                                        << QList<QByteArray>{a, b, a, a} << replied;
        QTest::newRow("never two alike") << false << 2 << QByteArray() << QList<QByteArray>{a, b, c, d}
                                         << QStringList{"noreply 2"};
        QTest::newRow("another size") << false << 3 << QByteArray() << QList<QByteArray>{ReadAnswerPdu({1, 2, 3})}
                                      << replied;
        QTest::newRow("an exception, twice") << false << 3 << QByteArray() << QList<QByteArray>{Hex("8302"), Hex("8302")}
                                             << QStringList{"received 2", "error 2 3 500"};
        QTest::newRow("an exception, then the values") << false << 2 << QByteArray()
                                                       << QList<QByteArray>{Hex("8304"), a, a} << replied;
        QTest::newRow("a write") << true << 2 << QByteArray() << QList<QByteArray>{Hex("1001f40002")} << replied;
        QTest::newRow("the late answer came meanwhile") << false << 2 << b << QList<QByteArray>{a} << replied;
        QTest::newRow("a stray of another size, out of turn") << false << 2 << ReadAnswerPdu({1})
                                                              << QList<QByteArray>{b, a, a} << replied;
    }

    void suspectReadsAreConfirmedAtOnce()
    {
        QFETCH(bool, write);
        QFETCH(int, count);
        QFETCH(QByteArray, stray);
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QStringList, expected);

        line.needsQuietLine = true;
        mb->SetTimeOut(40);
        Open();
        MODBUS_STACK r = rec.Read(1, 600, 2);
        mb->Exchange(r);
        QTRY_COMPARE(line.sent.size(), 1);
        line.NoAnswer();
        QTRY_COMPARE(rec.log.size(), 2);
        if (!stray.isEmpty())
            line.Stray(stray);

        r = write ? rec.Write(2, 500, {0x1234, 0x5678}) : rec.Read(2, 500, uint8_t(count));
        mb->Exchange(r);
        // The first send waits for the quiet line after the time-out; the others follow at once.
        QTRY_COMPARE(line.sent.size(), 2);
        const bool outOfTurn = QByteArray(QTest::currentDataTag()).contains("out of turn");
        for (qsizetype i = 0; i < answers.size(); ++i) {
            if (outOfTurn && i == 1)
                QTRY_COMPARE(line.sent.size(), 2 + i);
            QCOMPARE(line.sent.size(), 2 + i);
            QCOMPARE(line.sent.last().pdu, line.sent.at(1).pdu);
            QCOMPARE(rec.log.size(), 2);
            line.Answer(answers.at(i), 2);
        }
        QTRY_COMPARE(rec.log.mid(2), expected);
        QCOMPARE(line.sent.size(), 1 + answers.size());
        if (expected.contains("reply 2") && !write)
            QCOMPARE(rec.replyData.last(), answers.last().mid(2));
        QCOMPARE(mb->PendingCount(), 0);
    }

    // Where answers are slow beside the time-out (a late one would not stand out), or one other
    // read may still send several answers, a suspect read goes out again only once the line has
    // been quiet for a time-out: what is queued in the converter comes out first. Held meanwhile,
    // it is the request on the line: nothing overtakes it, it counts as pending, and a link closed
    // meanwhile ends it.
    void confirmationWaitsForAQuietLine_data()
    {
        QTest::addColumn<int>("answerMs");
        // Slow: the unanswered read is taken for late at once; quick: it is sent again at once and
        // goes unanswered again, so two of its answers may come.
        QTest::newRow("slow answers") << 30;
        QTest::newRow("two answers of one other read may come") << 2;
    }

    void confirmationWaitsForAQuietLine()
    {
        QFETCH(int, answerMs);

        line.needsQuietLine = true;
        mb->SetTimeOut(40);
        Open();
        // The line answers; then a read of registers 600-601 goes unanswered.
        MODBUS_STACK r = rec.Read(1, 10, 1);
        mb->Exchange(r);
        QTRY_COMPARE(line.sent.size(), 1);
        line.Answer(ReadAnswerPdu({9}), answerMs);
        r = rec.Read(2, 600, 2);
        mb->Exchange(r);
        QTRY_COMPARE(line.sent.size(), 2);
        line.NoAnswer();
        if (answerMs < 10) {
            QCOMPARE(line.sent.size(), 3);
            line.NoAnswer();
        }
        QTRY_COMPARE(rec.log, (QStringList{"received 1", "reply 1", "timeout 2", "noreply 2"}));
        const qsizetype before = line.sent.size();

        r = rec.Read(3, 500, 2);
        mb->Exchange(r);
        QTRY_COMPARE(line.sent.size(), before + 1);
        line.Answer(ReadAnswerPdu({1, 2}), answerMs);
        // (Handed over now: after a time-out that ended a read, only the first goes out.)
        r = rec.Read(4, 700, 1);
        mb->Exchange(r);
        QCOMPARE(mb->PendingCount(), 2);
        QCOMPARE(line.sent.size(), before + 1);
        // Bytes on the line put the second send off.
        line.Activity();
        QCOMPARE(line.sent.size(), before + 1);
        QTRY_COMPARE(line.sent.size(), before + 2);
        QCOMPARE(line.sent.last().pdu, Hex("0301f40002"));
        line.Answer(ReadAnswerPdu({1, 2}), answerMs);
        QTRY_COMPARE(rec.log.mid(4), (QStringList{"received 3", "reply 3"}));
        QCOMPARE(DecodeRequestPdu(1, line.sent.last().pdu).start, uint16_t(700));

        line.Answer(ReadAnswerPdu({1}), answerMs);
        QTRY_COMPARE(rec.log.mid(6), (QStringList{"received 4", "reply 4"}));
        if (answerMs < 10)
            return;   // a quick line is known in step again after a confirmed read

        // Slow answers prove nothing: held again, and the link closes meanwhile.
        r = rec.Read(5, 500, 2);
        mb->Exchange(r);
        r = rec.Read(6, 800, 1);
        mb->Exchange(r);
        QTRY_COMPARE(line.sent.size(), before + 4);
        const qsizetype now = line.sent.size();
        line.Answer(ReadAnswerPdu({3, 4}), answerMs);
        QCOMPARE(line.sent.size(), now);
        QCOMPARE(mb->PendingCount(), 2);
        mb->Disconnect();
        QTRY_COMPARE(rec.log.mid(8), (QStringList{"noreply 5", "noreply 6"}));
        QCOMPARE(mb->PendingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(RequestDispatchTest)
#include "request_dispatch_test.moc"
