// The traffic log's lines and ring without a window: the time a line shows, in any zone and across
// its changes of offset; what each way of ending says, bytes from the
// line bounded however many come, the ring that lets its oldest lines go (and never touches a
// slot reused meanwhile), the pause, the file it appends to, and a named pipe that never holds
// it up.

#include "monitor/log_pipe.h"
#include "monitor/traffic_log.h"
#include "support/fifo.h"
#include "support/small_disk.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

// Lets these enums be columns in the data-driven tests.
Q_DECLARE_METATYPE(ExchangeOutcome)
Q_DECLARE_METATYPE(FrameFault)

namespace {

// Drops the first tab-separated field, the time, so that expected lines do not depend on the
// clock. section with start 1 keeps every field after it.
QString WithoutTime(const QString &line)
{
    return line.section(QLatin1Char('\t'), 1);
}

// At returns null for a seq that has left the ring or was never made, and "<gone>" marks that case
// in comparisons.
QString LineAt(const TrafficLog &log, quint64 seq)
{
    const TrafficLine *line = log.At(seq);
    return line ? WithoutTime(TrafficLineText(*line)) : QStringLiteral("<gone>");
}

// Builds a report with only the fields these tests set. replyHex goes through fromHex, so the
// default "" leaves the reply empty.
ExchangeReport Report(uint8_t slave, uint8_t function, uint16_t start, uint16_t count, ExchangeOutcome outcome,
                      FrameFault fault = FrameFault::None, const char *replyHex = "")
{
    ExchangeReport r;
    r.slave = slave;
    r.function = function;
    r.start = start;
    r.count = count;
    r.outcome = outcome;
    r.fault = fault;
    r.reply = QByteArray::fromHex(replyHex);
    return r;
}

// The request frame every sent line here carries. The expected texts show its line as slave 254,
// function 3, start 75, count 2, matching the reports below.
const QByteArray ClockRead = QByteArray::fromHex("fe03004b0002a012");

} // namespace

