// The trend window over a week of 250 meters read every 60 s (10,080 cycles, 2.52 million
// readings), written cycle by cycle as the values page writes it: the file's size, then from the
// click to the drawn series: one meter's value over the week, and all twelve of its values.
//
//   trend_bench [--days N] [--meters N] [--log FILE]
//
// --log FILE takes a log already written (reading_log_bench --keep FILE writes one) instead.

#include "store/reading_log.h"
#include "trend/trend_window.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The first reading's time in the converter's seconds: cycle c's meter m is read at kStart + 60c +
// m/5, so meter 12 of cycle 2 reads at kStart + 122.
constexpr uint32_t kStart = 834842096u;

} // namespace

int main(int argc, char **argv)
{
    // Falls back to offscreen only when no platform is set, so the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int days = 7, meters = 250;
    QString given;
    const QStringList args = app.arguments();
    // Flags are read in pairs, so a flag with no value after it is ignored; a value that is not a
    // number gives 0, which is raised to 1 day or 1 meter.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--days"))
            days = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--meters"))
            meters = std::clamp(args[i + 1].toInt(), 1, 250);
        else if (args[i] == QLatin1String("--log"))
            given = args[i + 1];
    }
    QTemporaryDir dir;
    QString path = given;
    // Only used for a log written here; with --log it is replaced by the first logged meter's
    // converter.
    uint32_t converter = 30505532;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("week.sqlite"));
        ReadingLog log;
        QString error;
        if (!log.Open(path, &error)) {
            std::fprintf(stderr, "trend_bench: %s\n", qPrintable(error));
            return 1;
        }
        const int cycles = days * 24 * 60;
        QElapsedTimer writing;
        writing.start();
        for (int c = 0; c < cycles; ++c) {
            QList<LoggedReading> cycle;
            cycle.reserve(meters);
            for (int m = 0; m < meters; ++m) {
                LoggedReading r;
                r.converter = converter;
                r.meterIndex = m;
                // Zero-padded to eight digits, so meter 5 gets "36000005".
                r.serial = QStringLiteral("%1").arg(36000000 + m, 8, 10, QLatin1Char('0'));
                r.readTime = kStart + uint32_t(c * 60 + m / 5);
                for (int k = 0; k < 12; ++k)
                    r.values[size_t(k)] = float(1000.0 * m + k * 10.0 + c * 0.01 + std::sin(c / 90.0) * (k + 1));
                r.loggedAt = qint64(r.readTime) + 883612800 + 2;
                cycle << r;
            }
            if (!log.AppendCycle(cycle, &error)) {
                std::fprintf(stderr, "trend_bench: %s\n", qPrintable(error));
                return 1;
            }
        }
        std::printf("log written: %d days of %d meters, %lld readings in %.1f s\n", days, meters, log.ReadingCount(),
                    writing.elapsed() / 1000.0);
    } else {
        ReadingLog log;
        QString error;
        // A log that opens but lists no meters has no error text, hence the "empty log" message.
        if (!log.Open(path, &error) || log.Meters().isEmpty()) {
            std::fprintf(stderr, "trend_bench: %s\n", qPrintable(error.isEmpty() ? QStringLiteral("empty log") : error));
            return 1;
        }
        converter = log.Meters().constFirst().converter;
    }
    // The -wal file is counted too, so the figure holds whether or not its pages have been folded
    // into the main file.
    const qint64 size = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
    std::printf("file: %.1f MB (%.1f bytes a reading)\n", size / 1e6,
                double(size) / (double(days) * 24 * 60 * meters));

    ReadingLog probe;
    QString error;
    probe.Open(path, &error);
    const QList<LoggedMeter> logged = probe.Meters();
    probe.Close();
    // Position 137, or the last meter when fewer are logged: with 50 meters, position 49.
    const LoggedMeter meter = logged.value(std::min<int>(int(logged.size()) - 1, 137));

    // Each call builds a fresh window, so nothing one measurement loaded carries into the next.
    auto open = [&](int quantities) {
        TrendWindow trends;
        trends.resize(1280, 800);
        trends.show();
        QCoreApplication::processEvents();
        trends.SetHours(0);
        trends.SetLogPath(path);
        QElapsedTimer click;
        click.start();
        for (int k = 0; k < quantities; ++k)
            trends.AddSeries(meter.converter, meter.meterIndex, meter.serial, k);
        // Waits at most 60 s for the history; each pass blocks up to 5 ms for events rather than
        // spinning.
        while (trends.HistoryLoading() && click.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const qint64 loaded = click.elapsed();
        // repaint() paints at once, so drawn minus loaded is the drawing alone.
        trends.ChartView()->viewport()->repaint();   // the series drawn
        const qint64 drawn = click.elapsed();
        int points = 0;
        for (int s = 0; s < trends.SeriesCount(); ++s)
            points += trends.PointCount(s);
        std::printf("    %2d series of meter %d: read %5lld ms, drawn %5lld ms (%d points)\n", quantities,
                    meter.meterIndex + 1, loaded, drawn, points);
        return drawn;
    };
    std::printf("one meter's whole log opened in the trend window (click to drawn series):\n");
    // A warm-up whose figure is discarded; the second single-series open is the one judged against
    // the target.
    open(1);
    const qint64 one = open(1);
    open(12);
    std::printf("target: one meter's week under 1000 ms: %s\n", one < 1000 ? "met" : "NOT MET");
    // Exits 1 when the target is missed.
    return one < 1000 ? 0 : 1;
}
