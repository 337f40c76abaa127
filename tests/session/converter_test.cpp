// One converter on one link, as the window and mv3ctl have it: its link supervisor's states and
// their moments (on a clock the test moves), the ports and connections it tries again, the read
// it makes by itself when a link opens or the converter answers after a silence, and the
// controllers' ends. On the in-process line, with the simulated converter's model; no GUI.

#include "model/converter_model.h"
#include "session/clock_controller.h"
#include "session/configuration_controller.h"
#include "session/converter.h"
#include "session/converter_session.h"
#include "session/current_values_controller.h"
#include "session/diagnostics_controller.h"
#include "session/meter_list_controller.h"
#include "session/meter_search_controller.h"
#include "support/inprocess_transport.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// A converter on the in-process line to the simulated converter; the supervisor's clock is the
// test's own.
struct Bench {
    ManualSimClock simClock{QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::LocalTime)};
    ConverterModel model;
    InProcessLine line{&model};
    qint64 nowMs = 1718445600000;   // 2024-06-15 10:00:00 UTC
    std::unique_ptr<Converter> converter;
    QList<LinkState> states;

    explicit Bench(LinkKind kind = LinkKind::Serial, ConverterConfig config = {}) : model(config, &simClock)
    {
        ConverterLinkSettings link;
        link.link = kind;
        link.comIndex = 1;
        link.device = QStringLiteral("/dev/in-process");
        link.host = QStringLiteral("127.0.0.1");
        link.unit = config.modbusAddress;
        link.replyTimeoutMs = 100;
        converter = std::make_unique<Converter>(link, QStringLiteral("test"), InProcessTransport::Factory(&line));
        converter->Supervisor()->SetClock([this] { return nowMs; });
        QObject::connect(converter.get(), &Converter::StatusChanged, converter.get(),
                         [this] { states << converter->Status().state; });
        line.SetImmediateTimeout(true);
    }

    LinkState State() const { return converter->Status().state; }
    bool Idle(int ms = 5000)
    {
        return QTest::qWaitFor([this] { return !converter->Busy(); }, ms);
    }
    // Opens, and waits for the read-back the opening starts (bounded).
    bool OpenAndRead()
    {
        QSignalSpy finished(converter.get(), &Converter::ReadBackFinished);
        converter->Open();
        return finished.wait(5000) && finished.first().first().toBool();
    }
    void Fire(QTimer *timer)
    {
        QVERIFY(timer->isActive());
        // As when it runs out: stopped (a single shot), then its timeout.
        if (timer->isSingleShot())
            timer->stop();
        QMetaObject::invokeMethod(timer, "timeout");
        QCoreApplication::processEvents();
    }
};

} // namespace

class ConverterTest : public QObject {
    Q_OBJECT

private slots:
    // A link that opens is read as at start-up, by itself.
    void openingReadsTheConfiguration()
    {
        Bench b;
        QVERIFY(b.OpenAndRead());
        QCOMPARE(b.State(), LinkState::Answering);
        QVERIFY(b.converter->Status().answeredOnLink);
        QCOMPARE(b.converter->Data().GamyklinisNumeris, b.model.Config().factoryNumber);
        QVERIFY(b.converter->AsRead().meters.has_value());
        // The state that tells the window "open, nothing yet" came before the answers.
        QCOMPARE(b.states.value(0), LinkState::Waiting);
    }

