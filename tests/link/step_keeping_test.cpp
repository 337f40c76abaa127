// Keeping an RTU line in step without waiting on it, and serving a slow converter, over a scripted
// line whose answers and answer times the test gives: a converter heard after a silent start is
// confirmed once and then trusted; a read lost on a quick line goes out again at once (a write
// never); a late answer after such a retry is not taken for another read's; a slow converter's
// answers are timed, reported, and waited for, until it is quick again.

#include "link/support/scripted_component.h"
#include "link/modbus_pdu.h"

#include <QtTest>
#include <limits>

namespace {

// What a read of two registers from start holds on the converter the tests play.
QByteArray AnswerOf(uint16_t start)
{
    return ReadAnswerPdu({uint16_t(start * 3), uint16_t(start * 3 + 1)});
}

uint16_t StartOf(const SentRequest &sent)
{
    return DecodeRequestPdu(1, sent.pdu).start;
}

} // namespace

class StepKeepingTest : public QObject, private ScriptedComponent {
    Q_OBJECT

private:
    QList<int> slowAnswers;   // every OnSlowAnswer

    void OpenRtu(uint16_t timeoutMs)
    {
        line.needsQuietLine = true;
        mb->SetTimeOut(timeoutMs);
        mb->SetModbusType(mtRTU);
        QVERIFY(mb->Connect());
        mb->OnSlowAnswer = [this](int ms) { slowAnswers << ms; };
    }

    void Read(uint32_t tag, uint16_t start, uint8_t count = 2)
    {
        MODBUS_STACK r = rec.Read(tag, start, count);
        mb->Exchange(r);
    }

    // Reads answered at once, 2 ms after they go out: the line answers well within its time-out.
    void AnswerQuickly(uint32_t firstTag, int reads)
    {
        const int before = rec.Count("reply");
        for (int i = 0; i < reads; ++i) {
            const auto start = uint16_t(1000 + 2 * i);
            Read(firstTag + uint32_t(i), start);
            QTRY_VERIFY(line.outstanding == 1);
            line.Answer(AnswerOf(start), 2);
        }
        QTRY_COMPARE(rec.Count("reply"), before + reads);
    }

private slots:
    void init()
    {
        Rebuild();
        slowAnswers.clear();
    }

    void cleanup() { mb.reset(); }

    // A converter silent at first (still booting): its first reads go unanswered and count as
    // possibly late. Once it answers, quickly, the first answer that could be another read's is
    // confirmed by the same read sent again at once, and from then on the line is known in step:
    // every further read goes out once. On a line with no wire time the transport passes the
    // first answer over as too early; it counts as the first of the two.
    void silentStartIsConfirmedOnceThenTrusted_data()
    {
        QTest::addColumn<bool>("passedOverAsEarly");
        QTest::newRow("answers after the wire time") << false;
        QTest::newRow("first answer passed over as early") << true;
    }

    void silentStartIsConfirmedOnceThenTrusted()
    {
        QFETCH(bool, passedOverAsEarly);
        OpenRtu(40);
        // Two reads of registers 1000-1001 go unanswered (the second as the probe after it).
        for (uint32_t tag = 1; tag <= 2; ++tag) {
            Read(tag, 1000);
            QTRY_COMPARE(line.outstanding, 1);
            line.NoAnswer();
            QTRY_COMPARE(rec.log.size(), int(2 * tag));
        }
        QCOMPARE(rec.log, (QStringList{"timeout 1", "noreply 1", "timeout 2", "noreply 2"}));
        const qsizetype before = line.sent.size();

        Read(3, 500);
        QTRY_COMPARE(line.sent.size(), before + 1);
        if (passedOverAsEarly) {
            line.Stray(AnswerOf(500), 1, true);
            QTRY_COMPARE(line.sent.size(), before + 2);   // from the event loop, not a time-out later
        } else {
            line.Answer(AnswerOf(500), 1);
            QCOMPARE(line.sent.size(), before + 2);       // at once, inside the answer's report
            QCOMPARE(rec.log.size(), 4);
        }
        QCOMPARE(line.sent.last().pdu, line.sent.at(before).pdu);
        line.Answer(AnswerOf(500), 1);
        QTRY_COMPARE(rec.log.mid(4), (QStringList{"received 3", "reply 3"}));
        QCOMPARE(rec.replyData.last(), AnswerOf(500).mid(2));

        // Known in step: reads of the size that went unanswered, of those very registers too,
        // each go out once and are taken.
        for (uint32_t tag = 4; tag <= 8; ++tag) {
            const auto start = uint16_t(tag == 6 ? 1000 : 500 + 10 * tag);
            Read(tag, start);
            QCOMPARE(line.outstanding, 1);
            line.Answer(AnswerOf(start), 1);
            QCOMPARE(rec.log.last(), QStringLiteral("reply %1").arg(tag));
        }
        QCOMPARE(line.sent.size(), before + 2 + 5);
        QVERIFY(slowAnswers.isEmpty());
    }

