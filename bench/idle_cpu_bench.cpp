// CPU time the tool spends at rest: the window on a running mv3sim (its own process, over loopback
// TCP), each page in turn on view with nothing else to do but its 2-second poll. Prints the
// process's CPU time per minute on each page, and how many widgets and pixels repainted per tick
// (a tick that repaints only what changed repaints a handful).
//
// First, for scale, the same process with a bare Qt window of the same size whose one label shows
// the time, set every 2 seconds: what any Qt program waking every 2 seconds costs on this machine
// (on a virtual machine, waking from idle is most of it). Then the least a poll costs: the bare
// window reading one register of the same mv3sim over a QTcpSocket every 2 seconds and setting
// its label when the answer comes (two wake-ups a tick, as any poll over a socket), and two bare
// windows each setting a label every 2 seconds (the least a second window drawing every tick
// adds, as the open traffic log does). Last the floors of the two widgets the ticks scroll, in
// their plain Qt form: the bare window with a QPlainTextEdit the size of the diagnostics memo, a
// capture line appended every 2 s once it scrolls; and the bare window with a second window
// holding a QTableView of the traffic log's columns, two rows appended every 2 s and followed.
//
// The diagnostics page is measured with its capture memo full enough to scroll, so that every
// tick's line moves the lines above it. Then the same pages with the traffic log window open
// beside the window (holding more lines than it shows, so that new lines scroll it), and last a second window on a converter with 250 meters on the values page:
// the CPU time of one values cycle (250 reads, 500 log lines) with the log closed and open, in
// alternating stretches so that both see the same load of the machine.
//
//   idle_cpu_bench [SECONDS]     seconds measured per page (default 60)
//
// MV3_BENCH_PAGE=n measures that page alone (e.g. under a profiler); MV3_BENCH_PAINTS=1 names the
// widgets painted and their pixels; MV3_BENCH_EVENTS=1 adds the UI thread's CPU per tick by event
// and receiver, and each widget's paint; MV3_BENCH_PARTS=floor,pages,log,cycle picks the parts run
// (all by default).
//
// Release build for the figures: cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release

#include "bench_clock.h"
#include "app/main_window.h"
#include "bench_settings.h"
#include "app/traffic_log_window.h"
#include "session/converter_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <ctime>
#include <memory>

namespace {

// Runs the event loop for `ms`, sleeping while there is nothing to do (as the tool's own loop).
void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts paint events and the pixels they cover, of every widget it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;
    qint64 pixels = 0;
    QMap<QString, int> byWidget;
    QMap<QString, qint64> pixelsByWidget;
    void Watch(QWidget *window)
    {
        for (QWidget *w : window->findChildren<QWidget *>())
            w->installEventFilter(this);
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            qint64 painted = 0;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                painted += qint64(r.width()) * r.height();
            pixels += painted;
            QObject *named = watched;
            while (named && named->objectName().isEmpty())
                named = named->parent();
            const QString key = QString::fromLatin1(watched->metaObject()->className()) + QStringLiteral(" in ")
                                + (named ? named->objectName() : QStringLiteral("?"));
            ++byWidget[key];
            pixelsByWidget[key] += painted;
        }
        return false;
    }
};

// A simulated converter over loopback TCP; its port, or 0 when it did not start.
int StartSim(QProcess &sim, const QStringList &extra)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mv3sim"),
              QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")} + extra);
    if (!sim.waitForStarted(5000)) {
        std::fprintf(stderr, "idle_cpu_bench: mv3sim did not start\n");
        return 0;
    }
    QString output;
    const QRegularExpression portPattern(QStringLiteral("Modbus TCP on 127\\.0\\.0\\.1:(\\d+)"));
    QElapsedTimer started;
    started.start();
    QRegularExpressionMatch port;
    while (!(port = portPattern.match(output)).hasMatch() && started.elapsed() < 5000) {
        sim.waitForReadyRead(200);
        output += QString::fromLocal8Bit(sim.readAllStandardOutput());
    }
    if (!port.hasMatch()) {
        std::fprintf(stderr, "idle_cpu_bench: mv3sim did not say its port\n");
        return 0;
    }
    return port.captured(1).toInt();
}

