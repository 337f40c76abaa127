// Start-up of mv3konfig against mv3sim over RTU (a socat pty pair): from the moment the process is
// started to main(), to the application made, the window built and shown, its first paint begun,
// its first frame drawn (painted and flushed to the screen), the first request on the line and
// the whole configuration read-back done; and, for comparison, a bare Qt window's first paint
// and first frame (this program started again as that window), measured the same way. Medians of
// several starts, the tool and the bare window taking turns.
//
// Then the floor: this program started as a window of plain Qt controls laid out like the tool's
// configuration page (four tabs, a table, group boxes of radio buttons, spin boxes, buttons, a
// status line; no logic, no link, no settings): what drawing such a page costs any Qt program
// before its first frame, against the same bare window.
//
//   startup_bench [RUNS]          (default 9; needs socat)
// Run it under the platform the figures are for, e.g. QT_QPA_PLATFORM=xcb xvfb-run -a ...

#include "bench_settings.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// The process's CPU time so far, in ms.
double CpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// The bare window: shows itself, says when it first painted and when that frame was flushed (a
// call queued during the paint runs after the paint and the flush of the backing store), quits.
class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!painted_) {
            painted_ = true;
            std::fprintf(stderr, "bare painted %lld %.1f\n", QDeadlineTimer::current().deadline(), CpuMs());
            std::fflush(stderr);
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::fprintf(stderr, "bare flushed %lld %.1f\n", QDeadlineTimer::current().deadline(), CpuMs());
                    std::fflush(stderr);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
    }

private:
    bool painted_ = false;
};

