// The configuration read-back against an mv3sim process, done in one run by a reference Modbus
// client (libmodbus) and by the real window, rounds interleaved so that both meet the same load:
//
//   back to back   the seven settings reads (657, 500, 600-602, 75-76, 501-502, 620-621, 531),
//                  NuskaitytiKonfiguracija until the seventh reply, round after round;
//   after rest     the whole read-back a press of "Nuskaityti visą konfigūraciją" makes (the seven
//                  reads, the meter count and the 250-slot list: 26 reads), pressed after the
//                  process has rested a second, as an operator presses it;
//   after connect  "Sujungti" pressed after a second at rest until the connection's read-back has
//                  its last reply (the client: connect and the same 26 reads);
//
// over loopback TCP, and the seven reads over a socat pty pair at 9600 baud. Prints the median of
// the rounds. The window's time ends with the last reply's arrival (the wire); the time until its
// page is drawn again is printed beside it.
//
//   readback_bench [--rounds N] [--rest-rounds N] [--rtu-rounds N] [--no-tcp] [--no-rtu]

#include "app/application.h"
#include "app/main_window.h"
#include "core/link_params.h"
#include "bench_settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <modbus.h>
#include <sys/types.h>
#include <vector>

namespace {

struct Read {
    int start;
    int count;
};
// In the order the window asks for them.
constexpr Read ConfigurationReads[] = {{657, 1}, {500, 1}, {600, 3}, {75, 2}, {501, 2}, {620, 2}, {531, 1}};
constexpr int ReadCount = int(std::size(ConfigurationReads));

// The whole read-back of a converter of the second layout (250 slots): the settings, the count,
// the addresses in chunks of 20 meters, the indexes in five chunks of 50.
std::vector<Read> WholeReadBack()
{
    std::vector<Read> reads(std::begin(ConfigurationReads), std::end(ConfigurationReads));
    reads.push_back({21000, 1});
    for (int first = 0; first < 250; first += 20)
        reads.push_back({21001 + 4 * first, 4 * std::min(20, 250 - first)});
    for (int first = 0; first < 250; first += 50)
        reads.push_back({23000 + first, 50});
    return reads;
}

// Lets the process rest: the event loop waits with nothing to do.
void Rest(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double MedianMs(std::vector<qint64> ns)
{
    if (ns.empty())
        return 0;
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2] / 1e6;
}

bool WaitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

uint16_t FreePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The simulator (and socat) run detached, their output to the null device: a QProcess would put
// its output pipes and its exit watcher into the benchmark's event loop, which the window's loop
// would then poll on every reply while the libmodbus client's select() watches its socket only.
class Simulator {
public:
    ~Simulator()
    {
        for (qint64 pid : {sim_, socat_})
            Stop(pid);
    }

    bool StartTcp(uint16_t port)
    {
        sim_ = StartDetached(Bin("mv3sim"), {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)});
        if (sim_ <= 0)
            return false;
        return WaitFor([port] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(100);
        }, 5000);
    }

    // mv3sim on one end of a pty pair; the client end is returned.
    bool StartRtu(const QString &dir, int address, QString *clientEnd)
    {
        const QString simEnd = dir + QStringLiteral("/sim%1").arg(address);
        *clientEnd = dir + QStringLiteral("/tool%1").arg(address);
        socat_ = StartDetached(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + simEnd,
                                                         QStringLiteral("pty,raw,echo=0,link=") + *clientEnd});
        if (socat_ <= 0 || !WaitFor([&] { return QFile::exists(simEnd) && QFile::exists(*clientEnd); }, 5000))
            return false;
        sim_ = StartDetached(Bin("mv3sim"), {QStringLiteral("--serial"), simEnd, QStringLiteral("--rtu-address"),
                                             QString::number(address)});
        if (sim_ <= 0)
            return false;
        QThread::msleep(500);   // until it has opened its end
        return Running(sim_);
    }