void StopSim(QProcess &sim)
{
    sim.terminate();
    sim.waitForFinished(3000);
}

// A shown window connected to the converter on `port`, its read-back and meter list done.
std::unique_ptr<TForm1> ConnectedWindow(const QTemporaryDir &dir, int port, const QString &name)
{
    const QString config = WriteBenchSettings(
        dir, "[MODBUS]\nTIPAS=1\n[SERIAL]\nAdresas=1\n[Ethernet]\nIP=127.0.0.1\nPortas=" + QByteArray::number(port) + "\n",
        name);
    if (config.isEmpty())
        return nullptr;
    TFormOptions options;
    options.configPath = config;
    options.messageSink = [](const ShownMessage &m) {
        std::fprintf(stderr, "idle_cpu_bench: box: %s %s\n", qUtf8Printable(m.text), qUtf8Printable(m.informative));
    };
    auto form = std::make_unique<TForm1>(nullptr, options);
    form->resize(1180, 720);
    form->show();
    form->ConnectBt->click();
    Wait(3000);   // connected, the read-back and the meter list done
    return form;
}

// The diagnostics memo filled with capture-like lines until it scrolls (a few lines more than it
// shows), far enough from its 100 lines that a minute's ticks do not empty it.
void FillMemoToScroll(TForm1 &form)
{
    QPlainTextEdit *memo = form.MemoGrupe;
    QString line = QStringLiteral("2024-01-01 00:00:00 -- ");
    for (int i = 0; i < 54; ++i)
        line += QStringLiteral("%1 ").arg((i * 37 + 0x68) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    QCoreApplication::processEvents();
    while (memo->verticalScrollBar()->maximum() < 3 && memo->document()->blockCount() < 60) {
        memo->appendPlainText(line);
        QCoreApplication::processEvents();
    }
}

// MV3_BENCH_EVENTS=1: the UI thread's CPU time in each kind of event the loop hands out (the
// outermost only), by receiver class: where a tick's time goes.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool timing = false;
    QMap<QString, double> spentMs;
    QMap<QString, int> count;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (timing && event->type() == QEvent::Paint) {
            const QString key = QStringLiteral("paint of %1 %2").arg(QLatin1String(receiver->metaObject()->className()), receiver->objectName());
            const double before = ThreadCpuMs();
            const bool result = QApplication::notify(receiver, event);
            spentMs[key] += ThreadCpuMs() - before;
            ++count[key];
            return result;
        }
        if (!timing || depth_ > 0)
            return QApplication::notify(receiver, event);
        ++depth_;
        // Named before: the event may delete its receiver.
        QString key = QStringLiteral("%1 to %2").arg(int(event->type())).arg(QLatin1String(receiver->metaObject()->className()));
        // A timer is told by its name, or by whose it is.
        if (event->type() == QEvent::Timer) {
            const QObject *owner = receiver->objectName().isEmpty() ? receiver->parent() : receiver;
            if (owner)
                key += QStringLiteral(" (%1 %2)").arg(QLatin1String(owner->metaObject()->className()), owner->objectName());
        }
        const double before = ThreadCpuMs();
        const bool result = QApplication::notify(receiver, event);
        spentMs[key] += ThreadCpuMs() - before;
        ++count[key];
        --depth_;
        return result;
    }

private:
    int depth_ = 0;
};

const char *const kPageNames[4] = {"current values", "configuration", "meter search", "diagnostics"};

