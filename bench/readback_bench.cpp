// The configuration read-back (its seven reads: 657, 500, 600-602, 75-76, 501-502, 620-621, 531)
// against an mv3sim process, done in one run by a reference Modbus client (libmodbus) and by the
// real window (NuskaitytiKonfiguracija until the seventh reply has been handled), over loopback
// TCP and over a socat pty pair at 9600 baud. Prints the median of many rounds.
//
//   readback_bench [--rounds N] [--rtu-rounds N] [--no-tcp] [--no-rtu]

#include "app/main_window.h"
#include "link/link_params.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <modbus.h>
#include <vector>

namespace {

struct Read {
    int start;
    int count;
};
// In the order the window asks for them.
constexpr Read ConfigurationReads[] = {{657, 1}, {500, 1}, {600, 3}, {75, 2}, {501, 2}, {620, 2}, {531, 1}};
constexpr int ReadCount = int(std::size(ConfigurationReads));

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

class Simulator {
public:
    ~Simulator()
    {
        for (QProcess *p : {&sim_, &socat_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    bool StartTcp(uint16_t port)
    {
        sim_.start(Bin("mv3sim"), {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)});
        if (!sim_.waitForStarted(5000))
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
        socat_.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + simEnd,
                                               QStringLiteral("pty,raw,echo=0,link=") + *clientEnd});
        if (!socat_.waitForStarted(5000)
            || !WaitFor([&] { return QFile::exists(simEnd) && QFile::exists(*clientEnd); }, 5000))
            return false;
        sim_.start(Bin("mv3sim"), {QStringLiteral("--serial"), simEnd, QStringLiteral("--rtu-address"),
                                   QString::number(address)});
        if (!sim_.waitForStarted(5000))
            return false;
        QThread::msleep(500);   // until it has opened its end
        return sim_.state() == QProcess::Running;
    }

private:
    static QString Bin(const char *name)
    {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
    }

    QProcess sim_;
    QProcess socat_;
};

// One round of the seven reads by libmodbus; false if any failed.
bool LibmodbusRound(modbus_t *ctx)
{
    uint16_t values[8];
    for (const Read &r : ConfigurationReads) {
        if (modbus_read_registers(ctx, r.start, r.count, values) != r.count)
            return false;
    }
    return true;
}

std::vector<qint64> LibmodbusRounds(modbus_t *ctx, int rounds)
{
    std::vector<qint64> times;
    QElapsedTimer clock;
    for (int i = 0; i < rounds + 3; ++i) {
        clock.start();
        if (!LibmodbusRound(ctx)) {
            std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
            return {};
        }
        if (i >= 3)   // the first rounds warm up
            times.push_back(clock.nsecsElapsed());
    }
    return times;
}

// The window on a settings file; the rounds start once its link is up and idle.
std::vector<qint64> WindowRounds(const QString &configPath, bool tcp, int rounds)
{
    TFormOptions options;
    options.configPath = configPath;
    options.messageSink = [](const ShownMessage &m) {
        std::fprintf(stderr, "window: %s %s\n", qUtf8Printable(m.text), qUtf8Printable(m.informative));
    };
    TForm1 form(nullptr, options);
    form.show();
    form.Timer1->stop();   // no clock reads in between
    if (tcp) {
        form.ValdytiSujungima(nullptr);
        if (!WaitFor([&] { return form.MB->Connected(); }, 5000)) {
            std::fprintf(stderr, "window: no TCP connection\n");
            return {};
        }
    }
    // The start-up or connection read-back first.
    if (!WaitFor([&] { return form.MB->PendingCount() == 0; }, 10000))
        return {};

    int received = 0;
    bool roundDone = false;
    const auto shown = form.MB->OnReceived;
    form.MB->OnReceived = [&](uint32_t a, uint32_t b) {
        shown(a, b);
        if (++received == ReadCount)   // its handler runs next; the round ends after it
            QTimer::singleShot(0, [&] { roundDone = true; });
    };

    std::vector<qint64> times;
    QElapsedTimer clock;
    for (int i = 0; i < rounds + 3; ++i) {
        received = 0;
        roundDone = false;
        clock.start();
        form.NuskaitytiKonfiguracija();
        QEventLoop loop;
        while (!roundDone) {
            loop.processEvents(QEventLoop::WaitForMoreEvents);
            if (clock.elapsed() > 10000) {
                std::fprintf(stderr, "window: round %d got %d of %d replies\n", i, received, ReadCount);
                return {};
            }
        }
        const qint64 elapsed = clock.nsecsElapsed();
        if (i >= 3)
            times.push_back(elapsed);
        // Whatever the read-back queues beyond the seven reads is not timed.
        WaitFor([&] { return form.MB->PendingCount() == 0; }, 10000);
    }
    form.MB->OnReceived = shown;
    return times;
}

void WriteConfig(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

} // namespace

int main(int argc, char *argv[])
{
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    int rounds = 300;
    int rtuRounds = 20;
    bool rtu = true;
    bool tcp = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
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
        const std::vector<qint64> reference = LibmodbusRounds(ctx, rounds);
        modbus_close(ctx);
        modbus_free(ctx);

        const QString config = dir.filePath(QStringLiteral("tcp.ini"));
        WriteConfig(config, QStringLiteral("[SERIAL]\nAdresas=1\n[MODBUS]\nTIPAS=1\n[Ethernet]\nIP=127.0.0.1\nPortas=%1\n")
                                .arg(port)
                                .toUtf8());
        const std::vector<qint64> window = WindowRounds(config, true, rounds);
        if (reference.empty() || window.empty())
            return 1;
        const double a = MedianMs(reference);
        const double b = MedianMs(window);
        std::printf("read-back, %d reads, loopback TCP, median of %d rounds:\n", ReadCount, rounds);
        std::printf("  libmodbus client %8.3f ms\n  window           %8.3f ms   (%.2fx the client)\n", a, b, b / a);
        std::fflush(stdout);
    }