private:
    static QString Bin(const char *name)
    {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
    }

    static qint64 StartDetached(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        qint64 pid = 0;
        return process.startDetached(&pid) ? pid : 0;
    }

    static bool Running(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

    static void Stop(qint64 pid)
    {
        if (!Running(pid))
            return;
        ::kill(pid_t(pid), SIGTERM);
        if (!WaitFor([pid] { return !Running(pid); }, 3000))
            ::kill(pid_t(pid), SIGKILL);
    }

    qint64 sim_ = 0;
    qint64 socat_ = 0;
};

bool LibmodbusReads(modbus_t *ctx, const std::vector<Read> &reads)
{
    uint16_t values[125];
    for (const Read &r : reads) {
        if (modbus_read_registers(ctx, r.start, r.count, values) != r.count) {
            std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
            return false;
        }
    }
    return true;
}

// One round of the seven reads by libmodbus, timed; -1 if any failed.
qint64 LibmodbusRound(modbus_t *ctx)
{
    QElapsedTimer clock;
    clock.start();
    const std::vector<Read> reads(std::begin(ConfigurationReads), std::end(ConfigurationReads));
    return LibmodbusReads(ctx, reads) ? clock.nsecsElapsed() : -1;
}

// The whole read-back after a second at rest (and, with reconnect, a connection made first).
qint64 LibmodbusRestedRound(modbus_t *ctx, bool reconnect)
{
    if (reconnect)
        modbus_close(ctx);
    Rest(1000);
    QElapsedTimer clock;
    clock.start();
    if (reconnect && modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
        return -1;
    }
    return LibmodbusReads(ctx, WholeReadBack()) ? clock.nsecsElapsed() : -1;
}

// The window on a settings file, its link up and idle; Round() times one read-back.
class WindowRunner {
public:
    WindowRunner(const QString &configPath, bool tcp)
    {
        TFormOptions options;
        options.configPath = configPath;
        options.messageSink = [](const ShownMessage &m) {
            std::fprintf(stderr, "window: %s %s\n", qUtf8Printable(m.text), qUtf8Printable(m.informative));
        };
        form_ = std::make_unique<TForm1>(nullptr, options);
        TForm1 &form = *form_;
        form.show();
        form.Timer1->stop();   // no clock reads in between
        if (tcp) {
            form.ValdytiSujungima(nullptr);
            if (!WaitFor([&] { return form.Keitiklis->IsOpen(); }, 5000)) {
                std::fprintf(stderr, "window: no TCP connection\n");
                return;
            }
        }
        // The start-up or connection read-back first.
        if (!WaitFor([&] { return !form.Keitiklis->Busy(); }, 10000))
            return;
        QMetaObject::Connection shown;
        // The component calls a reply's handler right after this event, in the same turn of the
        // event loop: once the last has arrived, the round ends when that turn returns.
        shown = QObject::connect(form.Keitiklis->Supervisor(), &LinkSupervisor::ReplyCame, &form, [this](uint32_t, uint32_t) {
            if (++received_ == expected_) {
                lastReplyNs_ = clock_.nsecsElapsed();
                roundDone_ = true;
            }
        });
        ready_ = true;
    }

    // The whole read-back, pressed (or connected, with reconnect) after a second at rest: the
    // time until its last reply came, and until the page was drawn after it; -1 on failure.
    bool RestedRound(bool reconnect, qint64 *lastReply, qint64 *drawn)
    {
        TForm1 &form = *form_;
        if (reconnect && form.Keitiklis->IsOpen())
            form.ValdytiSujungima(form.ConnectBt);
        Rest(1000);
        received_ = 0;
        expected_ = int(WholeReadBack().size());
        roundDone_ = false;
        clock_.start();
        if (reconnect)
            form.ConnectBt->click();
        else
            form.LMDButton6->click();
        QEventLoop loop;
        while (!roundDone_) {
            loop.processEvents(QEventLoop::WaitForMoreEvents);
            if (clock_.elapsed() > 10000) {
                std::fprintf(stderr, "window: got %d of %d replies\n", received_, expected_);
                return false;
            }
        }
        *lastReply = lastReplyNs_;
        // Whatever the page still had to do after the last reply, drawn.
        loop.processEvents();
        form.repaint();
        *drawn = clock_.nsecsElapsed();
        expected_ = ReadCount;
        return WaitFor([this] { return !form_->Keitiklis->Busy(); }, 10000);
    }

