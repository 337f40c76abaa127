// The traffic log against a running mv3sim over RTU through a socat pty pair, the simulator
// leaving every 13th request unanswered and answering every 5th with exception 4: the file given
// as with --traffic-log lists the same requests as the simulator's own request log, in the same
// order, with matching outcomes and times, from start-up on (the read-back, its retries, the
// clock polls and a write with its bytes).
// The program itself, started with --traffic-log naming a named pipe, never waits for the pipe's
// reader and is not ended by a reader that goes away: it polls the simulator all along.
// With MV3_SCREENSHOT_DIR set, the log's window is saved there as traffic-log.png (the picture in
// docs/ comes from MV3_SCREENSHOT_DIR=docs).

#include "app/traffic_log_window.h"
#include "sim/support/sim_process.h"
#include "support/fifo.h"
#include "support/window_harness.h"
#include "widgets/spin_field.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>

namespace {

struct Request {
    QDateTime at;
    QString text;   // "rtu slave=254 fc=16 start=501 count=2 data=03840007 answered"
};

// The traffic log's exchanges: each sent frame with the line that ended it. Lines of bytes that
// answered nothing and of requests that never went out have no counterpart on the line.
QList<Request> ToolRequests(const QStringList &lines, bool *complete)
{
    static const QRegularExpression exceptionCode(QStringLiteral("\\((\\d+)\\)"));
    QList<Request> requests;
    *complete = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList sent = lines.at(i).split(u'\t');
        if (sent.size() != 8 || sent.at(1) != QStringLiteral("→"))
            continue;
        qsizetype j = i + 1;
        QString outcome;
        for (; j < lines.size(); ++j) {
            const QStringList end = lines.at(j).split(u'\t');
            if (end.size() != 8 || end.at(1) == QStringLiteral("→"))
                break;
            const QString said = end.at(6);
            const QByteArray frame = QByteArray::fromHex(end.at(7).toLatin1());
            if (said.startsWith(QStringLiteral("sulaikyta: ")) && frame.size() == 5 && (uint8_t(frame.at(1)) & 0x80)) {
                // A read held back for a second answer was answered all the same, here refused.
                outcome = QStringLiteral("exception %1").arg(uint8_t(frame.at(2)));
            } else if (said == QStringLiteral("priimta") || said.startsWith(QStringLiteral("priimta: "))
                       || said.startsWith(QStringLiteral("sulaikyta: "))) {
                outcome = QStringLiteral("answered");
            } else if (said.startsWith(QStringLiteral("išimtis: "))) {
                outcome = QStringLiteral("exception ") + exceptionCode.match(said).captured(1);
            } else if (said.startsWith(QStringLiteral("neatsakė per "))) {
                outcome = QStringLiteral("no answer");
            } else if (said.startsWith(QStringLiteral("atmesta")) || said == QStringLiteral("ryšys nutrūko")) {
                outcome = said;   // never expected here: shows up as a difference
            } else {
                continue;   // not this request's end
            }
            break;
        }
        if (outcome.isEmpty()) {
            *complete = false;   // still on the line
            break;
        }
        Request r;
        r.at = QDateTime::fromString(sent.at(0), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        r.text = QStringLiteral("rtu slave=%1 fc=%2 start=%3 count=%4").arg(sent.at(2), sent.at(3), sent.at(4), sent.at(5));
        if (sent.at(3) == QStringLiteral("16")) {
            // Slave, function, start, count, byte count, the data, the CRC.
            const QByteArray frame = QByteArray::fromHex(sent.at(7).toLatin1());
            r.text += QStringLiteral(" data=") + QString::fromLatin1(frame.mid(7, frame.size() - 9).toHex());
        }
        r.text += u' ' + outcome;
        requests << r;
    }
    return requests;
}

// The simulator's log with the notes on its outcomes left out.
QList<Request> SimRequests(const QStringList &lines)
{
    QList<Request> requests;
    for (const QString &line : lines) {
        const QMap<QString, QString> f = ParseLogLine(line);
        if (f.isEmpty())
            continue;
        Request r;
        r.at = QDateTime::fromString(f.value(QStringLiteral("time")), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        r.text = QStringLiteral("%1 slave=%2 fc=%3 start=%4 count=%5")
                     .arg(f.value(QStringLiteral("transport")), f.value(QStringLiteral("slave")),
                          f.value(QStringLiteral("fc")), f.value(QStringLiteral("start")), f.value(QStringLiteral("count")));
        if (!f.value(QStringLiteral("data")).isEmpty())
            r.text += QStringLiteral(" data=") + f.value(QStringLiteral("data"));
        r.text += u' ' + f.value(QStringLiteral("outcome")).section(QStringLiteral(" ("), 0, 0);
        requests << r;
    }
    return requests;
}

QStringList Texts(const QList<Request> &requests)
{
    QStringList texts;
    for (const Request &r : requests)
        texts << r.text;
    return texts;
}

} // namespace

class TrafficLogE2eTest : public QObject {
    Q_OBJECT

private slots:
    void rtuLogMatchesTheSimulatorsLog()
    {
        QTemporaryDir dir;
        SimOnPty converter;
        QVERIFY(converter.Start(dir.path(), {QStringLiteral("--no-answer-every"), QStringLiteral("13"),
                                             QStringLiteral("--exception-every"), QStringLiteral("5")}));
        const QString simLog = converter.LogPath();
        const QString toolLog = dir.filePath(QStringLiteral("traffic.log"));

        WindowHarness h;
        h.realTransports = true;
        h.trafficLogPath = toolLog;
        h.WriteConfig(converter.WindowConfig());
        TForm1 &form = h.Start();
        form.show();
        QVERIFY(form.Keitiklis->IsOpen());
        // The read-back, its retries after the faults, and the clock every two seconds.
        QTRY_VERIFY_WITH_TIMEOUT(ReadLines(simLog).size() >= 30, 30000);
        // The write goes out on a line at rest: on this lossy line a time-out of a request still
        // waiting ahead of it would end it unsent.
        form.Timer1->stop();
        QTRY_VERIFY_WITH_TIMEOUT(form.ReadBackDone() && !form.Keitiklis->Busy(), 60000);
        form.RxApklausosPeriodas->SetValue(900);
        form.RxApklausuPauze->SetValue(7);
        QTest::mouseClick(form.LMDButton1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ReadLines(simLog).join(u'\n').contains(QStringLiteral("fc=16 start=501 count=2")), 10000);

        // Quiet: no poll, nothing pending, the last request's end written.
        form.Timer1->stop();
        QTRY_COMPARE_WITH_TIMEOUT(form.Keitiklis->PendingRequests(), 0, 10000);
        bool complete = false;
        QTRY_VERIFY_WITH_TIMEOUT((ToolRequests(ReadLines(toolLog), &complete), complete), 5000);

        const QList<Request> tool = ToolRequests(ReadLines(toolLog), &complete);
        const QList<Request> simulator = SimRequests(ReadLines(simLog));
        QCOMPARE(Texts(tool), Texts(simulator));
        const QString outcomes = Texts(tool).join(u'\n');
        QVERIFY(outcomes.contains(QStringLiteral(" answered")));
        QVERIFY(outcomes.contains(QStringLiteral(" exception 4")));
        QVERIFY(outcomes.contains(QStringLiteral(" no answer")));
        QVERIFY(outcomes.contains(QStringLiteral("fc=16 start=501 count=2 data=03840007")));
        // Each request's line in the tool's log was written when it went out, the simulator's
        // when it came in: a pty carries it at once.
        for (qsizetype i = 0; i < tool.size(); ++i) {
            QVERIFY(tool.at(i).at.isValid() && simulator.at(i).at.isValid());
            const qint64 apart = tool.at(i).at.msecsTo(simulator.at(i).at);
            QVERIFY2(apart > -50 && apart < 1500, qPrintable(QStringLiteral("%1: %2 ms").arg(tool.at(i).text).arg(apart)));
        }

        // The window shows the same lines, from start-up on.
        form.ShowTrafficLog();
        TTrafficLogWindow *window = form.RysioZurnalas;
        QTRY_COMPARE(window->TvZurnalas->model()->rowCount(), int(ReadLines(toolLog).size()));
        const QString shots = qEnvironmentVariable("MV3_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            // From start-up down to the first request left unanswered.
            window->resize(1000, 560);
            const QAbstractItemModel *model = window->TvZurnalas->model();
            int unanswered = 0;
            while (unanswered + 1 < model->rowCount()
                   && !model->index(unanswered, TcOutcome).data().toString().startsWith(QStringLiteral("neatsakė")))
                ++unanswered;
            window->TvZurnalas->ScrollToRow(unanswered + 1, true);
            QTest::qWait(100);
            QVERIFY(window->grab().save(QDir(shots).filePath(QStringLiteral("traffic-log.png"))));
        }
    }

