/*
 * Presents a traffic log: a table model over the log's line sequence numbers, a filter proxy over
 * that model, and the window that shows either one in a TrafficLogView. The log's OnAdded and
 * OnChanged callbacks only schedule work; Sync then turns the log's range [FirstSeq, EndSeq) into
 * row removals at the top, insertions at the end and a dataChanged span, in that order. The window
 * puts the filter between the view and the model only while a filter other than All is chosen, and
 * keeps the picked rows across the swap. The callbacks capture `this`, so the model's and the
 * window's destructors unset them.
 */
#include "app/traffic_log_window.h"

#include "app/control_factory.h"
#include "app/main_window.h"
#include "core/file_access.h"
#include "app/traffic_log_view.h"
#include "widgets/wheel_focus.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QGlyphRun>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextDocument>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Rule lines are coloured by their kind before their outcome is looked at. Accepted, and any
// outcome not listed, fall through to an invalid colour, which data() turns into no foreground at
// all, so the view uses the palette.
QColor OutcomeColour(const TrafficLine &line)
{
    if (line.kind == TrafficLine::Kind::RuleBroken)
        return QColor(0xB4, 0x10, 0x1E);
    if (line.kind == TrafficLine::Kind::RuleKept)
        return QColor(0x1E, 0x6E, 0x2E);
    switch (line.outcome) {
    case ExchangeOutcome::Accepted:
        break;
    case ExchangeOutcome::Exception:
        return QColor(0xA8, 0x55, 0x00);
    case ExchangeOutcome::NoAnswer:
    case ExchangeOutcome::Rejected:
    case ExchangeOutcome::LinkFailed:
        return QColor(0xB4, 0x10, 0x1E);
    case ExchangeOutcome::NotSent:
    case ExchangeOutcome::Ignored:
    case ExchangeOutcome::Held:
        return QColor(0x6A, 0x6A, 0x6A);
    }
    return QColor();
}

// The combo box gets these captions in AllFilters order, and its index is mapped back through
// AllFilters, so both orders must match. A value that is not listed gives an empty caption.
QString FilterText(TrafficFilter filter)
{
    switch (filter) {
    case TrafficFilter::All:
        return QCoreApplication::translate("TrafficLogWindow", "Visos eilutės");
    case TrafficFilter::Problems:
        return QCoreApplication::translate("TrafficLogWindow", "Tik problemos");
    case TrafficFilter::Accepted:
        return QCoreApplication::translate("TrafficLogWindow", "Priimti atsakymai");
    case TrafficFilter::Exceptions:
        return QCoreApplication::translate("TrafficLogWindow", "Išimtys");
    case TrafficFilter::NoAnswer:
        return QCoreApplication::translate("TrafficLogWindow", "Neatsakytos užklausos");
    case TrafficFilter::Rejected:
        return QCoreApplication::translate("TrafficLogWindow", "Atmesti ir praleisti kadrai");
    case TrafficFilter::NotSent:
        return QCoreApplication::translate("TrafficLogWindow", "Neišsiųstos užklausos ir nutrūkęs ryšys");
    case TrafficFilter::Rules:
        return QCoreApplication::translate("TrafficLogWindow", "Stebėjimo taisyklės");
    }
    return QString();
}

// The frame sixteen bytes a line, under its length.
QString FrameTip(const TrafficLine &line)
{
    // The first tip line is the length, for example "20 B". The bytes are split on single spaces
    // and joined again sixteen to a line, so a 20-byte frame gives one line of 16 bytes and one of
    // 4. data() calls this only when the frame is not empty.
    QStringList rows{QStringLiteral("%1 B").arg(line.frameSize)};
    const QStringList bytes = TrafficFrameText(line).split(QLatin1Char(' '));
    for (qsizetype i = 0; i < bytes.size(); i += 16)
        rows << bytes.mid(i, 16).join(QLatin1Char(' '));
    return rows.join(QLatin1Char('\n'));
}