    // On a line that answers well within its time-out a read that gets no answer was lost: it
    // goes out again at once, once, with no event; the next read of its size (other registers)
    // is confirmed once, and the line is in step again. A read whose second send is lost too ends
    // with the time-out as before; a write is never sent twice.
    void lostRequestIsSentAgainOnceAtOnce()
    {
        OpenRtu(100);
        AnswerQuickly(1, 3);
        qsizetype sent = line.sent.size();

        // A read lost, its second send answered.
        Read(10, 500);
        Read(11, 600);   // waiting behind it: not ended by the loss
        QTRY_COMPARE(line.sent.size(), sent + 1);
        line.NoAnswer();
        QCOMPARE(line.sent.size(), sent + 2);
        QCOMPARE(line.sent.last().pdu, line.sent.at(sent).pdu);
        QCOMPARE(rec.Count("timeout"), 0);
        QCOMPARE(mb->PendingCount(), 2);
        line.Answer(AnswerOf(500), 2);
        QCOMPARE(rec.log.mid(6, 2), (QStringList{"received 10", "reply 10"}));
        // Read 11 is of the lost read's size: its first answer is confirmed by one more send.
        QCOMPARE(line.sent.size(), sent + 3);
        line.Answer(AnswerOf(600), 2);
        QCOMPARE(line.sent.size(), sent + 4);
        QCOMPARE(StartOf(line.sent.last()), uint16_t(600));
        line.Answer(AnswerOf(600), 2);
        QTRY_COMPARE(rec.log.mid(8), (QStringList{"received 11", "reply 11"}));
        QCOMPARE(rec.replyData.last(), AnswerOf(600).mid(2));
        // In step again: the next goes out once.
        Read(12, 700);
        QCOMPARE(line.sent.size(), sent + 5);
        line.Answer(AnswerOf(700), 2);
        QTRY_COMPARE(rec.log.last(), QStringLiteral("reply 12"));
        sent = line.sent.size();

        // A write lost: never sent again; the time-out ends it.
        MODBUS_STACK w = rec.Write(20, 501, {45, 2});
        mb->Exchange(w);
        QCOMPARE(line.sent.size(), sent + 1);
        line.NoAnswer();
        QTRY_COMPARE(rec.log.mid(rec.log.size() - 2), (QStringList{"timeout 20", "noreply 20"}));
        QCOMPARE(line.sent.size(), sent + 1);
        QVERIFY(mb->ConverterSilent());

        // Heard again; then a read lost twice ends with the time-out, and so do those waiting.
        Read(21, 800);
        QTRY_COMPARE(line.sent.size(), sent + 2);
        line.Answer(AnswerOf(800), 2);
        QTRY_COMPARE(rec.log.last(), QStringLiteral("reply 21"));
        sent = line.sent.size();
        Read(22, 900, 1);
        Read(23, 910, 1);
        QTRY_COMPARE(line.sent.size(), sent + 1);
        line.NoAnswer();
        QCOMPARE(line.sent.size(), sent + 2);
        line.NoAnswer();
        QTRY_COMPARE(rec.log.mid(rec.log.size() - 3), (QStringList{"timeout 22", "noreply 22", "noreply 23"}));
        QCOMPARE(line.sent.size(), sent + 2);
    }

