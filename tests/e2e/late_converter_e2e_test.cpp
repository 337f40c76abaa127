// The window against mv3sim over RTU when the converter is slow to be heard: one still booting
// (silent for its first three seconds) on a line with wire time and on one that carries bytes at
// once, and one that answers 400 ms late and once 5.5 s late. Every answer the tool took must be
// the simulator's answer to that very request, and the page must show the converter's values.

#include "sim/support/sim_process.h"
#include "support/pymodbus_slave.h"
#include "support/window_harness.h"
#include "session/converter.h"
#include "session/converter_session.h"
#include "session/link_supervisor.h"
#include "widgets/elided_label.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"

#include <QDateTime>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The simulator's configuration at power-up, as the page must show it.
void CheckConfigurationShown(TForm1 &form)
{
    QCOMPARE(form.LbVersija->text(), QStringLiteral("Versija: 2.05"));
    QCOMPARE(form.Lb_GamyklinisNumeris->text(), QStringLiteral("Numeris: 30512345"));
    QCOMPARE(int(form.EdJutiklioAdresas->Value()), 1);
    QCOMPARE(int(form.RxApklausosPeriodas->Value()), 60);
    QCOMPARE(int(form.RxApklausuPauze->Value()), 2);
    QCOMPARE(int(form.RxPerleidimoPeriodas->Value()), 3600);
    QCOMPARE(form.RgFloatIsdestymas->ItemIndex(), 0);
    QCOMPARE(form.Data().MaxSkaitikliu, int16_t(250));
    // The clock read (registers 75-76) shows today, not another pair of registers as a clock.
    const QRegularExpressionMatch clock =
        QRegularExpression(QStringLiteral("^(\\d{4})-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(form.TxLaikas->text());
    QVERIFY2(clock.hasMatch() && clock.captured(1).toInt() >= 2024, qPrintable(form.TxLaikas->text()));
}

struct Exchange {
    QDateTime at;      // sent (the tool), heard (the simulator)
    QString request;   // "start=75 count=2"
    QString outcome;   // the tool's words, or the simulator's
    QByteArray reply;  // the register bytes of a read's answer
};

// The tool's traffic log: each request sent, with the answer that ended that send.
QList<Exchange> ToolExchanges(const QStringList &lines)
{
    QList<Exchange> exchanges;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList sent = lines.at(i).split(u'\t');
        if (sent.size() != 8 || sent.at(1) != QStringLiteral("→"))
            continue;
        Exchange e;
        e.at = QDateTime::fromString(sent.at(0), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        e.request = QStringLiteral("start=%1 count=%2").arg(sent.at(4), sent.at(5));
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            const QStringList end = lines.at(j).split(u'\t');
            if (end.size() != 8 || end.at(1) == QStringLiteral("→"))
                break;
            if (end.at(6).startsWith(QStringLiteral("praleista")) || end.at(6).startsWith(QStringLiteral("neišsiųsta")))
                continue;   // bytes that answered nothing, requests refused meanwhile
            e.outcome = end.at(6);
            const QByteArray frame = QByteArray::fromHex(end.at(7).toLatin1());
            if (frame.size() > 5 && frame.at(1) == 3)
                e.reply = frame.mid(3, frame.size() - 5);
            break;
        }
        exchanges << e;
    }
    return exchanges;
}

// The simulator's log with the register bytes of every answered read. (A request that comes while
// it waits out a late answer is not heard, and not logged.)
QList<Exchange> SimulatorExchanges(const QStringList &lines)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(\\S+) rtu slave=\\d+ fc=\\d+ (start=\\d+ count=\\d+)(?: data=[0-9a-f]*)? "
                       "(answered|exception \\d+|no answer)(?: \\([^)]*\\))?(?: reply=([0-9a-f]*))?$"));
    QList<Exchange> exchanges;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = pattern.match(line);
        if (m.hasMatch()) {
            exchanges << Exchange{QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
                                  m.captured(2), m.captured(3), QByteArray::fromHex(m.captured(4).toLatin1())};
        } else {
            exchanges << Exchange{{}, line, QStringLiteral("unparsable"), {}};
        }
    }
    return exchanges;
}

} // namespace