// Hex bytes, digits and Latin words need no text shaping; without it a row is much cheaper to lay out.
QFont Unshaped(QFont font)
{
    // The font is taken by value and returned changed, so the caller's font stays as it was. This
    // is used for the frame column's font and for the view's font.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// The line count: its text changes with every line that comes, and a label lays its text out
// anew whenever it paints. A text of plain characters is drawn from the font's glyphs where the
// label would draw it (one line, its alignment); any other as the label draws it.
class CountLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The label's own painting is used whenever Prepared declines. Otherwise only the glyph run is
    // drawn, in the label's foreground colour.
    void paintEvent(QPaintEvent *event) override
    {
        if (!Prepared()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawGlyphRun(origin_, glyphs_);
    }

    // Every change event (palette, enabled state, direction, style and so on) clears the cached
    // text, so the next paint prepares again. A font change also drops the raw font, so glyphs are
    // looked up in the new font.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange)
            rawFont_ = QRawFont();
        preparedText_.clear();
        QLabel::changeEvent(event);
    }

private:
    // The result is cached by text and contents rectangle. An empty glyph run marks a text that
    // failed before, so it goes to QLabel again without being retried. Every failing path after
    // the reset leaves glyphs_ empty.
    bool Prepared()
    {
        const QString shown = text();
        // These are the cases the glyph path does not imitate: a disabled label, wrapping, rich
        // text (given, or detected under AutoText), a margin, or a positive indent. QLabel paints
        // them itself.
        if (!isEnabled() || shown.isEmpty() || wordWrap() || textFormat() == Qt::RichText
            || (textFormat() == Qt::AutoText && Qt::mightBeRichText(shown)) || margin() != 0 || indent() > 0)
            return false;
        if (shown == preparedText_ && contentsRect() == preparedRect_)
            return !glyphs_.isEmpty();
        preparedText_ = shown;
        preparedRect_ = contentsRect();
        glyphs_ = QGlyphRun();
        // The raw font is looked up once per font and is kept until a FontChange clears it.
        if (!rawFont_.isValid())
            rawFont_ = QRawFont::fromFont(font());
        QList<quint32> indexes;
        QList<qreal> ends;
        if (!TrafficLogView::PlainGlyphs(rawFont_, font().kerning(), shown, &indexes, &ends))
            return false;
        const QRect area = preparedRect_;
        // The width is where the last character ends. The empty case only guards the call, because
        // empty text was turned away above.
        const qreal width = ends.isEmpty() ? 0 : ends.last();
        if (width > area.width())
            return false;   // cut at the label's edge, as the label cuts it
        // As a painter places one line in a rectangle: its top on a whole pixel below the leading,
        // the line's height centred in the rectangle, the baseline an ascent below its top.
        const QFontMetricsF metrics(font());
        // For example, a leading of 0.4 gives top = 1, and a negative leading gives 0. If the
        // rectangle is 20 high and the line is 15, centring adds 2.5 to y.
        const qreal top = std::ceil(std::max<qreal>(0, metrics.leading()));
        const qreal height = top + metrics.ascent() + metrics.descent();
        qreal y = area.top();
        // Leading and trailing alignment become left and right here, according to the layout
        // direction, so a right-to-left label flips.
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        if (align & Qt::AlignBottom)
            y += area.height() - height;
        else if (align & Qt::AlignVCenter)
            y += (area.height() - height) / 2;
        // For example, with a 200-pixel area and 150 pixels of text, right alignment adds 50 and
        // centring adds 25. Left alignment adds nothing.
        qreal x = area.left();
        if (align & Qt::AlignRight)
            x += area.width() - width;
        else if (align & Qt::AlignHCenter)
            x += (area.width() - width) / 2;
        // The origin is the line's top. GlyphRunOf places the baseline one ascent below it.
        origin_ = QPointF(x, y + top);
        glyphs_ = TrafficLogView::GlyphRunOf(rawFont_, indexes, ends, metrics.ascent());
        return true;
    }

    QString preparedText_;
    QRect preparedRect_;
    QRawFont rawFont_;
    QGlyphRun glyphs_;
    QPointF origin_;
};