    // One request unanswered is a silent converter for the notice, but no new epoch; two in a
    // row are a silence: what was read belongs to an earlier epoch, and when the converter
    // answers again it is read anew. The moments come from the supervisor's clock.
    void silenceAndTheAnswerAfterIt()
    {
        Bench b;
        QVERIFY(b.OpenAndRead());
        const int epoch = b.converter->LinkEpoch();
        QCOMPARE(b.converter->Status().lastAnswerMs, b.nowMs);

        b.nowMs += 60000;
        b.line.SetSilent(true);
        b.converter->Clock()->NuskaitytiLaika();
        QVERIFY(b.Idle());
        QCOMPARE(b.State(), LinkState::Silent);
        QCOMPARE(b.converter->Status().sinceMs, b.nowMs);
        QCOMPARE(b.converter->LinkEpoch(), epoch);

        const qint64 silentSince = b.nowMs;
        b.nowMs += 5000;
        b.converter->Clock()->NuskaitytiLaika();
        QVERIFY(b.Idle());
        QCOMPARE(b.converter->LinkEpoch(), epoch + 1);
        QVERIFY(b.converter->Supervisor()->SilenceMarked());
        // The silence keeps the moment it began.
        QCOMPARE(b.converter->Status().sinceMs, silentSince);

        // Answering again: the configuration is read anew, whole.
        b.line.SetSilent(false);
        b.nowMs += 5000;
        QSignalSpy again(b.converter.get(), &Converter::Answered);
        QSignalSpy finished(b.converter.get(), &Converter::ReadBackFinished);
        b.converter->Clock()->NuskaitytiLaika();
        QVERIFY(finished.wait(5000));
        QCOMPARE(again.first().first().toBool(), true);
        QCOMPARE(b.State(), LinkState::Answering);
        QCOMPARE(b.converter->Status().lastAnswerMs, b.nowMs);
        QCOMPARE(b.converter->Record().groupReadEpoch_[size_t(ConfigGroup::PollTimes)], b.converter->LinkEpoch());
    }

    // Frames that come back but cannot be used are no answer either, and say why.
    void refusedAnswersAreNoAnswer()
    {
        Bench b;
        QVERIFY(b.OpenAndRead());
        b.line.SpoilAnswers(FrameFault::BadCrc);
        b.converter->Clock()->NuskaitytiLaika();
        QVERIFY(b.Idle());
        QCOMPARE(b.State(), LinkState::Refused);
        QCOMPARE(b.converter->Status().fault, FrameFault::BadCrc);
        QVERIFY(b.converter->Status().Unheard());
    }

    // A port that will not open is tried again every few seconds (the test fires the timer), and
    // read when it opens; an adapter pulled out is lost the same way, and counts as unheard.
    void portsTriedAgainUntilTheyOpen()
    {
        Bench b;
        b.line.SetPortFails(1, OpenFailure::NoSuchDevice);
        b.converter->Open();
        QCOMPARE(b.State(), LinkState::Unavailable);
        QCOMPARE(b.converter->Status().openFailure, OpenFailure::NoSuchDevice);
        QTimer *reopen = b.converter->Supervisor()->ReopenTimer();
        QCOMPARE(reopen->interval(), LinkSupervisor::ReopenIntervalMs);
        b.Fire(reopen);
        QCOMPARE(b.State(), LinkState::Unavailable);
        QCOMPARE(b.converter->Status().attempts, 2);

        b.line.SetPortWorks(1);
        QSignalSpy finished(b.converter.get(), &Converter::ReadBackFinished);
        b.Fire(reopen);
        QVERIFY(finished.wait(5000));
        QVERIFY(!reopen->isActive());
        QCOMPARE(b.State(), LinkState::Answering);

        // Pulled out while open: lost, unheard, tried again, read when back.
        b.nowMs += 1000;
        b.line.UnplugPort(1);
        QTRY_COMPARE(b.State(), LinkState::Lost);
        QVERIFY(b.converter->Status().Unheard());
        QCOMPARE(b.converter->Status().sinceMs, b.nowMs);
        b.Fire(reopen);
        QCOMPARE(b.State(), LinkState::Lost);
        b.line.SetPortWorks(1);
        QSignalSpy readAgain(b.converter.get(), &Converter::ReadBackFinished);
        b.Fire(reopen);
        QVERIFY(readAgain.wait(5000));
        QCOMPARE(b.State(), LinkState::Answering);
    }