    // The safety the step-keeping is for. A read lost on a quick line goes out again; its first
    // send's late answer takes the second send's place (its own registers: taken), and the second
    // send's answer comes later, while another read of the same size is on the line. That one
    // must not be handed the lost read's registers: its answer is sent for again until two alike.
    void lateAnswerAfterARetryIsNotTakenForAnotherRead()
    {
        OpenRtu(100);
        AnswerQuickly(1, 3);
        const qsizetype sent = line.sent.size();

        Read(10, 500);
        QTRY_COMPARE(line.sent.size(), sent + 1);
        line.NoAnswer();
        QCOMPARE(line.sent.size(), sent + 2);
        line.Answer(AnswerOf(500), 2);              // the first send's, late
        QTRY_COMPARE(rec.log.last(), QStringLiteral("reply 10"));
        QCOMPARE(rec.replyData.last(), AnswerOf(500).mid(2));

        Read(11, 600);
        QCOMPARE(line.sent.size(), sent + 3);
        line.Answer(AnswerOf(500), 2);              // the second send's, late again
        line.Answer(AnswerOf(600), 2);
        line.Answer(AnswerOf(600), 2);
        QTRY_COMPARE(rec.log.mid(rec.log.size() - 2), (QStringList{"received 11", "reply 11"}));
        QCOMPARE(rec.replyData.last(), AnswerOf(600).mid(2));
        QCOMPARE(line.sent.size(), sent + 5);
        for (int i = sent + 2; i < sent + 5; ++i)
            QCOMPARE(StartOf(line.sent.at(i)), uint16_t(600));
        QCOMPARE(rec.Count("timeout"), 0);
    }

    // Answers timed: one that comes after its request's time-out (with nothing on the line, or
    // the answer to a read sent again, later than the line answers) is reported with its time,
    // and the time-out in use grows to fit it, bounded, also for the request on the line; answers
    // slower than the configured time-out are reported while they come; ten quick answers in a
    // row bring the configured time-out back.
    void slowConverterIsWaitedForAndReported()
    {
        OpenRtu(100);
        QCOMPARE(mb->TimeOutInUse(), 100);
        QCOMPARE(mb->LastAnswerMs(), -1);
        QVERIFY(!mb->ConverterSlow());

        // The first read goes unanswered; its answer comes 300 ms after it went out.
        Read(1, 500);
        QTRY_COMPARE(line.sent.size(), 1);
        QCOMPARE(line.sent.last().timeoutMs, 100);
        line.NoAnswer();
        QTRY_COMPARE(rec.log, (QStringList{"timeout 1", "noreply 1"}));
        line.Stray(AnswerOf(500), 300);
        QTRY_COMPARE(slowAnswers, QList<int>{300});
        QCOMPARE(mb->LastAnswerMs(), 300);
        QCOMPARE(mb->TimeOutInUse(), 300 + 150 + 100);
        QVERIFY(mb->ConverterSlow());

        // Served: the next read waits that long, is answered in time, and is reported slow.
        Read(2, 600);
        QTRY_COMPARE(line.sent.size(), 2);
        QCOMPARE(line.sent.last().timeoutMs, 550);
        line.Answer(AnswerOf(600), 320);
        QTRY_COMPARE(rec.log.mid(2), (QStringList{"received 2", "reply 2"}));
        QTRY_COMPARE(slowAnswers, (QList<int>{300, 320}));
        QCOMPARE(mb->TimeOutInUse(), 320 + 160 + 100);

        // A late answer (of another size) that comes while a request is on the line: the time-out
        // grows again and that request may wait as long.
        line.extended.clear();
        Read(3, 700);
        QTRY_COMPARE(line.sent.size(), 3);
        QCOMPARE(line.sent.last().timeoutMs, 580);
        line.Stray(ReadAnswerPdu({7}), 5000);
        QTRY_COMPARE(slowAnswers.last(), 5000);
        QCOMPARE(mb->TimeOutInUse(), 7600);
        QCOMPARE(line.extended, QList<int>{7600});
        line.Answer(AnswerOf(700), 30);
        QTRY_COMPARE(rec.log.last(), QStringLiteral("reply 3"));

        // Bounded.
        line.Stray(ReadAnswerPdu({7}), 60000);
        QTRY_COMPARE(slowAnswers.last(), 60000);
        QCOMPARE(mb->TimeOutInUse(), TFastModbus::MaxSlowTimeoutMs);

        // Quick again: after ten answers in a row that the configured time-out fits, it is back.
        const qsizetype reported = slowAnswers.size();
        for (uint32_t tag = 10; tag < 20; ++tag) {
            QVERIFY(mb->ConverterSlow());
            Read(tag, uint16_t(tag));
            QTRY_COMPARE(line.outstanding, 1);
            line.Answer(AnswerOf(uint16_t(tag)), 0);
            QTRY_COMPARE(rec.log.last(), QStringLiteral("reply %1").arg(tag));
        }
        QVERIFY(!mb->ConverterSlow());
        QCOMPARE(mb->TimeOutInUse(), 100);
        QCOMPARE(mb->LastAnswerMs(), 0);
        QCOMPARE(slowAnswers.size(), reported);
        Read(30, 30);
        QTRY_COMPARE(line.sent.last().timeoutMs, 100);
        line.Answer(AnswerOf(30), 0);
        QTRY_COMPARE(rec.log.last(), QStringLiteral("reply 30"));

        // Another link, another converter: the configured time-out, nothing measured.
        line.Stray(ReadAnswerPdu({7}), 900);
        QTRY_VERIFY(mb->ConverterSlow());
        QVERIFY(mb->Connect());
        QVERIFY(!mb->ConverterSlow());
        QCOMPARE(mb->TimeOutInUse(), 100);
        QCOMPARE(mb->LastAnswerMs(), -1);

        // On a quick line, a read sent again after a time-out and answered later than the line
        // answers: timed from its first send.
        AnswerQuickly(100, 3);
        Read(31, 31);
        QTRY_COMPARE(line.outstanding, 1);
        line.NoAnswer();
        QCOMPARE(line.outstanding, 1);
        line.Answer(AnswerOf(31), 60);
        QTRY_COMPARE(slowAnswers.last(), 160);
        QCOMPARE(mb->TimeOutInUse(), 160 + 80 + 100);
    }