// The combo box's items are in this order, and the constructor maps an item index through it.
constexpr TrafficFilter AllFilters[] = {TrafficFilter::All,       TrafficFilter::Problems, TrafficFilter::Accepted,
                                        TrafficFilter::Exceptions, TrafficFilter::NoAnswer, TrafficFilter::Rejected,
                                        TrafficFilter::NotSent,    TrafficFilter::Rules};

} // namespace

// ---------------------------------------------------------------------------------------------
// The model

TrafficLogModel::TrafficLogModel(TrafficLog *log, QObject *parent)
    : QAbstractTableModel(parent), log_(log), frameFont_(Unshaped(QFontDatabase::systemFont(QFontDatabase::FixedFont)))
{
    // The timer is single-shot and ScheduleSync does not restart it while it runs. The first line
    // of a burst therefore fixes when the sync happens, and the lines after it do not push it
    // back.
    syncTimer_.setSingleShot(true);
    syncTimer_.setInterval(SyncIntervalMs);
    connect(&syncTimer_, &QTimer::timeout, this, [this] { Sync(); });
    // The model starts empty, so the Sync at the end of the constructor takes in every line
    // already in the log as one insertion.
    shownFirst_ = shownEnd_ = log_->FirstSeq();
    log_->OnAdded = [this] { ScheduleSync(); };
    log_->OnChanged = [this](quint64 seq) {
        // The changed lines are merged into one span. For example, seq 12 and then seq 9 give low
        // 9 and high 12, and every row between them is reported as changed.
        changedLow_ = changed_ ? std::min(changedLow_, seq) : seq;
        changedHigh_ = changed_ ? std::max(changedHigh_, seq) : seq;
        changed_ = true;
        ScheduleSync();
    };
    Sync();
}

TrafficLogModel::~TrafficLogModel()
{
    // The callbacks capture `this`, so they are unset before the model goes.
    log_->OnAdded = nullptr;
    log_->OnChanged = nullptr;
}

// The timer is the fallback. The posted call syncs as soon as the current events are handled,
// unless an exchange is pending. quietCheckQueued_ keeps at most one such call queued. If an
// exchange is pending when the call runs, the timer, which is still active, does the sync later.
void TrafficLogModel::ScheduleSync()
{
    if (!syncTimer_.isActive())
        syncTimer_.start();
    // Looked at once the events at hand are handled: the next request of a chain has gone out by
    // then. A posted call, cheaper than a timer, as this comes with every line; not for a
    // request's own line (its exchange is under way, and its end is told here too).
    if (!quietCheckQueued_ && !log_->ExchangePending()) {
        quietCheckQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                quietCheckQueued_ = false;
                if (!log_->ExchangePending())
                    Sync();
            },
            Qt::QueuedConnection);
    }
}

int TrafficLogModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no rows.
    return parent.isValid() ? 0 : int(shownEnd_ - shownFirst_);
}

int TrafficLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : TcCount_;
}

// Row r stands for the log's line shownFirst_ + r. The log can still return null for it, and every
// caller checks for that.
const TrafficLine *TrafficLogModel::LineAt(int row) const
{
    if (row < 0 || quint64(row) >= shownEnd_ - shownFirst_)
        return nullptr;
    return log_->At(shownFirst_ + quint64(row));
}