    if (rtu) {
        // libmodbus takes slave addresses up to 247 only: its converter answers as slave 1, the
        // window's as 254, on a pty pair each, one after the other.
        std::vector<qint64> reference;
        {
            Simulator sim;
            QString clientEnd;
            if (!sim.StartRtu(dir.path(), 1, &clientEnd)) {
                std::fprintf(stderr, "cannot start socat and mv3sim for RTU\n");
                return 1;
            }
            modbus_t *ctx = modbus_new_rtu(qPrintable(clientEnd), 9600, 'N', 8, 1);
            modbus_set_slave(ctx, 1);
            if (modbus_connect(ctx) != 0) {
                std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
                return 1;
            }
            reference = LibmodbusRounds(ctx, rtuRounds);
            modbus_close(ctx);
            modbus_free(ctx);
        }
        std::vector<qint64> window;
        {
            Simulator sim;
            QString clientEnd;
            if (!sim.StartRtu(dir.path(), RtuSlaveAddress, &clientEnd)) {
                std::fprintf(stderr, "cannot start socat and mv3sim for RTU\n");
                return 1;
            }
            const QString config = dir.filePath(QStringLiteral("rtu.ini"));
            WriteConfig(config, QStringLiteral("[SERIAL]\nCOMM=1\nCOM1=%1\n[MODBUS]\nTIPAS=0\n").arg(clientEnd).toUtf8());
            window = WindowRounds(config, false, rtuRounds);
        }
        if (reference.empty() || window.empty())
            return 1;
        // 8N1 is 10 bits a character; the line's silences count 11.
        const double wireMs = 8 * 10 * 1000.0 / 9600;
        const double silenceMs = 3.5 * 11 * 1000.0 / 9600;
        const double a = MedianMs(reference);
        const double b = MedianMs(window);
        std::printf("read-back, %d reads, RTU 9600 8N1 over a pty pair (mv3sim answers after the request's\n"
                    "time on the wire and a 3.5-character silence), median of %d rounds:\n",
                    ReadCount, rtuRounds);
        std::printf("  libmodbus client %8.2f ms  (%.2f ms a read)\n", a, a / ReadCount);
        std::printf("  window           %8.2f ms  (%.2f ms a read)\n", b, b / ReadCount);
        std::printf("  a read request on the wire %.2f ms; the 3.5-character silence %.2f ms\n",
                    wireMs, silenceMs);
    }
    return 0;
}