    // TCP/IP: a connection the operator asked for that fails is not tried again; one that was
    // made and broke is made again after 1 s, 2 s, ... ; closing stops it.
    void tcpConnectionsMadeAgainWithBackOff()
    {
        Bench b(LinkKind::Tcp);
        b.line.SetTcpRefused(SocketErrorNumber::Refused);
        b.converter->Open();
        QTRY_COMPARE(b.State(), LinkState::Failed);
        QCOMPARE(b.converter->Status().errorCode, SocketErrorNumber::Refused);
        QVERIFY(!b.converter->Supervisor()->ReconnectTimer()->isActive());

        b.line.SetTcpRefused(0);
        QVERIFY(b.OpenAndRead());
        b.line.SetTcpRefused(SocketErrorNumber::Refused);
        b.line.DropTcpConnections(SocketErrorNumber::ConnectionReset);
        QTRY_COMPARE(b.State(), LinkState::Reconnecting);
        QTimer *reconnect = b.converter->Supervisor()->ReconnectTimer();
        QCOMPARE(reconnect->interval(), 1000);
        b.Fire(reconnect);
        QTRY_VERIFY(reconnect->isActive());
        QCOMPARE(reconnect->interval(), 2000);

        b.line.SetTcpRefused(0);
        QSignalSpy finished(b.converter.get(), &Converter::ReadBackFinished);
        b.Fire(reconnect);
        QVERIFY(finished.wait(5000));
        QCOMPARE(b.State(), LinkState::Answering);

        b.line.SetTcpRefused(SocketErrorNumber::Refused);
        b.line.DropTcpConnections(SocketErrorNumber::ConnectionReset);
        QTRY_COMPARE(b.State(), LinkState::Reconnecting);
        b.converter->Close();
        QCOMPARE(b.State(), LinkState::Closed);
        QVERIFY(!reconnect->isActive());
    }

    // A one-off command's converter does not try again: it tells, and the command ends.
    void noRecoveryWhenNotWanted()
    {
        Bench b;
        b.converter->Supervisor()->SetRecovers(false);
        b.line.SetPortFails(1, OpenFailure::Busy);
        b.converter->Open();
        QCOMPARE(b.State(), LinkState::Unavailable);
        QCOMPARE(b.converter->Status().openFailure, OpenFailure::Busy);
        QVERIFY(!b.converter->Supervisor()->ReopenTimer()->isActive());
    }

    // Over TCP/IP the unit id is confirmed by the first answer at it; a wrong one is mended
    // while connected, and the next request goes to it.
    void unitIdConfirmedByAnAnswer()
    {
        ConverterConfig config;
        config.modbusAddress = 1;
        Bench b(LinkKind::Tcp, config);
        b.line.SetTcpUnit([] { return 1; });
        ConverterLinkSettings link = b.converter->Link();
        link.unit = 7;
        b.converter->SetLink(link);
        QSignalSpy confirmed(b.converter.get(), &Converter::UnitConfirmed);
        QSignalSpy finished(b.converter.get(), &Converter::ReadBackFinished);
        b.converter->Open();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(confirmed.isEmpty());
        QCOMPARE(b.State(), LinkState::Silent);
        QVERIFY(!b.converter->Status().answeredOnLink);

        b.converter->SetUnit(1);
        b.converter->Probe();
        QTRY_COMPARE(confirmed.size(), 1);
        QCOMPARE(confirmed.first().first().toInt(), 1);
        QCOMPARE(b.converter->ConfirmedUnit(), 1);
    }

    // A slow converter (the link measured its answers coming late) is told as such with the time
    // it takes, and quick again when it is.
    void slowAnswersAreTold()
    {
        Bench b;
        QVERIFY(b.OpenAndRead());
        b.converter->Supervisor()->NoteSlowAnswer(1500);
        QCOMPARE(b.State(), LinkState::Slow);
        QCOMPARE(b.converter->Status().answerMs, 1500);
        QVERIFY(b.converter->Status().Answering());
        b.converter->Supervisor()->NoteSlowAnswer(0);
        QCOMPARE(b.State(), LinkState::Answering);
    }

