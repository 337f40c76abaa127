// mv3ctl read (the configuration read-back as the window runs it) over RTU lines in trouble, on a
// socat pty pair: a converter that is silent for its first three seconds and then answers at once
// (pymodbus's own RTU server, and mv3sim), one that loses requests, and one that answers 1.5 s
// late. What the converter heard is counted from its own log; where a time is the point, the
// bound is generous and says why.

#include "ctl/ctl_run.h"
#include "sim/support/sim_process.h"
#include "support/pymodbus_slave.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One request the converter heard: when, which registers, and whether it answered.
struct Heard {
    qint64 msOfDay = 0;
    QString request;   // "start=500 count=1"
    bool answered = false;
};

// mv3sim's log ("2026-...T12:00:01.250 rtu slave=254 fc=3 start=500 count=1 answered ...") or the
// pymodbus slave's ("12:00:01.250 fc=3 start=500 count=1 answered").
QList<Heard> HeardRequests(const QString &logPath)
{
    static const QRegularExpression line(
        QStringLiteral("(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d\\d\\d) .*?(start=\\d+ count=\\d+)(?: data=\\S+)? (\\w+)"));
    QList<Heard> heard;
    for (const QString &text : ReadLines(logPath)) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        const qint64 ms = ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000
                          + m.captured(4).toLongLong();
        heard << Heard{ms, m.captured(5), m.captured(6) == QLatin1String("answered") || m.captured(6) == QLatin1String("exception")};
    }
    return heard;
}

qint64 MsOfDay(const QDateTime &when)
{
    return when.time().msecsSinceStartOfDay();
}

// From one moment of a day to a later one (a test may run over midnight).
qint64 MsBetween(qint64 from, qint64 to)
{
    constexpr qint64 Day = 24 * 3600 * 1000;
    return ((to - from) % Day + Day) % Day;
}

QString ConfigFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("konfig.ini"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("[SERIAL]\nAdresas=1\n");
    return path;
}

// mv3ctl read on the client end; *endedMsOfDay: when it exited.
CtlRun ReadConfiguration(const QTemporaryDir &dir, const PtyPair &pty, const QStringList &more, int boundMs,
                         qint64 *endedMsOfDay = nullptr, qint64 *tookMs = nullptr)
{
    QElapsedTimer took;
    took.start();
    const CtlRun run = RunCtlProcess(QStringList{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("read"),
                                                 QStringLiteral("--serial"), pty.ClientEnd(), QStringLiteral("--config"),
                                                 ConfigFile(dir)} + more,
                                     boundMs);
    if (endedMsOfDay)
        *endedMsOfDay = MsOfDay(QDateTime::currentDateTime());
    if (tookMs)
        *tookMs = took.elapsed();
    return run;
}


} // namespace

class TroubledLineReadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(ToolExists(QStringLiteral("socat")), "socat is not installed"); }

    // A converter still booting: silent for three seconds, then answering at once (no wire time).
    // Its first answers may be late ones to the reads that went unanswered: the first that could
    // be another read's is confirmed by the same read sent again at once, and then the line is
    // trusted. The read-back ends well within a second of its first answer on an idle machine
    // (before: about six seconds, each early answer held for a time-out of quiet); the bound is
    // twice that, and no two requests after the first answer are a time-out (800 ms) apart.
    void heardAtOnceAfterASilentStart_data()
    {
        QTest::addColumn<bool>("pymodbus");
        QTest::newRow("pymodbus slave") << true;
        QTest::newRow("mv3sim") << false;
    }

    void heardAtOnceAfterASilentStart()
    {
        QFETCH(bool, pymodbus);
        QTemporaryDir dir;
        PtyPair pty;
        QString error;
        QVERIFY2(pty.Start(dir.path(), &error), qPrintable(error));
        const QString log = dir.filePath(QStringLiteral("converter.log"));
        const QStringList silent{QStringLiteral("--silent-first-ms"), QStringLiteral("3000")};
        PymodbusSlave slave;
        SimProcess sim;
        if (pymodbus)
            QVERIFY2(slave.Start(pty.SimEnd(), silent + QStringList{QStringLiteral("--log"), log}, &error), qPrintable(error));
        else
            QVERIFY(sim.Start(silent + QStringList{QStringLiteral("--serial"), pty.SimEnd(), QStringLiteral("--answer-at-once"),
                                                   QStringLiteral("--log"), log}));

        qint64 ended = 0;
        const CtlRun run = ReadConfiguration(dir, pty, {}, 60000, &ended);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("\"gamyklinis_numeris\": 30512345")), qPrintable(run.out));

        const QList<Heard> heard = HeardRequests(log);
        qsizetype first = 0;
        while (first < heard.size() && !heard.at(first).answered)
            ++first;
        QVERIFY2(first > 0 && first < heard.size(), "the converter was silent at first, then answered");
        QSet<QString> pieces;
        qint64 widestGap = 0;
        for (qsizetype i = first; i < heard.size(); ++i) {
            QVERIFY2(heard.at(i).answered, qPrintable(heard.at(i).request));
            pieces.insert(heard.at(i).request);
            if (i > first)
                widestGap = std::max(widestGap, MsBetween(heard.at(i - 1).msOfDay, heard.at(i).msOfDay));
        }
        // Each piece of the read-back once, and at most three sent again to confirm an answer.
        const qsizetype requests = heard.size() - first;
        QVERIFY2(requests <= pieces.size() + 3, qPrintable(QStringLiteral("%1 requests for %2 pieces").arg(requests).arg(pieces.size())));
        QVERIFY2(widestGap < 800, qPrintable(QString::number(widestGap)));
        const qint64 afterFirstAnswer = MsBetween(heard.at(first).msOfDay, ended);
        QVERIFY2(afterFirstAnswer < 2000, qPrintable(QString::number(afterFirstAnswer)));
        qInfo("read-back ended %lld ms after the first answer; %lld requests for %lld pieces", afterFirstAnswer,
              qint64(requests), qint64(pieces.size()));
    }

    // A line that loses requests: a read that got no answer goes out again at once (the lost
    // request's place in the converter's log is taken by the same read), and the next read of
    // its size is confirmed once. With one request in five lost the read-back of a 250-meter list
    // is whole within three times its time without losses. The time-out is 60 ms: four times the
    // simulator's answer time on the pty (about 15 ms: the request's wire time at 9600 baud and the
    // silence after it), as the tool's 800 ms is to its longest reads on a real line at 9600 baud
    // (about 180 ms); with it, most of a lost request's cost is its time-out, as in the field.
    void lossyLineReadBackIsWhole()
    {
        QTemporaryDir dir;
        const QStringList list{QStringLiteral("--meters"), QStringLiteral("250"), QStringLiteral("--pool"), QStringLiteral("250")};
        const QStringList timeout{QStringLiteral("--timeout"), QStringLiteral("60")};
        const auto readOver = [&](const QString &name, const QStringList &faults, QList<Heard> *heard, qint64 *tookMs) {
            QTemporaryDir here;
            SimOnPty converter;
            QVERIFY(converter.Start(here.path(), list + faults));
            const CtlRun run = ReadConfiguration(dir, converter.pty, timeout, 60000, nullptr, tookMs);
            QVERIFY2(run.code == 0, qPrintable(name + QStringLiteral(": ") + run.err));
            QVERIFY2(run.out.count(QStringLiteral("\"indeksas\"")) == 250, qPrintable(name));
            *heard = HeardRequests(converter.LogPath());
        };
        QList<Heard> lossless, oneInFive, random;
        qint64 losslessMs = 0, oneInFiveMs = 0, randomMs = 0;
        readOver(QStringLiteral("lossless"), {}, &lossless, &losslessMs);
        if (QTest::currentTestFailed())
            return;
        readOver(QStringLiteral("one in five"), {QStringLiteral("--no-answer-every"), QStringLiteral("5")}, &oneInFive, &oneInFiveMs);
        if (QTest::currentTestFailed())
            return;
        readOver(QStringLiteral("20 % at random"),
                 {QStringLiteral("--lose-percent"), QStringLiteral("20"), QStringLiteral("--seed"), QStringLiteral("3")}, &random,
                 &randomMs);
        if (QTest::currentTestFailed())
            return;
        qInfo("read-back: %lld ms and %lld requests without losses, %lld ms and %lld with one in five lost, %lld ms and "
              "%lld with 20 %% lost at random",
              losslessMs, qint64(lossless.size()), oneInFiveMs, qint64(oneInFive.size()), randomMs, qint64(random.size()));

        QVERIFY(std::all_of(lossless.begin(), lossless.end(), [](const Heard &h) { return h.answered; }));
        int lost = 0;
        for (qsizetype i = 0; i < oneInFive.size(); ++i) {
            if (oneInFive.at(i).answered)
                continue;
            ++lost;
            QVERIFY2(i + 1 < oneInFive.size() && oneInFive.at(i + 1).request == oneInFive.at(i).request
                         && oneInFive.at(i + 1).answered,
                     qPrintable(QStringLiteral("after the lost request %1").arg(i)));
        }
        QVERIFY(lost >= 5);
        // Each loss costs the read sent again and at most one more send of the next read its size.
        QVERIFY2(oneInFive.size() <= lossless.size() + 2 * lost,
                 qPrintable(QStringLiteral("%1 requests, %2 lost").arg(oneInFive.size()).arg(lost)));
        QVERIFY2(oneInFiveMs <= 3 * losslessMs, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(oneInFiveMs).arg(losslessMs)));

        // At random the read sent again may be lost too: then it ends unanswered and the read-back
        // asks for what it missed. Whole all the same, without a request sent more than three
        // times in a row.
        int inARow = 1;
        for (qsizetype i = 1; i < random.size(); ++i) {
            inARow = random.at(i).request == random.at(i - 1).request ? inARow + 1 : 1;
            QVERIFY2(inARow <= 3, qPrintable(random.at(i).request));
        }
    }

    // A converter that answers every request 1.5 s late, past the tool's 800 ms time-out: the
    // first late answer is timed, the time-out grows to fit, and the converter is served from then
    // on (before: every request timed out and the read-back was not whole). Counted: after the
    // first few requests every read goes out once and is answered. (An older firmware's 100-slot
    // list keeps the read-back at 14 pieces: about half a minute at 1.5 s each.)
    void lateConverterIsServed()
    {
        QTemporaryDir dir;
        SimOnPty converter;
        QVERIFY(converter.Start(dir.path(), {QStringLiteral("--delay-ms"), QStringLiteral("1500"), QStringLiteral("--firmware"),
                                             QStringLiteral("1.40")}));
        const CtlRun run = ReadConfiguration(dir, converter.pty, {}, 120000);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("\"versija\": \"1.40\"")), qPrintable(run.out));
        const QList<Heard> heard = HeardRequests(converter.LogPath());
        QSet<QString> pieces;
        for (const Heard &h : heard) {
            QVERIFY2(h.answered, qPrintable(h.request));
            pieces.insert(h.request);
        }
        QVERIFY2(heard.size() <= pieces.size() + 4, qPrintable(QStringLiteral("%1 requests for %2 pieces").arg(heard.size()).arg(pieces.size())));
        const qsizetype tail = std::min<qsizetype>(10, heard.size());
        QSet<QString> last;
        for (qsizetype i = heard.size() - tail; i < heard.size(); ++i)
            last.insert(heard.at(i).request);
        QCOMPARE(last.size(), tail);
    }
};

QTEST_GUILESS_MAIN(TroubledLineReadTest)
#include "troubled_line_read_test.moc"