// Each page in turn, measured for `seconds` after its first polls.
void MeasurePages(TForm1 &form, PaintCounter &counter, const QList<int> &pages, int seconds, double referenceMs,
                  const char *suffix)
{
    for (int page : pages) {
        form.PgMain->setCurrentIndex(page);
        if (page == 3)
            FillMemoToScroll(form);
        Wait(4500);   // the page's first polls and their one-off work
        const int paintsBefore = counter.paints;
        const qint64 pixelsBefore = counter.pixels;
        counter.byWidget.clear();
        counter.pixelsByWidget.clear();
        auto *timed = static_cast<TimedApplication *>(qApp);
        timed->spentMs.clear();
        timed->count.clear();
        timed->timing = qEnvironmentVariableIsSet("MV3_BENCH_EVENTS");
        const quint64 requestsBefore = form.Keitiklis->Session()->HandedOver();
        const double before = ProcessCpuMs();
        Wait(seconds * 1000);
        const double used = ProcessCpuMs() - before;
        const double ticks = seconds / 2.0;
        const QString name = QString::fromLatin1(kPageNames[page]) + QString::fromLatin1(suffix);
        std::printf("  %-22s %7.1f ms CPU per minute  %5.2fx  %5.1f paints %8.0f pixels %4.1f requests per tick\n",
                    qUtf8Printable(name), used * 60.0 / seconds, used * 60.0 / seconds / referenceMs,
                    (counter.paints - paintsBefore) / ticks, double(counter.pixels - pixelsBefore) / ticks,
                    double(form.Keitiklis->Session()->HandedOver() - requestsBefore) / ticks);
        if (page == 3) {
            std::printf("  %-22s memo: %d lines, scrolled to line %d\n", "", form.MemoGrupe->document()->blockCount(),
                        form.MemoGrupe->verticalScrollBar()->value());
        }
        if (qEnvironmentVariableIsSet("MV3_BENCH_PAINTS")) {
            for (auto it = counter.byWidget.cbegin(); it != counter.byWidget.cend(); ++it)
                std::printf("      %5.1f per tick %8.0f pixels  %s\n", it.value() / ticks,
                            double(counter.pixelsByWidget.value(it.key())) / ticks, qUtf8Printable(it.key()));
        }
        if (timed->timing) {
            timed->timing = false;
            for (auto it = timed->spentMs.cbegin(); it != timed->spentMs.cend(); ++it)
                std::printf("      %7.3f ms %5.1f per tick  event %s\n", it.value() / ticks,
                            timed->count.value(it.key()) / ticks, qUtf8Printable(it.key()));
        }
        std::fflush(stdout);
    }
}

// The bare window of the reference: its size, one label showing the time.
struct BareWindow {
    QWidget window;
    QLabel *label = new QLabel(&window);
    explicit BareWindow(QSize size = QSize(1180, 720))
    {
        window.resize(size);
        label->setGeometry(10, 10, 200, 30);
        label->setAutoFillBackground(true);
    }
    void ShowTime() { label->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); }
};

// `tick` run every 2 s; the CPU per minute once the first ticks are past.
double CpuPerMinuteTicking(int seconds, const std::function<void()> &tick)
{
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, tick);
    timer.start(2000);
    Wait(4500);
    const double before = ProcessCpuMs();
    Wait(seconds * 1000);
    return (ProcessCpuMs() - before) * 60.0 / seconds;
}

// The reference: the bare window, its label set every 2 s.
double MeasureReference(int seconds)
{
    BareWindow bare;
    bare.window.show();
    return CpuPerMinuteTicking(seconds, [&bare] { bare.ShowTime(); });
}

// The bare window polling one register of the converter on `port` every 2 s over a QTcpSocket,
// its label set to the time when the answer has come.
double MeasureFloor(int port, int seconds)
{
    BareWindow bare;
    bare.window.show();
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(5000))
        return -1;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    quint16 transaction = 0;
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, bare.label, [&] {
        answer += socket.readAll();
        // MBAP (7 bytes), function, byte count, one register.
        if (answer.size() >= 11) {
            answer.clear();
            bare.ShowTime();
        }
    });
    return CpuPerMinuteTicking(seconds, [&] {
        ++transaction;
        const char request[12] = {char(transaction >> 8), char(transaction & 0xFF), 0, 0, 0, 6, 1, 3,
                                  char(657 >> 8), char(657 & 0xFF), 0, 1};
        socket.write(request, sizeof request);
    });
}

