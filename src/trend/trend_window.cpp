/*
 * Builds and runs the trend plot. A toolbar picks the meter, the quantity and the span. Each added
 * series is filled first from the reading log on a short-lived reader thread, then from live
 * cycles through AddReadings. Each reader's answer is queued back to the window's thread and used
 * only if loadGeneration_ still holds the value it had when the read began, so ClearSeries,
 * ReloadAll and the destructor cancel reads in flight by raising it. Any change that adds points
 * refits the axes through FitAxes unless TrendChartView has reported a zoom or pan through
 * UserZoomed, which ResetZoom undoes.
 */
#include "trend/trend_window.h"

#include "core/device_time.h"
#include "core/file_access.h"
#include "core/grid_captions.h"
#include "core/value_text.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsLineItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

// The plot's mouse: the wheel zooms about the pointer, a drag pans, a double click shows all;
// every move places the cursor.
class TrendChartView : public QChartView {
public:
    TrendChartView(QChart *chart, TrendWindow *owner) : QChartView(chart), owner_(owner)
    {
        // Tracking is on so that moves with no button held still reach mouseMoveEvent and place
        // the cursor line.
        setMouseTracking(true);
        setRenderHint(QPainter::Antialiasing, false);
        // The built-in rubber band is off because a left drag pans instead of selecting an area.
        setRubberBand(QChartView::NoRubberBand);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        // angleDelta is in eighths of a degree and 120 is one notch, so a fine touchpad delta
        // below a notch gives 0 steps and the event is passed on.
        const int steps = event->angleDelta().y() / 120;
        if (steps == 0 || owner_->SeriesCount() == 0) {
            event->ignore();
            return;
        }
        // One notch up (steps 1) gives 0.8, a rectangle 80% of the area, so the view zooms in; two
        // notches down (steps −2) give 0.8^−2 = 1.5625, so it zooms out.
        const double factor = std::pow(0.8, steps);   // up: closer
        const QRectF area = chart()->plotArea();
        const QPointF at = event->position();
        if (!area.contains(at))
            return;
        // The point under the mouse stays where it is.
        const double left = at.x() - (at.x() - area.left()) * factor;
        const double top = at.y() - (at.y() - area.top()) * factor;
        chart()->zoomIn(QRectF(left, top, area.width() * factor, area.height() * factor));
        // Marks the view as zoomed so that cycles that come later do not refit the axes over the
        // user's choice.
        owner_->UserZoomed();
        event->accept();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            // The drag works in increments: each move scrolls by the distance since the last move,
            // then stores the new position.
            dragFrom_ = event->position();
            dragging_ = true;
            setCursor(Qt::ClosedHandCursor);
            event->accept();
            return;
        }
        QChartView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (dragging_) {
            const QPointF d = event->position() - dragFrom_;
            dragFrom_ = event->position();
            // x is negated and y is not, because scene y grows downward while the value axis grows
            // upward.
            chart()->scroll(-d.x(), d.y());
            owner_->UserZoomed();
        }
        // The cursor follows the pointer during a drag as well.
        owner_->CursorMoved(event->position().toPoint());
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left release that ends a drag is handled here; any other button goes to the base
        // class.
        if (event->button() == Qt::LeftButton && dragging_) {
            dragging_ = false;
            unsetCursor();
            event->accept();
            return;
        }
        QChartView::mouseReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The first press of a double click has already started a drag and its release has ended
        // it, so only the reset is left to do.
        owner_->ResetZoom();
        event->accept();
    }

private:
    // The window that made this view; every zoom, pan and cursor move is reported to it.
    TrendWindow *owner_;
    QPointF dragFrom_;
    bool dragging_ = false;
};