QVariant TrafficLogModel::data(const QModelIndex &index, int role) const
{
    const TrafficLine *line = index.isValid() ? LineAt(index.row()) : nullptr;
    if (!line)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return TrafficColumnText(*line, column, false);
    case Qt::ToolTipRole:
        if (column == TcTime)
            return TrafficTimeText(line->msecs, true);
        if (column == TcFrame && !line->frame.isEmpty())
            return FrameTip(*line);
        if (column == TcOutcome)
            return TrafficOutcomeText(*line);
        return QVariant();
    case Qt::ForegroundRole:
        // Only the outcome cell of a line that was not sent is coloured.
        if (column == TcOutcome && line->direction != TrafficLine::Direction::Sent) {
            const QColor colour = OutcomeColour(*line);
            if (colour.isValid())
                return colour;
        }
        return QVariant();
    case Qt::FontRole:
        if (column == TcFrame)
            return frameFont_;
        return QVariant();
    case Qt::TextAlignmentRole:
        // Every column whose number lies between TcSlave and TcCount is right-aligned.
        if (column >= TcSlave && column <= TcCount)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (column == TcDirection)
            return QVariant(Qt::AlignCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TrafficLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header and any section outside the columns go to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= TcCount_)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return TrafficColumnCaptions().at(section);
    if (role != Qt::ToolTipRole)
        return QVariant();
    switch (section) {
    case TcTime:
        return QCoreApplication::translate("TrafficLogWindow", "Kada kadras išsiųstas ar gautas, kada užklausa baigėsi");
    case TcDirection:
        return QCoreApplication::translate("TrafficLogWindow", "→ išsiųstas kadras, ← gautas kadras");
    case TcSlave:
        return QCoreApplication::translate("TrafficLogWindow", "Įrenginio Modbus adresas (RTU – 254)");
    case TcFunction:
        return QCoreApplication::translate("TrafficLogWindow", "Modbus funkcija: 3 – skaityti registrus, 16 – rašyti registrus");
    case TcStart:
        return QCoreApplication::translate("TrafficLogWindow", "Pirmasis registras");
    case TcCount:
        return QCoreApplication::translate("TrafficLogWindow", "Registrų kiekis");
    case TcOutcome:
        return QCoreApplication::translate("TrafficLogWindow", "Kuo užklausa baigėsi: priimta, išimtis, neatsakė, atmesta ir kodėl, neišsiųsta");
    case TcFrame:
        return QCoreApplication::translate("TrafficLogWindow", "Kadras šešioliktainiais baitais: RTU su CRC, TCP su MBAP antrašte");
    default:
        return QVariant();
    }
}

// Removals come before the insertion, so the inserted rows are numbered from the new first line.
// For example, shown [100,150) and log [120,170): 20 rows, 0..19, leave, and rows 30..49 come. If
// the log's first line is 200, past the shown end of 150, all 50 rows leave and both ends move to
// 200.
void TrafficLogModel::Sync()
{
    // A sync done now makes the scheduled one unneeded.
    syncTimer_.stop();
    const quint64 first = log_->FirstSeq();
    const quint64 end = log_->EndSeq();
    if (end < shownEnd_) {
        // The log started again (cleared) behind our back.
        Reset();
        return;
    }
    // Lines the ring has let go of leave from the top.
    if (first > shownFirst_) {
        const quint64 gone = std::min(first, shownEnd_) - shownFirst_;
        if (gone > 0) {
            beginRemoveRows(QModelIndex(), 0, int(gone - 1));
            shownFirst_ += gone;
            endRemoveRows();
        }
        if (shownFirst_ < first)
            shownFirst_ = shownEnd_ = first;   // every row shown had gone
    }
    if (end > shownEnd_) {
        const int from = int(shownEnd_ - shownFirst_);
        beginInsertRows(QModelIndex(), from, from + int(end - shownEnd_) - 1);
        shownEnd_ = end;
        endInsertRows();
    }
    if (changed_) {
        changed_ = false;
        // The span is clipped to the rows still shown. The check that the shown range is not empty
        // comes before shownEnd_ - 1 is used, so an empty model emits nothing.
        const quint64 low = std::max(changedLow_, shownFirst_);
        const quint64 high = std::min(changedHigh_, shownEnd_ - 1);
        if (shownEnd_ > shownFirst_ && low <= high)
            emit dataChanged(index(int(low - shownFirst_), 0), index(int(high - shownFirst_), TcCount_ - 1));
    }
}

// All rows are replaced at once. Pending changes are dropped because the reset redraws every row
// anyway.
void TrafficLogModel::Reset()
{
    syncTimer_.stop();
    beginResetModel();
    shownFirst_ = log_->FirstSeq();
    shownEnd_ = log_->EndSeq();
    changed_ = false;
    endResetModel();
}

// ---------------------------------------------------------------------------------------------
// The filter

void TrafficFilterModel::SetFilter(TrafficFilter filter)
{
    // Choosing the same filter again does not make the proxy test every row anew.
    if (filter == filter_)
        return;
    filter_ = filter;
    invalidateFilter();
}