// Two bare windows, a label in each set every 2 s: the least a second window drawing every tick
// adds, as the open traffic log does.
double MeasureTwoWindowsFloor(int seconds)
{
    BareWindow first, second(QSize(1000, 560));
    first.window.show();
    second.window.show();
    return CpuPerMinuteTicking(seconds, [&] {
        first.ShowTime();
        second.ShowTime();
    });
}

// A capture-like memo line, as the diagnostics page appends it.
QString CaptureLikeLine()
{
    QString line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" -- ");
    for (int i = 0; i < 54; ++i)
        line += QStringLiteral("%1 ").arg((i * 37 + 0x68) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return line;
}

// The bare window over a plain QPlainTextEdit the size of the diagnostics memo, filled until it
// scrolls, a line appended every 2 s as the label is set.
double MeasureMemoFloor(int seconds)
{
    BareWindow bare;
    auto *memo = new QPlainTextEdit(&bare.window);
    memo->setGeometry(10, 380, 1160, 300);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setUndoRedoEnabled(false);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    memo->setFont(mono);
    bare.window.show();
    QCoreApplication::processEvents();
    while (memo->verticalScrollBar()->maximum() < 3 && memo->document()->blockCount() < 60) {
        memo->appendPlainText(CaptureLikeLine());
        QCoreApplication::processEvents();
    }
    return CpuPerMinuteTicking(seconds, [&] {
        bare.ShowTime();
        memo->appendPlainText(CaptureLikeLine());
    });
}

// The bare window and a second one with a plain QTableView of the traffic log's eight columns
// holding more rows than it shows, two rows (a request and its reply) appended every 2 s and the
// view following them.
double MeasureLogFloor(int seconds)
{
    BareWindow bare;
    QWidget second;
    second.resize(1000, 560);
    auto *view = new QTableView(&second);
    (new QVBoxLayout(&second))->addWidget(view);
    QStandardItemModel model(0, 8);
    view->setModel(&model);
    view->verticalHeader()->hide();
    const auto append = [&model] {
        const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        for (const char *frame : {"01 03 02 91 00 01", "01 03 02 00 07"}) {
            QList<QStandardItem *> row;
            for (const QString &text : {time, QStringLiteral("→"), QStringLiteral("1"), QStringLiteral("3"),
                                        QStringLiteral("657"), QStringLiteral("1"), QStringLiteral("priimta"),
                                        QString::fromLatin1(frame)})
                row.append(new QStandardItem(text));
            model.appendRow(row);
        }
    };
    for (int i = 0; i < 40; ++i)
        append();
    bare.window.show();
    second.show();
    view->scrollToBottom();
    return CpuPerMinuteTicking(seconds, [&] {
        bare.ShowTime();
        append();
        view->scrollToBottom();
    });
}