    void programOnANamedPipeNeverStops()
    {
        QTemporaryDir dir;
        SimOnPty converter;
        QVERIFY(converter.Start(dir.path()));
        const QString simLog = converter.LogPath();
        const QString config = dir.filePath(QStringLiteral("konfig.ini"));
        {
            QFile file(config);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(converter.WindowConfig());
        }
        Fifo fifo(dir.filePath(QStringLiteral("traffic.fifo")));
        QVERIFY(fifo.Made());

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(BinaryPath(QStringLiteral("mv3konfig")),
                      {QStringLiteral("--config"), config, QStringLiteral("--traffic-log"), fifo.Path(),
                       QStringLiteral("--lang"), QStringLiteral("lt")});
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        const auto stop = qScopeGuard([&program] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished(5000);
            }
        });
        // The configuration page reads the converter's clock every two seconds: `ticks` more of
        // them show that the program goes on polling.
        auto clockReads = [&simLog] {
            return ReadLines(simLog).filter(QStringLiteral(" fc=3 start=75 count=2 ")).size();
        };
        auto polls = [&](qsizetype ticks) {
            const qsizetype before = clockReads();
            return QTest::qWaitFor([&] { return clockReads() >= before + ticks; }, 20000);
        };

        // Nobody reads the pipe: the program starts, reads the converter and polls.
        QVERIFY2(polls(3), "no polling while the pipe has no reader");

