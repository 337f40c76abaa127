/*
 * Shows the converters a FleetMonitor watches as one table and runs actions on the selected ones.
 * FleetTableModel keeps a copy of each row as last told. It gathers RowChanged notices and, at
 * most once per RepaintMs, emits dataChanged only over the columns that differ. FleetTableView
 * then repaints just those cells, FleetFilter sorts by SortRole with natural text order and
 * filters by text or by "problems only". FleetWindow lends a member to its own TForm1 and returns
 * it when that window is destroyed. It runs backup, profile and clock jobs through a FleetRunner,
 * one run at a time, with the monitor paused.
 */
#include "app/fleet_window.h"

#include "app/main_window.h"
#include "core/file_access.h"
#include "core/settings.h"
#include "core/table_text.h"
#include "app/message_box.h"
#include "core/converter_profile.h"
#include "ctl/backup_store.h"
#include "ctl/converter_jobs.h"
#include "ctl/inventory.h"
#include "ctl/link_options.h"
#include "session/converter.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QRegion>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <functional>
#include <initializer_list>

namespace {

// The order counts: it is the first part of the State column's sort key, and the index into
// HealthIcon's cache and colours.
enum class Health : uint8_t { Unknown, Good, Warning, Bad };

// An untried row is Unknown whatever its state. An answering row is a Warning as soon as one rule
// is broken or one meter is stale. States not listed here are Unknown.
Health HealthOf(const FleetRow &row)
{
    if (!row.tried)
        return Health::Unknown;
    switch (row.state) {
    case LinkState::Answering:
        return row.rulesBroken > 0 || row.metersStale > 0 ? Health::Warning : Health::Good;
    case LinkState::Slow:
        return Health::Warning;
    case LinkState::Silent:
    case LinkState::Refused:
    case LinkState::Lost:
    case LinkState::Failed:
    case LinkState::Unavailable:
        return Health::Bad;
    default:
        return Health::Unknown;
    }
}

// A round lamp with a dark rim and a mark inside, so that the state reads in a light and a dark
// palette alike, and without colour at all (✓, !, ×, ·).
QIcon HealthIcon(Health health)
{
    // One cached icon per Health value, drawn on first use and kept for the life of the program.
    static QIcon icons[4];
    QIcon &icon = icons[size_t(health)];
    if (!icon.isNull())
        return icon;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill[] = {QColor(0x9e, 0x9e, 0x9e), QColor(0x2e, 0x9d, 0x3c), QColor(0xe0, 0x9a, 0x00),
                           QColor(0xd3, 0x2f, 0x2f)};
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    p.setBrush(fill[size_t(health)]);
    // The 26-pixel circle is inset by 3 within 32, so its 2-pixel rim is not clipped.
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (health) {
    case Health::Good:
        p.drawPolyline(QPolygonF{QPointF(10, 16.5), QPointF(14.5, 21), QPointF(22, 11)});
        break;
    case Health::Warning:
        p.drawLine(QPointF(16, 9), QPointF(16, 18));
        p.drawPoint(QPointF(16, 23));
        break;
    case Health::Bad:
        p.drawLine(QPointF(11, 11), QPointF(21, 21));
        p.drawLine(QPointF(21, 11), QPointF(11, 21));
        break;
    case Health::Unknown:
        p.drawPoint(QPointF(16, 16));
        break;
    }
    p.end();
    icon = QIcon(pixmap);
    return icon;
}

QString MomentText(qint64 ms)
{
    // A negative moment means none is known and gives empty text.
    if (ms < 0)
        return {};
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
    // Today's moments show the time only. Others show date and minutes: a moment from yesterday at
    // 14:05:09 shows as that date with "14:05".
    if (at.date() == QDate::currentDate())
        return at.toString(QStringLiteral("HH:mm:ss"));
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString OffsetText(qint64 seconds)
{
    // The sign is taken from the value and the size shown in its two largest units. For example,
    // −3725 s gives "−1 h 2 min", from 3725 / 3600 = 1 and (3725 % 3600) / 60 = 2. Zero gives "0
    // s" with no sign.
    const QString sign = seconds > 0 ? QStringLiteral("+") : seconds < 0 ? QStringLiteral("−") : QString();
    const qint64 s = seconds < 0 ? -seconds : seconds;
    if (s < 60)
        return FleetWindow::tr("%1%2 s").arg(sign).arg(s);
    if (s < 3600)
        return FleetWindow::tr("%1%2 min %3 s").arg(sign).arg(s / 60).arg(s % 60);
    if (s < 86400)
        return FleetWindow::tr("%1%2 h %3 min").arg(sign).arg(s / 3600).arg((s % 3600) / 60);
    return FleetWindow::tr("%1%2 d. %3 h").arg(sign).arg(s / 86400).arg((s % 86400) / 3600);
}

// Runs of digits compare as numbers, the rest without regard to case.
int NaturalCompare(const QString &a, const QString &b)
{
    // "COM9" sorts before "com10": the letters match without regard to case, then the runs "9" and
    // "10" differ in length. "a007" and "a7" compare equal, since leading zeros are dropped down
    // to one digit.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros aside, a longer run is a larger number.
            QStringView x = QStringView(a).mid(i, ei - i);
            QStringView y = QStringView(b).mid(j, ej - j);
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        // Outside digit runs, one character is compared at a time, case-insensitively.
        const int c = QString::compare(a.mid(i, 1), b.mid(j, 1), Qt::CaseInsensitive);
        if (c != 0)
            return c;
        ++i;
        ++j;
    }
    // When one text runs out first, the shorter remainder sorts first.
    return int(a.size() - i) - int(b.size() - j);
}

QString NumberOrDash(int n)
{
    // A negative count means unknown and shows as a dash.
    return n < 0 ? QStringLiteral("–") : QString::number(n);
}

// A row that changed repaints only the cells whose text or mark changed (at rest, its last
// answer): a stock table view repaints the whole viewport for a change that spans more than one
// cell, and a fleet changes a few rows every second.
class FleetTableView : public QTableView {
public:
    using QTableView::QTableView;
    // The columns of the model's row under a view's index that changed with the last flush (bit
    // per column; all set: unknown).
    std::function<uint32_t(const QModelIndex &)> changedColumns;

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override
    {
        // Ranges this code does not reason about (invalid indices, or ends under different
        // parents) go to the stock handler.
        if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent() != bottomRight.parent()) {
            QTableView::dataChanged(topLeft, bottomRight, roles);
            return;
        }
        // A hidden view has nothing on screen to repaint.
        if (!isVisible())
            return;
        QRegion region;
        const int width = viewport()->width();
        const int height = viewport()->height();
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const int y = rowViewportPosition(row);
            const int h = rowHeight(row);
            // Rows scrolled out of the viewport, and hidden rows of height 0, add nothing.
            if (y + h <= 0 || y >= height || h <= 0)
                continue;
            // The callback receives the view's index, so the window maps it through the proxy to
            // the member's mask. Without a callback, every bit is set and the whole row is
            // repainted.
            const uint32_t columns = changedColumns ? changedColumns(topLeft.sibling(row, 0)) : ~uint32_t(0);
            if (columns == ~uint32_t(0)) {
                region += QRect(0, y, width, h);
                continue;
            }
            // Each column inside the range whose bit is set, which is below 32 and which is not
            // hidden adds its own rectangle. For example, a mask holding only the last-answer bit
            // repaints that single cell.
            for (int c = topLeft.column(); c <= bottomRight.column() && c < 32; ++c) {
                if (!(columns & (uint32_t(1) << c)) || isColumnHidden(c))
                    continue;
                const int x = columnViewportPosition(c);
                const int w = columnWidth(c);
                if (x + w > 0 && x < width && w > 0)
                    region += QRect(x, y, w, h);
            }
        }
        // A single update call with the union, however many rows changed.
        if (!region.isEmpty())
            viewport()->update(region);
    }
};

} // namespace