// The floor: plain controls in the configuration page's layout and numbers, each with a text of
// its kind, the same window size. It reports its first paint and frame as the bare window does.
class BarePage : public BareWindow {
public:
    BarePage()
    {
        auto *root = new QVBoxLayout(this);
        root->setContentsMargins(0, 0, 0, 0);
        auto *tabs = new QTabWidget(this);
        tabs->setDocumentMode(true);
        for (const char *name : {"Esamos reikšmės", "Skaitiklių paieška", "Diagnostika"})
            tabs->addTab(new QWidget, QString::fromUtf8(name));
        auto *page = new QWidget;
        tabs->insertTab(1, page, QStringLiteral("Konfigūravimas"));
        tabs->setCurrentIndex(1);
        root->addWidget(tabs, 1);
        auto *status = new QHBoxLayout;
        for (const char *text : {"COM1 → /dev/ttyUSB0, 9600 8N1, slave 254 — atidarytas", "Konfigūracija perskaityta 12:00:00",
                                 "Paskutinis atsakymas 12:00:00"})
            status->addWidget(new QLabel(QString::fromUtf8(text)));
        root->addLayout(status);

        auto *columns = new QHBoxLayout(page);
        auto *left = new QVBoxLayout;
        auto *count = new QHBoxLayout;
        count->addWidget(new QLabel(QString::fromUtf8("Skaitiklių kiekis")));
        count->addWidget(new QSpinBox);
        count->addStretch(1);
        left->addLayout(count);
        auto *table = new QTableWidget(6, 8);
        table->setHorizontalHeaderLabels({QStringLiteral("Indeksas"), QStringLiteral("Sk. numeris"),
                                          QStringLiteral("Gamintojas ir tipas"), QStringLiteral("Gamintojas"),
                                          QStringLiteral("Versija"), QStringLiteral("Terpė"), QStringLiteral("Būsena"),
                                          QStringLiteral("Pastaba")});
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 8; ++column)
                table->setItem(row, column, new QTableWidgetItem(QString::number(42235165 + row * 7 + column)));
        }
        left->addWidget(table, 1);
        left->addWidget(new QPushButton(QStringLiteral("Perduoti")));
        columns->addLayout(left, 3);

        const auto radios = [](const char *title, const QStringList &names) {
            auto *box = new QGroupBox(QString::fromUtf8(title));
            auto *grid = new QGridLayout(box);
            for (int i = 0; i < names.size(); ++i)
                grid->addWidget(new QRadioButton(names[i]), i % 3, i / 3);
            return box;
        };
        const auto spinRow = [](const char *text) {
            auto *row = new QHBoxLayout;
            row->addWidget(new QLabel(QString::fromUtf8(text)));
            row->addWidget(new QSpinBox);
            row->addWidget(new QLabel(QStringLiteral("sek.")));
            return row;
        };
        auto *middle = new QVBoxLayout;
        auto *line = new QGroupBox(QString::fromUtf8("Ryšio su skaitikliais parametrai"));
        auto *lineLayout = new QVBoxLayout(line);
        lineLayout->addWidget(radios("Greitis", {QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
                                                 QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")}));
        lineLayout->addWidget(radios("Paritetas", {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")}));
        lineLayout->addWidget(new QPushButton(QStringLiteral("Perduoti")));
        middle->addWidget(line);
        auto *restart = new QGroupBox(QStringLiteral("MV-3 perleidimo periodas"));
        auto *restartLayout = new QVBoxLayout(restart);
        restartLayout->addLayout(spinRow(""));
        restartLayout->addWidget(new QPushButton(QStringLiteral("Perduoti")));
        middle->addWidget(restart);
        auto *polls = new QGroupBox(QStringLiteral("Apklausos laikai"));
        auto *pollsLayout = new QVBoxLayout(polls);
        pollsLayout->addLayout(spinRow("Apklausos periodas"));
        pollsLayout->addLayout(spinRow("Pauzė iki kito skaitiklio"));
        pollsLayout->addWidget(new QPushButton(QStringLiteral("Perduoti")));
        middle->addWidget(polls);
        middle->addWidget(new QPushButton(QStringLiteral("Perleisti (\"Reset\") MV-3")));
        middle->addStretch(1);
        columns->addLayout(middle, 2);

        auto *right = new QVBoxLayout;
        right->addWidget(radios("Float skaičiaus išdėstymas", {QStringLiteral("E M1 M2 M3"), QStringLiteral("M1 E M3 M2"),
                                                              QStringLiteral("M2 M3 E M1"), QStringLiteral("M3 M2 M1 E")}));
        for (const char *text : {"Perduoti", "Nuskaityti visą konfigūraciją"})
            right->addWidget(new QPushButton(QString::fromUtf8(text)));
        auto *clock = new QLabel(QStringLiteral("2026-01-01 12:00:00"));
        QFont bold = clock->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.3);
        clock->setFont(bold);
        clock->setFrameShape(QFrame::StyledPanel);
        right->addWidget(clock);
        right->addWidget(new QPushButton(QString::fromUtf8("Nustatyti esamą laiką")));
        auto *address = new QGroupBox(QStringLiteral("MV-3 ModBus adresas"));
        auto *addressLayout = new QHBoxLayout(address);
        addressLayout->addWidget(new QSpinBox);
        addressLayout->addWidget(new QPushButton(QStringLiteral("Perduoti")));
        right->addWidget(address);
        right->addWidget(new QLabel(QStringLiteral("<b>Versija: 2.05</b>")));
        right->addWidget(new QLabel(QStringLiteral("<b>Numeris: 30512345</b>")));
        right->addStretch(1);
        right->addWidget(radios("Tipas", {QStringLiteral("RTU"), QStringLiteral("TCP/IP")}));
        right->addWidget(radios("Portas", {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                                           QStringLiteral("COM4")}));
        columns->addLayout(right, 2);
    }
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Moment {
    double ms = -1;    // from the process's start
    double cpu = -1;   // its CPU time by then
};

// Starts a program, collects "... <event> <ms> [<cpu ms>]" lines from its standard error until
// `last` is seen.
std::map<QString, Moment> Run(const QString &program, const QStringList &arguments, const QString &last,
                              const QProcessEnvironment &env)
{
    std::map<QString, Moment> at;
    QProcess process;
    process.setProcessEnvironment(env);
    const qint64 started = QDeadlineTimer::current().deadline();
    process.start(program, arguments);
    const QRegularExpression line(QStringLiteral("(?:startup|bare) (\\S+) (\\d+)(?: ([0-9.]+))?"));
    QString text;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000 && at.find(last) == at.end()) {
        process.waitForReadyRead(100);
        text += QString::fromLocal8Bit(process.readAllStandardError());
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            at[m.captured(1)] = {double(m.captured(2).toLongLong() - started),
                                 m.captured(3).isEmpty() ? -1.0 : m.captured(3).toDouble()};
        }
    }
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(1000);
    return at;
}

} // namespace

int main(int argc, char **argv)
{
    // Started again by itself as the bare window (--bare) or the bare page (--bare-page).
    if (argc > 1 && QByteArray(argv[1]).startsWith("--bare")) {
        std::fprintf(stderr, "bare main %lld %.1f\n", QDeadlineTimer::current().deadline(), CpuMs());
        std::fflush(stderr);
        QApplication app(argc, argv);
        std::fprintf(stderr, "bare application %lld %.1f\n", QDeadlineTimer::current().deadline(), CpuMs());
        std::fflush(stderr);
        std::unique_ptr<QWidget> window(QByteArray(argv[1]) == "--bare-page" ? new BarePage : new BareWindow);
        window->resize(1180, 720);
        window->show();
        return app.exec();
    }
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const QString bin = QCoreApplication::applicationDirPath();

    QTemporaryDir dir;
    QProcess socat;
    const QString simEnd = dir.filePath(QStringLiteral("sim")), toolEnd = dir.filePath(QStringLiteral("tool"));
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + simEnd,
                                          QStringLiteral("pty,raw,echo=0,link=") + toolEnd});
    for (int i = 0; i < 100 && !(QFile::exists(simEnd) && QFile::exists(toolEnd)); ++i)
        QThread::msleep(20);
    QProcess sim;
    sim.start(bin + QStringLiteral("/mv3sim"), {QStringLiteral("--serial"), simEnd});
    sim.waitForReadyRead(5000);
    if (!QFile::exists(toolEnd) || sim.state() != QProcess::Running) {
        std::fprintf(stderr, "startup_bench: socat or mv3sim did not start\n");
        return 1;
    }
    const QString config = WriteBenchSettings(dir, "[SERIAL]\nCOMM=1\nCOM1=" + toolEnd.toUtf8() + "\n[MODBUS]\nTIPAS=0\n");
    if (config.isEmpty())
        return 1;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MV3_STARTUP_TIMING"), QStringLiteral("1"));
    std::map<QString, std::vector<Moment>> tool, bare, barePage;
    for (int i = 0; i < runs; ++i) {
        for (const auto &[k, v] : Run(bin + QStringLiteral("/mv3konfig"), {QStringLiteral("--config"), config},
                                      QStringLiteral("read-back-done"), env))
            tool[k].push_back(v);
        for (const auto &[k, v] : Run(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare")},
                                      QStringLiteral("flushed"), env))
            bare[k].push_back(v);
        for (const auto &[k, v] : Run(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-page")},
                                      QStringLiteral("flushed"), env))
            barePage[k].push_back(v);
    }
    const auto median = [](const std::vector<Moment> &moments, double Moment::*field) {
        std::vector<double> values;
        for (const Moment &m : moments) {
            if (m.*field >= 0)
                values.push_back(m.*field);
        }
        return Median(values);
    };
    const auto row = [&](const char *who, const char *event, const std::vector<Moment> &moments) {
        const double cpu = median(moments, &Moment::cpu);
        if (cpu < 0)
            std::printf("  %-18s %-15s %7.1f\n", who, event, median(moments, &Moment::ms));
        else
            std::printf("  %-18s %-15s %7.1f  %7.1f\n", who, event, median(moments, &Moment::ms), cpu);
    };
    std::printf("start-up (median of %d), RTU 9600 baud over a pty pair: ms from the process's start, and the\n"
                "process's CPU time by then\n",
                runs);
    std::printf("  %-34s %7s  %7s\n", "", "ms", "CPU ms");
    for (const char *event : {"main", "application", "painted", "flushed"})
        row("bare Qt window", event, bare[event]);
    for (const char *event : {"main", "application", "constructed", "first-request", "shown", "painted", "flushed",
                              "read-back-done"})
        row("mv3konfig", event, tool[QString::fromLatin1(event)]);
    // Each start's first frame against the bare window's of the same round.
    const auto behindBare = [&bare](const char *what, const std::vector<Moment> &frames) {
        const std::vector<Moment> &bareFrames = bare["flushed"];
        std::vector<double> behind, behindCpu;
        for (size_t i = 0; i < frames.size() && i < bareFrames.size(); ++i) {
            behind.push_back(frames[i].ms - bareFrames[i].ms);
            behindCpu.push_back(frames[i].cpu - bareFrames[i].cpu);
        }
        std::printf("  %s first frame after the bare window's: %+.1f ms (median of the rounds; from %+.1f to %+.1f), "
                    "%+.1f ms more CPU\n",
                    what, Median(behind), behind.empty() ? 0.0 : *std::min_element(behind.begin(), behind.end()),
                    behind.empty() ? 0.0 : *std::max_element(behind.begin(), behind.end()), Median(behindCpu));
    };
    behindBare("mv3konfig:", tool["flushed"]);
    // The floor: the same page of plain controls.
    for (const char *event : {"main", "application", "painted", "flushed"})
        row("bare page of controls", event, barePage[event]);
    behindBare("floor, the bare page's", barePage["flushed"]);
    sim.terminate();
    sim.waitForFinished(3000);
    socat.terminate();
    socat.waitForFinished(3000);
    return 0;
}