    bool Ready() const { return ready_; }

    // -1 when the read-back did not complete.
    qint64 Round()
    {
        received_ = 0;
        expected_ = ReadCount;
        roundDone_ = false;
        clock_.start();
        form_->NuskaitytiKonfiguracija();
        QEventLoop loop;
        while (!roundDone_) {
            loop.processEvents(QEventLoop::WaitForMoreEvents);
            if (clock_.elapsed() > 10000) {
                std::fprintf(stderr, "window: got %d of %d replies\n", received_, ReadCount);
                return -1;
            }
        }
        const qint64 elapsed = clock_.nsecsElapsed();
        // Whatever the read-back queues beyond the seven reads is not timed.
        WaitFor([this] { return !form_->Keitiklis->Busy(); }, 10000);
        return elapsed;
    }

private:
    std::unique_ptr<TForm1> form_;
    QElapsedTimer clock_;
    int received_ = 0;
    int expected_ = ReadCount;
    qint64 lastReplyNs_ = 0;
    bool roundDone_ = false;
    bool ready_ = false;
};

// Rested rounds of both, interleaved; the window's last-reply and drawn times.
bool InterleaveRested(modbus_t *ctx, WindowRunner &window, int rounds, bool reconnect, std::vector<qint64> *reference,
                      std::vector<qint64> *ours, std::vector<qint64> *oursDrawn)
{
    for (int i = 0; i < rounds + 1; ++i) {
        const qint64 a = LibmodbusRestedRound(ctx, reconnect);
        qint64 b = 0;
        qint64 drawn = 0;
        if (a < 0 || !window.RestedRound(reconnect, &b, &drawn))
            return false;
        if (i >= 1) {
            reference->push_back(a);
            ours->push_back(b);
            oursDrawn->push_back(drawn);
        }
    }
    return true;
}

