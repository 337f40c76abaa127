// CPU time the tool spends at rest: the window on a running mv3sim (its own process, over loopback
// TCP), each page in turn on view with nothing else to do but its 2-second poll. Prints the
// process's CPU time per minute on each page, and how many widgets repainted per tick (a tick
// that repaints only what changed repaints a handful).
//
// First, for scale, the same process with a bare Qt window of the same size whose one label shows
// the time, set every 2 seconds: what any Qt program waking every 2 seconds costs on this machine
// (on a virtual machine, waking from idle is most of it).
//
//   idle_cpu_bench [SECONDS]     seconds measured per page (default 60)
//
// Release build for the figures: cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release

#include "bench_clock.h"
#include "app/main_window.h"
#include "bench_settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

// Runs the event loop for `ms`, sleeping while there is nothing to do (as the tool's own loop).
void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts paint events of every widget of the window.
class PaintCounter : public QObject {
public:
    int paints = 0;
    QMap<QString, int> byWidget;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            QObject *named = watched;
            while (named && named->objectName().isEmpty())
                named = named->parent();
            ++byWidget[QString::fromLatin1(watched->metaObject()->className()) + QStringLiteral(" in ")
                       + (named ? named->objectName() : QStringLiteral("?"))];
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(4, atoi(argv[1])) : 60;

    double referenceMs = 0;
    {
        QWidget bare;
        bare.resize(1180, 720);
        auto *label = new QLabel(&bare);
        label->setGeometry(10, 10, 200, 30);
        label->setAutoFillBackground(true);
        bare.show();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, label,
                         [label] { label->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); });
        tick.start(2000);
        Wait(4500);
        const double before = ProcessCpuMs();
        Wait(seconds * 1000);
        referenceMs = (ProcessCpuMs() - before) * 60.0 / seconds;
    }

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mv3sim"),
              {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    if (!sim.waitForStarted(5000)) {
        std::fprintf(stderr, "idle_cpu_bench: mv3sim did not start\n");
        return 1;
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
        return 1;
    }

    QTemporaryDir dir;
    const QString config = WriteBenchSettings(
        dir, "[MODBUS]\nTIPAS=1\n[SERIAL]\nAdresas=1\n[Ethernet]\nIP=127.0.0.1\nPortas=" + port.captured(1).toUtf8() + "\n");
    if (config.isEmpty())
        return 1;

    TFormOptions options;
    options.configPath = config;
    options.messageSink = [](const ShownMessage &m) {
        std::fprintf(stderr, "idle_cpu_bench: box: %s %s\n", qUtf8Printable(m.text), qUtf8Printable(m.informative));
    };
    TForm1 form(nullptr, options);
    form.resize(1180, 720);
    form.show();
    PaintCounter counter;
    for (QWidget *w : form.findChildren<QWidget *>())
        w->installEventFilter(&counter);
    form.installEventFilter(&counter);
    form.ConnectBt->click();
    Wait(3000);   // connected, the read-back and the meter list done

    const char *names[4] = {"current values", "configuration", "meter search", "diagnostics"};
    std::printf("idle CPU on mv3sim over loopback TCP, %d s per page (process CPU time, scaled to a minute)\n",
                seconds);
    std::printf("  %-15s %7.1f ms CPU per minute   (a bare Qt window, one label set every 2 s)\n", "reference",
                referenceMs);
    // MV3_BENCH_PAGE=n measures that page alone (e.g. under a profiler).
    QList<int> pages{1, 0, 2, 3};
    if (qEnvironmentVariableIsSet("MV3_BENCH_PAGE"))
        pages = {qEnvironmentVariableIntValue("MV3_BENCH_PAGE")};
    for (int page : pages) {
        form.PgMain->setCurrentIndex(page);
        Wait(4500);   // the page's first polls and their one-off work
        const int paintsBefore = counter.paints;
        counter.byWidget.clear();
        const double before = ProcessCpuMs();
        Wait(seconds * 1000);
        const double used = ProcessCpuMs() - before;
        const double ticks = seconds / 2.0;
        std::printf("  %-15s %7.1f ms CPU per minute   %6.1f widget paints per tick   %+7.1f ms over the reference\n",
                    names[page], used * 60.0 / seconds, (counter.paints - paintsBefore) / ticks,
                    used * 60.0 / seconds - referenceMs);
        if (qEnvironmentVariableIsSet("MV3_BENCH_PAINTS")) {
            for (auto it = counter.byWidget.cbegin(); it != counter.byWidget.cend(); ++it)
                std::printf("      %5.1f per tick  %s\n", it.value() / ticks, qUtf8Printable(it.key()));
        }
        std::fflush(stdout);
    }
    form.close();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
