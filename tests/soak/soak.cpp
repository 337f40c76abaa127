// mv3soak: the window against an mv3sim that has every fault at once (lost requests, exception
// answers, late answers, TCP connections dropped), each page in turn on view for a given time.
// It plays the operator only where one would: pressing "Sujungti" again after a dropped
// connection. At the end it reports
//   crashes            0 unless the simulator died (the window's own crash ends this program)
//   queue              the component's waiting requests: the largest seen, early and late
//   RSS                resident memory at the start and at the end
//   values not held    cells of the current-values page, and diagnostics counters, whose text
//                      no answer of the simulator ever carried for that meter or counter
// and exits with 1 when any of them is wrong.
//
//   mv3soak [--minutes M] [--sim PATH]

#include "app/main_window.h"
#include "core/converter_registers.h"
#include "core/device_time.h"
#include "core/big_endian.h"
#include "core/float_order.h"
#include "core/value_text.h"
#include "widgets/string_grid.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Resident memory in kB (Linux; 0 elsewhere).
long ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// What the simulator answered, from its log (--log-replies), as the texts the page would show.
class AnswerBook {
public:
    explicit AnswerBook(const QString &path) : file_(path) {}

    // Reads the log lines written since the last call.
    void Update()
    {
        if (!file_.isOpen() && !file_.open(QIODevice::ReadOnly))
            return;
        pending_ += file_.readAll();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            Take(QString::fromUtf8(pending_.left(end)));
            pending_.remove(0, end + 1);
        }
    }

    bool RowHeld(int meter, const QStringList &cells) const { return rows_.contains(Key(meter, cells)); }
    bool CounterHeld(int counter, const QString &text) const { return counters_[counter].contains(text); }
    int Answers() const { return answers_; }

