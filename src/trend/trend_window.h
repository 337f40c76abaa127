#pragma once
// The trend window: chosen meters' chosen values against time, drawn with Qt Charts. Readings
// come live from the values page's cycles and, for earlier hours, from the reading log, which is
// read on a thread of its own so that the window never waits for the disk. The mouse zooms (wheel)
// and pans (drag); a cursor reads out the time and each series' value there.
//
// It is built as a module of its own (with Qt Charts and the OpenGL libraries it brings), which
// the window's program loads when a trend is first asked for (app/trend_module_loader.h): a start
// never loads the plotting libraries. The program makes the window through the module's
// CreateTrendWindowSymbol and calls it only through QWidget and the virtual functions below.

#include "store/reading_log.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QGraphicsLineItem;
class QLabel;
class QLineSeries;
class QPushButton;
class QThread;
class QValueAxis;
class TrendChartView;

// The module's one exported function: a new trend window owned by parent, or null when the
// program asking was built against another layout of the class (the module of another build).
class TrendWindow;
inline constexpr char CreateTrendWindowSymbol[] = "mv3CreateTrendWindow";
inline constexpr int TrendModuleInterface = 1;   // raised with any change of the class's layout
extern "C" {
using CreateTrendWindowFunction = TrendWindow *(QWidget *parent, int interfaceVersion, size_t windowSize);
}

class TrendWindow : public QWidget {
    Q_OBJECT
public:
    // At most this many points a series keeps; older ones make room (a window left open for weeks).
    static constexpr int MaxPointsPerSeries = 200000;

    explicit TrendWindow(QWidget *parent = nullptr);
    ~TrendWindow() override;

    // The meters offered to add (their index and serial number), of the converter polled now.
    virtual void SetMeters(uint32_t converter, const QList<QPair<int, QString>> &meters);
    // The reading log earlier hours are read from (empty: none, only live readings).
    virtual void SetLogPath(const QString &path);
    QString LogPath() const { return logPath_; }
    // How many hours back from the meter's latest reading the log is read (0: all it holds).
    void SetHours(int hours);
    int Hours() const { return hours_; }
    // The series of one meter's value (quantity 0..11, register order); the log's readings of it
    // are fetched. An existing series is not added twice.
    virtual void AddSeries(uint32_t converter, int meterIndex, const QString &serial, int quantity);
    void ClearSeries();
    // A cycle's new readings: appended to the series they belong to.
    virtual void AddReadings(const QList<LoggedReading> &cycle);

    int SeriesCount() const { return int(series_.size()); }
    QStringList SeriesNames() const;
    int PointCount(int series) const;
    // Whether a read of the log is under way.
    bool HistoryLoading() const { return loading_ > 0; }
    QString HistoryProblem() const { return historyProblem_; }

    // The plot as shown, into a PNG file. False with the reason.
    bool SavePng(const QString &path, QString *error);
    // The whole of every series in view (the mouse's zoom and pan undone).
    void ResetZoom();
    bool Zoomed() const { return zoomed_; }
    // The cursor at a point of the plot (widget coordinates of the chart view), and what it reads.
    void ShowCursorAt(const QPoint &viewPos);
    QString CursorText() const;
    QChartView *ChartView() const;
    QChart *Chart() const { return chart_; }

    // Where "Išsaugoti PNG…" asks for its file (the main window's file question; empty: cancelled).
    std::function<QString()> AskPngPath;
    std::function<void(const QString &text, const QString &informative)> ShowError;

    // The legend's name of a series: meter (row number as the grid shows it, serial) and quantity.
    static QString SeriesName(int meterIndex, const QString &serial, int quantity);
    // A converter's read time as the plot's x (milliseconds of the same wall-clock in local time).
    static double TimeX(uint32_t readTime);

signals:
    void HistoryLoaded();
    void ZoomChanged();

private:
    struct Series {
        uint32_t converter = 0;
        int meterIndex = 0;
        QString serial;
        int quantity = 0;
        QLineSeries *line = nullptr;
        // The values' span, kept as points come so that a cycle does not go over them all.
        double minY = 0, maxY = 0;
        void Span();
    };
    void AddPicked();
    void LoadHistory(int series);
    void HistoryRead(const QList<int> &seriesIndexes, const QList<LoggedReading> &readings, const QString &problem);
    void FitAxes();
    void SavePicked();
    void ReloadAll();
    friend class TrendChartView;
    void UserZoomed();
    void CursorMoved(const QPoint &viewPos);

    QChart *chart_ = nullptr;
    TrendChartView *view_ = nullptr;
    QDateTimeAxis *timeAxis_ = nullptr;
    QValueAxis *valueAxis_ = nullptr;
    QComboBox *meterBox_ = nullptr;
    QComboBox *quantityBox_ = nullptr;
    QComboBox *hoursBox_ = nullptr;
    QPushButton *addButton_ = nullptr;
    QLabel *readout_ = nullptr;
    QLabel *sourceLabel_ = nullptr;
    QGraphicsLineItem *cursorLine_ = nullptr;
    uint32_t converter_ = 0;
    QList<QPair<int, QString>> meters_;
    QString logPath_;
    int hours_ = 24;
    std::vector<Series> series_;
    QList<QThread *> readers_;
    int loading_ = 0;
    int loadGeneration_ = 0;
    QString historyProblem_;
    bool zoomed_ = false;
    QString cursorText_;
};
