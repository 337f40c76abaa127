// How long the full serial scan of "Rasti keitiklį…" and mv3ctl find takes: every speed the
// converter's port can be set to with every parity, against the sum of the candidates' own
// budgets (each its request's and answer's wire time, the frame's end and the short margin). A
// silent line makes every candidate cost its whole budget; the goal is at most 1.2 times the sum.
// A second run finds a converter at the last speed tried (1200 baud odd, mv3sim on a pty that
// answers only at its own speed and odd parity). Needs socat and mv3sim beside this program.

#include "session/converter_finder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

namespace {

struct Pty {
    QProcess socat;
    QString a, b;
    bool Start(const QString &folder)
    {
        a = QDir(folder).filePath(QStringLiteral("a"));
        b = QDir(folder).filePath(QStringLiteral("b"));
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
        for (int i = 0; i < 100 && !(QFileInfo::exists(a) && QFileInfo::exists(b)); ++i)
            QThread::msleep(20);
        return QFileInfo::exists(a) && QFileInfo::exists(b);
    }
    ~Pty()
    {
        socat.terminate();
        socat.waitForFinished(2000);
    }
};

// One scan of the device; its time in ms and what it found.
qint64 Scan(const QString &device, int *found, qint64 *budget)
{
    const QList<FindCandidate> candidates = SerialCandidates(device);
    *budget = ConverterFinder::MostTotalMs(candidates);
    ConverterFinder finder;
    QEventLoop loop;
    QObject::connect(&finder, &ConverterFinder::Finished, &loop, &QEventLoop::quit);
    QElapsedTimer took;
    took.start();
    finder.Start(candidates);
    loop.exec();
    *found = 0;
    for (const FoundDevice &d : finder.Found())
        *found += d.converter ? 1 : 0;
    return took.elapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    Pty pty;
    if (!pty.Start(folder.path())) {
        std::printf("find_bench: socat made no pty pair\n");
        return 1;
    }
    int status = 0;
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        int found = 0;
        qint64 budget = 0;
        const qint64 ms = Scan(pty.b, &found, &budget);
        const double ratio = double(ms) / double(budget);
        std::printf("silent line, 24 candidates: %lld ms against %lld ms of wire times and time-outs (%.2f x)%s\n",
                    static_cast<long long>(ms), static_cast<long long>(budget), ratio, ratio <= 1.2 ? "" : "  ABOVE 1.2");
        if (ratio > 1.2)
            status = 1;
    }
    QProcess sim;
    sim.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("mv3sim")),
              {QStringLiteral("--serial"), pty.a, QStringLiteral("--line-peer"), pty.b, QStringLiteral("--baud"), QStringLiteral("1200"),
               QStringLiteral("--parity"), QStringLiteral("odd")});
    if (!sim.waitForReadyRead(10000)) {
        std::printf("find_bench: mv3sim did not start\n");
        return 1;
    }
    int found = 0;
    qint64 budget = 0;
    const qint64 ms = Scan(pty.b, &found, &budget);
    std::printf("converter at 1200 8O1 (tried last): found %d in %lld ms (the scan's most: %lld ms)\n", found,
                static_cast<long long>(ms), static_cast<long long>(budget));
    sim.terminate();
    sim.waitForFinished(3000);
    return found == 1 ? status : 1;
}