// ---- The table ----

FleetTableModel::FleetTableModel(FleetMonitor *monitor, QObject *parent) : QAbstractTableModel(parent), monitor_(monitor)
{
    // All three per-row stores are sized from the monitor when the model is built. changed_ starts
    // with every bit set, so the first repaint of each row covers all of it.
    dirty_.assign(size_t(monitor_->Count()), false);
    changed_.assign(size_t(monitor_->Count()), ~uint32_t(0));
    for (int i = 0; i < monitor_->Count(); ++i)
        shown_.push_back(monitor_->Row(i));
    // The single-shot flush groups every change made within RepaintMs into one repaint.
    flush_ = new QTimer(this);
    flush_->setSingleShot(true);
    flush_->setInterval(RepaintMs);
    connect(flush_, &QTimer::timeout, this, &FleetTableModel::Flush);
    connect(monitor_, &FleetMonitor::RowChanged, this, [this](int i) {
        // The index is checked against rowCount, which reads the monitor's count.
        if (i < 0 || i >= rowCount())
            return;
        dirty_[size_t(i)] = true;
        anyDirty_ = true;
        // Restarted only when idle, so a steady stream of changes cannot keep putting the flush
        // off.
        if (!flush_->isActive())
            flush_->start();
    });
}

void FleetTableModel::Flush()
{
    // Stopped because Flush may also be called directly (after the first round), and a pending
    // timeout would then run with nothing to do.
    flush_->stop();
    if (!anyDirty_)
        return;
    anyDirty_ = false;
    bool told = false;
    for (int i = 0; i < int(dirty_.size()); ++i) {
        if (!dirty_[size_t(i)])
            continue;
        dirty_[size_t(i)] = false;
        const FleetRow &row = monitor_->Row(i);
        // The row as last told is compared with the monitor's row now and then replaced. data()
        // itself always reads the monitor's row, so shown_ only decides which cells are announced.
        const uint32_t changed = ChangedColumns(shown_[size_t(i)], row);
        shown_[size_t(i)] = row;
        changed_[size_t(i)] = changed;
        // Nothing shown, sorted or filtered by changed (what the turn read was as before).
        if (changed == 0)
            continue;
        told = true;
        // Only the span of the columns that changed: a change that leaves the sorted column out
        // (at rest, only the last answer changes) does not make the sorted view place the row anew.
        const int first = std::min(std::countr_zero(changed), ColumnCount - 1);
        // Lowest and highest set bits, kept within the column count. For example, bits 5 and 9
        // give dataChanged over columns 5 to 9. changed is nonzero here, so countr_zero never
        // returns 32.
        const int last = std::min(31 - std::countl_zero(changed), ColumnCount - 1);
        emit dataChanged(index(i, first), index(i, last));
    }
    // Only a flush that announced something makes the window recount its summary line.
    if (told)
        emit Repainted();
}

uint32_t FleetTableModel::ChangedColumns(const FleetRow &was, const FleetRow &is)
{
    uint32_t c = 0;
    // mark sets the bits of every listed column when the compared fields differ.
    const auto mark = [&c](bool differs, std::initializer_list<Column> columns) {
        if (differs) {
            for (Column column : columns)
                c |= uint32_t(1) << column;
        }
    };
    // Each column by the fields its text, mark, tooltip and sort key are made of.
    mark(was.name != is.name, {Name});
    // Several fields mark more than one column. The link text also marks State, whose tooltip
    // quotes it. The factory number also marks RulesBroken, which shows a dash without it. meters
    // also marks MetersRead and MetersStale, which show dashes while meters is negative. State is
    // also marked when the health derived from rules and meters changes.
    mark(was.linkText != is.linkText, {Link, State});
    mark(was.tried != is.tried || was.state != is.state || was.answerMs != is.answerMs || was.lent != is.lent
             || was.sinceMs != is.sinceMs || HealthOf(was) != HealthOf(is),
         {State});
    mark(was.sinceMs != is.sinceMs, {Since});
    mark(was.factoryNumber != is.factoryNumber, {Factory, RulesBroken});
    mark(was.firmware != is.firmware, {Firmware});
    mark(was.clockOffsetSeconds != is.clockOffsetSeconds, {ClockOffset});
    mark(was.meters != is.meters, {Meters, MetersRead, MetersStale});
    mark(was.metersRead != is.metersRead, {MetersRead});
    mark(was.metersStale != is.metersStale, {MetersStale});
    mark(was.rulesBroken != is.rulesBroken, {RulesBroken});
    mark(was.lastAnswerMs != is.lastAnswerMs, {LastAnswer});
    mark(was.lastBackup != is.lastBackup, {Backup});
    return c;
}

uint32_t FleetTableModel::LastChangedColumns(int row) const
{
    // An unknown row reports every bit set, which the view takes as "repaint the whole row".
    return row >= 0 && row < int(changed_.size()) ? changed_[size_t(row)] : ~uint32_t(0);
}

int FleetTableModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: no index has children.
    return parent.isValid() ? 0 : monitor_->Count();
}

int FleetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString FleetTableModel::StateText(const FleetRow &row)
{
    QString text;
    // An untried row shows the same text whatever its state. States that are not listed show the
    // connecting text. A lent row gets a suffix in either case.
    if (!row.tried) {
        text = tr("laukia eilės");
    } else {
        switch (row.state) {
        case LinkState::Answering:
            text = tr("atsako");
            break;
        case LinkState::Slow:
            text = tr("atsako lėtai (%1 ms)").arg(row.answerMs);
            break;
        case LinkState::Silent:
            text = tr("neatsako");
            break;
        case LinkState::Refused:
            text = tr("atsako netinkamai");
            break;
        case LinkState::Lost:
        case LinkState::Failed:
        case LinkState::Unavailable:
            text = tr("neatsako (nėra ryšio)");
            break;
        default:
            text = tr("jungiamasi");
            break;
        }
    }
    if (row.lent)
        text += tr(" · atidarytas");
    return text;
}