class LateConverterE2eTest : public QObject {
    Q_OBJECT

private slots:
    // A converter that takes 1.5 s for every answer, against a reply time-out of less: it is said
    // to be slow, with its answer time, rather than silent; the link waits for it, its
    // configuration is read, and the clock's poll never has two reads out at once.
    void slowConverterIsSaidSlowAndServed()
    {
        QTemporaryDir dir;
        SimOnPty converter;
        QVERIFY(converter.Start(dir.path(), {QStringLiteral("--delay-ms"), QStringLiteral("1500"), QStringLiteral("--meters"),
                                             QStringLiteral("1")}));
        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(converter.WindowConfig());
        TForm1 &form = h.Start();
        form.show();
        int mostClockReads = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            mostClockReads = std::max(mostClockReads, form.Keitiklis->Session()->InFlight(RequestOwner::Clock));
        });
        watch.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(form.Keitiklis->Status().state == LinkState::Slow, 20000);
        QVERIFY2(form.Keitiklis->Status().answerMs >= 1400 && form.Keitiklis->Status().answerMs < 3000,
                 qPrintable(QString::number(form.Keitiklis->Status().answerMs)));
        QVERIFY2(form.LbRysys->FullText().contains(QStringLiteral("keitiklis atsako lėtai (per 1.")),
                 qPrintable(form.LbRysys->FullText()));
        QTRY_VERIFY_WITH_TIMEOUT(form.ReadBackDone() && !form.ReadBackIncomplete(), 90000);
        CheckConfigurationShown(form);
        QVERIFY(!form.NoLinkShown());
        // The configuration page's ticks go on for a while: one clock read out at a time.
        QTest::qWait(6000);
        QCOMPARE(mostClockReads, 1);
        QVERIFY(!form.NoLinkShown());
        QVERIFY2(h.messages.isEmpty(), qPrintable(h.MessageTexts().join(u'\n')));
    }

    // A converter still booting when the tool starts: the read-back gets no answer and the notice
    // stands in place of the pages; once it answers it is heard, the notice goes and its
    // configuration is read, also on a line that carries its answers at once.
    void bootingConverterIsHeardOnceItAnswers_data()
    {
        QTest::addColumn<QStringList>("line");
        QTest::newRow("wire time, 9600 baud") << QStringList{};
        QTest::newRow("at once, 1200 baud") << QStringList{QStringLiteral("--answer-at-once"), QStringLiteral("--baud"),
                                                           QStringLiteral("1200")};
        QTest::newRow("pymodbus, at once") << QStringList{QStringLiteral("pymodbus")};
    }

    void bootingConverterIsHeardOnceItAnswers()
    {
        QFETCH(QStringList, line);
        QTemporaryDir dir;
        SimOnPty converter;
        PtyPair pty;
        PymodbusSlave slave;
        const bool pymodbus = line.contains(QStringLiteral("pymodbus"));
        QByteArray config;
        if (pymodbus) {
            QString error;
            QVERIFY2(pty.Start(dir.path(), &error), qPrintable(error));
            QVERIFY2(slave.Start(pty.SimEnd(), {QStringLiteral("--silent-first-ms"), QStringLiteral("3000")}, &error),
                     qPrintable(error));
            config = "[SERIAL]\nCOMM=1\nCOM1=" + pty.ClientEnd().toUtf8() + "\n";
        } else {
            QVERIFY(converter.Start(dir.path(), QStringList{QStringLiteral("--silent-first-ms"), QStringLiteral("3000")} + line));
            config = converter.WindowConfig() + (line.contains(QStringLiteral("1200")) ? "Greitis=1200\n" : "");
        }

        WindowHarness h;
        h.realTransports = true;
        h.WriteConfig(config);
        TForm1 &form = h.Start();
        form.show();
        QVERIFY(form.Keitiklis->IsOpen());
        QTRY_VERIFY_WITH_TIMEOUT(form.NoLinkShown(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!form.NoLinkShown(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(form.RxPerleidimoPeriodas->Value(), 3600.0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(form.Lb_GamyklinisNumeris->text(), QStringLiteral("Numeris: 30512345"), 30000);
        CheckConfigurationShown(form);
        QVERIFY(!form.NoLinkShown());
        if (pymodbus)
            return;
        const QString log = ReadLines(converter.LogPath()).join(u'\n');
        QVERIFY2(log.contains(QStringLiteral("no answer (starting)")), qPrintable(log));
    }

    // A converter that answers every request 400 ms late, and the poll-period read (registers
    // 501-502, the clock's size) seconds late, past every quiet wait: into the wait before the
    // next probe, or onto the probe itself (a clock read). No answer is taken for another
    // request's, and the page ends up showing the converter's own values.
    void lateAnswerIsNeverShownAsAnotherValue_data()
    {
        QTest::addColumn<QString>("lateMs");
        QTest::newRow("5.5 s late") << "5500";
        QTest::newRow("3.5 s late, onto a clock read") << "3500";
    }

    void lateAnswerIsNeverShownAsAnotherValue()
    {
        QFETCH(QString, lateMs);
        QTemporaryDir dir;
        SimOnPty converter;
        QVERIFY(converter.Start(dir.path(), {QStringLiteral("--delay-ms"), QStringLiteral("400"), QStringLiteral("--once-late-ms"),
                                             lateMs, QStringLiteral("--once-late-at"), QStringLiteral("5"),
                                             QStringLiteral("--log-replies")}));
        const QString toolLog = dir.filePath(QStringLiteral("traffic.log"));

        WindowHarness h;
        h.realTransports = true;
        h.trafficLogPath = toolLog;
        h.WriteConfig(converter.WindowConfig());
        TForm1 &form = h.Start();
        form.show();
        QVERIFY(form.Keitiklis->IsOpen());
        // Every value must be right whenever it is shown, not only in the end.
        int wrongPeriods = 0;
        QTimer watch;
        // Shown as read from this converter: the group neither greyed nor explained (the page shows
        // the values and their marks together, once the replies of a burst are in).
        const auto pollTimesRead = [&form] {
            return form.GroupReadState(TForm1::ConfigGroup::PollTimes) == TForm1::ReadState::Current &&
                   form.GrApklausosLaikai->toolTip().isEmpty();
        };
        QStringList wrongClocks;
        static const QRegularExpression year(QStringLiteral("^(\\d{4})-"));
        connect(&watch, &QTimer::timeout, this, [&] {
            if (pollTimesRead() && (int(form.RxApklausosPeriodas->Value()) != 60 || int(form.RxApklausuPauze->Value()) != 2))
                ++wrongPeriods;
            const QRegularExpressionMatch shown = year.match(form.TxLaikas->text());
            if (shown.hasMatch() && shown.captured(1).toInt() < 2024)
                wrongClocks << form.TxLaikas->text();
        });
        watch.start(50);
        QTRY_COMPARE_WITH_TIMEOUT(form.Lb_GamyklinisNumeris->text(), QStringLiteral("Numeris: 30512345"), 45000);
        QTRY_COMPARE_WITH_TIMEOUT(form.RxPerleidimoPeriodas->Value(), 3600.0, 45000);
        QTRY_VERIFY_WITH_TIMEOUT(pollTimesRead(), 45000);
        // A few clock reads more, then quiet.
        QTest::qWait(5000);
        form.Timer1->stop();
        QTRY_COMPARE_WITH_TIMEOUT(form.Keitiklis->PendingRequests(), 0, 20000);
        watch.stop();
        CheckConfigurationShown(form);
        QCOMPARE(wrongPeriods, 0);
        QCOMPARE(wrongClocks, QStringList());

        QTest::qWait(200);
        const QList<Exchange> tool = ToolExchanges(ReadLines(toolLog));
        const QList<Exchange> simulator = SimulatorExchanges(ReadLines(converter.LogPath()));
        // Each request the simulator heard is the tool's next one sent then (a pty carries it at
        // once); the tool's requests it did not hear can have had no answer.
        int taken = 0;
        int held = 0;
        int lateOwn = 0;
        qsizetype s = 0;
        for (const Exchange &t : tool) {
            const QString where = QStringLiteral("%1 %2 %3").arg(t.at.toString(QStringLiteral("HH:mm:ss.zzz")), t.request, t.outcome);
            held += t.outcome.startsWith(QStringLiteral("sulaikyta")) ? 1 : 0;
            const bool heard = s < simulator.size() && simulator.at(s).request == t.request
                               && qAbs(t.at.msecsTo(simulator.at(s).at)) < 300;
            if (!heard) {
                // Sent while the simulator waited out a late answer, it was not heard. What came is
                // then at most that late answer to an earlier read of the very same registers
                // (the link takes a read's own late answer): never another read's.
                if (t.outcome.startsWith(QStringLiteral("priimta"))) {
                    bool sameRead = false;
                    for (qsizetype k = 0; k < s; ++k)
                        sameRead = sameRead
                                   || (simulator.at(k).request == t.request && simulator.at(k).outcome == QStringLiteral("answered")
                                       && simulator.at(k).reply == t.reply);
                    QVERIFY2(sameRead, qPrintable(where));
                    ++lateOwn;
                } else {
                    QVERIFY2(!t.outcome.startsWith(QStringLiteral("išimtis")), qPrintable(where));
                }
                continue;
            }
            const Exchange &heardAs = simulator.at(s++);
            if (!t.outcome.startsWith(QStringLiteral("priimta")))
                continue;
            ++taken;
            QVERIFY2(t.reply == heardAs.reply, qPrintable(where + QStringLiteral(": ") + QString::fromLatin1(t.reply.toHex())
                                                          + QStringLiteral(" for ") + QString::fromLatin1(heardAs.reply.toHex())));
        }
        QCOMPARE(s, simulator.size());
        QVERIFY(ReadLines(converter.LogPath()).join(u'\n').contains(QStringLiteral("start=501 count=2 answered (delayed %1 ms)").arg(lateMs)));
        QVERIFY(taken > 20);
        QVERIFY(lateOwn <= 1);   // the one late answer, at most
        qInfo("%d answers taken, %d held back for a second read, %d a read's own late answer", taken, held, lateOwn);
    }
};

QTEST_MAIN(LateConverterE2eTest)
#include "late_converter_e2e_test.moc"