bool PartWanted(const char *part)
{
    const QByteArray parts = qgetenv("MV3_BENCH_PARTS");
    return parts.isEmpty() || parts.split(',').contains(QByteArray(part));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(4, atoi(argv[1])) : 60;

    const double referenceMs = MeasureReference(seconds);

    QTemporaryDir dir;
    std::printf("idle CPU on mv3sim over loopback TCP, %d s per page (process CPU time, scaled to a minute)\n",
                seconds);
    std::printf("  %-22s %7.1f ms CPU per minute   (a bare Qt window, one label set every 2 s)\n", "reference",
                referenceMs);
    std::fflush(stdout);
    if (PartWanted("floor")) {
        QProcess sim;
        const int port = StartSim(sim, {});
        if (port == 0)
            return 1;
        const double floorMs = MeasureFloor(port, seconds);
        std::printf("  %-22s %7.1f ms CPU per minute  %5.2fx  (the bare window reading one register every 2 s over "
                    "a QTcpSocket)\n",
                    "floor", floorMs, floorMs / referenceMs);
        std::fflush(stdout);
        StopSim(sim);
        const double twoMs = MeasureTwoWindowsFloor(seconds);
        std::printf("  %-22s %7.1f ms CPU per minute  %5.2fx  (two bare windows, a label in each set every 2 s)\n",
                    "floor, two windows", twoMs, twoMs / referenceMs);
        std::fflush(stdout);
        const double memoMs = MeasureMemoFloor(seconds);
        std::printf("  %-22s %7.1f ms CPU per minute  %5.2fx  (the bare window with a plain QPlainTextEdit, a line "
                    "appended every 2 s)\n",
                    "floor, memo", memoMs, memoMs / referenceMs);
        std::fflush(stdout);
        const double logMs = MeasureLogFloor(seconds);
        std::printf("  %-22s %7.1f ms CPU per minute  %5.2fx  (the bare window and a plain QTableView window, two "
                    "rows appended and followed every 2 s)\n",
                    "floor, log", logMs, logMs / referenceMs);
        std::fflush(stdout);
    }

    QList<int> pages{1, 0, 2, 3};
    if (qEnvironmentVariableIsSet("MV3_BENCH_PAGE"))
        pages = {qEnvironmentVariableIntValue("MV3_BENCH_PAGE")};

    if (PartWanted("pages") || PartWanted("log")) {
        QProcess sim;
        const int port = StartSim(sim, {});
        if (port == 0)
            return 1;
        std::unique_ptr<TForm1> form = ConnectedWindow(dir, port, QStringLiteral("konfig.ini"));
        if (!form)
            return 1;
        PaintCounter counter;
        counter.Watch(form.get());
        if (PartWanted("pages"))
            MeasurePages(*form, counter, pages, seconds, referenceMs, "");
        if (PartWanted("log")) {
            // The log beside the window, following its end, with more lines than it shows (the
            // values page's polls fill it quickly).
            form->ShowTrafficLog();
            counter.Watch(form->RysioZurnalas);
            form->PgMain->setCurrentWidget(form->TabEsamos);
            Wait(6500);
            MeasurePages(*form, counter, pages, seconds, referenceMs, ", log open");
        }
        form->close();
        form.reset();
        StopSim(sim);
    }

    if (PartWanted("cycle")) {
        // 250 meters: one values cycle a tick, with the log closed and open in turn.
        QProcess sim;
        const int port = StartSim(sim, {QStringLiteral("--meters"), QStringLiteral("250")});
        if (port == 0)
            return 1;
        std::unique_ptr<TForm1> form = ConnectedWindow(dir, port, QStringLiteral("konfig-250.ini"));
        if (!form)
            return 1;
        form->PgMain->setCurrentWidget(form->TabEsamos);
        form->ShowTrafficLog();
        Wait(4500);
        form->RysioZurnalas->close();
        Wait(4500);
        constexpr int kStretch = 10;   // seconds; five cycles
        double spent[2] = {0, 0};
        int measured[2] = {0, 0};
        for (int done = 0; measured[1] < seconds; ++done) {
            const bool open = done % 2 == 1;
            if (open)
                form->ShowTrafficLog();
            else
                form->RysioZurnalas->close();
            Wait(2100);   // the change and the cycle under way finished
            const double before = ProcessCpuMs();
            Wait(kStretch * 1000);
            spent[open] += ProcessCpuMs() - before;
            measured[open] += kStretch;
        }
        const double closedMs = spent[0] / (measured[0] / 2.0), openMs = spent[1] / (measured[1] / 2.0);
        std::printf("values page, %d meters, one cycle a tick (process CPU per tick, %d s each)\n",
                    form->Data().SkaitikliuKiekis, measured[1]);
        std::printf("  %-22s %7.2f ms\n", "log closed", closedMs);
        std::printf("  %-22s %7.2f ms   %+6.2f ms a cycle for the open log\n", "log open", openMs, openMs - closedMs);
        form->RysioZurnalas->close();
        form->close();
        form.reset();
        StopSim(sim);
    }
    return 0;
}