    // What the line brings is bounded: an answer time of weeks, a flood of unasked answers of the
    // size of the read on the line. The read still ends with its own answer, confirmed.
    void hostileLineIsBounded()
    {
        OpenRtu(100);
        AnswerQuickly(1, 3);
        line.Stray(ReadAnswerPdu({7}), std::numeric_limits<int>::max());
        QTRY_COMPARE(slowAnswers.size(), 1);
        QCOMPARE(slowAnswers.first(), 24 * 3600 * 1000);
        QCOMPARE(mb->TimeOutInUse(), TFastModbus::MaxSlowTimeoutMs);

        Read(10, 500);
        QTRY_COMPARE(line.outstanding, 1);
        for (int i = 0; i < 20000; ++i)
            line.Stray(ReadAnswerPdu({uint16_t(i), 1}), i);
        line.Answer(AnswerOf(500), 2);
        QTRY_COMPARE(line.outstanding, 1);   // held: answers of its size came out of turn
        line.Answer(AnswerOf(500), 2);
        QTRY_COMPARE(rec.log.last(), QStringLiteral("reply 10"));
        QCOMPARE(rec.replyData.last(), AnswerOf(500).mid(2));
        QCOMPARE(mb->PendingCount(), 0);
    }

    // Over TCP a reply of an earlier transaction is a late answer too: timed and reported, and the
    // request on the line may wait as long. Nothing is held: the transaction id tells the answers.
    void tcpLateReplyLengthensTheTimeOut()
    {
        line.tcpAutoConnect = true;
        mb->SetModbusType(mtTCPIP);
        mb->SetIP(QStringLiteral("127.0.0.1"));
        mb->SetTimeOut(200);
        mb->OnSlowAnswer = [this](int ms) { slowAnswers << ms; };
        QVERIFY(mb->Connect());
        QTRY_VERIFY(mb->Connected());
        Read(1, 500);
        QTRY_COMPARE(line.sent.size(), 1);
        line.NoAnswer();
        QTRY_COMPARE(rec.log.mid(1), (QStringList{"timeout 1", "noreply 1"}));
        Read(2, 600);
        QTRY_COMPARE(line.sent.size(), 2);
        line.Stray(AnswerOf(500), 450);
        QTRY_COMPARE(slowAnswers, QList<int>{450});
        QCOMPARE(mb->TimeOutInUse(), 450 + 225 + 100);
        QCOMPARE(line.extended, QList<int>{775});
        line.Answer(AnswerOf(600), 440);
        QTRY_COMPARE(rec.log.mid(3), (QStringList{"received 2", "reply 2"}));
        QCOMPARE(rec.replyData.last(), AnswerOf(600).mid(2));
        QCOMPARE(line.sent.size(), 2);
    }
};

QTEST_GUILESS_MAIN(StepKeepingTest)
#include "step_keeping_test.moc"