// All accepts every row without reading its line. The cast takes the source to be a
// TrafficLogModel. While the source is unset, every row is rejected.
bool TrafficFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (filter_ == TrafficFilter::All)
        return true;
    const auto *model = static_cast<const TrafficLogModel *>(sourceModel());
    const TrafficLine *line = model ? model->LineAt(sourceRow) : nullptr;
    return line && TrafficFilterPasses(filter_, *line);
}

// ---------------------------------------------------------------------------------------------
// The window

TTrafficLogWindow::TTrafficLogWindow(TrafficLog *log, QWidget *parent)
    : QWidget(parent, Qt::Window), log_(log), model_(new TrafficLogModel(log, this)),
      filter_(new TrafficFilterModel(this))
{
    setObjectName(QStringLiteral("RysioZurnalas"));
    setWindowTitle(tr("Ryšio žurnalas"));
    // The filter takes in the lines only while one is chosen: showing every line, the view
    // stands on the log's rows themselves.
    filter_->setDynamicSortFilter(true);

    BtPristabdyti = new QPushButton(tr("Pristabdyti"), this);
    BtPristabdyti->setObjectName(QStringLiteral("BtPristabdyti"));
    BtPristabdyti->setCheckable(true);
    BtPristabdyti->setToolTip(tr("Sustabdyti naujų eilučių rodymą; failas, jei jis nurodytas, pildomas toliau"));
    auto *showLabel = new QLabel(tr("Rodyti:"), this);
    CbRodyti = new QComboBox(this);
    TakeWheelOnlyWithFocus(CbRodyti);
    CbRodyti->setObjectName(QStringLiteral("CbRodyti"));
    for (const TrafficFilter filter : AllFilters)
        CbRodyti->addItem(FilterText(filter));
    showLabel->setBuddy(CbRodyti);
    BtKopijuoti = new QPushButton(tr("Kopijuoti"), this);
    BtKopijuoti->setObjectName(QStringLiteral("BtKopijuoti"));
    BtKopijuoti->setToolTip(tr("Kopijuoti pažymėtas eilutes į iškarpinę (Ctrl+C)"));
    BtIssaugoti = new QPushButton(tr("Išsaugoti į failą…"), this);
    BtIssaugoti->setObjectName(QStringLiteral("BtIssaugoti"));
    BtIssaugoti->setToolTip(tr("Įrašyti visas žurnalo eilutes į tekstinį failą, kad ir kas rodoma"));
    BtIsvalyti = new QPushButton(tr("Išvalyti"), this);
    BtIsvalyti->setObjectName(QStringLiteral("BtIsvalyti"));
    BtIsvalyti->setToolTip(tr("Išmesti visas žurnalo eilutes iš lango"));

    TvZurnalas = new TrafficLogView(this);
    TvZurnalas->setObjectName(QStringLiteral("TvZurnalas"));
    TvZurnalas->setFont(Unshaped(TvZurnalas->font()));
    // The row height is set after the unshaped font is in place, and from the window's font
    // metrics.
    TvZurnalas->setModel(model_);
    TvZurnalas->setAlternatingRowColors(true);
    // Every row one line high, set once: the view never measures 10,000 rows.
    TvZurnalas->SetRowHeight(fontMetrics().height() + 6);
    QHeaderView *header = TvZurnalas->horizontalHeader();
    // The frame column is not given a width in the list below. The stretched last section gives it
    // what is left.
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The frame, whose length varies, takes what is left; a longer outcome shows in its tooltip.
    const QFontMetrics text = fontMetrics();
    const QStringList captions = TrafficColumnCaptions();
    // The outcome column is measured on the text of a received exception with code 2.
    TrafficLine refused;
    refused.direction = TrafficLine::Direction::Received;
    refused.outcome = ExchangeOutcome::Exception;
    refused.exceptionCode = 2;
    // The widths are set by position, columns 0 to 6, so their order must follow the column
    // numbers.
    const int widths[] = {text.horizontalAdvance(QStringLiteral("00:00:00.000")) + 14,
                          text.horizontalAdvance(captions[TcDirection]) + 12,
                          text.horizontalAdvance(captions[TcSlave]) + 12,
                          text.horizontalAdvance(captions[TcFunction]) + 12,
                          text.horizontalAdvance(captions[TcStart]) + 12,
                          text.horizontalAdvance(captions[TcCount]) + 12,
                          text.horizontalAdvance(TrafficOutcomeText(refused)) + 14};
    for (int c = 0; c < int(std::size(widths)); ++c)
        TvZurnalas->setColumnWidth(c, widths[c]);

    LbEilutes = new CountLabel(this);
    LbEilutes->setObjectName(QStringLiteral("LbEilutes"));
    // Its counts change with every line: sized for full counts, so that a new count does not lay
    // the window out again (it grows if a count ever needs more).
    const QString full = QString::number(log_->Capacity());
    HoldSizeForTexts(LbEilutes, {tr("Rodoma eilučių: %1 iš %2 (žurnale telpa %3)").arg(full, full, full),
                                 tr("Pristabdyta: praleista eilučių %1. Rodoma %2 iš %3.")
                                     .arg(QStringLiteral("999999"), full, full)});
    LbFailas = new QLabel(this);
    LbFailas->setObjectName(QStringLiteral("LbFailas"));
    // The file path can be selected with the mouse, so it can be copied.
    LbFailas->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LbPranesimas = new QLabel(this);
    LbPranesimas->setObjectName(QStringLiteral("LbPranesimas"));

    auto *tools = new QHBoxLayout;
    tools->addWidget(BtPristabdyti);
    tools->addSpacing(12);
    tools->addWidget(showLabel);
    tools->addWidget(CbRodyti);
    tools->addSpacing(12);
    tools->addWidget(BtKopijuoti);
    tools->addWidget(BtIssaugoti);
    tools->addWidget(BtIsvalyti);
    tools->addStretch(1);
    tools->addWidget(LbPranesimas);
    auto *status = new QHBoxLayout;
    status->addWidget(LbEilutes);
    status->addStretch(1);
    status->addWidget(LbFailas);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(TvZurnalas, 1);
    layout->addLayout(status);

    // Ctrl+C on the lines copies the selected ones.
    auto *copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    // The action is added to the view, so with this context Ctrl+C works only while focus is in
    // the view or one of its children.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    TvZurnalas->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { CopySelected(); });

    // SetPaused sets the checked state only when it differs, so this toggle does not trigger
    // itself again.
    connect(BtPristabdyti, &QPushButton::toggled, this, [this](bool paused) { SetPaused(paused); });
    // An index outside AllFilters, such as -1, changes no filter but still updates the status.
    connect(CbRodyti, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (item >= 0 && item < int(std::size(AllFilters)))
            ShowFilter(AllFilters[item]);
        UpdateStatus();
    });
    connect(BtKopijuoti, &QPushButton::clicked, this, [this] { CopySelected(); });
    connect(BtIssaugoti, &QPushButton::clicked, this, [this] { SaveAll(); });
    connect(BtIsvalyti, &QPushButton::clicked, this, [this] { ClearLog(); });

    // New rows keep the last one in view (the view's own doing) unless the operator has scrolled up to read.
    // The count of every line changes with the log's rows; the count shown, with the filter's.
    for (QAbstractItemModel *rows : {static_cast<QAbstractItemModel *>(model_), static_cast<QAbstractItemModel *>(filter_)}) {
        connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { UpdateStatus(); });
        connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateStatus(); });
        connect(rows, &QAbstractItemModel::modelReset, this, [this] { UpdateStatus(); });
    }
    // What a pause passes over is counted without a row changing: told a few times a second at
    // most, and not at all while nothing is passed over.
    statusTimer_.setSingleShot(true);
    statusTimer_.setInterval(250);
    connect(&statusTimer_, &QTimer::timeout, this, [this] { UpdateStatus(); });
    // Passed-over lines start a 250 ms single-shot timer only when none is running, so the status
    // is updated at most about four times a second.
    log_->OnMissed = [this] {
        if (!statusTimer_.isActive())
            statusTimer_.start();
    };

    resize(1000, 560);
    UpdateStatus();
}