        // A reader that comes gets the lines from then on.
        QVERIFY(fifo.OpenReader());
        QStringList received;
        QVERIFY(QTest::qWaitFor(
            [&] {
                received += fifo.ReadLines();
                return received.filter(QStringLiteral("\t→\t")).size() >= 2;
            },
            20000));
        for (const QString &line : std::as_const(received))
            QCOMPARE(line.count(u'\t'), 7);

        // The reader goes away: the program goes on polling; a second reader gets lines again, and
        // its going away too.
        fifo.CloseReader();
        QVERIFY2(polls(2), "no polling after the reader went away");
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(fifo.OpenReader());
        received.clear();
        QVERIFY(QTest::qWaitFor(
            [&] {
                received += fifo.ReadLines();
                return !received.isEmpty();
            },
            20000));
        fifo.CloseReader();
        QVERIFY(polls(2));
        QCOMPARE(program.state(), QProcess::Running);

        // A stop signal ends it as usual; standard error told of each trouble once.
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(15000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        const QString shown = QDir::toNativeSeparators(fifo.Path());
        QCOMPARE(errors.count(QStringLiteral("mv3konfig: Nepavyko atverti ryšio žurnalo failo %1: niekas iš jo neskaito.")
                                  .arg(shown)),
                 1);
        QCOMPARE(errors.count(QStringLiteral("mv3konfig: Nepavyko rašyti į ryšio žurnalo failą %1: skaitytojas atsijungė.")
                                  .arg(shown)),
                 1);
    }
};

QTEST_MAIN(TrafficLogE2eTest)
#include "traffic_log_e2e_test.moc"