bool FleetTableModel::Problem(int i) const
{
    // Reads the monitor's row at the time of the call. A clock offset counts only when it is known
    // and strictly beyond ClockOffsetProblemSeconds.
    const FleetRow &row = monitor_->Row(i);
    if (HealthOf(row) == Health::Bad || HealthOf(row) == Health::Warning)
        return true;
    return row.clockOffsetSeconds && std::abs(*row.clockOffsetSeconds) > ClockOffsetProblemSeconds;
}

QString FleetTableModel::Text(int i, int column) const
{
    // The filter and the CSV read text the same way as the display, from the monitor's row at the
    // time they ask.
    return TextOf(monitor_->Row(i), column);
}

QString FleetTableModel::TextOf(const FleetRow &row, int column)
{
    switch (column) {
    case Name:
        return row.name;
    case Link:
        return row.linkText;
    case State:
        return StateText(row);
    case Since:
        return MomentText(row.sinceMs);
    case Factory:
        return row.factoryNumber ? QString::number(*row.factoryNumber) : QStringLiteral("–");
    case Firmware:
        return row.firmware.isEmpty() ? QStringLiteral("–") : row.firmware;
    case ClockOffset:
        return row.clockOffsetSeconds ? OffsetText(*row.clockOffsetSeconds) : QStringLiteral("–");
    case Meters:
        return NumberOrDash(row.meters);
    case MetersRead:
        // Read and stale counts show a dash while the meter total is unknown (negative), even when
        // they hold a number.
        return row.meters < 0 ? QStringLiteral("–") : QString::number(row.metersRead);
    case MetersStale:
        return row.meters < 0 ? QStringLiteral("–") : QString::number(row.metersStale);
    case RulesBroken:
        // The broken-rule count needs a known factory number and shows a dash without it.
        return row.factoryNumber ? QString::number(row.rulesBroken) : QStringLiteral("–");
    case Backup:
        return row.lastBackup.isEmpty() ? QStringLiteral("–") : row.lastBackup;
    case LastAnswer:
        return row.lastAnswerMs < 0 ? tr("dar neatsakė") : MomentText(row.lastAnswerMs);
    default:
        return {};
    }
}

QVariant FleetTableModel::data(const QModelIndex &index, int role) const
{
    // Rows past the monitor's count give no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    return CellData(monitor_->Row(index.row()), index.column(), role);
}

QVariant FleetTableModel::CellData(const FleetRow &row, int column, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return TextOf(row, column);
    case Qt::DecorationRole:
        // The State column always carries the health lamp. The other columns carry a warning lamp
        // only when their own value is a problem.
        if (column == State)
            return HealthIcon(HealthOf(row));
        if ((column == MetersStale && row.metersStale > 0) || (column == RulesBroken && row.rulesBroken > 0)
            || (column == ClockOffset && row.clockOffsetSeconds
                && std::abs(*row.clockOffsetSeconds) > ClockOffsetProblemSeconds))
            return HealthIcon(Health::Warning);
        return {};
    case Qt::TextAlignmentRole:
        // Numeric columns are right-aligned.
        if (column == Factory || column == ClockOffset || column == Meters || column == MetersRead
            || column == MetersStale || column == RulesBroken)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (column == State) {
            QString tip = tr("%1 – %2").arg(row.linkText, StateText(row));
            if (row.sinceMs >= 0)
                tip += tr("\nTokia būsena nuo %1.").arg(MomentText(row.sinceMs));
            if (row.lent)
                tip += tr("\nAtidarytas atskirame lange: sąrašas jo neklausia, kol langas atidarytas.");
            return tip;
        }
        if (column == ClockOffset)
            return tr("Keitiklio laikrodis atėmus kompiuterio laikrodį, kai laikrodis paskutinį kartą nuskaitytas.");
        if (column == MetersStale)
            return tr("Skaitikliai, kurių rodmenų keitiklis neatnaujino ilgiau nei tris savo apklausos periodus.");
        if (column == RulesBroken)
            return tr("Šio keitiklio stebėjimo taisyklių, kurios dabar pažeistos, skaičius.");
        return {};
    case SortRole:
        switch (column) {
        case State:
            // Rows group by health first and by LinkState within it. For example, a Good row (1)
            // with state value s sorts as 100 + s, below any Warning row at 200 and above.
            return int(HealthOf(row)) * 100 + int(row.state);
        case Since:
            return row.sinceMs;
        case Factory:
            // A missing factory number or clock offset sorts as −1, before every known value. The
            // offset sorts by its size, so −90 s and +90 s sort together.
            return row.factoryNumber ? qint64(*row.factoryNumber) : qint64(-1);
        case ClockOffset:
            return row.clockOffsetSeconds ? std::abs(*row.clockOffsetSeconds) : qint64(-1);
        case Meters:
            return row.meters;
        case MetersRead:
            return row.metersRead;
        case MetersStale:
            return row.metersStale;
        case RulesBroken:
            return row.rulesBroken;
        case LastAnswer:
            return row.lastAnswerMs;
        default:
            // The remaining columns sort by their text, which FleetFilter::lessThan compares
            // naturally.
            return TextOf(row, column);
        }
    default:
        return {};
    }
}

QVariant FleetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal captions and their tooltips are given here. Every other request goes to the
    // base class.
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    // Short captions, so that a 1024-pixel screen shows every column that tells of health; the
    // tooltip says each in full.
    struct Caption {
        QString shown;
        QString full;
    };
    Caption c;
    switch (section) {
    case Name:
        c = {tr("Pavadinimas"), tr("Keitiklio pavadinimas inventoriuje")};
        break;
    case State:
        c = {tr("Būsena"), tr("Ar keitiklis atsako į užklausas")};
        break;
    case Since:
        c = {tr("Nuo"), tr("Kada keitiklis pateko į šią būseną")};
        break;
    case Factory:
        c = {tr("Gam. Nr."), tr("Gamyklinis numeris")};
        break;
    case Firmware:
        c = {tr("Versija"), tr("Keitiklio programinės įrangos versija")};
        break;
    case ClockOffset:
        c = {tr("Laikrodis"), tr("Keitiklio laikrodžio nuokrypis nuo kompiuterio laikrodžio")};
        break;
    case Meters:
        c = {tr("Skaitikl."), tr("Skaitiklių keitiklio sąraše")};
        break;
    case MetersRead:
        c = {tr("Nuskait."), tr("Skaitiklių, kurių rodmenis keitiklis turi")};
        break;
    case MetersStale:
        c = {tr("Pasenę"), tr("Skaitiklių, kurių rodmenys neatnaujinti ilgiau nei tris apklausos periodus")};
        break;
    case RulesBroken:
        c = {tr("Taisyklės"), tr("Pažeistų stebėjimo taisyklių")};
        break;
    case LastAnswer:
        c = {tr("Atsakė"), tr("Paskutinio keitiklio atsakymo laikas")};
        break;
    case Backup:
        c = {tr("Kopija"), tr("Naujausia atsarginė kopija saugykloje")};
        break;
    case Link:
        c = {tr("Ryšys"), tr("Kaip pasiekiamas keitiklis (inventoriaus ryšys ir įrenginio adresas)")};
        break;
    default:
        return {};
    }
    // The short caption is shown, and the full one is the tooltip.
    return role == Qt::DisplayRole ? c.shown : c.full;
}

