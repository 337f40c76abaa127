// The traffic log ("Ryšio žurnalas") on the in-process line: opened with Ctrl+L, it lists the
// frames of an answered read, an exception, a time-out and a request that never went out, over
// RTU and over TCP; nothing listens while it is closed; it filters by outcome, pauses, copies the
// selected lines, saves them all; --traffic-log appends the same lines to a file from start-up
// on, or writes them to a named pipe without ever waiting for its reader; the window keeps the
// last 10,000 lines.

#include "core/converter_registers.h"
#include "monitor/traffic_log.h"
#include "app/traffic_log_view.h"
#include "app/traffic_log_window.h"
#include "support/fifo.h"
#include "support/window_harness.h"
#include "widgets/elided_label.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// The read of the converter clock (registers 75-76) over RTU, and its answer from the map below.
const QString ClockSent = QStringLiteral("→\t254\t3\t75\t2\t\tFE 03 00 4B 00 02 A0 12");
const QString ClockAnswered = QStringLiteral("←\t254\t3\t75\t2\tpriimta\tFE 03 04 31 C2 AD F0 26 E8");
const QString ClockRefused =
    QStringLiteral("←\t254\t3\t75\t2\tišimtis: neleistinas registro adresas (2)\tFE 83 02 F0 C1");
const QString ClockUnanswered = QStringLiteral("\t254\t3\t75\t2\tneatsakė per 1000 ms\t");
const QString CountersNotSent = QStringLiteral("\t254\t3\t50000\t6\tneišsiųsta: keitiklis neatsako\t");
const QString ErrorsNotSent = QStringLiteral("\t254\t3\t13000\t1\tneišsiųsta: keitiklis neatsako\t");

QString WithoutTime(const QString &line)
{
    return line.section(QLatin1Char('\t'), 1);
}

// Every line the log holds, as copied or saved.
QStringList LogTexts(const TForm1 &form)
{
    QStringList lines;
    if (const TrafficLog *log = form.Traffic()) {
        for (quint64 seq = log->FirstSeq(); seq < log->EndSeq(); ++seq)
            lines << TrafficLineText(*log->At(seq));
    }
    return lines;
}

QStringList LogLines(const TForm1 &form)
{
    QStringList lines;
    for (const QString &line : LogTexts(form))
        lines << WithoutTime(line);
    return lines;
}

// What the window's table shows, without the time column.
QStringList ShownLines(const TTrafficLogWindow *window)
{
    const QAbstractItemModel *model = window->TvZurnalas->model();
    QStringList lines;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = TcDirection; c < TcCount_; ++c)
            cells << model->index(r, c).data().toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines;
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The window over RTU on a converter whose configuration reads back, its start-up read-back
// done and its poll timer stopped (the test hands over every request itself).
TForm1 &StartIdle(WindowHarness &h, const QByteArray &config = "[SERIAL]\nCOMM=1\n")
{
    FillReadableConverter(h.registers);
    return h.StartShown(config);
}

TTrafficLogWindow *OpenWithShortcut(TForm1 &form)
{
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return nullptr;
    QTest::keyClick(&form, Qt::Key_L, Qt::ControlModifier);
    return form.RysioZurnalas;
}

// The clock read answered, refused with exception 2, unanswered, and then (the converter silent,
// only a probe goes out) handed over with the diagnostics' counters behind it.
void FourOutcomes(WindowHarness &h, TForm1 &form)
{
    ClockReadAnsweredRefusedUnanswered(h, form);
    form.NuskaitytiLaika();
    form.NuskaitytiDiagnostika();
    WaitIdle(form);
}