    // A row that gets another meter (a list sent, a profile applied): what the converter read
    // there before the change is the meter that left, and is never taken as the new one's, not
    // even from the block the converter still holds; the new meter's first reading is.
    void readingsBeforeAListChangeAreNotTheNewMeters_data()
    {
        QTest::addColumn<bool>("clockSetBefore");
        QTest::newRow("clock read") << false;
        // The moment of the change not known on the converter's clock: the block that comes first
        // after it is the old meter's.
        QTest::newRow("clock set since") << true;
    }
    void readingsBeforeAListChangeAreNotTheNewMeters()
    {
        QFETCH(bool, clockSetBefore);
        Bench b;
        QVERIFY(b.OpenAndRead());
        const auto advance = [&b](qint64 ms) {
            b.simClock.AdvanceMs(ms);
            b.nowMs += ms;
        };
        const auto cycle = [&b] {
            QSignalSpy ended(b.converter->Values(), &CurrentValuesController::CycleEnded);
            b.converter->Values()->NuskaitytiEsamas();
            return ended.wait(5000);
        };
        // Every meter of the list read by the converter, then by the tool.
        advance(15000);
        QVERIFY(cycle());
        const ConverterData &d = b.converter->Data();
        QString valid;
        for (int i = 0; i < 6; ++i)
            valid += d.SkaitikliuReiksmes[size_t(i)].Galioja ? QLatin1Char('1') : QLatin1Char('0');
        // The fifth meter of the simulated line never answers.
        QCOMPARE(valid, QStringLiteral("111101"));
        const auto before = d.SkaitikliuReiksmes;
        if (clockSetBefore) {
            QSignalSpy set(b.converter->Clock(), &ClockController::ClockSet);
            b.converter->Clock()->NustatytiLaika(before[5].NuskaitymoSekundes + 1);
            QVERIFY(set.wait(5000));
        }

        // Rows 3 and 4 swap their meters.
        std::vector<ProfileMeter> list = *b.converter->AsRead().meters;
        std::swap(list[2].address, list[3].address);
        QSignalSpy forgotten(b.converter->Values(), &CurrentValuesController::MeterForgotten);
        QSignalSpy written(b.converter->MeterList(), &MeterListController::ListWriteEnded);
        QVERIFY(b.converter->MeterList()->PerduotiSkaitikliuAdresus(list));
        QVERIFY(written.wait(5000));
        QCOMPARE(forgotten.size(), 2);
        QCOMPARE(forgotten[0].first().toInt(), 2);
        QCOMPARE(forgotten[1].first().toInt(), 3);
        QCOMPARE(d.SkaitikliuAdresai[2], list[2].address);

        // The converter has not read the new meters yet: its blocks hold the ones that left.
        advance(500);
        QVERIFY(cycle());
        QVERIFY(d.SkaitikliuReiksmes[0].Galioja);
        QVERIFY(!d.SkaitikliuReiksmes[2].Galioja);
        QVERIFY(!d.SkaitikliuReiksmes[3].Galioja);
        QVERIFY(cycle());
        QVERIFY(!d.SkaitikliuReiksmes[2].Galioja);

        // Once it has, the rows show them.
        advance(15000);
        QVERIFY(cycle());
        for (int i : {2, 3}) {
            const SkaitiklioReiksmes &m = d.SkaitikliuReiksmes[size_t(i)];
            QVERIFY2(m.Galioja, qPrintable(QString::number(i)));
            QVERIFY(m.NuskaitymoSekundes > before[5].NuskaitymoSekundes);
            QVERIFY(m.Reiksmes != before[size_t(i)].Reiksmes);
        }
        // A row whose meter stayed is not touched by any of it.
        QVERIFY(d.SkaitikliuReiksmes[5].Galioja);
    }

    // The controllers tell when their requests have ended, whatever the answer: a command waits
    // for a signal, never for the line to look empty.
    void controllersTellTheirEnd()
    {
        Bench b;
        QVERIFY(b.OpenAndRead());
        QSignalSpy diagnostics(b.converter->Diagnostics(), &DiagnosticsController::PollEnded);
        b.converter->Diagnostics()->Poll();
        QVERIFY(diagnostics.wait(5000));
        QSignalSpy list(b.converter->MeterList(), &MeterListController::ListReadEnded);
        b.converter->MeterList()->NuskaitytiSkaitikliuAdresus();
        QVERIFY(list.wait(5000));
        QCOMPARE(list.first().first().toBool(), true);

        // Unanswered ends too; a clock read asked while one is out is not queued behind it.
        b.line.SetSilent(true);
        b.line.SetImmediateTimeout(false);
        QSignalSpy clock(b.converter->Clock(), &ClockController::ReadEnded);
        const quint64 before = b.converter->HandedOver();
        b.converter->Clock()->NuskaitytiLaika();
        b.converter->Clock()->NuskaitytiLaika();
        b.converter->Clock()->NuskaitytiLaika();
        QCOMPARE(b.converter->HandedOver(), before + 1);
        QVERIFY(clock.wait(5000));
        QCOMPARE(clock.first().first().toBool(), false);
    }
};

QTEST_GUILESS_MAIN(ConverterTest)
#include "converter_test.moc"