TrendWindow::TrendWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TrendWindow"));
    setWindowTitle(tr("Tendencijos"));
    resize(960, 560);

    chart_ = new QChart;
    chart_->setObjectName(QStringLiteral("TrendChart"));
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(4, 4, 4, 4));
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(QStringLiteral("MM-dd hh:mm"));
    timeAxis_->setTitleText(tr("Nuskaitymo laikas"));
    // Seven ticks give six intervals, which the rangeChanged handler below uses to pick the label
    // format.
    timeAxis_->setTickCount(7);
    // Labels that differ from tick to tick, whatever the span in view (fitted, zoomed, panned):
    // the time of day to the unit the ticks lie apart (minutes, seconds or milliseconds; a plot of
    // three minutes read "21:52, 21:52"), the date too over more than two days.
    connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, [axis = timeAxis_](const QDateTime &min, const QDateTime &max) {
        const qint64 span = min.msecsTo(max);
        // Example: a span of 3 minutes is 180000 ms; over 6 intervals the step is 30000 ms, so the
        // labels are "hh:mm:ss". A span of 6 hours gives a step of 3600000 ms and "hh:mm".
        const qint64 step = span / std::max(1, axis->tickCount() - 1);
        QString format = step >= 60000 ? QStringLiteral("hh:mm") : step >= 1000 ? QStringLiteral("hh:mm:ss")
                                                                                  : QStringLiteral("hh:mm:ss.zzz");
        if (span > 2 * 86400000LL)
            format.prepend(QStringLiteral("MM-dd "));
        // The format is set only when it differs, so a pan that keeps the same step does not
        // restyle the axis.
        if (axis->format() != format)
            axis->setFormat(format);
    });
    valueAxis_ = new QValueAxis;
    valueAxis_->setLabelFormat(QStringLiteral("%.2f"));
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    const QDateTime now = QDateTime::currentDateTime();
    // This is the same empty view FitAxes falls back to when no series has points: the last hour,
    // with values from 0 to 1.
    timeAxis_->setRange(now.addSecs(-3600), now);
    valueAxis_->setRange(0, 1);

    view_ = new TrendChartView(chart_, this);
    view_->setObjectName(QStringLiteral("TrendChartView"));
    cursorLine_ = new QGraphicsLineItem;
    cursorLine_->setPen(QPen(QColor(120, 120, 120), 1, Qt::DashLine));
    // The z value puts the dashed cursor above the series lines; the line stays hidden until the
    // pointer is inside the plot area.
    cursorLine_->setZValue(100);
    cursorLine_->hide();
    view_->scene()->addItem(cursorLine_);

    meterBox_ = new QComboBox;
    meterBox_->setObjectName(QStringLiteral("TrendMeter"));
    meterBox_->setToolTip(tr("Skaitiklis (eilės numeris ir serijos numeris)"));
    meterBox_->setMinimumContentsLength(16);
    quantityBox_ = new QComboBox;
    quantityBox_->setObjectName(QStringLiteral("TrendQuantity"));
    quantityBox_->setToolTip(tr("Dydis"));
    for (int k = 0; k < CurrentValuesPerMeter; ++k)
        quantityBox_->addItem(QCoreApplication::translate("GridCaptions", CurrentValuesCaptions[size_t(k) + 2]), k);
    addButton_ = new QPushButton(tr("Pridėti"));
    addButton_->setObjectName(QStringLiteral("TrendAdd"));
    addButton_->setToolTip(tr("Pridėti pasirinkto skaitiklio pasirinkto dydžio kreivę"));
    auto *clear = new QPushButton(tr("Išvalyti"));
    clear->setObjectName(QStringLiteral("TrendClear"));
    clear->setToolTip(tr("Pašalinti visas kreives"));
    hoursBox_ = new QComboBox;
    hoursBox_->setObjectName(QStringLiteral("TrendHours"));
    hoursBox_->setToolTip(tr("Kiek laiko atgal rodyti iš reikšmių žurnalo"));
    hoursBox_->addItem(tr("1 val."), 1);
    hoursBox_->addItem(tr("6 val."), 6);
    hoursBox_->addItem(tr("24 val."), 24);
    hoursBox_->addItem(tr("7 paros"), 24 * 7);
    hoursBox_->addItem(tr("31 para"), 24 * 31);
    // Data 0 stands for the whole log. It is the last item, which SetHours relies on as its
    // fallback.
    hoursBox_->addItem(tr("Visas žurnalas"), 0);
    // Index 2 is the 24-hour choice, which matches the initial hours_ of 24.
    hoursBox_->setCurrentIndex(2);
    auto *reset = new QPushButton(tr("Visa kreivė"));
    reset->setObjectName(QStringLiteral("TrendReset"));
    reset->setToolTip(tr("Atšaukti priartinimą ir poslinkį (arba dukart spustelėkite grafiką)"));
    auto *save = new QPushButton(tr("Išsaugoti PNG…"));
    save->setObjectName(QStringLiteral("TrendSave"));
    save->setToolTip(tr("Įrašyti grafiką, kaip jis rodomas, į PNG failą"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(meterBox_, 2);
    bar->addWidget(quantityBox_, 1);
    bar->addWidget(addButton_);
    bar->addWidget(clear);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(tr("Laikotarpis:")));
    bar->addWidget(hoursBox_);
    bar->addWidget(reset);
    bar->addWidget(save);

    readout_ = new QLabel;
    readout_->setObjectName(QStringLiteral("TrendReadout"));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readout_->setText(tr("Ratuku – priartinti, tempiant – slinkti, dukart spustelėjus – visa kreivė"));
    readout_->setWordWrap(true);
    sourceLabel_ = new QLabel;
    sourceLabel_->setObjectName(QStringLiteral("TrendSource"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);
    layout->addWidget(readout_);
    layout->addWidget(sourceLabel_);

    connect(addButton_, &QPushButton::clicked, this, &TrendWindow::AddPicked);
    connect(clear, &QPushButton::clicked, this, &TrendWindow::ClearSeries);
    connect(reset, &QPushButton::clicked, this, &TrendWindow::ResetZoom);
    connect(save, &QPushButton::clicked, this, &TrendWindow::SavePicked);
    // activated fires only on the user's choice, not on setCurrentIndex, so SetHours does its own
    // reload.
    connect(hoursBox_, &QComboBox::activated, this, [this] {
        hours_ = hoursBox_->currentData().toInt();
        ReloadAll();
    });
    // logPath_ is still empty here, so no reload happens; the call only sets the source label's
    // text.
    SetLogPath(QString());
}

TrendWindow::~TrendWindow()
{
    // A read under way ends on its own (it is bounded); its answer finds the window gone.
    ++loadGeneration_;
    // Only readers whose finished handler has not yet run are still listed; each is waited for
    // before it is deleted.
    for (QThread *reader : std::as_const(readers_)) {
        reader->wait();
        delete reader;
    }
}

QChartView *TrendWindow::ChartView() const
{
    return view_;
}

QString TrendWindow::SeriesName(int meterIndex, const QString &serial, int quantity)
{
    // The clamp keeps an out-of-range quantity from indexing past the captions. Example:
    // meterIndex 0, serial "X" gives "Nr. 1 (X): " followed by the caption.
    const int k = std::clamp(quantity, 0, CurrentValuesPerMeter - 1);
    return tr("Nr. %1 (%2): %3")
        .arg(QString::number(meterIndex + 1), serial,
             QCoreApplication::translate("GridCaptions", CurrentValuesCaptions[size_t(k) + 2]));
}

double TrendWindow::TimeX(uint32_t readTime)
{
    const QDateTime wall = DeviceTimeToDateTime(readTime);
    // The QDateTime is rebuilt from its date and time alone, which makes the wall-clock reading
    // local time whatever time spec it had.
    return double(QDateTime(wall.date(), wall.time()).toMSecsSinceEpoch());
}

void TrendWindow::SetMeters(uint32_t converter, const QList<QPair<int, QString>> &meters)
{
    // Nothing changes when the converter and the list are the same, so the user's pick in the box
    // stays.
    if (converter == converter_ && meters == meters_)
        return;
    converter_ = converter;
    meters_ = meters;
    const int was = meterBox_->currentIndex();
    meterBox_->clear();
    for (const auto &[index, serial] : meters)
        meterBox_->addItem(tr("Nr. %1 (%2)").arg(QString::number(index + 1), serial), index);
    // The previous row number is kept, pulled into the new list's range.
    meterBox_->setCurrentIndex(std::clamp(was, 0, int(meters.size()) - 1));
    addButton_->setEnabled(!meters.isEmpty());
}

void TrendWindow::SetLogPath(const QString &path)
{
    const bool changed = path != logPath_;
    logPath_ = path;
    sourceLabel_->setText(path.isEmpty() ? tr("Reikšmių žurnalas neįrašinėjamas: rodomos tik nuo lango atidarymo gautos reikšmės")
                                         : tr("Ankstesnės reikšmės iš žurnalo %1").arg(QDir::toNativeSeparators(path)));
    // A reload happens only for a new, non-empty path; clearing the path keeps the points already
    // plotted.
    if (changed && !path.isEmpty())
        ReloadAll();
}

void TrendWindow::SetHours(int hours)
{
    // The shortest choice that holds the hours asked for, so that the box tells what is shown.
    int pick = hoursBox_->count() - 1;   // the whole log
    // Example: 10 hours picks the first choice at or above 10, which is 24 (index 2), so hours_
    // becomes 24, not 10. Zero, negative, or more than 744 hours leave the pick on the whole log.
    for (int i = 0; hours > 0 && i < hoursBox_->count(); ++i) {
        const int choice = hoursBox_->itemData(i).toInt();
        if (choice >= hours) {
            pick = i;
            break;
        }
    }
    hoursBox_->setCurrentIndex(pick);
    hours_ = hoursBox_->itemData(pick).toInt();
    ReloadAll();
}

void TrendWindow::AddPicked()
{
    const int row = meterBox_->currentIndex();
    // The box's rows were filled from meters_ in the same order, so the row number indexes meters_
    // directly.
    if (row < 0 || row >= meters_.size())
        return;
    AddSeries(converter_, meters_[row].first, meters_[row].second, quantityBox_->currentData().toInt());
}

void TrendWindow::AddSeries(uint32_t converter, int meterIndex, const QString &serial, int quantity)
{
    if (quantity < 0 || quantity >= CurrentValuesPerMeter || meterIndex < 0)
        return;
    for (const Series &s : series_) {
        // A series is a duplicate only when all four fields match, so the same meter index with
        // another serial makes a new series.
        if (s.converter == converter && s.meterIndex == meterIndex && s.serial == serial && s.quantity == quantity)
            return;
    }
    Series s{converter, meterIndex, serial, quantity, new QLineSeries};
    s.line->setName(SeriesName(meterIndex, serial, quantity));
    s.line->setPointsVisible(false);
    chart_->addSeries(s.line);
    s.line->attachAxis(timeAxis_);
    s.line->attachAxis(valueAxis_);
    series_.push_back(s);
    // A new series clears the zoom so that it comes into view. FitAxes runs at once on the points
    // already there, and HistoryRead refits when the log's points arrive.
    zoomed_ = false;
    LoadHistory(int(series_.size()) - 1);
    FitAxes();
}

void TrendWindow::ClearSeries()
{
    // Pending answers carry series indexes that would be wrong after the clear; the new generation
    // drops them. loading_ is reset because those answers will never be counted down.
    ++loadGeneration_;
    loading_ = 0;
    for (Series &s : series_) {
        // removeSeries hands the series back to the caller, which is why it is deleted here.
        chart_->removeSeries(s.line);
        delete s.line;
    }
    series_.clear();
    cursorLine_->hide();
    zoomed_ = false;
    FitAxes();
}

void TrendWindow::ReloadAll()
{
    // The same cancel as ClearSeries, then every series gets a fresh read with its own thread.
    ++loadGeneration_;
    loading_ = 0;
    for (int i = 0; i < int(series_.size()); ++i)
        LoadHistory(i);
}

void TrendWindow::LoadHistory(int index)
{
    if (logPath_.isEmpty() || index < 0 || index >= int(series_.size()))
        return;
    const Series &s = series_[size_t(index)];
    // Everything the thread needs is copied into locals, so the lambda never touches the window or
    // the Series reference.
    const QString path = logPath_;
    const uint32_t converter = s.converter;
    const int meter = s.meterIndex;
    const int hours = hours_;
    // The index sent back stays valid only while the generation matches, because every path that
    // removes series raises the generation first.
    const int generation = loadGeneration_;
    ++loading_;
    QPointer<TrendWindow> self(this);
    // The log is read on a thread of its own, with a connection of its own (WAL lets it read
    // while the writer writes).
    QThread *reader = QThread::create([self, path, converter, meter, hours, generation, index] {
        QList<LoggedReading> readings;
        QString problem;
        // A missing file is reported as the problem before any ReadingLog::Open is tried.
        if (!QFileInfo(path).isFile()) {
            problem = QCoreApplication::translate("TrendWindow", "Žurnalo failo %1 nėra").arg(QDir::toNativeSeparators(path));
        } else {
            ReadingLog log;
            if (log.Open(path, &problem)) {
                const std::optional<uint32_t> last = log.LastReadTime(converter, meter);
                if (last) {
                    const qint64 span = qint64(hours) * 3600;
                    // The span is counted back from the meter's last logged reading, not from now.
                    // Example: 24 hours with last = 100000 gives from = 13600; with last = 50000
                    // the span reaches past the start, so from = 0. Hours 0 also gives from = 0.
                    const uint32_t from = hours <= 0 || span >= qint64(*last) ? 0 : uint32_t(qint64(*last) - span);
                    readings = log.Readings(converter, {meter}, from, UINT32_MAX);
                }
            }
        }
        // The lambda runs queued on the window's thread, and that is where the QPointer and the
        // generation are checked.
        QMetaObject::invokeMethod(self.data(), [self, generation, index, readings, problem] {
            if (!self || generation != self->loadGeneration_)
                return;
            self->HistoryRead({index}, readings, problem);
        });
    });
    reader->setObjectName(QStringLiteral("mv3-trend-read"));
    readers_ << reader;
    // The window is the context object, so this handler goes away with it and the destructor
    // deletes whatever is still listed.
    connect(reader, &QThread::finished, this, [this, reader] {
        readers_.removeOne(reader);
        reader->deleteLater();
    });
    reader->start(QThread::LowPriority);
}

void TrendWindow::HistoryRead(const QList<int> &seriesIndexes, const QList<LoggedReading> &readings,
                              const QString &problem)
{
    // The count never goes below zero, and it only counts answers of the current generation.
    loading_ = std::max(0, loading_ - 1);
    // Each answer replaces historyProblem_, so an answer with no problem clears it.
    historyProblem_ = problem;
    if (!problem.isEmpty())
        sourceLabel_->setText(problem);
    for (int index : seriesIndexes) {
        if (index < 0 || index >= int(series_.size()))
            continue;
        Series &s = series_[size_t(index)];
        QList<QPointF> points;
        points.reserve(readings.size());
        for (const LoggedReading &r : readings) {
            // The log was read by meter index, so readings from a meter with another serial at
            // that index are filtered out here.
            if (r.serial != s.serial)
                continue;
            const float v = r.values[size_t(s.quantity)];
            // A value the grid shows as ∞ or blank has no place on a line.
            if (std::isfinite(v))
                points.append({TimeX(r.readTime), double(v)});
        }
        // What came live meanwhile follows the log's last reading.
        const QList<QPointF> live = s.line->points();
        // Live points newer than the last logged one are kept after it. Example: the log ends at
        // 10:00 and the live points are 9:58 and 10:02, so only 10:02 is appended.
        const double lastLogged = points.isEmpty() ? -std::numeric_limits<double>::infinity() : points.constLast().x();
        for (const QPointF &p : live) {
            if (p.x() > lastLogged)
                points.append(p);
        }
        // The cap keeps the newest points and drops the oldest.
        if (points.size() > MaxPointsPerSeries)
            points.remove(0, points.size() - MaxPointsPerSeries);
        s.line->replace(points);
        s.Span();
    }
    if (!zoomed_)
        FitAxes();
    // HistoryLoaded fires once every read of the current generation has answered.
    if (loading_ == 0)
        emit HistoryLoaded();
}

void TrendWindow::AddReadings(const QList<LoggedReading> &cycle)
{
    bool added = false;
    for (Series &s : series_) {
        // The series' new points first, then one append: the chart redraws a series once per
        // change, whatever its length.
        QList<QPointF> fresh;
        double last = s.line->count() > 0 ? s.line->at(s.line->count() - 1).x() : -std::numeric_limits<double>::infinity();
        for (const LoggedReading &r : cycle) {
            if (s.converter != r.converter || s.meterIndex != r.meterIndex || s.serial != r.serial)
                continue;
            const float v = r.values[size_t(s.quantity)];
            const double x = TimeX(r.readTime);
            // Points must grow in time, as FitAxes and the cursor's search rely on, so a reading
            // no newer than the series' last point is skipped, including one already loaded from
            // the log.
            if (!std::isfinite(v) || x <= last)
                continue;
            fresh.append({x, double(v)});
            last = x;
        }
        if (fresh.isEmpty())
            continue;
        if (fresh.size() > MaxPointsPerSeries)
            fresh.remove(0, fresh.size() - MaxPointsPerSeries);
        // A full series drops a tenth of its oldest points at once, not some every cycle.
        const int count = s.line->count();
        // Example: count 199999 and 5 fresh points make the series full. It removes min(199999, 4
        // + 20000) = 20004 points and keeps 180000 after the append, 90% of the limit, so the next
        // trims come only after many cycles.
        const bool full = count + fresh.size() > MaxPointsPerSeries;
        const bool empty = count == 0;
        if (fresh.size() == 1 && !full) {
            s.line->append(fresh.constFirst());
        } else {
            // Many at once: one replace (an append of a list adds them one by one).
            QList<QPointF> all = s.line->points();
            if (full)
                all.remove(0, std::min<qsizetype>(count, count + fresh.size() - MaxPointsPerSeries + MaxPointsPerSeries / 10));
            all.append(fresh);
            s.line->replace(all);
        }
        // After a trim the dropped points may have held the extremes, and an empty series still
        // has the default span of 0..0, so both cases recompute the span; otherwise the fresh
        // points only widen it.
        if (full || empty) {
            s.Span();
        } else {
            for (const QPointF &p : std::as_const(fresh)) {
                s.minY = std::min(s.minY, p.y());
                s.maxY = std::max(s.maxY, p.y());
            }
        }
        added = true;
    }
    if (added && !zoomed_)
        FitAxes();
}

void TrendWindow::Series::Span()
{
    // With no points the span is +∞..−∞, which FitAxes never reads because it skips empty series.
    minY = std::numeric_limits<double>::infinity();
    maxY = -minY;
    for (const QPointF &p : line->points()) {
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
}

QStringList TrendWindow::SeriesNames() const
{
    QStringList names;
    for (const Series &s : series_)
        names << s.line->name();
    return names;
}

int TrendWindow::PointCount(int series) const
{
    return series >= 0 && series < int(series_.size()) ? series_[size_t(series)].line->count() : 0;
}

void TrendWindow::FitAxes()
{
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    for (const Series &s : series_) {
        const int count = s.line->count();
        if (count == 0)
            continue;
        // The first and last points stand for the x extremes, which holds because points are kept
        // in time order.
        minX = std::min(minX, s.line->at(0).x());
        maxX = std::max(maxX, s.line->at(count - 1).x());
        minY = std::min(minY, s.minY);
        maxY = std::max(maxY, s.maxY);
    }
    if (!std::isfinite(minX)) {
        const QDateTime now = QDateTime::currentDateTime();
        timeAxis_->setRange(now.addSecs(-3600), now);
        valueAxis_->setRange(0, 1);
        return;
    }
    // Any span under a minute, a single reading included, is widened to a minute either side.
    // Example: one reading at t gives the range t−60 s to t+60 s.
    if (maxX - minX < 60000) {   // a single reading: a minute either side
        minX -= 60000;
        maxX += 60000;
    }
    // A flat line at 230 gets a pad of max(1, 11.5) = 11.5, and a flat line at 0 gets 1; any other
    // line gets 5% of its range on each side.
    const double pad = maxY > minY ? (maxY - minY) * 0.05 : std::max(1.0, std::abs(maxY) * 0.05);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(qint64(minX)), QDateTime::fromMSecsSinceEpoch(qint64(maxX)));
    valueAxis_->setRange(minY - pad, maxY + pad);
    // applyNiceNumbers can widen the range further, so the label format below is judged on the
    // axis's final min and max.
    valueAxis_->applyNiceNumbers();
    // Fixed decimals suit a meter's usual values; a huge one (a float's 3.4E+38 from a meter that
    // sent garbage) would get a label of forty digits.
    const double largest = std::max(std::abs(valueAxis_->min()), std::abs(valueAxis_->max()));
    valueAxis_->setLabelFormat(largest >= 1e7 ? QStringLiteral("%.3g") : QStringLiteral("%.2f"));
}

void TrendWindow::ResetZoom()
{
    // zoomReset undoes the chart's own zoom and scroll, and FitAxes then sets the ranges from the
    // data.
    chart_->zoomReset();
    zoomed_ = false;
    FitAxes();
    emit ZoomChanged();
}

void TrendWindow::UserZoomed()
{
    zoomed_ = true;
    emit ZoomChanged();
}

void TrendWindow::ShowCursorAt(const QPoint &viewPos)
{
    CursorMoved(viewPos);
}

QString TrendWindow::CursorText() const
{
    return cursorText_;
}

void TrendWindow::CursorMoved(const QPoint &viewPos)
{
    const QPointF scenePos = view_->mapToScene(viewPos);
    const QRectF area = chart_->plotArea();
    if (!area.contains(scenePos) || series_.empty()) {
        cursorLine_->hide();
        return;
    }
    cursorLine_->setLine(scenePos.x(), area.top(), scenePos.x(), area.bottom());
    cursorLine_->show();
    // All series share the same two axes, so mapping through the first one gives the x value for
    // every series.
    const QPointF value = chart_->mapToValue(scenePos, series_.front().line);
    const double x = value.x();
    QStringList parts{QDateTime::fromMSecsSinceEpoch(qint64(x)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    for (const Series &s : series_) {
        const QList<QPointF> points = s.line->points();
        if (points.isEmpty())
            continue;
        // The reading at or before the cursor (the value the meter held then).
        auto it = std::upper_bound(points.begin(), points.end(), x, [](double a, const QPointF &p) { return a < p.x(); });
        if (it == points.begin())
            continue;
        --it;
        parts << tr("%1: %2").arg(s.line->name(), CurrentValueText(float(it->y())));
    }
    cursorText_ = parts.join(QStringLiteral("; "));
    readout_->setText(cursorText_);
}

bool TrendWindow::SavePng(const QString &path, QString *error)
{
    // The cursor line is hidden so that it does not appear in the image; the next mouse move shows
    // it again.
    cursorLine_->hide();
    const QPixmap pixmap = view_->grab();
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded into memory first, so WriteOperatorFile gets all the bytes at once; its
    // empty return means success.
    if (pixmap.isNull() || !buffer.open(QIODevice::WriteOnly) || !pixmap.save(&buffer, "PNG")) {
        *error = tr("Nepavyko įrašyti %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // Whole or not at all, as every file the tool keeps.
    if (const QString why = WriteOperatorFile(path, png); !why.isEmpty()) {
        *error = tr("Nepavyko įrašyti %1").arg(QDir::toNativeSeparators(path)) + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

void TrendWindow::SavePicked()
{
    // Both callbacks are optional: with no file question the button does nothing, and with no
    // ShowError a failure is silent.
    if (!AskPngPath)
        return;
    const QString path = AskPngPath();
    if (path.isEmpty())
        return;
    QString error;
    if (!SavePng(path, &error) && ShowError)
        ShowError(tr("Grafiko įrašyti nepavyko"), error);
}

extern "C" Q_DECL_EXPORT TrendWindow *mv3CreateTrendWindow(QWidget *parent, int interfaceVersion, size_t windowSize)
{
    // Both the interface number and the object size must match, or the caller gets null instead of
    // an object it would lay out differently.
    if (interfaceVersion != TrendModuleInterface || windowSize != sizeof(TrendWindow))
        return nullptr;
    return new TrendWindow(parent);
}