// Empty when the table's rows repainted at most `rows` rows' worth of pixels since the tally was
// cleared, and the operator sees what a full repaint of the rows and the scroll bar draws; else
// what went wrong.
QString RepaintedAtMost(TrafficLogView *table, PaintTally &tally, int rows, const char *when)
{
    QTest::qWait(30);   // the repaints asked for
    QWidget *view = table->viewport();
    const qint64 painted = tally.Pixels(QStringLiteral("qt_scrollarea_viewport"));
    const qint64 allowed = qint64(rows * table->RowHeight() + 2) * view->width();
    QString problem;
    if (painted > allowed)
        problem = QStringLiteral("%1: %2 pixels painted, at most %3 expected (%4)").arg(when).arg(painted).arg(allowed).arg(tally.Listed());
    else if (ShownPixels(view) != FreshPixels(view))
        problem = QStringLiteral("%1: the rows on screen differ from a full repaint").arg(QLatin1String(when));
    else if (ShownPixels(table->verticalScrollBar()) != FreshPixels(table->verticalScrollBar()))
        problem = QStringLiteral("%1: the scroll bar on screen differs from a full repaint").arg(QLatin1String(when));
    tally.Clear();
    return problem;
}

// The probe goes out as it is handed over (the line is free), so the diagnostics' refusals are
// listed between the probe's frame and its outcome.
const QStringList FourOutcomesLines{ClockSent,       ClockAnswered, ClockSent,       ClockRefused,
                                    ClockSent,       ClockUnanswered, ClockSent,     CountersNotSent,
                                    ErrorsNotSent,   ClockUnanswered};

// A plain table over the same rows, with the log view's looks, sizes, selection and scroll
// position: what a stock item view draws.
std::unique_ptr<QTableView> PlainTableLike(TrafficLogView *table)
{
    auto plain = std::make_unique<QTableView>();
    plain->setModel(table->model());
    plain->setSelectionModel(table->selectionModel());
    plain->setSelectionBehavior(QAbstractItemView::SelectRows);
    plain->setWordWrap(false);
    plain->setTextElideMode(Qt::ElideRight);
    plain->setAlternatingRowColors(table->alternatingRowColors());
    plain->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain->verticalHeader()->hide();
    plain->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    plain->verticalHeader()->setDefaultSectionSize(table->RowHeight());
    plain->horizontalHeader()->setStretchLastSection(true);
    plain->horizontalHeader()->setDefaultAlignment(table->horizontalHeader()->defaultAlignment());
    plain->horizontalHeader()->setHighlightSections(false);
    plain->setFont(table->font());
    plain->setPalette(table->palette());
    plain->resize(table->size());
    plain->show();
    for (int c = 0; c < TcCount_; ++c)
        plain->setColumnWidth(c, table->columnWidth(c));
    plain->verticalScrollBar()->setValue(table->verticalScrollBar()->value());
    QTest::qWait(30);
    return plain;
}

} // namespace