// ---- The filter ----

void FleetFilter::SetText(const QString &text)
{
    // Surrounding spaces are ignored. Only the filter is rerun; the sort is left alone.
    text_ = text.trimmed();
    invalidateRowsFilter();
}

void FleetFilter::SetProblemsOnly(bool only)
{
    problemsOnly_ = only;
    invalidateRowsFilter();
}

bool FleetFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    // Two texts compare naturally. Numbers and the other types use the base class order.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return NaturalCompare(a.toString(), b.toString()) < 0;
    return QSortFilterProxyModel::lessThan(left, right);
}

bool FleetFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *model = qobject_cast<const FleetTableModel *>(sourceModel());
    // Any other source model has every row accepted.
    if (!model)
        return true;
    // "Problems only" is checked before the text. An empty text then accepts the row; otherwise,
    // any column containing the text does, case-insensitively. For example, "com3" matches a link
    // text "COM3" and also "COM31".
    if (problemsOnly_ && !model->Problem(sourceRow))
        return false;
    if (text_.isEmpty())
        return true;
    for (int column = 0; column < FleetTableModel::ColumnCount; ++column) {
        if (model->Text(sourceRow, column).contains(text_, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// ---- The window ----

FleetWindow::FleetWindow(const QList<FleetMember> &members, const FleetWindowOptions &options, QWidget *parent)
    : QWidget(parent), options_(options)
{
    // Closing the list only hides it. The converter windows it opens, by contrast, delete
    // themselves on close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    monitor_ = new FleetMonitor(members, options_.monitor, options_.form.transportFactory, this);
    // The backup lookup is set before the monitor starts, so rows can name their newest backup
    // from the first round.
    if (!options_.backupStore.isEmpty())
        LookUpBackupsIn(options_.backupStore);
    WatchRuleSet rules;
    QString why;
    const QString rulesPath = options_.form.watchRulesPath.isEmpty() ? DefaultWatchRulesPath() : options_.form.watchRulesPath;
    // A rules file that does not load leaves the monitor with the rules it had.
    if (LoadWatchRules(rulesPath, &rules, &why))
        monitor_->SetRules(rules);
    // One window slot per member, indexed like the monitor's rows.
    windows_.resize(size_t(members.size()));
    model_ = new FleetTableModel(monitor_, this);
    filter_ = new FleetFilter(this);
    filter_->setSourceModel(model_);
    filter_->setSortRole(FleetTableModel::SortRole);
    // With a dynamic sort filter, each dataChanged from the model re-sorts and re-filters the
    // affected rows.
    filter_->setDynamicSortFilter(true);
    // A row is filtered by every column's text: a change in any of them may show or hide it.
    filter_->setFilterKeyColumn(-1);
    BuildControls();
    setWindowTitle(options_.title.isEmpty() ? tr("Keitiklių sąrašas") : tr("Keitiklių sąrašas – %1").arg(options_.title));
    connect(model_, &FleetTableModel::Repainted, this, &FleetWindow::ShowSummary);
    // Once every converter has been heard from, the columns take the width of what they show.
    connect(monitor_, &FleetMonitor::FirstRoundDone, this, [this] {
        // Flushed first, so the widths are measured on the rows as they are now.
        model_->Flush();
        table_->resizeColumnsToContents();
        table_->horizontalHeader()->setStretchLastSection(true);
    });
    ShowSummary();
    // Without options_.start, the monitor is left for the caller to start.
    if (options_.start)
        monitor_->Start();
}

FleetWindow::~FleetWindow()
{
    // The converter windows stand on the monitor's converters: they go first.
    for (QPointer<TForm1> &w : windows_) {
        if (w) {
            // Disconnected before deletion, so the window's destroyed handler neither writes
            // windows_ while it is being walked nor returns the member to a monitor that is about
            // to stop.
            w->disconnect(this);
            delete w.data();
        }
    }
    monitor_->Stop();
}

void FleetWindow::BuildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    filterText_ = new QLineEdit(this);
    filterText_->setObjectName(QStringLiteral("FleetFilterText"));
    filterText_->setClearButtonEnabled(true);
    filterText_->setPlaceholderText(tr("Filtruoti: pavadinimas, ryšys, numeris… (Ctrl+F)"));
    filterText_->setToolTip(tr("Rodomos tik eilutės, kurių kuris nors langelis turi šį tekstą"));
    problemsOnly_ = new QCheckBox(tr("tik problemos"), this);
    problemsOnly_->setObjectName(QStringLiteral("FleetProblemsOnly"));
    problemsOnly_->setToolTip(tr("Tik keitikliai, kurie neatsako ar atsako lėtai, su pasenusiais skaitikliais, "
                                 "pažeistomis taisyklėmis arba laikrodžiu, nutolusiu daugiau nei minutę"));
    auto *periodLabel = new QLabel(tr("Apklausos periodas, s:"), this);
    period_ = new QSpinBox(this);
    period_->setObjectName(QStringLiteral("FleetPeriod"));
    period_->setRange(10, 3600);
    // The monitor period is in milliseconds and is held within the spin box range. For example,
    // 5000 ms gives 5 s, which is raised to 10.
    period_->setValue(std::clamp(options_.monitor.periodMs / 1000, 10, 3600));
    period_->setFocusPolicy(Qt::StrongFocus);   // the wheel changes it only once it has the focus
    period_->setToolTip(tr("Kas kiek sekundžių kiekvieno keitiklio laikrodis ir esamos reikšmės nuskaitomi iš naujo"));
    periodLabel->setBuddy(period_);
    bar->addWidget(filterText_, 1);
    bar->addWidget(problemsOnly_);
    bar->addSpacing(12);
    bar->addWidget(periodLabel);
    bar->addWidget(period_);
    layout->addLayout(bar);

    auto *view = new FleetTableView(this);
    // The view passes its own proxy index, and the model's mask is looked up by source row.
    view->changedColumns = [this](const QModelIndex &index) {
        return model_->LastChangedColumns(filter_->mapToSource(index).row());
    };
    table_ = view;
    table_->setObjectName(QStringLiteral("FleetTable"));
    table_->setModel(filter_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSortingEnabled(true);
    table_->sortByColumn(FleetTableModel::Name, Qt::AscendingOrder);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->setVisible(false);
    // The row height is the font height plus 8 pixels.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    table_->setTabKeyNavigation(false);
    // The filter is what lets Enter open a converter and Copy copy rows (see eventFilter).
    table_->installEventFilter(this);
    const int digits = table_->fontMetrics().horizontalAdvance(QStringLiteral("0"));
    // The widths are given in widths of the digit "0" plus 16 pixels. With a 7-pixel digit, 14
    // gives 14 × 7 + 16 = 114 px.
    const int widths[] = {14, 22, 24, 9, 12, 7, 14, 9, 9, 7, 10, 16, 12};
    for (int c = 0; c < FleetTableModel::ColumnCount; ++c)
        table_->setColumnWidth(c, widths[c] * digits + 16);
    layout->addWidget(table_, 1);

    auto *foot = new QHBoxLayout;
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("FleetSummary"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("FleetStatus"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    open_ = new QPushButton(tr("Atidaryti"), this);
    open_->setToolTip(tr("Atidaryti pažymėtą keitiklį atskirame lange (Enter arba dukart spustelėjus eilutę)"));
    copy_ = new QPushButton(tr("Kopijuoti"), this);
    copy_->setToolTip(tr("Kopijuoti pažymėtas eilutes (arba visas rodomas) į iškarpinę CSV pavidalu (Ctrl+C)"));
    export_ = new QPushButton(tr("Eksportuoti CSV…"), this);
    export_->setToolTip(tr("Įrašyti rodomas eilutes į CSV failą"));
    backup_ = new QPushButton(tr("Atsarginės kopijos…"), this);
    backup_->setToolTip(tr("Perskaityti pažymėtų keitiklių konfigūraciją ir išsaugoti ją atsarginių kopijų saugykloje "
                           "(nauja kopija – tik kai kas nors pasikeitė)"));
    apply_ = new QPushButton(tr("Taikyti profilį…"), this);
    apply_->setToolTip(tr("Įrašyti profilio failą į pažymėtus keitiklius: pirmiausia parodoma, kas būtų pakeista"));
    clocks_ = new QPushButton(tr("Nustatyti laikrodžius"), this);
    clocks_->setToolTip(tr("Nustatyti pažymėtų keitiklių laikrodžius pagal kompiuterio laiką"));
    cancel_ = new QPushButton(tr("Atšaukti"), this);
    cancel_->setToolTip(tr("Nebepradėti kitų keitiklių; pradėti baigia tai, ką daro"));
    // The cancel button and progress bar stay hidden until StartJobs shows them.
    cancel_->setVisible(false);
    progress_ = new QProgressBar(this);
    progress_->setVisible(false);
    progress_->setMaximumWidth(220);
    auto *actions = new QHBoxLayout;
    actions->addWidget(new QLabel(tr("Pažymėtiems:"), this));
    actions->addWidget(backup_);
    actions->addWidget(apply_);
    actions->addWidget(clocks_);
    actions->addWidget(progress_);
    actions->addWidget(cancel_);
    actions->addStretch(1);
    layout->addLayout(actions);
    connect(backup_, &QPushButton::clicked, this, [this] { RunAction(Action::Backup); });
    connect(apply_, &QPushButton::clicked, this, [this] { RunAction(Action::Apply); });
    connect(clocks_, &QPushButton::clicked, this, [this] { RunAction(Action::SetClocks); });
    connect(cancel_, &QPushButton::clicked, this, &FleetWindow::CancelAction);
    foot->addWidget(summary_);
    foot->addWidget(status_, 1);
    foot->addWidget(open_);
    foot->addWidget(copy_);
    foot->addWidget(export_);
    layout->addLayout(foot);

    connect(filterText_, &QLineEdit::textChanged, filter_, &FleetFilter::SetText);
    connect(problemsOnly_, &QCheckBox::toggled, filter_, &FleetFilter::SetProblemsOnly);
    // The spin box holds seconds; the monitor takes milliseconds.
    connect(period_, &QSpinBox::valueChanged, this, [this](int seconds) { monitor_->SetPeriodMs(seconds * 1000); });
    connect(table_, &QTableView::doubleClicked, this, [this] { OpenCurrent(); });
    connect(open_, &QPushButton::clicked, this, &FleetWindow::OpenCurrent);
    // An empty read-only reason is filled from EnforcedReadOnly. Any reason then makes the monitor
    // read-only, and HoldWrites disables the writing buttons. These steps come after the buttons
    // exist.
    if (options_.form.readOnly.isEmpty())
        options_.form.readOnly = EnforcedReadOnly();
    monitor_->SetReadOnly(!options_.form.readOnly.isEmpty());
    HoldWrites();
    connect(copy_, &QPushButton::clicked, this, &FleetWindow::CopySelected);
    connect(export_, &QPushButton::clicked, this, &FleetWindow::ExportCsv);
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        filterText_->setFocus();
        filterText_->selectAll();
    });
    setTabOrder(filterText_, problemsOnly_);
    setTabOrder(problemsOnly_, period_);
    setTabOrder(period_, table_);
    setTabOrder(table_, open_);
    setTabOrder(open_, copy_);
    setTabOrder(copy_, export_);
    setTabOrder(export_, backup_);
    setTabOrder(backup_, apply_);
    setTabOrder(apply_, clocks_);
    setTabOrder(clocks_, cancel_);
    table_->setFocus();
    // The first row is made current, so Enter opens a converter right away.
    if (filter_->rowCount() > 0)
        table_->setCurrentIndex(filter_->index(0, 0));
    resize(1000, 560);
}

bool FleetWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Consumed here, so the view does not also act on Enter or on its own copy shortcut.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OpenCurrent();
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            CopySelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int FleetWindow::CurrentMember() const
{
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid())
        return -1;
    // Proxy row mapped to source row, which is the member index. With no current index, the result
    // is −1.
    return filter_->mapToSource(current).row();
}

void FleetWindow::OpenCurrent()
{
    const int i = CurrentMember();
    if (i >= 0)
        OpenConverter(i);
}

TForm1 *FleetWindow::OpenConverter(int i)
{
    if (i < 0 || i >= monitor_->Count())
        return nullptr;
    // A converter that is already open has its window brought forward; no second window is made.
    if (TForm1 *open = windows_[size_t(i)]) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    const FleetRow &row = monitor_->Row(i);
    // Lent before the window exists. The State tooltip says a lent converter is not polled by the
    // list while its window is open.
    monitor_->Lend(i);
    TFormOptions form = options_.form;
    form.converter = monitor_->ConverterAt(i);
    form.title = row.factoryNumber ? tr("%1 – Nr. %2").arg(row.name).arg(*row.factoryNumber) : row.name;
    // No parent, so the converter gets a top-level window. The list's destructor deletes any
    // window still open.
    auto *window = new TForm1(nullptr, form);
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    windows_[size_t(i)] = window;
    // When the window is gone, its slot is cleared and the member goes back to the monitor.
    connect(window, &QObject::destroyed, this, [this, i] {
        windows_[size_t(i)] = nullptr;
        monitor_->Return(i);
    });
    window->show();
    return window;
}

QList<TForm1 *> FleetWindow::OpenWindows() const
{
    QList<TForm1 *> open;
    for (const QPointer<TForm1> &w : windows_) {
        // QPointer slots whose window is gone read as null and are skipped.
        if (w)
            open << w.data();
    }
    return open;
}

QByteArray FleetWindow::Csv(bool selectedOnly) const
{
    TextTable table;
    QStringList header;
    for (int c = 0; c < FleetTableModel::ColumnCount; ++c)
        header << model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    table << header;
    QList<int> rows;
    // Selected rows are sorted into view order. Otherwise, every row the filter shows is taken, in
    // view order. Each is mapped to its member before its text is read.
    if (selectedOnly) {
        for (const QModelIndex &index : table_->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
    } else {
        for (int r = 0; r < filter_->rowCount(); ++r)
            rows << r;
    }
    for (int r : rows) {
        const int i = filter_->mapToSource(filter_->index(r, 0)).row();
        QStringList cells;
        for (int c = 0; c < FleetTableModel::ColumnCount; ++c)
            cells << model_->Text(i, c);
        table << cells;
    }
    return TableToCsv(table);
}

void FleetWindow::CopySelected()
{
    // With rows selected, only those are copied; otherwise, all the rows shown.
    const bool selected = table_->selectionModel() && !table_->selectionModel()->selectedRows().isEmpty();
    // Any U+FEFF is removed from the clipboard text. The file export writes the bytes as
    // TableToCsv gives them.
    QApplication::clipboard()->setText(QString::fromUtf8(Csv(selected)).remove(QChar(0xFEFF)));
    Say(selected ? tr("Pažymėtos eilutės nukopijuotos į iškarpinę") : tr("Visos rodomos eilutės nukopijuotos į iškarpinę"));
}

void FleetWindow::ExportCsv()
{
    FileQuestion question;
    question.save = true;
    question.caption = tr("Eksportuoti keitiklių sąrašą");
    question.filter = tr("CSV failas (*.csv)");
    question.suggestedName = QStringLiteral("keitikliai.csv");
    question.suffix = QStringLiteral("csv");
    QString path;
    // A fileNameSink answers first. The dialog is shown only when there is no messageSink either;
    // otherwise, the path stays empty and nothing is written.
    if (options_.form.fileNameSink)
        path = options_.form.fileNameSink(question);
    else if (!options_.form.messageSink)
        path = QFileDialog::getSaveFileName(this, question.caption, question.suggestedName, question.filter);
    if (path.isEmpty())
        return;
    // A name with no suffix gets ".csv" ("list" gives "list.csv"). One with any suffix
    // ("list.txt") is kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    // The export takes every row shown, whatever is selected.
    const QByteArray bytes = Csv(false);
    if (const QString error = WriteOperatorFile(path, bytes); !error.isEmpty()) {
        Say(tr("Sąrašas neįrašytas: %1").arg(error), true);
        return;
    }
    Say(tr("Eilučių %1 įrašyta į %2").arg(filter_->rowCount()).arg(QDir::toNativeSeparators(path)));
}

void FleetWindow::Say(const QString &text, bool problem)
{
    status_->setText(text);
    QPalette palette = status_->palette();
    // Problems are shown in red; otherwise, the window's own text colour is put back.
    palette.setColor(QPalette::WindowText, problem ? QColor(0xd3, 0x2f, 0x2f) : this->palette().color(QPalette::WindowText));
    status_->setPalette(palette);
}

void FleetWindow::ShowSummary()
{
    int answering = 0;
    int silent = 0;
    int problems = 0;
    int waiting = 0;
    for (int i = 0; i < monitor_->Count(); ++i) {
        const FleetRow &row = monitor_->Row(i);
        // Slow rows count as answering. Every other tried state counts as not answering, including
        // the connecting one. Problems are counted apart, so one row can add to two counts.
        if (!row.tried)
            ++waiting;
        else if (row.state == LinkState::Answering || row.state == LinkState::Slow)
            ++answering;
        else
            ++silent;
        if (model_->Problem(i))
            ++problems;
    }
    QString text = tr("Keitiklių: %1, atsako: %2, neatsako: %3, su problemomis: %4")
                       .arg(monitor_->Count())
                       .arg(answering)
                       .arg(silent)
                       .arg(problems);
    if (waiting > 0)
        text += tr(", laukia eilės: %1").arg(waiting);
    summary_->setText(text);
}

// ---- Actions ----

void FleetWindow::LookUpBackupsIn(const QString &store)
{
    // The lambda holds its own copy of the store path. It opens the store at every lookup and
    // gives empty text when that factory number has no history.
    monitor_->SetBackupLookup([store](uint32_t factory) {
        const QList<BackupEntry> history = BackupStore(store).History(QString::number(factory));
        // The time of the history's last entry.
        return history.isEmpty() ? QString() : history.last().at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    });
}

QList<int> FleetWindow::SelectedMembers() const
{
    QList<int> members;
    if (table_->selectionModel()) {
        for (const QModelIndex &index : table_->selectionModel()->selectedRows())
            members << filter_->mapToSource(index).row();
    }
    // Member order, not view order, so actions go through converters in inventory order.
    std::sort(members.begin(), members.end());
    return members;
}

QString FleetWindow::AskFile(const FileQuestion &question)
{
    if (options_.form.fileNameSink)
        return options_.form.fileNameSink(question);
    if (options_.form.messageSink)
        return {};
    // A question that neither saves nor filters asks for a folder. That is how the backup store is
    // chosen.
    if (!question.save && question.filter.isEmpty())
        return QFileDialog::getExistingDirectory(this, question.caption);
    return question.save ? QFileDialog::getSaveFileName(this, question.caption, question.suggestedName, question.filter)
                         : QFileDialog::getOpenFileName(this, question.caption, QString(), question.filter);
}

bool FleetWindow::Ask(const ShownMessage &question)
{
    if (options_.form.questionSink)
        return options_.form.questionSink(question);
    // A messageSink with no questionSink reads as "No".
    if (options_.form.messageSink)
        return false;
    const std::unique_ptr<QMessageBox> box =
        MakeMessageBox(this, question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so Enter alone does not confirm.
    box->setDefaultButton(QMessageBox::No);
    return box->exec() == QMessageBox::Yes;
}

void FleetWindow::Tell(const ShownMessage &message)
{
    if (options_.form.messageSink) {
        options_.form.messageSink(message);
        return;
    }
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(
        this, message, message.kind == ShownMessage::Error ? QMessageBox::Critical : QMessageBox::Information,
        QMessageBox::Ok);
    box->exec();
}

const QList<FleetResult> &FleetWindow::LastResults() const
{
    return lastResults_;
}

bool FleetWindow::RunAction(Action action)
{
    // Only one action at a time: false while a runner exists.
    if (runner_)
        return false;
    QList<int> members;
    QStringList open;
    for (int i : SelectedMembers()) {
        // A converter open in a window of its own is the operator's there: left alone.
        if (monitor_->Lent(i))
            open << monitor_->Row(i).name;
        else
            members << i;
    }
    if (members.isEmpty()) {
        // Says why nothing started: either no row is selected, or every selected converter is open
        // in its own window.
        Say(open.isEmpty() ? tr("Pažymėkite keitiklius, kuriems tai daryti") : tr("Pažymėti keitikliai atidaryti savo "
                                                                              "languose: uždarykite juos"),
            true);
        return false;
    }
    if (!open.isEmpty())
        Say(tr("Praleisti, nes atidaryti savo languose: %1").arg(open.join(QStringLiteral(", "))));
    switch (action) {
    case Action::Backup: {
        QString store = options_.backupStore;
        if (store.isEmpty()) {
            FileQuestion question;
            question.caption = tr("Atsarginių kopijų saugykla (aplankas)");
            store = AskFile(question);
            if (store.isEmpty())
                return false;
            // The chosen store is kept for later runs, and the rows look their backups up in it
            // from now on.
            options_.backupStore = store;
            LookUpBackupsIn(store);
        }
        // The store folder is created when missing. If it cannot be, the action stops here.
        if (!QDir().mkpath(store)) {
            Say(tr("Nepavyko sukurti aplanko %1").arg(QDir::toNativeSeparators(store)), true);
            return false;
        }
        // One store object is shared by every read job of the run.
        auto kept = std::make_shared<BackupStore>(store);
        StartJobs(members, tr("Atsarginės kopijos"),
                  [this, kept](int i) {
                      auto job = std::make_unique<ReadJob>(monitor_->ConverterAt(i)->Link(), monitor_->Row(i).name, kept);
                      return std::unique_ptr<ConverterJob>(std::move(job));
                  },
                  // The rows name the newest backups now.
                  [this] { LookUpBackupsIn(options_.backupStore); });
        return true;
    }
    case Action::Apply: {
        FileQuestion question;
        question.caption = tr("Profilis, kurį taikyti pažymėtiems keitikliams");
        question.filter = tr("Keitiklio profilis (*.json)");
        const QString path = AskFile(question);
        if (path.isEmpty())
            return false;
        const FileRead file = ReadOperatorFile(path);
        ProfileRead read;
        if (file.Ok())
            read = ProfileFromJson(file.bytes);
        if (!file.Ok() || !read.profile) {
            Tell({ShownMessage::Error, tr("Klaida"), tr("Profilis netinka: %1").arg(QDir::toNativeSeparators(path)),
                  file.Ok() ? read.error : file.error});
            return false;
        }
        // Kept as members because the job factories and the comparison's done callback run later,
        // and so does the write run that callback starts.
        profile_ = std::make_shared<ConverterProfile>(*read.profile);
        profileName_ = QFileInfo(path).fileName();
        // First what would change, each converter as it is now; then, once confirmed, the write.
        StartJobs(members, tr("Profilio palyginimas"),
                  [this](int i) {
                      return std::unique_ptr<ConverterJob>(std::make_unique<ApplyJob>(
                          monitor_->ConverterAt(i)->Link(), monitor_->Row(i).name, *profile_, profileName_, true));
                  },
                  [this] {
                      QList<int> differing;
                      ShownMessage question;
                      question.kind = ShownMessage::Report;
                      question.caption = tr("Taikyti profilį?");
                      question.table << QStringList{tr("Keitiklis"), tr("Gam. Nr."), tr("Kas būtų pakeista")};
                      for (const FleetResult &r : lastResults_) {
                          // StartJobs stored member + 1 as the entry line, so this gives the
                          // member back.
                          const int i = r.entry.line - 1;
                          question.table << QStringList{r.entry.name,
                                                        r.outcome.factoryNumber ? QString::number(r.outcome.factoryNumber)
                                                                                : QStringLiteral("–"),
                                                        r.outcome.text + (r.outcome.output.isEmpty() ? QString()
                                                                          : QStringLiteral("\n")
                                                                                + QString::fromUtf8(r.outcome.output).trimmed())};
                          // Only converters with differences are written. Those that already
                          // match, or could not be read, are listed in the question but left out.
                          if (r.outcome.status == JobOutcome::Status::Differences)
                              differing << i;
                      }
                      if (differing.isEmpty()) {
                          question.kind = ShownMessage::Report;
                          question.caption = tr("Profilis");
                          question.text = tr("Nė vieno pažymėto keitiklio nereikia keisti (arba jų nepavyko perskaityti).");
                          Tell(question);
                          return;
                      }
                      question.text = tr("Profilis %1 pakeistų %n keitiklį(-ius). Įrašyti?", nullptr, int(differing.size()))
                                          .arg(profileName_);
                      // Answering No writes nothing.
                      if (!Ask(question)) {
                          Say(tr("Profilis neįrašytas"));
                          return;
                      }
                      // Starting a run from inside done is possible because JobsEnded clears
                      // runner_ and takes runnerDone_ out before it calls done.
                      StartJobs(differing, tr("Profilio įrašymas"),
                                [this](int i) {
                                    return std::unique_ptr<ConverterJob>(std::make_unique<ApplyJob>(
                                        monitor_->ConverterAt(i)->Link(), monitor_->Row(i).name, *profile_, profileName_,
                                        false));
                                },
                                {});
                  });
        return true;
    }
    case Action::SetClocks: {
        ShownMessage question;
        question.kind = ShownMessage::Question;
        question.caption = tr("Nustatyti laikrodžius?");
        question.text = tr("Nustatyti %n keitiklio(-ių) laikrodį pagal kompiuterio laiką?", nullptr, int(members.size()));
        // Nothing is set without a yes.
        if (!Ask(question))
            return false;
        StartJobs(members, tr("Laikrodžių nustatymas"),
                  [this](int i) {
                      return std::unique_ptr<ConverterJob>(
                          std::make_unique<ClockJob>(monitor_->ConverterAt(i)->Link(), monitor_->Row(i).name, true));
                  },
                  {});
        return true;
    }
    }
    return false;
}

void FleetWindow::StartJobs(const QList<int> &members, const QString &what,
                            std::function<std::unique_ptr<ConverterJob>(int)> make, std::function<void()> done)
{
    QList<InventoryEntry> entries;
    for (int i : members) {
        const ConverterLinkSettings &link = monitor_->ConverterAt(i)->Link();
        InventoryEntry entry;
        entry.name = monitor_->Row(i).name;
        entry.link = link.link;
        entry.host = link.host;
        entry.port = link.port;
        entry.device = link.device;
        entry.unit = link.unit;
        // The factory and the comparison callback both map the line back with line − 1.
        entry.line = i + 1;   // the member it stands for
        entries << entry;
    }
    runningWhat_ = what;
    runnerDone_ = std::move(done);
    // The fleet's own turns stop while the action has the lines; those under way end first.
    monitor_->Pause(true);
    runner_ = new FleetRunner(entries,
                              [this, make](const InventoryEntry &entry) {
                                  std::unique_ptr<ConverterJob> job = make(entry.line - 1);
                                  // A job that can use a converter object is given the member's
                                  // converter from the monitor.
                                  if (auto *linked = qobject_cast<LinkedJob *>(job.get()))
                                      linked->UseConverter(monitor_->ConverterAt(entry.line - 1));
                                  return job;
                              },
                              std::max(1, options_.monitor.tcpAtOnce), this);
    progress_->setRange(0, int(entries.size()));
    progress_->setValue(0);
    progress_->setFormat(what + QStringLiteral(": %v / %m"));
    progress_->setVisible(true);
    cancel_->setVisible(true);
    for (QPushButton *b : {backup_, apply_, clocks_})
        b->setEnabled(false);
    connect(runner_, &FleetRunner::Progress, this, [this] {
        // Done and failed jobs both count toward the bar. The guard ignores progress reported
        // after JobsEnded.
        if (runner_)
            progress_->setValue(runner_->DoneCount() + runner_->FailedCount());
    });
    connect(runner_, &FleetRunner::AllFinished, this, &FleetWindow::JobsEnded);
    Say(tr("%1: %n keitiklis(-iai)…", nullptr, int(entries.size())).arg(what));
    // begin holds its own shared pointer, so each re-armed single shot can call it again. It polls
    // every 50 ms until no monitor read is in flight, and gives up if runner_ is cleared
    // meanwhile.
    auto begin = std::make_shared<std::function<void()>>();
    *begin = [this, begin] {
        if (!runner_)
            return;
        if (monitor_->Reading() > 0) {
            QTimer::singleShot(50, this, *begin);
            return;
        }
        runner_->Start();
    };
    (*begin)();
}

void FleetWindow::HoldWrites()
{
    // With no read-only reason, the writing buttons keep their state.
    if (options_.form.readOnly.isEmpty())
        return;
    const QString tip = tr("Tik skaitymo režimas (%1): į keitiklius nieko nerašoma.").arg(options_.form.readOnly);
    for (QPushButton *b : {apply_, clocks_}) {
        b->setEnabled(false);
        b->setToolTip(tip);
    }
}

void FleetWindow::CancelAction()
{
    if (runner_) {
        // Stop is the runner's own. The cancel tooltip says that converters already started finish
        // what they are doing.
        runner_->Stop();
        Say(tr("%1: atšaukiama…").arg(runningWhat_));
    }
}

void FleetWindow::JobsEnded()
{
    FleetRunner *runner = runner_;
    // runner_ is cleared first, so a new action can start and late Progress signals are ignored.
    // The runner is deleted later, since this slot runs from its own signal.
    runner_ = nullptr;
    lastResults_ = runner->Results();
    runner->deleteLater();
    progress_->setVisible(false);
    cancel_->setVisible(false);
    for (QPushButton *b : {backup_, apply_, clocks_})
        b->setEnabled(true);
    // Called again because the loop above enabled every button, and read-only mode must keep apply
    // and clocks disabled.
    HoldWrites();
    monitor_->Pause(false);
    // done is moved out and the member cleared before it runs, so a run that done starts can set
    // its own callback.
    const std::function<void()> done = std::move(runnerDone_);
    runnerDone_ = nullptr;
    ShowResults(runningWhat_);
    if (done)
        done();
}

void FleetWindow::ShowResults(const QString &what)
{
    int good = 0;
    ShownMessage report;
    report.kind = ShownMessage::Report;
    report.caption = what;
    report.table << QStringList{tr("Keitiklis"), tr("Gam. Nr."), tr("Rezultatas"), tr("Trukmė, s")};
    for (const FleetResult &r : lastResults_) {
        // Differences count as success, since a comparison that found something to change did its
        // job.
        const bool ok = r.outcome.status == JobOutcome::Status::Done || r.outcome.status == JobOutcome::Status::Differences;
        if (ok)
            ++good;
        QString outcome = r.outcome.text;
        if (r.outcome.status == JobOutcome::Status::NotStarted)
            outcome = tr("nepradėta (atšaukta)");
        report.table << QStringList{r.entry.name,
                                    r.outcome.factoryNumber ? QString::number(r.outcome.factoryNumber) : QStringLiteral("–"),
                                    outcome, QString::number(double(r.elapsedMs) / 1000.0, 'f', 1)};
    }
    report.text = tr("%1: pavyko %2 iš %3").arg(what).arg(good).arg(lastResults_.size());
    // The status is red when any converter did not succeed.
    Say(report.text, good < lastResults_.size());
    // The dry run's own question shows its table; the other actions end with theirs.
    if (what != tr("Profilio palyginimas"))
        Tell(report);
}

void FleetWindow::closeEvent(QCloseEvent *event)
{
    // While an action runs, closing only cancels it and the window stays open. It can be closed
    // again once the action has ended.
    if (runner_) {
        CancelAction();
        event->ignore();
        Say(tr("Palaukite, kol baigsis pradėtas veiksmas"), true);
        return;
    }
    // Each open converter window asks about its own unsent edits; one kept open keeps the list.
    QStringList kept;
    for (TForm1 *w : OpenWindows()) {
        // A converter window that refuses to close keeps the list open. Those that do close delete
        // themselves and return their converters.
        if (!w->close())
            kept << w->windowTitle();
    }
    if (!kept.isEmpty()) {
        event->ignore();
        Say(tr("Liko atidaryti keitiklių langai su neperduotais pakeitimais: %1").arg(kept.join(QStringLiteral(", "))),
            true);
        return;
    }
    // The monitor stops only once nothing is running and no converter window is left.
    monitor_->Stop();
    event->accept();
}

QList<FleetMember> FleetWindow::ReadInventory(const QString &path, const QString &configPath, QString *error,
                                              QStringList *skipped)
{
    const FileRead file = ReadOperatorFile(path);
    // A file that cannot be read gives its error and no members.
    if (!file.error.isEmpty()) {
        *error = file.error;
        return {};
    }
    const Inventory inventory = ParseInventory(file.bytes);
    for (const InventoryProblem &problem : inventory.problems) {
        // Problems are passed on only when a list was given, with their line number when it is
        // positive.
        if (skipped)
            *skipped << (problem.line > 0 ? tr("%1 eilutė: %2").arg(problem.line).arg(problem.text) : problem.text);
    }
    TSettings settings;
    settings.SetDefaults();
    // The defaults come from the given settings file, or from the default path when none is given.
    settings.Load(configPath.isEmpty() ? TSettings::DefaultPath() : configPath);
    ConverterLinkOptions defaults;
    // Only the low byte of the window's address is used as the default unit.
    defaults.unit = settings.Address & 0xFF;
    defaults.baudRate = settings.SerialBaudRate;
    defaults.parity = settings.SerialLineParity;
    // [TLS] Naudoti=1 secures the inventory's Modbus TCP converters as the window's own link.
    defaults.tls = settings.Tls;
    defaults.tlsFiles = settings.TlsFileNames;
    QList<FleetMember> members;
    for (const InventoryEntry &entry : inventory.entries)
        members << FleetMember{entry.name, LinkOptionsFor(entry, defaults)};
    // With no usable entry, the error says whether the file was empty of converters or every line
    // was refused.
    if (members.isEmpty())
        *error = inventory.problems.isEmpty() ? tr("Faile nėra nė vieno keitiklio") : tr("Nė viena failo eilutė netinka");
    return members;
}