class TrafficLogUnitTest : public QObject {
    Q_OBJECT

private slots:
    // UTC and Kathmandu keep one offset all year. The other three change offset during 2024, as
    // the check after the scan requires.
    void timeIsTheLocalClockInEveryZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("Vilnius, summer time") << QByteArray("Europe/Vilnius");
        QTest::newRow("quarter hour offset") << QByteArray("Asia/Kathmandu");
        QTest::newRow("half hour offset, summer time") << QByteArray("America/St_Johns");
        QTest::newRow("half hour of summer time") << QByteArray("Australia/Lord_Howe");
    }

    // Each row sets TZ and re-reads it, then compares TrafficTimeText with QDateTime's local
    // formatting at many moments. Any disagreement over offset, changes or calendar shows up as a
    // failed QCOMPARE.
    void timeIsTheLocalClockInEveryZone()
    {
        QFETCH(QByteArray, zone);
        // qgetenv gives a null array when TZ is unset, so restoring from zoneBefore unsets TZ
        // again rather than setting it empty.
        const QByteArray zoneBefore = qgetenv("TZ");
        const auto setZone = [](const QByteArray &name) {
            if (name.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", name);
#ifdef Q_OS_WIN
            // The C library reads TZ only when told to, so the new zone takes effect only after
            // this call.
            _tzset();
#else
            // The C library reads TZ only when told to, so the new zone takes effect only after
            // this call.
            tzset();
#endif
        };
        setZone(zone);
        // The moments around each change of offset in 2024 and around local midnights, and
        // some that the calendar must tell itself (the epoch's first day, the year 9999).
        QList<qint64> moments{0, 1, 86'399'999, 86'400'000 + 17, 253'402'300'799'999, 253'402'214'400'000 - 1};
        // Midnight UTC on 1 January 2024, where the hourly scan begins.
        const qint64 start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        constexpr qint64 Hour = 3'600'000;
        int changes = 0;
        // Steps hour by hour through the 366 days of 2024, skipping each hour whose offset equals
        // that of the next hour.
        for (qint64 t = start; t < start + 366 * 24 * Hour; t += Hour) {
            if (QDateTime::fromMSecsSinceEpoch(t).offsetFromUtc() == QDateTime::fromMSecsSinceEpoch(t + Hour).offsetFromUtc())
                continue;
            // The moment of the change, to the minute.
            qint64 at = t;
            // Walks minute by minute while the next minute still has the old offset. When it
            // stops, at + 60'000 is the first minute with the new offset: for a change at 01:00,
            // at ends at 00:59.
            while (QDateTime::fromMSecsSinceEpoch(at + 60'000).offsetFromUtc() == QDateTime::fromMSecsSinceEpoch(t).offsetFromUtc())
                at += 60'000;
            ++changes;
            // Around the change: a minute and a millisecond before it, the change itself, just
            // after it, and an hour later.
            for (const qint64 d : {-60'001LL, -1LL, 0LL, 1LL, 59'999LL, 60'000LL, 60'001LL, 61'000LL, 3'600'000LL})
                moments << at + 60'000 + d;
        }
        // Some change is found exactly in the three zones with summer time, and none in UTC or
        // Kathmandu.
        QCOMPARE(changes > 0, zone == "Europe/Vilnius" || zone == "America/St_Johns" || zone == "Australia/Lord_Howe");
        // A QDateTime built without a zone is local time, so this is midnight in the zone under
        // test.
        const qint64 localMidnight = QDateTime(QDate(2024, 6, 30), QTime(0, 0)).toMSecsSinceEpoch();
        for (const qint64 d : {-1LL, 0LL, 1LL, 999LL, 59'999LL})
            moments << localMidnight + d;
        // Each moment is checked both with and without the date.
        for (const qint64 at : moments) {
            for (const bool withDate : {false, true}) {
                const QString expected = QDateTime::fromMSecsSinceEpoch(at).toString(
                    withDate ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss.zzz"));
                QCOMPARE(TrafficTimeText(at, withDate), expected);
            }
        }
        // Puts the process's zone back for the tests that follow.
        setZone(zoneBefore);
    }

    // Each row gives either the end of an exchange or stray bytes, and the text the one line made
    // from it must show.
    void endsAndStrayBytesSayWhatHappened_data()
    {
        QTest::addColumn<bool>("stray");                  // bytes that answer nothing, else a request's end
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<ExchangeOutcome>("outcome");
        QTest::addColumn<FrameFault>("fault");
        QTest::addColumn<QByteArray>("bytes");            // the reply frame, or the stray bytes
        QTest::addColumn<QString>("expected");            // the line without its time

        using O = ExchangeOutcome;
        using F = FrameFault;
        // A line's fields: direction, slave, function, start, count, what happened, and the frame
        // as spaced upper-case hex. A reply starts with ←.
        QTest::newRow("bad CRC") << false << false << O::Rejected << F::BadCrc
                                 << QByteArray::fromHex("fe030431c2adf00000")
                                 << "←\t254\t3\t75\t2\tatmesta: neteisinga kontrolinė suma (CRC)\tFE 03 04 31 C2 AD F0 00 00";
        QTest::newRow("one register short") << false << false << O::Rejected << F::WrongLength
                                            << QByteArray::fromHex("fe030231c21234")
                                            << "←\t254\t3\t75\t2\tatmesta: neteisingas ilgis\tFE 03 02 31 C2 12 34";
        // The request's fields from the report are shown even though the frame names another unit.
        QTest::newRow("another unit id") << false << true << O::Rejected << F::OtherUnit
                                         << QByteArray::fromHex("000100000007020304010203")
                                         << "←\t254\t3\t75\t2\tatmesta: kito įrenginio numeris (Unit ID)\t"
                                            "00 01 00 00 00 07 02 03 04 01 02 03";
        QTest::newRow("held for a second read") << false << false << O::Held << F::None
                                                << QByteArray::fromHex("fe030431c2adf026e8")
                                                << "←\t254\t3\t75\t2\tsulaikyta: gal tai pavėlavęs kitos užklausos "
                                                   "atsakymas, skaitoma dar kartą\tFE 03 04 31 C2 AD F0 26 E8";
        QTest::newRow("second reads never agreed") << false << false << O::Rejected << F::Unconfirmed
                                                   << QByteArray::fromHex("fe030431c2adf126e9")
                                                   << "←\t254\t3\t75\t2\tatmesta: pakartotinai skaitant atsakymai "
                                                      "nesutapo\tFE 03 04 31 C2 AD F1 26 E9";
        // With no reply bytes, both the direction and the frame fields are empty, but all seven
        // fields are still there.
        QTest::newRow("link broke") << false << false << O::LinkFailed << F::None << QByteArray()
                                    << "\t254\t3\t75\t2\tryšys nutrūko\t";
        QTest::newRow("link closed") << false << false << O::NotSent << F::LinkClosed << QByteArray()
                                     << "\t254\t3\t75\t2\tneišsiųsta: ryšys neatidarytas\t";
        QTest::newRow("queue full") << false << false << O::NotSent << F::QueueFull << QByteArray()
                                    << "\t254\t3\t75\t2\tneišsiųsta: užklausų eilė pilna\t";
        // A stray line shows what its bytes tell. This TCP frame gives slave 1 and function 3 but
        // no start or count, while the RTU rows below and the broken header show none of them.
        QTest::newRow("late TCP answer") << true << true << O::Ignored << F::OtherTransaction
                                         << QByteArray::fromHex("7fff00000007010304aabbccdd")
                                         << "←\t1\t3\t\t\tpraleista: kitos transakcijos kadras (pavėlavęs atsakymas)\t"
                                            "7F FF 00 00 00 07 01 03 04 AA BB CC DD";
        QTest::newRow("early RTU bytes") << true << false << O::Ignored << F::EarlyBytes
                                         << QByteArray::fromHex("fe03")
                                         << "←\t\t\t\t\tpraleista: atėjo anksčiau, nei galėjo ateiti atsakymas\tFE 03";
        QTest::newRow("one stray byte") << true << false << O::Ignored << F::NoRequest << QByteArray::fromHex("00")
                                        << "←\t\t\t\t\tpraleista: atėjo, kai atsakymo nebuvo laukiama\t00";
        QTest::newRow("a TCP header cut short") << true << true << O::Ignored << F::BrokenHeader
                                                << QByteArray::fromHex("00010000ffff")
                                                << "←\t\t\t\t\tpraleista: ne Modbus antraštė, ryšys atkuriamas\t"
                                                   "00 01 00 00 FF FF";
    }

    // A stray row goes through FrameIgnored and any other through ExchangeEnded. Either way a new
    // log holds exactly one line, at seq 0.
    void endsAndStrayBytesSayWhatHappened()
    {
        QFETCH(bool, stray);
        QFETCH(bool, tcp);
        QFETCH(ExchangeOutcome, outcome);
        QFETCH(FrameFault, fault);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        TrafficLog log;
        if (stray) {
            log.FrameIgnored(bytes, tcp ? Framing::Tcp : Framing::Rtu, fault);
        } else {
            ExchangeReport r = Report(254, 3, 75, 2, outcome, fault);
            r.reply = bytes;
            log.ExchangeEnded(r);
        }
        QCOMPARE(log.Size(), 1);
        QCOMPARE(LineAt(log, 0), expected);
    }

    // An answer taken only once a second read agreed says so, and is filed with the accepted;
    // one held back meanwhile is filed with the frames not taken.
    void confirmedAndHeldAnswersAreTold()
    {
        TrafficLog log;
        log.FrameSent(ClockRead, Framing::Rtu);
        // Each FrameSent and each ExchangeEnded adds a line. Here: 0 sent, 1 held, 2 sent, 3
        // accepted, 4 exception.
        log.ExchangeEnded(Report(254, 3, 75, 2, ExchangeOutcome::Held, FrameFault::None, "fe030431c2adf026e8"));
        log.FrameSent(ClockRead, Framing::Rtu);
        ExchangeReport accepted = Report(254, 3, 75, 2, ExchangeOutcome::Accepted, FrameFault::None, "fe030431c2adf026e8");
        accepted.confirmed = true;
        log.ExchangeEnded(accepted);
        ExchangeReport refused = Report(254, 3, 657, 1, ExchangeOutcome::Exception, FrameFault::None, "fe8302c0f1");
        refused.exceptionCode = 2;
        refused.confirmed = true;
        log.ExchangeEnded(refused);
        // The confirmed answer names its confirmation in its outcome text.
        QCOMPARE(LineAt(log, 3), QStringLiteral("←\t254\t3\t75\t2\tpriimta: patvirtinta pakartotiniu skaitymu\t"
                                                "FE 03 04 31 C2 AD F0 26 E8"));
        QCOMPARE(LineAt(log, 4), QStringLiteral("←\t254\t3\t657\t1\tišimtis: neleistinas registro adresas (2) "
                                                "(patvirtinta pakartotiniu skaitymu)\tFE 83 02 C0 F1"));
        // The held line passes All, Problems and Rejected only. The confirmed accepted line passes
        // All and Accepted only.
        const QList<TrafficFilter> heldIn{TrafficFilter::All, TrafficFilter::Problems, TrafficFilter::Rejected};
        for (TrafficFilter filter : {TrafficFilter::All, TrafficFilter::Problems, TrafficFilter::Accepted,
                                     TrafficFilter::Exceptions, TrafficFilter::NoAnswer, TrafficFilter::Rejected,
                                     TrafficFilter::NotSent}) {
            QCOMPARE(TrafficFilterPasses(filter, *log.At(1)), heldIn.contains(filter));
            QCOMPARE(TrafficFilterPasses(filter, *log.At(3)),
                     filter == TrafficFilter::All || filter == TrafficFilter::Accepted);
        }
    }

    // Whatever floods in, a line keeps one frame's worth and says how much came.
    void aFloodIsCutToOneFrame()
    {
        TrafficLog log;
        log.FrameIgnored(QByteArray(5000, char(0xAA)), Framing::Tcp, FrameFault::BrokenHeader);
        const TrafficLine *line = log.At(0);
        QVERIFY(line);
        // The frame keeps MaxFrameBytes bytes, while frameSize records all 5000 that came.
        QCOMPARE(line->frame.size(), TrafficLine::MaxFrameBytes);
        QCOMPARE(line->frameSize, 5000);
        // The text is the kept bytes followed by an ellipsis and the total.
        QCOMPARE(TrafficFrameText(*line),
                 QStringList(TrafficLine::MaxFrameBytes, QStringLiteral("AA")).join(u' ') + QStringLiteral(" … (iš viso 5000 B)"));
        QVERIFY(!line->hasSlave);   // a header too broken to trust
        QVERIFY(!line->hasFunction);
    }

    void sentLineTakesTheOutcomeOfItsOwnExchange()
    {
        // The ring holds three lines. OnChanged gets the seq of a line changed in place; it is not
        // called for lines being added.
        TrafficLog log(3);
        QList<quint64> changed;
        log.OnChanged = [&changed](quint64 seq) { changed << seq; };
        log.FrameSent(ClockRead, Framing::Rtu);
        // A sent line stays pending until its own exchange ends. Meanwhile it passes All but not
        // Problems.
        QVERIFY(log.At(0)->pending);
        QVERIFY(!TrafficFilterPasses(TrafficFilter::Problems, *log.At(0)));
        QVERIFY(TrafficFilterPasses(TrafficFilter::All, *log.At(0)));
        // Another request refused while this one is on the line does not end it.
        log.ExchangeEnded(Report(254, 3, 500, 1, ExchangeOutcome::NotSent, FrameFault::ConverterSilent));
        QVERIFY(log.At(0)->pending);
        QVERIFY(changed.isEmpty());
        log.ExchangeEnded(Report(254, 3, 75, 2, ExchangeOutcome::NoAnswer));
        QVERIFY(!log.At(0)->pending);
        QCOMPARE(log.At(0)->outcome, ExchangeOutcome::NoAnswer);
        QCOMPARE(changed, QList<quint64>{0});
        QVERIFY(TrafficFilterPasses(TrafficFilter::NoAnswer, *log.At(0)));
        // The sent line's text leaves the outcome field empty; the outcome is kept on the line for
        // the filters.
        QCOMPARE(LineAt(log, 0), QStringLiteral("→\t254\t3\t75\t2\t\tFE 03 00 4B 00 02 A0 12"));

        // The ring of three has let the first line go, and reuses its slot.
        QCOMPARE(log.FirstSeq(), quint64(0));
        // A fourth line pushes out seq 0. FirstSeq becomes 1 and EndSeq 4, one past the last, so
        // Size stays 3.
        log.FrameIgnored(QByteArray::fromHex("01"), Framing::Rtu, FrameFault::NoRequest);
        QCOMPARE(log.FirstSeq(), quint64(1));
        QCOMPARE(log.EndSeq(), quint64(4));
        QCOMPARE(log.Size(), 3);
        QCOMPARE(LineAt(log, 0), QStringLiteral("<gone>"));
        QCOMPARE(LineAt(log, 3), QStringLiteral("←\t\t\t\t\tpraleista: atėjo, kai atsakymo nebuvo laukiama\t01"));

        // A sent line that left the ring before its exchange ended: the slot it had is not touched.
        log.FrameSent(ClockRead, Framing::Rtu);
        for (int i = 0; i < 3; ++i)
            log.FrameIgnored(QByteArray::fromHex("02"), Framing::Rtu, FrameFault::EarlyBytes);
        changed.clear();
        log.ExchangeEnded(Report(254, 3, 75, 2, ExchangeOutcome::Accepted, FrameFault::None, "fe030431c2adf026e8"));
        QVERIFY(changed.isEmpty());
        for (quint64 seq = log.FirstSeq(); seq + 1 < log.EndSeq(); ++seq)
            QCOMPARE(log.At(seq)->outcome, ExchangeOutcome::Ignored);
        // The reply line itself is still added at the end.
        QCOMPARE(LineAt(log, log.EndSeq() - 1), QStringLiteral("←\t254\t3\t75\t2\tpriimta\tFE 03 04 31 C2 AD F0 26 E8"));
    }

    // While paused, lines still go to the file but not to the ring. Missed counts those skipped:
    // the NoAnswer end and the second sent line make 2. The count keeps its value after the pause
    // ends.
    void pauseSkipsTheRingNotTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("traffic.log"));
        {
            // StartFile appends, so this earlier content must still be first.
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("kept\n");
        }
        TrafficLog log;
        QString error;
        QVERIFY2(log.StartFile(path, &error), qPrintable(error));
        log.FrameSent(ClockRead, Framing::Rtu);
        log.SetPaused(true);
        log.ExchangeEnded(Report(254, 3, 75, 2, ExchangeOutcome::NoAnswer));
        log.FrameSent(ClockRead, Framing::Rtu);
        QCOMPARE(log.Size(), 1);
        QCOMPARE(log.Missed(), quint64(2));
        log.SetPaused(false);
        log.ExchangeEnded(Report(254, 3, 75, 2, ExchangeOutcome::Accepted));
        QCOMPARE(log.Size(), 2);
        QCOMPARE(log.Missed(), quint64(2));   // until the next pause

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        // The file ends with a line feed, so split leaves an empty last element.
        QCOMPARE(lines.takeLast(), QString());   // every line ends with a line feed
        QCOMPARE(lines.takeFirst(), QStringLiteral("kept"));
        for (QString &line : lines)
            line = WithoutTime(line);
        // The file holds all four lines, paused or not, each as it was when written. The first
        // sent line is not rewritten when its exchange ends, and the accepted line has no bytes
        // because its report had no reply.
        QCOMPARE(lines, (QStringList{QStringLiteral("→\t254\t3\t75\t2\t\tFE 03 00 4B 00 02 A0 12"),
                                     QStringLiteral("\t254\t3\t75\t2\tneatsakė per 0 ms\t"),
                                     QStringLiteral("→\t254\t3\t75\t2\t\tFE 03 00 4B 00 02 A0 12"),
                                     QStringLiteral("\t254\t3\t75\t2\tpriimta\t")}));
    }

    void aFileThatFailsIsClosedAndToldOnce()
    {
        // Opening /dev/full succeeds but every write to it fails, which brings on a write error at
        // will.
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("needs /dev/full");
        TrafficLog log;
        QString error;
        // StartFile succeeds, so the failure shows only when a line is written.
        QVERIFY(log.StartFile(QStringLiteral("/dev/full"), &error));
        QStringList told;
        log.OnFileError = [&told](const QString &why) { told << why; };
        for (int i = 0; i < 3; ++i)
            log.FrameSent(ClockRead, Framing::Rtu);
        // Three lines, one error: the file is closed after the first failed write, so the later
        // lines try no more.
        QCOMPARE(told.size(), 1);
        QVERIFY(!log.FileOpen());
        QCOMPARE(log.Size(), 3);   // the window's lines go on

        QTemporaryDir dir;
        TrafficLog other;
        // A folder is refused at StartFile itself, with a reason filled in.
        QVERIFY(!other.StartFile(dir.path(), &error));
        QVERIFY(!error.isEmpty());
    }

    // A regular file on a disk that fills up: the first line that does not fit is told, once,
    // and the file is closed; the lines before it are in it whole.
    void aFileOnAFullDiskIsClosedAndToldOnce()
    {
        SmallDisk disk(64);
        // The test is skipped where SmallDisk reports a problem.
        if (!disk.Problem().isEmpty())
            QSKIP(qPrintable(disk.Problem()));
        const QString path = disk.Path(QStringLiteral("traffic.txt"));
        TrafficLog log;
        QString error;
        QVERIFY2(log.StartFile(path, &error), qPrintable(error));
        QStringList told;
        log.OnFileError = [&told](const QString &why) { told << why; };
        log.FrameSent(ClockRead, Framing::Rtu);
        // One line is written while there is room; after that the disk is full.
        disk.Fill();
        // Lines are added until the error is told, at most 2000.
        for (int i = 0; i < 2000 && told.isEmpty(); ++i)
            log.FrameSent(ClockRead, Framing::Rtu);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("diske nebeliko vietos")), qPrintable(told.first()));
        QVERIFY(!log.FileOpen());
        for (int i = 0; i < 3; ++i)
            log.FrameSent(ClockRead, Framing::Rtu);
        // Later lines after the close add no further message.
        QCOMPARE(told.size(), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(!written.isEmpty());
        // Only whole lines were written: what is on disk ends with a line feed.
        QVERIFY2(written.endsWith('\n'), "a line was cut");
    }

    // A named pipe: no reader at the start, one that comes, falls behind, goes away, and another.
    // Nothing waits for a reader; a reader gets whole lines only; lines go on into the ring.
    void aPipeNeverHoldsTheLog()
    {
        QTemporaryDir dir;
        Fifo fifo(dir.filePath(QStringLiteral("traffic.fifo")));
        QVERIFY(fifo.Made());
        // The path is one that LogPipe treats as a pipe.
        QVERIFY(LogPipe::Handles(fifo.Path()));
        TrafficLog log;
        QString error;
        // Per the message below, CancelRescue returning true would mean StartFile had waited for a
        // reader.
        fifo.RescueAfter(3000);
        QVERIFY2(log.StartFile(fifo.Path(), &error), qPrintable(error));
        QVERIFY2(!fifo.CancelRescue(), "the open waited for a reader");
        QVERIFY(log.FileOpen() && log.FileIsPipe());
        // With no reader yet, the state is NoReader. OnPipeTrouble is set only afterwards, so this
        // first state is not told.
        QCOMPARE(log.CurrentPipeTrouble(), TrafficLog::PipeTrouble::NoReader);
        QList<TrafficLog::PipeTrouble> told;
        log.OnPipeTrouble = [&told](TrafficLog::PipeTrouble trouble) { told << trouble; };
        QStringList fileErrors;
        log.OnFileError = [&fileErrors](const QString &why) { fileErrors << why; };
        const QString sent = QStringLiteral("→\t254\t3\t75\t2\t\tFE 03 00 4B 00 02 A0 12");
        auto send = [&](int lines) {
            for (int i = 0; i < lines; ++i)
                log.FrameSent(ClockRead, Framing::Rtu);
        };
        send(3);
        // Lines with no reader change nothing that is told.
        QVERIFY(told.isEmpty());

        // A reader comes: it gets the lines from then on.
        QVERIFY(fifo.OpenReader());
        send(2);
        // The first line after the reader comes changes the state to None, which is told once. The
        // reader gets only the 2 new lines, not the 3 before it.
        QCOMPARE(told, QList<TrafficLog::PipeTrouble>{TrafficLog::PipeTrouble::None});
        QStringList lines = fifo.ReadLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(WithoutTime(lines.first()), sent);

        // It stops reading: lines are dropped whole once the pipe and the held bytes are full.
        const int many = 20000;   // about 1 MB
        send(many);
        // Many lines were dropped, yet ReaderBehind was told only once.
        QCOMPARE(told.last(), TrafficLog::PipeTrouble::ReaderBehind);
        QCOMPARE(told.count(TrafficLog::PipeTrouble::ReaderBehind), 1);
        const quint64 dropped = log.PipeLinesDropped();
        // Some of the lines reached the pipe or were held, and some were dropped.
        QVERIFY(dropped > 0 && dropped < quint64(many));
        // Reading again, it gets what was held, then the new lines; none is lost or cut.
        lines = fifo.ReadLines();
        for (int i = 0; i < 3; ++i) {
            send(1);
            lines += fifo.ReadLines();
        }
        // Once the reader keeps up, no more lines are dropped.
        QCOMPARE(log.PipeLinesDropped(), dropped);
        // The reader gets every line not dropped, plus the 3 sent one by one: many - dropped + 3.
        QCOMPARE(quint64(lines.size()), quint64(many) - dropped + 3);
        for (const QString &line : lines)
            QCOMPARE(WithoutTime(line), sent);
        // The ring counts every line, including those dropped from the pipe: 3 + 2 + 20000 + 3.
        QCOMPARE(log.EndSeq(), quint64(3 + 2 + many + 3));   // the ring went on

        // It goes away: told, the program lives on, and the next reader gets lines again.
        fifo.CloseReader();
        send(3);
        // The reader leaving is told as ReaderGone, and the file stays open.
        QCOMPARE(told.last(), TrafficLog::PipeTrouble::ReaderGone);
        QVERIFY(log.FileOpen());
        QVERIFY(fifo.OpenReader());
        send(1);
        // A new reader brings the state back to None, and it gets exactly the one new line.
        QCOMPARE(told.last(), TrafficLog::PipeTrouble::None);
        QCOMPARE(fifo.ReadLines().size(), 1);
        // Pipe troubles come only through OnPipeTrouble, never as file errors.
        QVERIFY(fileErrors.isEmpty());
        // The whole run tells four changes of state, and each only once.
        QCOMPARE(told, (QList<TrafficLog::PipeTrouble>{TrafficLog::PipeTrouble::None, TrafficLog::PipeTrouble::ReaderBehind,
                                                       TrafficLog::PipeTrouble::ReaderGone, TrafficLog::PipeTrouble::None}));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TrafficLogUnitTest)
#include "traffic_log_test.moc"