private:
    static QString Key(int meter, const QStringList &cells) { return QString::number(meter) + u'|' + cells.join(u'|'); }

    void Take(const QString &line)
    {
        static const QRegularExpression read(QStringLiteral(" fc=3 start=(\\d+) count=(\\d+) answered.* reply=([0-9a-f]+)$"));
        const QRegularExpressionMatch m = read.match(line);
        if (!m.hasMatch())
            return;
        ++answers_;
        const int start = m.captured(1).toInt();
        const QByteArray data = QByteArray::fromHex(m.captured(3).toLatin1());
        const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
        if (start >= RegEsamos && start < RegEsamos + EsamuBlokas * MaxMeters && (start - RegEsamos) % EsamuBlokas == 0
            && data.size() == 2 * EsamuBlokas && ReadWordBE(bytes) == 0xFFFF) {
            const int meter = (start - RegEsamos) / EsamuBlokas;
            std::array<float, CurrentValuesPerMeter> values{};
            for (int k = 0; k < CurrentValuesPerMeter; ++k)
                values[size_t(k)] = FloatFromBytes(bytes + 2 + 4 * k, 0);   // the soak leaves layout 0
            const auto row = CurrentValuesRow(meter, true, values, DeviceTimeToDateTime(ReadLongBE(bytes + 50)));
            QStringList cells;
            for (int c = 1; c < CurrentValuesColumns; ++c)
                cells << row[size_t(c)];
            rows_.insert(Key(meter, cells));
        } else if (start == RegStatistika && data.size() == 2 * StatistikosIlgis) {
            for (int i = 0; i < 3; ++i)
                counters_[i].insert(QString::number(ReadLongBE(bytes + 4 * i)));
        }
    }

    QFile file_;
    QByteArray pending_;
    QSet<QString> rows_;
    QSet<QString> counters_[3];
    int answers_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption minutesOption(QStringLiteral("minutes"), QStringLiteral("How long (default 1)."),
                                           QStringLiteral("M"), QStringLiteral("1"));
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("mv3sim to run (default: beside this program)."),
                                       QStringLiteral("path"), QCoreApplication::applicationDirPath() + QStringLiteral("/mv3sim"));
    parser.addOption(minutesOption);
    parser.addOption(simOption);
    parser.process(app);
    const double minutes = std::max(0.2, parser.value(minutesOption).toDouble());
    const qint64 totalMs = qint64(minutes * 60000);

    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("mv3sim.log"));
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(parser.value(simOption),
              {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters"), QStringLiteral("12"),
               QStringLiteral("--no-answer-every"), QStringLiteral("37"), QStringLiteral("--exception-every"),
               QStringLiteral("41"), QStringLiteral("--delay-ms"), QStringLiteral("40"),
               QStringLiteral("--drop-connection-after"), QStringLiteral("60"), QStringLiteral("--log"), log,
               QStringLiteral("--log-replies")});
    QString output;
    const QRegularExpression portPattern(QStringLiteral("Modbus TCP on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch port;
    QElapsedTimer waited;
    waited.start();
    while (sim.waitForStarted(5000) && !(port = portPattern.match(output)).hasMatch() && waited.elapsed() < 10000) {
        sim.waitForReadyRead(200);
        output += QString::fromLocal8Bit(sim.readAllStandardOutput());
    }
    if (!port.hasMatch()) {
        std::fprintf(stderr, "mv3soak: mv3sim did not start (%s)\n", qUtf8Printable(parser.value(simOption)));
        return 2;
    }

    const QString config = dir.filePath(QStringLiteral("konfig.ini"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write("[MODBUS]\nTIPAS=1\n[SERIAL]\nAdresas=1\n[Ethernet]\nIP=127.0.0.1\nPortas=" + port.captured(1).toUtf8() + "\n");
    file.close();

    int boxes = 0;
    TFormOptions options;
    options.configPath = config;
    options.messageSink = [&boxes](const ShownMessage &) { ++boxes; };
    auto form = std::make_unique<TForm1>(nullptr, options);
    form->resize(1180, 720);
    form->show();
    form->ConnectBt->click();

    AnswerBook book(log);
    const long rssStart = ResidentKb();
    int maxPending = 0, maxPendingEarly = 0, maxPendingLate = 0, reconnects = 0, checks = 0;
    long rssAfterWarmUp = 0;
    QStringList notHeld;
    QElapsedTimer clock;
    clock.start();
    const int pages[4] = {0, 1, 2, 3};
    QTimer sampler;
    sampler.setInterval(1000);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const qint64 at = clock.elapsed();
        form->PgMain->setCurrentIndex(pages[std::min<qint64>(3, at * 4 / totalMs)]);
        const int pending = form->Keitiklis->PendingRequests();
        maxPending = std::max(maxPending, pending);
        (at < totalMs / 2 ? maxPendingEarly : maxPendingLate) = std::max(at < totalMs / 2 ? maxPendingEarly : maxPendingLate, pending);
        if (rssAfterWarmUp == 0 && at > 10000)
            rssAfterWarmUp = ResidentKb();
        // The operator presses "Sujungti" again after a dropped connection.
        if (!form->Keitiklis->IsOpen() && form->ConnectBt->isVisible() && form->ConnectBt->text() == u"Sujungti") {
            ++reconnects;
            form->ConnectBt->click();
        }
        // Every cell shown must have come from an answer of the simulator.
        book.Update();
        ++checks;
        TAdvStringGrid *grid = form->GridEsamos;
        for (int r = 1; r < grid->RowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < CurrentValuesColumns; ++c)
                cells << grid->GetCellEx(c, r);
            if (cells.join(QString()).trimmed().isEmpty())
                continue;   // a row that shows only its number
            if (!book.RowHeld(r - 1, cells))
                notHeld << QStringLiteral("meter %1: %2").arg(r).arg(cells.join(u' '));
        }
        const QLabel *counters[3] = {form->RxOk, form->RxBadCRC, form->RxTimeOut};
        for (int i = 0; i < 3; ++i) {
            if (!counters[i]->text().isEmpty() && !book.CounterHeld(i, counters[i]->text()))
                notHeld << QStringLiteral("counter %1: %2").arg(i).arg(counters[i]->text());
        }
        if (at >= totalMs || sim.state() != QProcess::Running)
            app.quit();
    });
    sampler.start();
    app.exec();

    const bool simAlive = sim.state() == QProcess::Running;
    const long rssEnd = ResidentKb();
    notHeld.removeDuplicates();
    std::printf("mv3soak: %.1f min against mv3sim with lost requests, exception answers, late answers and dropped "
                "TCP connections\n",
                minutes);
    std::printf("  crashes            %d (mv3sim %s; the window ran to the end)\n", simAlive ? 0 : 1,
                simAlive ? "ran to the end" : "died");
    std::printf("  queue              largest %d waiting; first half %d, second half %d\n", maxPending, maxPendingEarly,
                maxPendingLate);
    std::printf("  RSS                %ld kB at start, %ld kB after 10 s, %ld kB at the end\n", rssStart, rssAfterWarmUp,
                rssEnd);
    std::printf("  answers            %d reads answered by mv3sim, %d checks, %d reconnections, %d boxes\n",
                book.Answers(), checks, reconnects, boxes);
    std::printf("  values not held    %d\n", int(notHeld.size()));
    for (const QString &what : notHeld.mid(0, 20))
        std::printf("    %s\n", qUtf8Printable(what));

    form.reset();
    sim.terminate();
    sim.waitForFinished(3000);
    // Memory may settle after warm-up, but not keep growing; the queue never grows for good.
    const bool queueBounded = maxPendingLate <= std::max(maxPendingEarly, 40);
    const bool memoryBounded = rssAfterWarmUp == 0 || rssEnd < rssAfterWarmUp + 20 * 1024;
    const bool ok = simAlive && notHeld.isEmpty() && queueBounded && memoryBounded && book.Answers() > 0;
    std::printf("mv3soak: %s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}