class TrafficLogTest : public QObject {
    Q_OBJECT

private slots:
    void listsEachRequestWithItsFramesAndOutcome()
    {
        WindowHarness h;
        TForm1 &form = StartIdle(h);
        // Closed, nothing listens: the reply path only tests a null pointer.
        QVERIFY(form.Traffic() == nullptr);
        QVERIFY(form.Keitiklis->TrafficObserverInUse() == nullptr);
        QCOMPARE(form.AcRysioZurnalas->text(), QStringLiteral("Ryšio žurnalas"));
        QVERIFY(form.BtMeniu->menu()->actions().contains(form.AcRysioZurnalas));

        TTrafficLogWindow *window = OpenWithShortcut(form);
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Ryšio žurnalas"));
        QVERIFY(form.Keitiklis->TrafficObserverInUse() == form.Traffic());
        QVERIFY(LogLines(form).isEmpty());   // the start-up read-back went by with the log closed

        FourOutcomes(h, form);
        QCOMPARE(LogLines(form), FourOutcomesLines);
        QTRY_COMPARE(ShownLines(window), FourOutcomesLines);
        // The table shows the time of day to the millisecond; copies and files carry the date too.
        const QString shownTime = window->TvZurnalas->model()->index(0, TcTime).data().toString();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")).match(shownTime).hasMatch(),
                 qPrintable(shownTime));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\t→"))
                    .match(LogTexts(form).first())
                    .hasMatch());

        // Closed again, the component stops reporting; what was logged stays for the next opening.
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(form.Keitiklis->TrafficObserverInUse() == nullptr);
        h.line.SetSilent(false);
        form.NuskaitytiLaika();
        WaitIdle(form);
        QCOMPARE(LogLines(form), FourOutcomesLines);
        // Reopened with the small button beside the menu.
        QVERIFY(form.BtRysioZurnalas->isVisible());
        QTest::mouseClick(form.BtRysioZurnalas, Qt::LeftButton);
        QVERIFY(window->isVisible());
        QCOMPARE(form.RysioZurnalas, window);
        form.NuskaitytiLaika();
        WaitIdle(form);
        QCOMPARE(LogLines(form), FourOutcomesLines + QStringList({ClockSent, ClockAnswered}));
    }

    void tcpFramesCarryTheMbapHeader()
    {
        WindowHarness h;
        TForm1 &form = StartIdle(h, "[SERIAL]\nAdresas=1\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\n");
        form.AcRysioZurnalas->trigger();
        form.ValdytiSujungima(nullptr);
        QTRY_VERIFY(form.Keitiklis->IsOpen());
        WaitIdle(form);
        // The connection's read-back begins with the float layout (register 657, empty here):
        // transaction 1, protocol 0, six bytes after the length, unit 1.
        const QStringList lines = LogLines(form);
        QVERIFY(lines.size() >= 4);
        QCOMPARE(lines.mid(0, 4), (QStringList{QStringLiteral("→\t1\t3\t657\t1\t\t00 01 00 00 00 06 01 03 02 91 00 01"),
                                               QStringLiteral("←\t1\t3\t657\t1\tpriimta\t00 01 00 00 00 05 01 03 02 00 00"),
                                               QStringLiteral("→\t1\t3\t500\t1\t\t00 02 00 00 00 06 01 03 01 F4 00 01"),
                                               QStringLiteral("←\t1\t3\t500\t1\tpriimta\t00 02 00 00 00 05 01 03 02 00 01")}));
    }

    void filterShowsTheChosenOutcomes_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("shown");
        // An exchange's sent line goes with its outcome.
        QTest::newRow("all") << 0 << FourOutcomesLines;
        QTest::newRow("problems") << 1 << FourOutcomesLines.mid(2);
        QTest::newRow("accepted") << 2 << QStringList{ClockSent, ClockAnswered};
        QTest::newRow("exceptions") << 3 << QStringList{ClockSent, ClockRefused};
        QTest::newRow("no answer") << 4
                                   << QStringList{ClockSent, ClockUnanswered, ClockSent, ClockUnanswered};
        QTest::newRow("rejected") << 5 << QStringList{};
        QTest::newRow("not sent") << 6 << (QStringList{CountersNotSent, ErrorsNotSent});
    }

    void filterShowsTheChosenOutcomes()
    {
        QFETCH(int, item);
        QFETCH(QStringList, shown);
        WindowHarness h;
        TForm1 &form = StartIdle(h);
        form.ShowTrafficLog();
        TTrafficLogWindow *window = form.RysioZurnalas;
        window->CbRodyti->setCurrentIndex(item);
        FourOutcomes(h, form);
        QTRY_COMPARE(ShownLines(window), shown);
        // Chosen afterwards, the same.
        window->CbRodyti->setCurrentIndex(0);
        QTRY_COMPARE(ShownLines(window), FourOutcomesLines);
        window->CbRodyti->setCurrentIndex(item);
        QCOMPARE(ShownLines(window), shown);
        QVERIFY(window->LbEilutes->text().contains(QStringLiteral("%1 iš 10").arg(shown.size())));
    }

    void pauseHoldsTheViewAndCountsWhatPassed()
    {
        WindowHarness h;
        TForm1 &form = StartIdle(h);
        form.ShowTrafficLog();
        TTrafficLogWindow *window = form.RysioZurnalas;
        form.NuskaitytiLaika();
        WaitIdle(form);
        QTRY_COMPARE(ShownLines(window).size(), 2);

        QTest::mouseClick(window->BtPristabdyti, Qt::LeftButton);
        QCOMPARE(window->BtPristabdyti->text(), QStringLiteral("Tęsti"));
        form.NuskaitytiLaika();
        WaitIdle(form);
        form.NuskaitytiLaika();
        WaitIdle(form);
        QTest::qWait(2 * TrafficLogModel::SyncIntervalMs);
        QCOMPARE(ShownLines(window), (QStringList{ClockSent, ClockAnswered}));
        QTRY_VERIFY2(window->LbEilutes->text().contains(QStringLiteral("praleista eilučių 4")),
                     qPrintable(window->LbEilutes->text()));

        QTest::mouseClick(window->BtPristabdyti, Qt::LeftButton);
        QCOMPARE(window->BtPristabdyti->text(), QStringLiteral("Pristabdyti"));
        h.line.RejectNext(2);
        form.NuskaitytiLaika();
        WaitIdle(form);
        QTRY_COMPARE(ShownLines(window), (QStringList{ClockSent, ClockAnswered, ClockSent, ClockRefused}));
    }

    void copiesTheSelectedLinesAndSavesThemAll()
    {
        WindowHarness h;
        TForm1 &form = StartIdle(h);
        form.ShowTrafficLog();
        TTrafficLogWindow *window = form.RysioZurnalas;
        FourOutcomes(h, form);
        QTRY_COMPARE(ShownLines(window).size(), FourOutcomesLines.size());
        const QStringList texts = LogTexts(form);

        // Lines 4 and 2 picked (in that order), Ctrl+C on the table: both, in the table's order.
        TrafficLogView *table = window->TvZurnalas;
        QItemSelectionModel *selection = table->selectionModel();
        selection->select(table->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(table->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QGuiApplication::clipboard()->clear();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        table->setFocus();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), texts.at(1) + u'\n' + texts.at(3) + u'\n');
        QCOMPARE(window->LbPranesimas->text(), QStringLiteral("Nukopijuota eilučių: 2"));

        // Saved: every line the log holds, whatever the filter shows.
        window->CbRodyti->setCurrentIndex(3);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zurnalas.txt"));
        h.fileAnswer = [&path](const FileQuestion &) { return path; };
        QTest::mouseClick(window->BtIssaugoti, Qt::LeftButton);
        QCOMPARE(h.fileQuestions.size(), 1);
        QVERIFY(h.fileQuestions.first().save);
        QCOMPARE(QString::fromUtf8(ReadFile(path)), texts.join(u'\n') + u'\n');
        QVERIFY(h.messages.isEmpty());

        // A file that cannot be written is reported, not lost in silence.
        h.fileAnswer = [&dir](const FileQuestion &) { return dir.filePath(QStringLiteral("nera/zurnalas.txt")); };
        QTest::mouseClick(window->BtIssaugoti, Qt::LeftButton);
        QCOMPARE(h.messages.size(), 1);
        QVERIFY2(h.messages.first().text.startsWith(QStringLiteral("Nepavyko išsaugoti ryšio žurnalo į failą")),
                 qPrintable(h.messages.first().text));

        // Cleared, the window starts anew.
        window->CbRodyti->setCurrentIndex(0);
        QTest::mouseClick(window->BtIsvalyti, Qt::LeftButton);
        QVERIFY(ShownLines(window).isEmpty());
        form.NuskaitytiLaika();
        WaitIdle(form);
        QTRY_COMPARE(ShownLines(window), (QStringList{ClockSent, ClockUnanswered}));
    }

    void trafficLogFileTakesEveryLineFromStartUp()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("traffic.log"));
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier run\n");
        }
        WindowHarness h;
        h.trafficLogPath = path;
        TForm1 &form = StartIdle(h);
        // Listening from start-up on, the window never opened.
        QVERIFY(form.RysioZurnalas == nullptr);
        QVERIFY(form.Keitiklis->TrafficObserverInUse() != nullptr);
        QStringList lines = LogLines(form);
        QVERIFY(lines.size() >= 16);
        QCOMPARE(lines.first(), QStringLiteral("→\t254\t3\t657\t1\t\tFE 03 02 91 00 01 C0 50"));
        QCOMPARE(QString::fromUtf8(ReadFile(path)), QStringLiteral("an earlier run\n") + LogTexts(form).join(u'\n') + u'\n');

        // Its window opened and closed, it goes on; a pause holds the window, not the file.
        form.ShowTrafficLog();
        form.RysioZurnalas->SetPaused(true);
        form.RysioZurnalas->close();
        QVERIFY(form.Keitiklis->TrafficObserverInUse() != nullptr);
        form.NuskaitytiLaika();
        WaitIdle(form);
        QCOMPARE(LogLines(form), lines);
        const QStringList fileLines = QString::fromUtf8(ReadFile(path)).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(fileLines.size(), 1 + lines.size() + 2);
        QCOMPARE(WithoutTime(fileLines.at(fileLines.size() - 2)), ClockSent);
        QCOMPARE(WithoutTime(fileLines.last()), ClockAnswered);
    }

    void trafficLogFileThatCannotBeOpenedIsReported()
    {
        QTemporaryDir dir;
        WindowHarness h;
        h.trafficLogPath = dir.path();   // a folder
        TForm1 &form = StartIdle(h);
        QCOMPARE(h.messages.size(), 1);
        QCOMPARE(h.messages.first().text,
                 QStringLiteral("Nepavyko atverti ryšio žurnalo failo %1").arg(QDir::toNativeSeparators(dir.path())));
        QVERIFY(form.Keitiklis->TrafficObserverInUse() == nullptr);
    }

    // A named pipe: the window starts while nobody reads it, with no box, and says so on the status
    // line; a reader that comes gets the lines; one that goes away is told there, and the lines go
    // on into the log.
    void trafficLogPipeNeverHoldsTheWindow()
    {
        QTemporaryDir dir;
        Fifo fifo(dir.filePath(QStringLiteral("traffic.fifo")));
        QVERIFY(fifo.Made());
        WindowHarness h;
        h.trafficLogPath = fifo.Path();
        fifo.RescueAfter(5000);
        TForm1 &form = StartIdle(h);
        QVERIFY2(!fifo.CancelRescue(), "the start waited for a reader");
        QVERIFY(h.messages.isEmpty());
        QVERIFY(LogLines(form).size() >= 16);   // the start-up read-back, logged
        const QString shown = QDir::toNativeSeparators(fifo.Path());
        QVERIFY(form.LbRysioZurnalas->isVisible());
        QCOMPARE(form.LbRysioZurnalas->FullText(),
                 QStringLiteral("Nepavyko atverti ryšio žurnalo failo %1: niekas iš jo neskaito. Eilutės bus "
                                "rašomos, kai atsiras skaitytojas.")
                     .arg(shown));

        QVERIFY(fifo.OpenReader());
        form.NuskaitytiLaika();
        WaitIdle(form);
        QStringList read = fifo.ReadLines();
        for (QString &line : read)
            line = WithoutTime(line);
        QCOMPARE(read, (QStringList{ClockSent, ClockAnswered}));
        QVERIFY(!form.LbRysioZurnalas->isVisible());

        fifo.CloseReader();
        form.NuskaitytiLaika();
        WaitIdle(form);
        QVERIFY(form.LbRysioZurnalas->isVisible());
        QCOMPARE(form.LbRysioZurnalas->FullText(),
                 QStringLiteral("Nepavyko rašyti į ryšio žurnalo failą %1: skaitytojas atsijungė. Eilutės bus "
                                "rašomos, kai atsiras naujas.")
                     .arg(shown));
        QVERIFY(h.messages.isEmpty());
        QVERIFY(form.Keitiklis->TrafficObserverInUse() != nullptr);
        form.NuskaitytiLaika();
        WaitIdle(form);
        QCOMPARE(LogLines(form).mid(LogLines(form).size() - 2), (QStringList{ClockSent, ClockAnswered}));
    }

    void rowsLookAsAPlainTableDrawsThem()
    {
        // Every kind of cell: outcomes in their colours, numbers to the right, the arrows centred,
        // a cut outcome, the frame's own font, a selected row.
        WindowHarness h;
        TForm1 &form = StartIdle(h);
        form.ShowTrafficLog();
        TTrafficLogWindow *window = form.RysioZurnalas;
        FourOutcomes(h, form);
        // Rules' lines: Lithuanian letters and a degree sign; a right-to-left word and a combining
        // accent, which take a text layout.
        form.Traffic()->RuleChanged(QStringLiteral("Šiluma T1 > 99 °C"), true);
        form.Traffic()->RuleChanged(QStringLiteral("שלום e\u0301"), false);
        TrafficLogView *table = window->TvZurnalas;
        QTRY_COMPARE(table->model()->rowCount(), FourOutcomesLines.size() + 2);
        table->setColumnWidth(TcOutcome, 90);
        table->selectionModel()->select(table->model()->index(3, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::qWait(30);
        const std::unique_ptr<QTableView> plain = PlainTableLike(table);
        QVERIFY(QTest::qWaitForWindowExposed(plain.get()));
        QCOMPARE(plain->viewport()->size(), table->viewport()->size());
        QVERIFY(FreshPixels(plain->viewport()) == FreshPixels(table->viewport()));
        // Drawn from glyphs without a text layout: times, arrows, numbers, the frame's hex bytes
        // and the outcomes, the cut one too.
        for (int row = 0; row <= FourOutcomesLines.size(); ++row) {
            for (int column = 0; column < TcCount_; ++column) {
                if (!table->LaidOutText(row, column).isEmpty())
                    QVERIFY2(table->DrawnAsGlyphs(row, column), qPrintable(table->LaidOutText(row, column)));
            }
        }
        QVERIFY(table->LaidOutText(3, TcOutcome).endsWith(QChar(0x2026)));
        QVERIFY(!table->DrawnAsGlyphs(FourOutcomesLines.size() + 1, TcOutcome));
    }

    void newLinesRepaintOnlyTheRowsThatMoved()
    {
        WindowHarness h;
        TForm1 &form = StartIdle(h);
        form.ShowTrafficLog();
        TTrafficLogWindow *window = form.RysioZurnalas;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Active, so that what comes is painted at once.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        TrafficLogView *table = window->TvZurnalas;
        QScrollBar *bar = table->verticalScrollBar();
        TrafficLog *log = form.Traffic();
        // One answered request, until the view shows its last line.
        const auto exchange = [&] {
            const int before = int(log->EndSeq());
            form.NuskaitytiLaika();
            WaitIdle(form);
            QTRY_COMPARE(int(log->EndSeq()), before + 2);
            const TrafficLogModel *rows = window->Model();
            QTRY_VERIFY(rows->LineAt(rows->rowCount() - 1) == log->At(log->EndSeq() - 1));
        };
        for (int i = 0; i < 40; ++i) {
            form.NuskaitytiLaika();
            WaitIdle(form);
        }
        QTRY_COMPARE(table->model()->rowCount(), 80);
        QTest::qWait(50);
        PaintTally tally;
        tally.Watch(window);

        // Following the end: the two new rows are painted below the last one; when they no longer
        // fit, the rows move up half a page as pixels, and only what that uncovers is painted.
        QString problem;
        const int page = table->viewport()->height() / table->RowHeight();
        int jumps = 0;
        for (int i = 0; i < page; ++i) {
            const int before = bar->value();
            exchange();
            const int moved = bar->value() - before;
            QVERIFY2(moved == 0 || moved >= table->viewport()->height() / 2 - table->RowHeight(), qPrintable(QString::number(moved)));
            jumps += moved > 0;
            problem = RepaintedAtMost(table, tally, std::max(2, moved / table->RowHeight() + 1), "following the end");
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            const QRect last = table->visualRect(table->model()->index(table->model()->rowCount() - 1, 0));
            QVERIFY(table->viewport()->rect().contains(last));
        }
        // 2 x page rows came; each jump leaves room for about half a page of them.
        QVERIFY2(jumps >= 2 && jumps <= 2 * page / (page / 2 - 1) + 1, qPrintable(QString::number(jumps)));
        QCOMPARE(table->model()->index(table->model()->rowCount() - 1, TcOutcome).data().toString(),
                 QStringLiteral("priimta"));

        // Scrolled up to read: rows come below, nothing in view moves or is painted.
        bar->setValue(bar->value() - 10 * table->RowHeight());
        QTest::qWait(30);
        tally.Clear();
        const int reading = bar->value();
        const int count = table->model()->rowCount();
        exchange();
        QTRY_COMPARE(table->model()->rowCount(), count + 2);
        QCOMPARE(bar->value(), reading);
        problem = RepaintedAtMost(table, tally, 0, "scrolled up");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // The ring full: as many lines leave at the top as come at the end.
        table->scrollToBottom();
        for (quint64 n = log->EndSeq(); n < quint64(log->Capacity()); ++n)
            log->FrameIgnored(QByteArray(2, char(n & 0xFF)), Framing::Rtu, FrameFault::NoRequest);
        QTRY_COMPARE(table->model()->rowCount(), log->Capacity());
        QVERIFY(table->FollowsEnd());
        QTest::qWait(50);
        tally.Clear();
        for (int i = 0; i < page; ++i) {
            const int before = bar->value();
            exchange();
            QCOMPARE(table->model()->rowCount(), log->Capacity());
            QVERIFY(table->FollowsEnd());
            // The view moves up with the rows that left, and down by a jump now and then.
            const int moved = bar->value() - (before - 2 * table->RowHeight());
            problem = RepaintedAtMost(table, tally, std::max(2, moved / table->RowHeight() + 1), "the ring full");
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        QCOMPARE(table->model()->index(log->Capacity() - 1, TcOutcome).data().toString(), QStringLiteral("priimta"));

        // One line in and one out: the rows keep their band colours, only the new one is painted.
        log->FrameIgnored(QByteArray("\x01\x02", 2), Framing::Rtu, FrameFault::NoRequest);
        QTRY_VERIFY(window->Model()->LineAt(log->Capacity() - 1) == log->At(log->EndSeq() - 1));
        QCOMPARE(table->model()->index(log->Capacity() - 1, TcFrame).data().toString(), QStringLiteral("01 02"));
        problem = RepaintedAtMost(table, tally, page / 2 + 2, "an odd line");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // Scrolled up in a full ring: the lines in view stay where they are, nothing is painted.
        bar->setValue(bar->value() - 20 * table->RowHeight());
        QTest::qWait(30);
        tally.Clear();
        const QString topLine = table->model()->index(table->RowAt(0), TcFrame).data().toString()
                                + table->model()->index(table->RowAt(0), TcTime).data().toString();
        const int up = bar->value();
        exchange();
        QCOMPARE(bar->value(), up - 2 * table->RowHeight());
        QCOMPARE(table->model()->index(table->RowAt(0), TcFrame).data().toString()
                     + table->model()->index(table->RowAt(0), TcTime).data().toString(),
                 topLine);
        problem = RepaintedAtMost(table, tally, 0, "scrolled up in a full ring");
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void windowKeepsTheLastTenThousandLines()
    {
        WindowHarness h;
        TForm1 &form = StartIdle(h);
        form.ShowTrafficLog();
        TrafficLog *log = form.Traffic();
        QCOMPARE(log->Capacity(), 10000);
        TTrafficLogWindow *window = form.RysioZurnalas;
        // Stray bytes numbered 0 .. 10049: the first fifty leave the ring and the window.
        for (int i = 0; i < 10050; ++i) {
            const QByteArray bytes = QByteArray(1, char(i >> 8)) + char(i & 0xFF);
            log->FrameIgnored(bytes, Framing::Rtu, FrameFault::NoRequest);
            if (i == 4000)
                QTRY_COMPARE(window->TvZurnalas->model()->rowCount(), 4001);   // taken in on the way
        }
        QTRY_COMPARE(window->TvZurnalas->model()->rowCount(), 10000);
        const QAbstractItemModel *model = window->TvZurnalas->model();
        QCOMPARE(model->index(0, TcFrame).data().toString(), QStringLiteral("00 32"));
        QCOMPARE(model->index(9999, TcFrame).data().toString(), QStringLiteral("27 41"));
        // Following the end: the last line is in view.
        const QRect last = window->TvZurnalas->visualRect(model->index(9999, 0));
        QVERIFY(window->TvZurnalas->viewport()->rect().intersects(last));
    }
};

QTEST_MAIN(TrafficLogTest)
#include "traffic_log_test.moc"