TTrafficLogWindow::~TTrafficLogWindow()
{
    // The callback captures `this`, so it is unset before the window goes.
    log_->OnMissed = nullptr;
}

void TTrafficLogWindow::UpdateStatus()
{
    if (log_->Paused()) {
        LbEilutes->setText(tr("Pristabdyta: praleista eilučių %1. Rodoma %2 iš %3.")
                               .arg(log_->Missed())
                               .arg(TvZurnalas->model()->rowCount())
                               .arg(log_->Size()));
    } else {
        LbEilutes->setText(tr("Rodoma eilučių: %1 iš %2 (žurnale telpa %3)")
                               .arg(TvZurnalas->model()->rowCount())
                               .arg(log_->Size())
                               .arg(log_->Capacity()));
    }
    // Measured only when a count is longer than any measured before (the label measures its text
    // anew after every change).
    if (LbEilutes->text().size() > measuredStatusLength_) {
        measuredStatusLength_ = LbEilutes->text().size();
        if (LbEilutes->sizeHint().width() > LbEilutes->width())
            LbEilutes->setFixedWidth(LbEilutes->sizeHint().width());
    }
    // With no file open, the file label is emptied.
    LbFailas->setText(log_->FileOpen()
                          ? tr("Rašoma ir į failą %1").arg(QDir::toNativeSeparators(log_->FilePath()))
                          : QString());
}