// Rounds of both, one after the other, so that both see the same load of the machine; the first
// rounds warm up.
bool Interleave(modbus_t *ctx, WindowRunner &window, int rounds, std::vector<qint64> *reference,
                std::vector<qint64> *ours)
{
    for (int i = 0; i < rounds + 3; ++i) {
        const qint64 a = LibmodbusRound(ctx);
        const qint64 b = window.Round();
        if (a < 0 || b < 0)
            return false;
        if (i >= 3) {
            reference->push_back(a);
            ours->push_back(b);
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QLocale::setDefault(QLocale::c());
    // As mv3konfig runs its window.
    QApplication app(argc, argv);
    int rounds = 300;
    int rtuRounds = 20;
    int restRounds = 15;
    bool rtu = true;
    bool tcp = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--rest-rounds") && i + 1 < args.size())
            restRounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--rtu-rounds") && i + 1 < args.size())
            rtuRounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--no-rtu"))
            rtu = false;
        else if (args[i] == QLatin1String("--no-tcp"))
            tcp = false;
    }
    QTemporaryDir dir;

    if (tcp) {
        const uint16_t port = FreePort();
        Simulator sim;
        if (!sim.StartTcp(port)) {
            std::fprintf(stderr, "cannot start mv3sim on TCP port %u\n", port);
            return 1;
        }
        modbus_t *ctx = modbus_new_tcp("127.0.0.1", port);
        modbus_set_slave(ctx, 1);
        if (modbus_connect(ctx) != 0) {
            std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
            return 1;
        }
        const QString config = WriteBenchSettings(
            dir,
            QStringLiteral("[SERIAL]\nAdresas=1\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\nPortas=%1\n").arg(port).toUtf8(),
            QStringLiteral("tcp.ini"));
        WindowRunner window(config, true);
        std::vector<qint64> reference;
        std::vector<qint64> ours;
        bool ok = window.Ready() && Interleave(ctx, window, rounds, &reference, &ours);
        if (!ok)
            return 1;
        const double a = MedianMs(reference);
        const double b = MedianMs(ours);
        std::printf("read-back, %d reads, loopback TCP, back to back, median of %d rounds each, interleaved:\n",
                    ReadCount, rounds);
        std::printf("  libmodbus client %8.3f ms\n  window           %8.3f ms   (%.2fx the client)\n", a, b, b / a);
        std::fflush(stdout);
        for (const bool reconnect : {false, true}) {
            std::vector<qint64> restedReference;
            std::vector<qint64> rested;
            std::vector<qint64> restedDrawn;
            ok = InterleaveRested(ctx, window, restRounds, reconnect, &restedReference, &rested, &restedDrawn);
            if (!ok)
                return 1;
            const double ra = MedianMs(restedReference);
            const double rb = MedianMs(rested);
            std::printf("whole read-back (%d reads, 250-slot list), loopback TCP, %s after 1 s at rest, median of %d "
                        "rounds each, interleaved:\n",
                        int(WholeReadBack().size()), reconnect ? "\"Sujungti\" pressed" : "\"Nuskaityti\" pressed",
                        restRounds);
            std::printf("  libmodbus client %8.3f ms%s\n  window           %8.3f ms   (%.2fx the client; page drawn "
                        "after %.3f ms)\n",
                        ra, reconnect ? " (connect included)" : "", rb, rb / ra, MedianMs(restedDrawn));
            std::fflush(stdout);
        }
        modbus_close(ctx);
        modbus_free(ctx);
    }

    if (rtu) {
        // libmodbus takes slave addresses up to 247 only: its converter answers as slave 1, the
        // window's as 254, each on a pty pair of its own.
        Simulator simForClient;
        Simulator simForWindow;
        QString clientEnd;
        QString windowEnd;
        if (!simForClient.StartRtu(dir.path(), 1, &clientEnd)
            || !simForWindow.StartRtu(dir.path(), RtuSlaveAddress, &windowEnd)) {
            std::fprintf(stderr, "cannot start socat and mv3sim for RTU\n");
            return 1;
        }
        modbus_t *ctx = modbus_new_rtu(qPrintable(clientEnd), 9600, 'N', 8, 1);
        modbus_set_slave(ctx, 1);
        if (modbus_connect(ctx) != 0) {
            std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
            return 1;
        }
        const QString config = WriteBenchSettings(
            dir, QStringLiteral("[SERIAL]\nCOMM=1\nCOM1=%1\n[MODBUS]\nTIPAS=0\n").arg(windowEnd).toUtf8(),
            QStringLiteral("rtu.ini"));
        WindowRunner window(config, false);
        std::vector<qint64> reference;
        std::vector<qint64> ours;
        const bool ok = window.Ready() && Interleave(ctx, window, rtuRounds, &reference, &ours);
        modbus_close(ctx);
        modbus_free(ctx);
        if (!ok)
            return 1;
        // 8N1 is 10 bits a character; the line's silences count 11.
        const double wireMs = 8 * 10 * 1000.0 / 9600;
        const double silenceMs = 3.5 * 11 * 1000.0 / 9600;
        const double a = MedianMs(reference);
        const double b = MedianMs(ours);
        std::printf("read-back, %d reads, RTU 9600 8N1 over a pty pair (mv3sim answers after the request's\n"
                    "time on the wire and a 3.5-character silence), median of %d rounds each, interleaved:\n",
                    ReadCount, rtuRounds);
        std::printf("  libmodbus client %8.2f ms  (%.2f ms a read)\n", a, a / ReadCount);
        std::printf("  window           %8.2f ms  (%.2f ms a read)\n", b, b / ReadCount);
        std::printf("  a read request on the wire %.2f ms; the 3.5-character silence %.2f ms\n", wireMs, silenceMs);
    }
    return 0;
}
