// The fleet window against simulated converters run as programs: 21 rows with their factory
// numbers, one that goes away turned "neatsako" within two periods and back when it returns; the
// table driven with the keyboard only (filter, problems, Enter opens a converter window on the
// fleet's own link); two windows open with their own converters and no request asked twice for
// them; the list exported as CSV and read back; closing asks about unsent edits.

#include "app/fleet_window.h"
#include "app/main_window.h"
#include "core/converter_profile.h"
#include "core/table_text.h"
#include "core/ui_language.h"
#include "session/converter.h"
#include "sim/support/sim_process.h"
#include "support/keyboard.h"
#include "support/window_harness.h"
#include "widgets/string_grid.h"

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>
#include <QTranslator>
#include <QTimer>
#include <functional>

namespace {

// One monitoring period in milliseconds. The monitor is given this period, but the test never
// waits for it: it adds Period to the fake clock and fires the turn timer at once, so a minute
// passes in milliseconds.
constexpr int Period = 60'000;

// Every member is a TCP link to a loopback simulator on its own port, at unit 1. Only the port
// tells two members apart.
FleetMember TcpMember(const QString &name, quint16 port)
{
    FleetMember m;
    m.name = name;
    m.link.link = LinkKind::Tcp;
    m.link.host = QStringLiteral("127.0.0.1");
    m.link.port = port;
    m.link.unit = 1;
    return m;
}

// Searches the filtered and sorted view, not the model, so the result is the row a person sees.
// Returns -1 when the name is filtered out or absent.
int ViewRowOf(FleetWindow &w, const QString &name)
{
    for (int r = 0; r < w.Filter()->rowCount(); ++r) {
        if (w.Filter()->index(r, FleetTableModel::Name).data().toString() == name)
            return r;
    }
    return -1;
}

// Counts of each request (function, start, count) in a simulator's log from line `from` on.
QMap<QString, int> RequestCounts(const QString &log, int from = 0)
{
    QMap<QString, int> counts;
    // A line that ParseLogLine cannot read comes back as an empty map and is skipped, so stray log
    // text never forms a key.
    const QStringList lines = ReadLines(log);
    for (int i = from; i < lines.size(); ++i) {
        const QMap<QString, QString> f = ParseLogLine(lines[i]);
        if (f.isEmpty())
            continue;
        // The key joins function, start and count with slashes. For example, a function 3 read of
        // 2 registers at 600 gives "3/600/2", which is the form the "/600/" test below relies on.
        ++counts[f.value(QStringLiteral("fc")) + u'/' + f.value(QStringLiteral("start")) + u'/' + f.value(QStringLiteral("count"))];
    }
    return counts;
}

} // namespace

class FleetWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The fleet is 20 converters from one simulator plus one from a separate simulator. The
    // separate one can be stopped and restarted alone while the other 20 go on answering.
    void twentyOneConvertersOneGoesAwayAndComesBack()
    {
        SimProcess many;
        QVERIFY(many.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                            QStringLiteral("20"), QStringLiteral("--meters"), QStringLiteral("3")},
                           20));
        const QList<quint16> ports = many.FleetPorts();
        QCOMPARE(ports.size(), 20);
        // Held by unique_ptr so the process can be destroyed in mid-test, at the reset below. That
        // frees its port for the restart later on.
        auto separate = std::make_unique<SimProcess>();
        QVERIFY(separate->Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--factory-number"),
                                 QStringLiteral("9999")}));
        const quint16 separatePort = separate->TcpPort();
        QList<FleetMember> members;
        for (int i = 0; i < ports.size(); ++i)
            members << TcpMember(QStringLiteral("Katilinė %1").arg(i + 1), ports[i]);
        members << TcpMember(QStringLiteral("Atskiras"), separatePort);

        FleetWindowOptions options;
        // Messages are swallowed so that no box can stop the run.
        options.form.messageSink = [](const ShownMessage &) {};
        options.monitor.periodMs = Period;
        options.monitor.replyTimeoutMs = 400;
        // The monitor is not started with the window. The FirstRoundDone spy is connected first
        // and Start is called after it, so the first round cannot finish unseen.
        options.start = false;
        FleetWindow w(members, options);
        qint64 mono = 0;
        // The monitor reads time only through this lambda. Adding to `mono` is what makes a period
        // "pass".
        w.Monitor()->SetMonotonicClock([&mono] { return mono; });
        w.resize(1024, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy firstRound(w.Monitor(), &FleetMonitor::FirstRoundDone);
        w.Monitor()->Start();
        QTRY_COMPARE_WITH_TIMEOUT(firstRound.count(), 1, 30000);
        QCOMPARE(w.Model()->rowCount(), 21);
        for (int i = 0; i < 21; ++i) {
            QVERIFY2(w.Model()->Text(i, FleetTableModel::Factory) != QStringLiteral("–"), qPrintable(w.Model()->Text(i, 0)));
            QCOMPARE(w.Model()->Text(i, FleetTableModel::State), QStringLiteral("atsako"));
        }
        // Sorted as read: "Katilinė 2" before "Katilinė 10".
        QVERIFY(ViewRowOf(w, QStringLiteral("Katilinė 2")) < ViewRowOf(w, QStringLiteral("Katilinė 10")));
        // Reading() drops to 0 once no converter read is in flight. The screenshot is taken only
        // then, so it shows settled rows.
        QTRY_COMPARE_WITH_TIMEOUT(w.Monitor()->Reading(), 0, 10000);
        SaveLightAndDarkShots(&w, QStringLiteral("fleet_window_1024x600"));

        // Only the rows that changed repaint: one converter's news is one row's dataChanged.
        QSignalSpy changed(w.Model(), &QAbstractItemModel::dataChanged);
        const int lone = 20;
        QCOMPARE(separate->Stop(), 0);
        separate.reset();
        // The loop runs at most two periods and stops early once the row leaves "atsako". The
        // first round was turn 1 for the lone row, so pass 0 waits for turn 2 and pass 1 waits for
        // turn 3. Each pass then waits for all reads to settle.
        for (int period = 0; period < 2 && w.Model()->Text(lone, FleetTableModel::State) == QStringLiteral("atsako");
             ++period) {
            mono += Period;
            w.Monitor()->TurnTimer()->start(0);
            QTRY_VERIFY_WITH_TIMEOUT(w.Monitor()->TurnsBegun(lone) == quint64(2 + period), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(w.Monitor()->Reading(), 0, 10000);
        }
        // The check is startsWith because the state can carry a reason after it, as in "neatsako
        // (nėra ryšio)".
        QVERIFY2(w.Model()->Text(lone, FleetTableModel::State).startsWith(QStringLiteral("neatsako")),
                 qPrintable(w.Model()->Text(lone, FleetTableModel::State)));
        // Each dataChanged must start and end on the same row. A range over many rows would mean
        // more than one row repainted for one converter's news.
        for (const QList<QVariant> &args : changed)
            QCOMPARE(args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row());
        for (int i = 0; i < lone; ++i)
            QCOMPARE(w.Model()->Text(i, FleetTableModel::State), QStringLiteral("atsako"));
        // QTRY is used because the summary label may be updated after the model row.
        QTRY_VERIFY(w.findChild<QLabel *>(QStringLiteral("FleetSummary"))->text().contains(QStringLiteral("neatsako: 1")));

        // "tik problemos" (Space on the box) leaves its row alone in view.
        w.findChild<QCheckBox *>(QStringLiteral("FleetProblemsOnly"))->setFocus();
        // Space toggles "tik problemos". Only the silent row fails, so a single row stays in view,
        // and a second Space brings back all 21.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(w.Filter()->rowCount(), 1);
        QCOMPARE(w.Filter()->index(0, FleetTableModel::Name).data().toString(), QStringLiteral("Atskiras"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(w.Filter()->rowCount(), 21);

        // Started again on its port, it answers again at the next turn.
        SimProcess again;
        // The restart uses the same port and the same factory number 9999. A single forced turn
        // must then turn the row back to "atsako" and show 9999 again.
        QVERIFY(again.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(separatePort),
                             QStringLiteral("--factory-number"), QStringLiteral("9999")}));
        mono += Period;
        w.Monitor()->TurnTimer()->start(0);
        QTRY_COMPARE_WITH_TIMEOUT(w.Model()->Text(lone, FleetTableModel::State), QStringLiteral("atsako"), 10000);
        QCOMPARE(w.Model()->Text(lone, FleetTableModel::Factory), QStringLiteral("9999"));
    }

    void keyboardOpensTwoConvertersOnTheFleetsLink()
    {
        QTemporaryDir dir;
        SimProcess a;
        SimProcess b;
        const QString logA = dir.filePath(QStringLiteral("a.log"));
        const QString logB = dir.filePath(QStringLiteral("b.log"));
        // The two converters have different poll periods, 120 and 300, so each window's data can
        // be told apart. Each one logs every request it hears, and these logs are used to count
        // re-reads.
        QVERIFY(a.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--factory-number"),
                         QStringLiteral("1111"), QStringLiteral("--poll-period"), QStringLiteral("120"),
                         QStringLiteral("--log"), logA}));
        QVERIFY(b.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--factory-number"),
                         QStringLiteral("2222"), QStringLiteral("--poll-period"), QStringLiteral("300"),
                         QStringLiteral("--log"), logB}));
        QList<ShownMessage> questions;
        FleetWindowOptions options;
        options.form.messageSink = [](const ShownMessage &) {};
        // Every question is recorded and answered No. That refusal is what keeps the fleet open at
        // close when a window has unsent edits.
        options.form.questionSink = [&questions](const ShownMessage &m) {
            questions << m;
            return false;
        };
        options.form.configPath = dir.filePath(QStringLiteral("konfig.ini"));
        QString exported = dir.filePath(QStringLiteral("sarasas.csv"));
        // The export path is given back without a dialog, so the CSV lands in the temporary
        // directory.
        options.form.fileNameSink = [&exported](const FileQuestion &) { return exported; };
        options.monitor.replyTimeoutMs = 400;
        FleetWindow w({TcpMember(QStringLiteral("Alfa"), a.TcpPort()), TcpMember(QStringLiteral("Beta"), b.TcpPort())},
                      options);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy firstRound(w.Monitor(), &FleetMonitor::FirstRoundDone);
        QTRY_COMPARE_WITH_TIMEOUT(firstRound.count(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(w.Monitor()->Reading(), 0, 10000);
        // These are baseline log lengths after the first round has settled. Any request logged
        // past them happened while windows were opened.
        const int linesA = int(ReadLines(logA).size());
        const int linesB = int(ReadLines(logB).size());

        // Ctrl+F, type, Tab away and back to the table, Enter: the one row left opens.
        w.activateWindow();
        // Key presses go through the window, so window-level shortcuts such as Ctrl+F reach it
        // from whichever widget has the focus.
        Keyboard keys(&w, Keyboard::Route::Window);
        w.Table()->setFocus();
        keys.Press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), w.findChild<QLineEdit *>(QStringLiteral("FleetFilterText")));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("beta"));
        // "beta" is typed in lower case and still leaves the "Beta" row, so the filter match
        // ignores case.
        QCOMPARE(w.Filter()->rowCount(), 1);
        w.Table()->setFocus();
        w.Table()->setCurrentIndex(w.Filter()->index(0, 0));
        keys.Press(Qt::Key_Return);
        QCOMPARE(w.OpenWindows().size(), 1);
        TForm1 *beta = w.OpenWindows().first();
        QVERIFY(beta->windowTitle().contains(QStringLiteral("Beta")));
        QVERIFY(beta->windowTitle().contains(QStringLiteral("2222")));
        // The window holds the very converter object the monitor keeps for member 1. No second
        // link to the simulator is opened.
        QCOMPARE(beta->Keitiklis, w.Monitor()->ConverterAt(1));   // the fleet's converter, no second link
        QCOMPARE(beta->Data().GamyklinisNumeris, 2222u);
        QVERIFY(beta->Borrowed());
        // While lent to a window, the row's state tells it is open there.
        QVERIFY(w.Model()->Text(1, FleetTableModel::State).contains(QStringLiteral("atidarytas")));

        // The second one from the cleared filter, with the arrow keys.
        QLineEdit *filter = w.findChild<QLineEdit *>(QStringLiteral("FleetFilterText"));
        filter->clear();
        w.Table()->setFocus();
        // Starting from Beta's current view row, Up must land on member 0. CurrentMember reports a
        // member index, not a view row.
        w.Table()->setCurrentIndex(w.Filter()->index(ViewRowOf(w, QStringLiteral("Beta")), 0));
        keys.Press(Qt::Key_Up);
        QCOMPARE(w.CurrentMember(), 0);
        // Key_Enter, the keypad key, opens a row just as Return did above.
        keys.Press(Qt::Key_Enter);
        QCOMPARE(w.OpenWindows().size(), 2);
        TForm1 *alfa = w.OpenWindows().first();
        QCOMPARE(alfa->Data().GamyklinisNumeris, 1111u);
        QCOMPARE(alfa->Data().ApklausosPeriodas, uint16_t(120));
        QCOMPARE(beta->Data().ApklausosPeriodas, uint16_t(300));
        // The meter list the fleet read shows in the window's table, serial numbers and all.
        QVERIFY(alfa->Data().SkaitikliuKiekis > 0);
        // The draft's first stored meter must have a serial that is not zero, and the window's
        // grid cell must show that serial in the same text form the meter column uses.
        const ProfileMeter first = alfa->Keitiklis->Draft().StoredEntry(0);
        QVERIFY(MeterCellValue(first, MeterColumn::Serial) != 0);
        QCOMPARE(alfa->GridSkaitikliuAdresai->GetCellEx(2, 1),
                 MeterCellText(MeterColumn::Serial, MeterCellValue(first, MeterColumn::Serial)));
        SaveLightAndDarkShots(alfa, QStringLiteral("fleet_converter_window"));
        // Opening it read nothing again: no request of the configuration came twice because of it.
        WaitIdle(*alfa);
        WaitIdle(*beta);
        // For each simulator, `after` counts only requests heard since the baseline. A read at
        // start 600 or 601 in that span fails the test.
        for (const auto &[log, from] : {std::pair{logA, linesA}, std::pair{logB, linesB}}) {
            const QMap<QString, int> before = RequestCounts(log, 0);
            const QMap<QString, int> after = RequestCounts(log, from);
            // The identity (version, factory number) is read once, by the fleet.
            for (auto it = after.begin(); it != after.end(); ++it) {
                if (it.key().contains(QStringLiteral("/600/")) || it.key().contains(QStringLiteral("/601/")))
                    QFAIL(qPrintable(QStringLiteral("%1 read again: %2").arg(log, it.key())));
            }
            // A non-empty full count shows the log was parsed at all. Without this check an
            // unreadable log would leave `after` empty and pass without proof.
            QVERIFY(!before.isEmpty());
        }

        // Exported and read back: a header and both rows.
        for (QPushButton *button : w.findChildren<QPushButton *>()) {
            if (button->text().startsWith(QStringLiteral("Eksportuoti")))
                button->click();
        }
        QVERIFY(QFile::exists(exported));
        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const CsvRecords csv = ParseCsv(file.readAll(), 100);
        QVERIFY2(csv.error.isEmpty(), qPrintable(csv.error));
        // The CSV holds a header plus one row per member. The header is as wide as the model, and
        // the Factory column index fits both, so the CSV keeps the model's column order.
        QCOMPARE(csv.rows.size(), 3);
        QCOMPARE(csv.rows[0].size(), int(FleetTableModel::ColumnCount));
        QCOMPARE(csv.rows[1][FleetTableModel::Factory], QStringLiteral("1111"));
        QCOMPARE(csv.rows[2][FleetTableModel::Factory], QStringLiteral("2222"));

        // An edit not yet sent keeps the fleet open when its window's question is answered No.
        alfa->Keitiklis->Draft().SetTyped(DraftField::PollPeriod, 600);
        QVERIFY(alfa->HasUnsentEdits());
        QVERIFY(!w.close());
        QCOMPARE(questions.size(), 1);
        QVERIFY(w.isVisible());
        QTRY_COMPARE(w.OpenWindows().size(), 1);   // beta, without edits, was closed
        // Closed, a window gives its converter back: the fleet reads it again at its turns.
        alfa->Keitiklis->Draft().Discard(DraftField::PollPeriod);
        QVERIFY(alfa->close());
        QTRY_COMPARE(w.OpenWindows().size(), 0);
        QVERIFY(!w.Monitor()->Lent(0));
    }

    // Backups, a profile (its differences shown and confirmed first) and clocks, on the selected
    // rows through the fleet's own converters; the fleet's turns wait meanwhile; Cancel ends it.
    void actionsOnTheSelectedRows()
    {
        QTemporaryDir dir;
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                           QStringLiteral("3"), QStringLiteral("--factory-number"), QStringLiteral("700")},
                          3));
        const QList<quint16> ports = sim.FleetPorts();
        QList<ShownMessage> told;
        QList<ShownMessage> asked;
        // The answer to questions is changeable so that later steps can decline or accept.
        bool answer = true;
        // The file name is set before each action that asks for one: first a store directory, then
        // a profile file.
        QString file;
        FleetWindowOptions options;
        options.form.messageSink = [&told](const ShownMessage &m) { told << m; };
        options.form.questionSink = [&](const ShownMessage &m) {
            asked << m;
            return answer;
        };
        options.form.fileNameSink = [&file](const FileQuestion &) { return file; };
        options.monitor.replyTimeoutMs = 400;
        FleetWindow w({TcpMember(QStringLiteral("A"), ports[0]), TcpMember(QStringLiteral("B"), ports[1]),
                       TcpMember(QStringLiteral("C"), ports[2])},
                      options);
        w.show();
        QSignalSpy firstRound(w.Monitor(), &FleetMonitor::FirstRoundDone);
        QTRY_COMPARE_WITH_TIMEOUT(firstRound.count(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(w.Monitor()->Reading(), 0, 10000);
        // A and C selected with the keyboard: Down, Ctrl+Space, Down, Ctrl+Space.
        w.Table()->setFocus();
        // Row 0 (A) is selected, Ctrl+Down twice moves the current row to C without selecting it,
        // and Ctrl+Space adds C. This leaves A and C selected.
        w.Table()->setCurrentIndex(w.Filter()->index(0, 0));
        w.Table()->selectionModel()->select(w.Filter()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(w.Table(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(w.Table(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(w.Table(), Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(w.Table()->selectionModel()->selectedRows().size(), 2);

        // Backups into a store named when asked.
        file = dir.filePath(QStringLiteral("store"));
        // The turn count is taken before the backup. An unchanged count afterwards shows the
        // monitor began no turns while the action ran.
        const quint64 turnsBefore = w.Monitor()->TurnsBegun();
        QVERIFY(w.RunAction(FleetWindow::Action::Backup));
        QVERIFY(w.ActionRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w.ActionRunning(), 20000);
        QCOMPARE(w.Monitor()->TurnsBegun(), turnsBefore);   // the fleet waited
        QCOMPARE(w.LastResults().size(), 2);
        for (const FleetResult &r : w.LastResults())
            QVERIFY2(r.outcome.status == JobOutcome::Status::Done, qPrintable(r.outcome.text));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.last().table.size(), 3);
        // Only selected rows get a backup time. B, row 1, keeps "–".
        QVERIFY(w.Model()->Text(0, FleetTableModel::Backup) != QStringLiteral("–"));
        QCOMPARE(w.Model()->Text(1, FleetTableModel::Backup), QStringLiteral("–"));
        // The store gets one subdirectory for each converter backed up, two here.
        QCOMPARE(QDir(file).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);

        // A profile that sets another poll period: both differ; the question shows both; Yes writes.
        ConverterProfile profile;
        // The profile sets a poll period of 900, which differs from both selected converters.
        profile.pollTimes = ProfilePollTimes{900, 2};
        file = dir.filePath(QStringLiteral("p.json"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ProfileToJson(profile));
        }
        told.clear();
        QVERIFY(w.RunAction(FleetWindow::Action::Apply));
        // The difference question comes once for the whole action. Its table shows the new value
        // 900 in row 1, column 2.
        QTRY_VERIFY_WITH_TIMEOUT(asked.size() == 1, 20000);
        QCOMPARE(asked.last().table.size(), 3);
        QVERIFY(asked.last().table[1][2].contains(QStringLiteral("900")));
        QTRY_VERIFY_WITH_TIMEOUT(!w.ActionRunning() && told.size() == 1, 20000);
        for (const FleetResult &r : w.LastResults())
            QVERIFY2(r.outcome.status == JobOutcome::Status::Done, qPrintable(r.outcome.text));
        QCOMPARE(w.Monitor()->ConverterAt(0)->Data().ApklausosPeriodas, uint16_t(900));
        QCOMPARE(w.Monitor()->ConverterAt(2)->Data().ApklausosPeriodas, uint16_t(900));
        // B was not selected, so its poll period must not be 900.
        QVERIFY(w.Monitor()->ConverterAt(1)->Data().ApklausosPeriodas != uint16_t(900));
        // Applied again: nothing differs, nothing is asked or written.
        asked.clear();
        told.clear();
        // Applying a second time finds nothing different. No question is asked, but a result
        // message still comes.
        QVERIFY(w.RunAction(FleetWindow::Action::Apply));
        QTRY_VERIFY_WITH_TIMEOUT(!w.ActionRunning() && told.size() == 1, 20000);
        QVERIFY(asked.isEmpty());

        // Clocks, answered No: nothing runs. Then Yes, and cancelled at once: ended, the fleet goes on.
        answer = false;
        // RunAction returns false when the confirmation is answered No, and no action starts.
        QVERIFY(!w.RunAction(FleetWindow::Action::SetClocks));
        answer = true;
        QVERIFY(w.RunAction(FleetWindow::Action::SetClocks));
        // The action is cancelled right after it starts. It must end, and the monitor must not
        // stay paused.
        w.CancelAction();
        QTRY_VERIFY_WITH_TIMEOUT(!w.ActionRunning(), 20000);
        QVERIFY(!w.Monitor()->Paused());
    }

    // A changed row repaints only the cells it names as changed: every cell whose text, mark,
    // tooltip or sort key differs after a change of any one field must be among them, or the
    // table would go on showing what was.
    void aChangedRowNamesEveryCellThatShowsTheChange()
    {
        // Every field of the base row is filled, so each change below moves away from a real value
        // and not from an unset one.
        FleetRow base;
        base.name = QStringLiteral("Katilinė 1");
        base.linkText = QStringLiteral("127.0.0.1:502 (1)");
        base.state = LinkState::Answering;
        base.sinceMs = QDateTime(QDate(2026, 3, 1), QTime(8, 0)).toMSecsSinceEpoch();
        base.tried = true;
        base.configurationRead = true;
        base.factoryNumber = 12345678u;
        base.firmware = QStringLiteral("2.05");
        base.clockOffsetSeconds = 5;
        base.meters = 2;
        base.metersRead = 2;
        base.lastAnswerMs = base.sinceMs + 60'000;
        // Each entry changes one field of a copy of the base row. "slow" also sets answerMs, the
        // value a slow state shows.
        const QList<QPair<const char *, std::function<void(FleetRow &)>>> changes{
            {"name", [](FleetRow &r) { r.name += u'x'; }},
            {"link", [](FleetRow &r) { r.linkText += u'x'; }},
            {"silent", [](FleetRow &r) { r.state = LinkState::Silent; }},
            {"slow", [](FleetRow &r) { r.state = LinkState::Slow; r.answerMs = 900; }},
            {"not tried", [](FleetRow &r) { r.tried = false; }},
            {"lent", [](FleetRow &r) { r.lent = true; }},
            {"since", [](FleetRow &r) { r.sinceMs += 3'600'000; }},
            {"another converter", [](FleetRow &r) { r.factoryNumber = 87654321u; }},
            {"no factory number", [](FleetRow &r) { r.factoryNumber.reset(); }},
            {"firmware", [](FleetRow &r) { r.firmware = QStringLiteral("2.06"); }},
            {"clock far off", [](FleetRow &r) { r.clockOffsetSeconds = -7200; }},
            {"clock not read", [](FleetRow &r) { r.clockOffsetSeconds.reset(); }},
            {"list not read", [](FleetRow &r) { r.meters = -1; }},
            {"meters", [](FleetRow &r) { r.meters = 3; }},
            {"meters read", [](FleetRow &r) { r.metersRead = 1; }},
            {"a stale meter", [](FleetRow &r) { r.metersStale = 1; }},
            {"a broken rule", [](FleetRow &r) { r.rulesBroken = 1; }},
            {"answered again", [](FleetRow &r) { r.lastAnswerMs += 60'000; }},
            {"never answered", [](FleetRow &r) { r.lastAnswerMs = -1; }},
            {"backup", [](FleetRow &r) { r.lastBackup = QStringLiteral("2026-03-01 07:00"); }},
        };
        // Two icons are the same mark when they are the same cached pixmap.
        const auto same = [](const QVariant &a, const QVariant &b, int role) {
            // Validity is compared too, so a missing icon and a present one never count as the
            // same mark.
            if (role == Qt::DecorationRole)
                return a.isValid() == b.isValid() && qvariant_cast<QIcon>(a).cacheKey() == qvariant_cast<QIcon>(b).cacheKey();
            return a == b;
        };
        const int roles[] = {Qt::DisplayRole, Qt::DecorationRole, Qt::ToolTipRole, FleetTableModel::SortRole};
        for (const auto &[what, change] : changes) {
            FleetRow row = base;
            change(row);
            // ChangedColumns returns one bit per column. For example, a change in column 3 must
            // set bit value 8, which is what the mask test below checks.
            const uint32_t named = FleetTableModel::ChangedColumns(base, row);
            bool any = false;
            for (int column = 0; column < FleetTableModel::ColumnCount; ++column) {
                for (int role : roles) {
                    if (same(FleetTableModel::CellData(base, column, role), FleetTableModel::CellData(row, column, role), role))
                        continue;
                    any = true;
                    QVERIFY2(named & (uint32_t(1) << column),
                             qPrintable(QStringLiteral("%1: column %2 (role %3) changed unnamed").arg(what).arg(column).arg(role)));
                }
            }
            // Every change must alter at least one cell. Otherwise that entry would check nothing.
            QVERIFY2(any, what);   // each change shows somewhere
        }
        // An unchanged row must name no column, so nothing repaints.
        QCOMPARE(FleetTableModel::ChangedColumns(base, base), 0u);
    }

    // Both languages at the two screen sizes technicians have: every health column in view at
    // 1024x600 without scrolling, the English texts in place (saved, light and dark, when
    // MV3_SCREENSHOT_DIR is set).
    void looksInBothLanguages_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QSize>("size");
        QTest::newRow("lt 1024x600") << false << QSize(1024, 600);
        QTest::newRow("lt 1280x800") << false << QSize(1280, 800);
        QTest::newRow("en 1024x600") << true << QSize(1024, 600);
        QTest::newRow("en 1280x800") << true << QSize(1280, 800);
    }
    void looksInBothLanguages()
    {
        QFETCH(bool, english);
        QFETCH(QSize, size);
        // The translator is installed only for English rows and before the window is built, so all
        // texts come out translated. It is removed at the end so the next data row starts in
        // Lithuanian.
        std::unique_ptr<QTranslator> translator = english ? LoadUiTranslator(UiLanguage::English) : nullptr;
        if (translator)
            QCoreApplication::installTranslator(translator.get());
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--converters"),
                           QStringLiteral("6")},
                          6));
        const QList<quint16> ports = sim.FleetPorts();
        QList<FleetMember> members;
        for (int i = 0; i < ports.size(); ++i)
            members << TcpMember(QStringLiteral("Katilinė %1").arg(i + 1), ports[i]);
        // Nothing listens on the simulator's own first port once it is closed again: one row that
        // cannot be reached.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // A port is bound and then closed, so nothing listens on it. The "Mokykla" row, model row
        // 6, then shows the no-connection state checked below.
        const quint16 nobody = closed.serverPort();
        closed.close();
        members << TcpMember(QStringLiteral("Mokykla"), nobody);
        FleetWindowOptions options;
        options.form.messageSink = [](const ShownMessage &) {};
        options.monitor.replyTimeoutMs = 400;
        options.title = QStringLiteral("rajonas.csv");
        FleetWindow w(members, options);
        w.resize(size);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy firstRound(w.Monitor(), &FleetMonitor::FirstRoundDone);
        QTRY_COMPARE_WITH_TIMEOUT(firstRound.count(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(w.Monitor()->Reading(), 0, 10000);
        // Pending layout events are processed so header sections have their final sizes before
        // they are measured.
        QCoreApplication::processEvents();
        const QString state = w.Model()->Text(6, FleetTableModel::State);
        QCOMPARE(state, english ? QStringLiteral("no answer (no connection)") : QStringLiteral("neatsako (nėra ryšio)"));
        QCOMPARE(w.Model()->headerData(FleetTableModel::State, Qt::Horizontal, Qt::DisplayRole).toString(),
                 english ? QStringLiteral("State") : QStringLiteral("Būsena"));
        // The columns that tell of health are all in view.
        QHeaderView *header = w.Table()->horizontalHeader();
        // The right edge of the LastAnswer section must fit inside the viewport. This means every
        // column up to it shows without horizontal scrolling.
        const int right = header->sectionViewportPosition(FleetTableModel::LastAnswer) + header->sectionSize(FleetTableModel::LastAnswer);
        QVERIFY2(right <= w.Table()->viewport()->width(), qPrintable(QStringLiteral("%1 > %2").arg(right).arg(w.Table()->viewport()->width())));
        SaveLightAndDarkShots(&w, QStringLiteral("fleet_%1_%2x%3").arg(english ? QStringLiteral("en") : QStringLiteral("lt"))
                                      .arg(size.width()).arg(size.height()));
        if (translator)
            QCoreApplication::removeTranslator(translator.get());
    }

    // "Meniu" → "Keitiklių sąrašas…" beside a converter's window: the file asked for, its lines
    // that cannot be taken said, one that holds none refused with a box.
    void openedFromTheMenu()
    {
        SimProcess sim;
        QVERIFY(sim.Start({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")}));
        WindowHarness h;
        QTemporaryDir dir;
        const QString inventory = dir.filePath(QStringLiteral("rajonas.csv"));
        const QString empty = dir.filePath(QStringLiteral("tuscias.csv"));
        {
            QFile f(inventory);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The inventory has a header, one good TCP line and one "ftp:" line that cannot be
            // taken. One row is expected, with one message about the bad line.
            f.write(QStringLiteral("name,link,unit\nKatilinė,tcp:127.0.0.1:%1,1\nBlogas,ftp:kazkas\n").arg(sim.TcpPort()).toUtf8());
            QFile e(empty);
            QVERIFY(e.open(QIODevice::WriteOnly));
            e.write("name,link,unit\n");
        }
        // The first answer is the file holding only a header. It must be refused with a message,
        // and no fleet window is made.
        QString answer = empty;
        h.fileAnswer = [&answer](const FileQuestion &) { return answer; };
        TForm1 &form = h.StartShown("[SERIAL]\nAdresas=1\n");
        form.AcKeitikliuSarasas->trigger();
        QVERIFY(form.findChildren<FleetWindow *>().isEmpty());
        QVERIFY2(h.MessageTexts().join(u'\n').contains(QStringLiteral("Keitiklių sąrašas neatidarytas")),
                 qPrintable(h.MessageTexts().join(u'\n')));
        answer = inventory;
        h.messages.clear();
        form.AcKeitikliuSarasas->trigger();
        const QList<FleetWindow *> fleets = form.findChildren<FleetWindow *>();
        QCOMPARE(fleets.size(), 1);
        FleetWindow *fleet = fleets.first();
        QVERIFY(fleet->isWindow());
        QVERIFY(fleet->windowTitle().contains(QStringLiteral("rajonas.csv")));
        QCOMPARE(fleet->Model()->rowCount(), 1);
        QCOMPARE(h.messages.size(), 1);
        // The single message's informative text begins with "3 "; the line that cannot be taken,
        // Blogas, is the file's third line.
        QVERIFY2(h.messages.last().informative.startsWith(QStringLiteral("3 ")), qPrintable(h.messages.last().informative));
        // The fleet may already be polling when the spy is connected, so QTRY waits for the first
        // round that comes.
        QSignalSpy firstRound(fleet->Monitor(), &FleetMonitor::FirstRoundDone);
        QTRY_COMPARE_WITH_TIMEOUT(firstRound.count(), 1, 20000);
        QCOMPARE(fleet->Model()->Text(0, FleetTableModel::State), QStringLiteral("atsako"));
        fleet->close();
    }
};

QTEST_MAIN(FleetWindowTest)
#include "fleet_window_test.moc"