void TTrafficLogWindow::SetPaused(bool paused)
{
    // The model is brought up to the log first, so lines that came before the change do not wait
    // for the pending sync timer.
    model_->Sync();
    log_->SetPaused(paused);
    BtPristabdyti->setText(paused ? tr("Tęsti") : tr("Pristabdyti"));
    if (BtPristabdyti->isChecked() != paused)
        BtPristabdyti->setChecked(paused);
    // When the log resumes, a pending update for passed-over lines is dropped. UpdateStatus below
    // shows the resumed text.
    if (!paused)
        statusTimer_.stop();
    UpdateStatus();
}

QString TTrafficLogWindow::SelectedText() const
{
    QList<int> rows;
    // selectedRows gives one index for each fully picked row. The rows are sorted so the clipboard
    // follows the view's order, and they are mapped to the log's rows before their lines are read.
    for (const QModelIndex &index : TvZurnalas->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (const int row : rows) {
        if (const TrafficLine *line = model_->LineAt(SourceRow(row)))
            lines << TrafficLineText(*line);
    }
    // Each line ends in a newline, and nothing picked gives an empty string, which CopySelected
    // reports to the operator.
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

int TTrafficLogWindow::SourceRow(int row) const
{
    // The row is unchanged when the view shows the model itself, and -1 (no row) passes through as
    // it is.
    if (row < 0 || TvZurnalas->model() != filter_)
        return row;
    return filter_->mapToSource(filter_->index(row, 0)).row();
}

void TTrafficLogWindow::ShowFilter(TrafficFilter filter)
{
    // If the view already shows the right model, only the filter changes. With All chosen while
    // the view is on the model, that is just the detached filter's setting.
    QAbstractItemModel *shown = filter == TrafficFilter::All ? static_cast<QAbstractItemModel *>(model_) : filter_;
    if (shown == TvZurnalas->model()) {
        filter_->SetFilter(filter);   // the selection stays on the lines still shown
        return;
    }
    // From every line to a filter or back: the lines picked, and the one keys move from, stay
    // picked where they are still shown.
    QList<int> picked;
    // The picked rows are taken as the log's rows while the view still shows the old model,
    // because SourceRow maps through whichever model it shows.
    for (const QModelIndex &index : TvZurnalas->selectionModel()->selectedRows())
        picked << SourceRow(index.row());
    std::sort(picked.begin(), picked.end());
    const int current = SourceRow(TvZurnalas->CurrentRow());
    // The view leaves the rows it shows before the filter changes them (it goes on following the
    // end, or stays where it was, as it did on them).
    if (filter == TrafficFilter::All) {
        TvZurnalas->ShowRowsOf(shown);
        filter_->setSourceModel(nullptr);
        filter_->SetFilter(filter);
    } else {
        filter_->SetFilter(filter);
        filter_->setSourceModel(model_);
        TvZurnalas->ShowRowsOf(shown);
    }
    const auto shownRow = [&](int source) {
        if (source < 0 || shown == model_)
            return source;
        return filter_->mapFromSource(model_->index(source, 0)).row();
    };
    QItemSelection selection;
    int runFirst = -1;
    // runLast starts at -2, so row 0 never counts as continuing a run.
    int runLast = -2;
    const auto endRun = [&] {
        if (runFirst >= 0)
            selection.select(shown->index(runFirst, 0), shown->index(runLast, TcCount_ - 1));
    };
    // Adjacent rows are merged into ranges. For example, rows 3, 4, 5 and 9 give the ranges 3–5
    // and 9–9. Rows the new model does not show map to -1 and are skipped.
    for (const int source : std::as_const(picked)) {
        const int row = shownRow(source);
        if (row < 0)
            continue;
        if (row != runLast + 1) {
            endRun();
            runFirst = row;
        }
        runLast = row;
    }
    endRun();
    if (!selection.isEmpty())
        TvZurnalas->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The current row is set only if it is still shown. SetCurrentRow leaves the selection as it
    // is.
    if (const int row = shownRow(current); row >= 0)
        TvZurnalas->SetCurrentRow(row);
}

void TTrafficLogWindow::CopySelected()
{
    const QString text = SelectedText();
    if (text.isEmpty()) {
        LbPranesimas->setText(tr("Pažymėkite eilutes, kurias norite kopijuoti."));
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    // The lines are counted by the newlines that SelectedText puts after each line.
    LbPranesimas->setText(tr("Nukopijuota eilučių: %1").arg(text.count(QLatin1Char('\n'))));
}

void TTrafficLogWindow::SaveAll()
{
    // Without the file-name callback, nothing happens. An empty path means the operator cancelled.
    if (!AskFileName)
        return;
    FileQuestion question;
    question.save = true;
    question.caption = tr("Išsaugoti ryšio žurnalą");
    question.filter = tr("Tekstiniai failai (*.txt *.log)");
    question.suggestedName = tr("rysio-zurnalas-%1.txt")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmm")));
    question.suffix = QStringLiteral("txt");
    const QString path = AskFileName(question);
    if (path.isEmpty())
        return;
    // Taken in one go: nothing arrives while the text is built.
    QByteArray bytes;
    int lines = 0;
    // Every line the log holds is written, whatever filter or pause the view shows. Only lines the
    // log returns are written and counted.
    for (quint64 seq = log_->FirstSeq(); seq < log_->EndSeq(); ++seq) {
        if (const TrafficLine *line = log_->At(seq)) {
            bytes += TrafficLineText(*line).toUtf8();
            bytes += '\n';
            ++lines;
        }
    }
    // An empty reason means the file was written.
    const QString why = WriteOperatorFile(path, bytes);
    if (!why.isEmpty()) {
        LbPranesimas->clear();
        if (ShowError)
            ShowError(tr("Nepavyko išsaugoti ryšio žurnalo į failą %1").arg(QDir::toNativeSeparators(path)),
                      why);
        return;
    }
    LbPranesimas->setText(tr("Išsaugota eilučių: %1 (%2)").arg(lines).arg(QFileInfo(path).fileName()));
}

void TTrafficLogWindow::ClearLog()
{
    log_->Clear();
    // The model is reset at once after the clear, so the view does not wait for Sync to notice
    // that the log's end went back.
    model_->Reset();
    LbPranesimas->clear();
    UpdateStatus();
}

void TTrafficLogWindow::changeEvent(QEvent *event)
{
    // While the window is not active, the model syncs at the slower interval.
    if (event->type() == QEvent::ActivationChange)
        model_->SetSyncInterval(isActiveWindow() ? TrafficLogModel::SyncIntervalMs : TrafficLogModel::InactiveSyncIntervalMs);
    QWidget::changeEvent(event);
}

void TTrafficLogWindow::closeEvent(QCloseEvent *event)
{
    // Closing is always accepted, and the owner is told through OnClosed if it set one.
    event->accept();
    if (OnClosed)
        OnClosed();
}
