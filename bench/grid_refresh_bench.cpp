// Cost of the current-values page's grid refresh: the page rewrites the whole grid (up to 250
// meters x 14 columns) after every block reply, so a cycle over 250 meters makes 250 full
// refreshes. Prints median and maximum times.

#include "app/control_factory.h"
#include "app/grid_captions.h"
#include "widgets/string_grid.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kCols = 14;
constexpr int kMeters = 250;

struct Meter {
    QDateTime readAt;
    float values[12];
    bool valid;
};

// What the window keeps per meter; `seed` varies the readings between replies.
std::vector<Meter> MakeMeters(int seed)
{
    std::vector<Meter> meters(kMeters);
    const QDateTime base(QDate(2024, 6, 15), QTime(12, 34, 56));
    for (int i = 0; i < kMeters; ++i) {
        Meter &m = meters[size_t(i)];
        m.readAt = base.addSecs(i * 7 + seed);
        m.valid = i % 17 != 5;
        for (int k = 0; k < 12; ++k)
            m.values[k] = k == 9 ? 0.0f : float(12345.67 + i * 13.1 + k * 101.3 + seed * 0.01);
    }
    return meters;
}

// The page's refresh: row count, then every cell of every meter's row, texts built fresh.
void RefreshLikeThePage(TAdvStringGrid &grid, const std::vector<Meter> &meters)
{
    grid.SetRowCountEx(kMeters + 1);
    for (int i = 0; i < kMeters; ++i) {
        const Meter &m = meters[size_t(i)];
        const int r = i + 1;
        grid.SetCellEx(0, r, QString::number(r));
        grid.SetCellEx(1, r, m.readAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        if (!m.valid) {
            grid.ClearRowCells(1, r, kCols - 1);
            continue;
        }
        for (int k = 0; k < 12; ++k) {
            const float v = m.values[k];
            grid.SetCellEx(k + 2, r, v == 0.0f ? QStringLiteral(" ") : QString::number(double(v), 'f', 2));
        }
    }
}

// The grid's own share: the texts exist already (as fresh copies, like the page's texts).
using Texts = std::vector<QString>;
Texts Prebuilt(const std::vector<Meter> &meters)
{
    TAdvStringGrid scratch(kCols, kMeters + 1);
    RefreshLikeThePage(scratch, meters);
    Texts texts;
    for (int r = 1; r <= kMeters; ++r)
        for (int c = 0; c < kCols; ++c)
            texts.push_back(QString(scratch.GetCellEx(c, r).constData(), scratch.GetCellEx(c, r).size()));
    return texts;
}

void RefreshPrebuilt(TAdvStringGrid &grid, const Texts &texts)
{
    grid.SetRowCountEx(kMeters + 1);
    size_t n = 0;
    for (int r = 1; r <= kMeters; ++r)
        for (int c = 0; c < kCols; ++c)
            grid.SetCellEx(c, r, texts[n++]);
}

struct Stats {
    double median;
    double max;
};

Stats Measure(int reps, const std::function<void(int)> &run)
{
    std::vector<double> us;
    us.reserve(size_t(reps));
    QElapsedTimer t;
    for (int i = 0; i < reps; ++i) {
        t.start();
        run(i);
        us.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us.back()};
}

void Print(const char *what, Stats s)
{
    std::printf("%-66s median %8.3f ms   max %8.3f ms\n", what, s.median / 1000.0, s.max / 1000.0);
}

void SetUpLikeCurrentValues(TAdvStringGrid &grid)
{
    grid.SetHeaderRowHeight(40);
    grid.SetDefaultRowHeight(24);
    grid.SetWordWrap(true);
    grid.SetVerticalAlignmentTop(true);
    grid.SetBanding(true);
    grid.OnGetAlignment = [](QObject *, int row, int col, Qt::Alignment &h, Qt::Alignment &) {
        if (row == 0 || col == 0)
            h = Qt::AlignHCenter;
    };
    SetGridColumns(&grid, CurrentValuesCaptions, CurrentValuesWidths);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TAdvStringGrid grid(kCols, 80);
    SetUpLikeCurrentValues(grid);
    grid.resize(1000, 560); // about 20 data rows in view, every column visible
    grid.show();
    QCoreApplication::processEvents();

    const std::vector<Meter> metersA = MakeMeters(0);
    const std::vector<Meter> metersB = MakeMeters(1);
    const Texts textsA = Prebuilt(metersA);
    const Texts textsB = Prebuilt(metersB);
    RefreshLikeThePage(grid, metersA);
    QCoreApplication::processEvents();

    std::printf("grid %dx%d cells, viewport %dx%d\n", kCols, kMeters + 1, grid.viewport()->width(),
                grid.viewport()->height());

    // (a) Full refresh without painting.
    Print("(a) full refresh of 250x14 cells, texts ready, unchanged",
          Measure(400, [&](int) { RefreshPrebuilt(grid, textsA); }));
    Print("(a) full refresh of 250x14 cells, texts ready, all changed",
          Measure(400, [&](int i) { RefreshPrebuilt(grid, i % 2 ? textsA : textsB); }));
    Print("(a) full refresh of 250x14 cells, texts formatted as the page does",
          Measure(200, [&](int i) { RefreshLikeThePage(grid, i % 2 ? metersA : metersB); }));
    QCoreApplication::processEvents();

    // (b) The same followed by the paint it scheduled.
    Print("(b) full refresh + processEvents (one paint), texts ready",
          Measure(200, [&](int i) {
              RefreshPrebuilt(grid, i % 2 ? textsA : textsB);
              QCoreApplication::processEvents();
          }));
    Print("(b) full refresh + processEvents (one paint), texts formatted",
          Measure(200, [&](int i) {
              RefreshLikeThePage(grid, i % 2 ? metersA : metersB);
              QCoreApplication::processEvents();
          }));
    Print("(b) paint alone: viewport()->repaint()",
          Measure(200, [&](int) { grid.viewport()->repaint(); }));

    // (c) A whole current-values cycle: each of 250 replies updates one meter, then the page
    // rewrites the whole grid and the reply's paint follows.
    std::vector<Meter> live = metersA;
    Stats perReply{0, 0};
    const Stats cycle = Measure(5, [&](int rep) {
        const Stats replies = Measure(kMeters, [&](int i) {
            Meter &m = live[size_t(i)];
            m.readAt = m.readAt.addSecs(2);
            for (float &v : m.values)
                v += float(0.01 * (rep + 1));
            RefreshLikeThePage(grid, live);
            QCoreApplication::processEvents();
        });
        perReply.median = std::max(perReply.median, replies.median);
        perReply.max = std::max(perReply.max, replies.max);
    });
    std::printf("(c) current-values cycle, 250 replies x (250x14 writes + paint) = %d cell writes:\n",
                kMeters * kMeters * kCols);
    Print("    whole cycle", cycle);
    Print("    one reply (refresh + paint), worst median of the cycles", perReply);
    return 0;
}
