#include "app/traffic_log_view.h"

#include "widgets/quiet_scroll_bar.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The raster engine spreads a fill of 96 pixel rows or more over its threads, whose wake-ups cost
// more than the fill: empty space is filled in lower bands.
constexpr int kBandDeviceRows = 90;

// The column captions. A header measures every caption again whenever it is asked for its size:
// they change only with the captions (the language), the font or the style.
class CaptionHeader : public QHeaderView {
public:
    explicit CaptionHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
    }

    QSize sizeHint() const override
    {
        if (!hint_.isValid())
            hint_ = QHeaderView::sizeHint();
        return hint_;
    }

    void setModel(QAbstractItemModel *model) override
    {
        hint_ = QSize();
        QHeaderView::setModel(model);
        if (model)
            connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { hint_ = QSize(); });
    }

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LanguageChange:
        case QEvent::Polish:
            hint_ = QSize();
            break;
        default:
            break;
        }
        return QHeaderView::event(event);
    }

private:
    mutable QSize hint_;
};

// Text a cell shows on one line: control characters (a note may carry a line break) as spaces.
QString OneLine(QString text)
{
    if (text.size() > TrafficLogView::MaxCellChars)
        text.truncate(TrafficLogView::MaxCellChars);
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace

TrafficLogView::TrafficLogView(QWidget *parent) : QAbstractScrollArea(parent)
{
    header_ = new CaptionHeader(this);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setStretchLastSection(true);
    TQuietScrollBar::InstallOn(this);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    // Every pixel of a paint is drawn here, in row-high fills.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(false);
    fonts_ << font();
    presentTimer_.setSingleShot(true);
    connect(&presentTimer_, &QTimer::timeout, this, [this] { PresentNow(); });
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        DropLayouts();
        UpdateGeometries();
        drawnWhole_ = true;
        PresentNow();
    });
    connect(header_, &QHeaderView::geometriesChanged, this, [this] { UpdateGeometries(); });
}

TrafficLogView::~TrafficLogView() = default;

void TrafficLogView::setModel(QAbstractItemModel *model)
{
    SetRows(model, false);
}

void TrafficLogView::SetRows(QAbstractItemModel *model, bool sameColumns)
{
    // Another model for the same rows (filtered or not) keeps following the end only if it did.
    const bool followed = !sameColumns || !model_ || FollowsEnd();
    anchor_ = QPersistentModelIndex();
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    delete selection_;
    selection_ = nullptr;
    model_ = model;
    // The header stays on its model for the same columns, with its widths (given another model,
    // a header lays its sections out anew).
    if (!sameColumns || !header_->model() || !model || header_->model()->columnCount() != model->columnCount())
        header_->setModel(model);
    DropLayouts();
    removedAtTop_ = 0;
    if (model_) {
        selection_ = new QItemSelectionModel(model_, this);
        connect(selection_, &QItemSelectionModel::selectionChanged, this, &TrafficLogView::SelectionChanged);
        connect(selection_, &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &now, const QModelIndex &before) {
                    if (!hasFocus())
                        return;
                    if (before.isValid())
                        MarkRows(before.row(), 1);
                    if (now.isValid())
                        MarkRows(now.row(), 1);
                    PresentNow();
                });
        connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &parent, int first, int) {
                    if (!parent.isValid())
                        RowsAboutToBeInserted(first);
                });
        connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
            if (!parent.isValid())
                RowsInserted(first, last);
        });
        connect(model_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent, int first, int last) {
            if (!parent.isValid())
                RowsRemoved(first, last);
        });
        connect(model_, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid())
                        return;
                    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                        laidOut_.remove(Ordinal(row));
                    MarkRows(topLeft.row(), bottomRight.row() - topLeft.row() + 1);
                    Present();
                });
        connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { followedBefore_ = FollowsEnd(); });
        connect(model_, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { followedBefore_ = FollowsEnd(); });
        connect(model_, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { followedBefore_ = FollowsEnd(); });
        connect(model_, &QAbstractItemModel::modelReset, this, &TrafficLogView::Relayout);
        connect(model_, &QAbstractItemModel::layoutChanged, this, &TrafficLogView::Relayout);
        connect(model_, &QAbstractItemModel::rowsMoved, this, &TrafficLogView::Relayout);
    }
    followedBefore_ = followed;
    Relayout();
}

void TrafficLogView::SetRowHeight(int pixels)
{
    rowHeight_ = std::max(1, pixels);
    followedBefore_ = FollowsEnd();
    DropLayouts();
    Relayout();
}

int TrafficLogView::columnWidth(int column) const
{
    return header_->sectionSize(column);
}

void TrafficLogView::setColumnWidth(int column, int width)
{
    header_->resizeSection(column, width);
}

void TrafficLogView::setAlternatingRowColors(bool on)
{
    alternate_ = on;
    drawnWhole_ = true;
    Present();
}

int TrafficLogView::RowCount() const
{
    return model_ ? model_->rowCount() : 0;
}

int TrafficLogView::ColumnCount() const
{
    return model_ ? model_->columnCount() : 0;
}

int TrafficLogView::ContentHeight() const
{
    return RowCount() * rowHeight_;
}

int TrafficLogView::RowAt(int y) const
{
    const int content = y + drawnAt_;
    if (content < 0)
        return -1;
    const int row = content / rowHeight_;
    return row < RowCount() ? row : -1;
}

QRect TrafficLogView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model_)
        return QRect();
    return QRect(header_->sectionViewportPosition(index.column()), index.row() * rowHeight_ - drawnAt_,
                 header_->sectionSize(index.column()), rowHeight_);
}

bool TrafficLogView::FollowsEnd() const
{
    return ContentHeight() <= verticalScrollBar()->value() + viewport()->height();
}

int TrafficLogView::CurrentRow() const
{
    return selection_ && selection_->currentIndex().isValid() ? selection_->currentIndex().row() : -1;
}

void TrafficLogView::SetCurrentRow(int row)
{
    if (!selection_ || row < 0 || row >= RowCount())
        return;
    anchor_ = model_->index(row, 0);
    selection_->setCurrentIndex(anchor_, QItemSelectionModel::NoUpdate);
}

void TrafficLogView::SelectRows(int from, int to)
{
    if (!selection_ || RowCount() == 0 || ColumnCount() == 0)
        return;
    from = std::clamp(from, 0, RowCount() - 1);
    to = std::clamp(to, 0, RowCount() - 1);
    if (from > to)
        std::swap(from, to);
    selection_->select(QItemSelection(model_->index(from, 0), model_->index(to, ColumnCount() - 1)),
                       QItemSelectionModel::ClearAndSelect);
}

void TrafficLogView::ScrollToRow(int row, bool atBottom)
{
    if (row < 0 || row >= RowCount())
        return;
    const int top = row * rowHeight_;
    const int value = verticalScrollBar()->value();
    const int height = viewport()->height();
    int wanted = value;
    if (atBottom)
        wanted = top + rowHeight_ - height;
    else if (top < value)
        wanted = top;
    else if (top + rowHeight_ > value + height)
        wanted = top + rowHeight_ - height;
    wanted = std::max(0, wanted);
    if (wanted == value)
        return;
    SetVertical(wanted);
    PresentNow();
}

void TrafficLogView::scrollToBottom()
{
    SetVertical(std::max(0, ContentHeight() - viewport()->height()));
    PresentNow();
}

// ---------------------------------------------------------------------------------------------
// Following the rows

void TrafficLogView::SetVertical(int value)
{
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    value = std::max(0, value);
    moving_ = true;
    bar->setPageStep(height);
    bar->setSingleStep(rowHeight_);
    // The room below the last row that following the end leaves stays until the view moves.
    bar->setRange(0, std::max({0, ContentHeight() - height, value}));
    bar->setValue(value);
    moving_ = false;
}

void TrafficLogView::MarkRows(int first, int count)
{
    if (count <= 0)
        return;
    dirty_ += QRect(0, first * rowHeight_, 1, count * rowHeight_);
}

void TrafficLogView::Present()
{
    if (!isVisible()) {
        // Painted whole when shown.
        drawnWhole_ = true;
        dirty_ = QRegion();
        drawnAt_ = verticalScrollBar()->value();
        drawnAtX_ = horizontalScrollBar()->value();
        presentTimer_.stop();
        return;
    }
    if (presentTimer_.isActive())
        return;
    // Another window active: at most one paint every InactivePaintMs (the first of a burst at
    // once, with the window's other changes of the moment).
    const qint64 since = lastPresent_.isValid() ? lastPresent_.elapsed() : InactivePaintMs;
    if (isActiveWindow() || since >= InactivePaintMs)
        PresentNow();
    else
        presentTimer_.start(int(InactivePaintMs - since));
}

void TrafficLogView::PresentNow()
{
    presentTimer_.stop();
    lastPresent_.start();
    QWidget *port = viewport();
    const int value = verticalScrollBar()->value();
    const int x = horizontalScrollBar()->value();
    const int dy = drawnAt_ - value;
    if (drawnWhole_ || x != drawnAtX_ || std::abs(dy) >= port->height()) {
        port->update();
    } else {
        if (dy != 0)
            port->scroll(0, dy);
        QRegion area;
        for (const QRect &rect : dirty_)
            area += QRect(0, rect.top() - value, port->width(), rect.height());
        area &= port->rect();
        if (!area.isEmpty())
            port->update(area);
    }
    drawnAt_ = value;
    drawnAtX_ = x;
    drawnWhole_ = false;
    dirty_ = QRegion();
}

void TrafficLogView::RowsAboutToBeInserted(int)
{
    followedBefore_ = FollowsEnd();
}

void TrafficLogView::RowsInserted(int first, int last)
{
    DropLayoutsFrom(first);
    // The new rows and any below them, moved down.
    MarkRows(first, RowCount() - first);
    const int value = verticalScrollBar()->value();
    const int height = viewport()->height();
    const int total = ContentHeight();
    if (followedBefore_ && total - value > height) {
        // Past the bottom: the rows move up by half a page at once, so that the next rows are
        // painted in the room left below, without moving anything.
        const int jump = std::max(rowHeight_, height / 2 / rowHeight_ * rowHeight_);
        SetVertical(total - height + jump);
    } else {
        SetVertical(value);
    }
    Q_UNUSED(last);
    Present();
}

void TrafficLogView::RowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    const int value = verticalScrollBar()->value();
    if (first == 0) {
        // Every row moves up: the view moves with them, and the pixels drawn stay where they are.
        removedAtTop_ += quint64(count);
        const int gone = count * rowHeight_;
        drawnAt_ -= gone;
        dirty_.translate(0, -gone);
        SetVertical(value - gone);
    } else {
        DropLayoutsFrom(first);
        MarkRows(first, RowCount() + count - first);
        SetVertical(std::min(value, std::max(0, ContentHeight() - viewport()->height())));
    }
    Present();
}

void TrafficLogView::Relayout()
{
    removedAtTop_ = 0;
    DropLayouts();
    const int last = std::max(0, ContentHeight() - viewport()->height());
    SetVertical(followedBefore_ ? last : std::min(verticalScrollBar()->value(), last));
    drawnWhole_ = true;
    Present();
}

void TrafficLogView::SelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    for (const QItemSelection *ranges : {&selected, &deselected}) {
        for (const QItemSelectionRange &range : *ranges)
            MarkRows(range.top(), range.bottom() - range.top() + 1);
    }
    PresentNow();
}

void TrafficLogView::UpdateGeometries()
{
    const int height = header_->isHidden() ? 0 : header_->sizeHint().height();
    setViewportMargins(0, height, 0, 0);
    const QRect port = viewport()->geometry();
    header_->setGeometry(port.left(), port.top() - height, port.width(), height);
    QScrollBar *bar = horizontalScrollBar();
    bar->setPageStep(port.width());
    bar->setSingleStep(20);
    bar->setRange(0, std::max(0, header_->length() - port.width()));
    header_->setOffset(bar->value());
}

// ---------------------------------------------------------------------------------------------
// Painting

void TrafficLogView::DropLayouts()
{
    laidOut_.clear();
    fonts_ = {font()};
    rawFonts_.clear();
}

bool TrafficLogView::PlainGlyphs(const QRawFont &font, bool kerning, const QString &text, QList<quint32> *indexes,
                                 QList<qreal> *ends)
{
    if (!font.isValid())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Scripts that neither join nor run right to left, dashes, the ellipsis and arrows;
        // nothing that combines or only steers the text.
        if (!((u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u < 0x0590) || (u >= 0x2010 && u <= 0x2027)
              || (u >= 0x2190 && u <= 0x21ff)))
            return false;
        const QChar::Category kind = c.category();
        if (kind == QChar::Mark_NonSpacing || kind == QChar::Mark_SpacingCombining || kind == QChar::Mark_Enclosing
            || kind == QChar::Other_Format)
            return false;
    }
    *indexes = font.glyphIndexesForString(text);
    // A character the font lacks comes from another font: laid out.
    if (indexes->size() != text.size() || indexes->contains(0u))
        return false;
    const QList<QPointF> advances =
        font.advancesForGlyphIndexes(*indexes, kerning ? QRawFont::KernedAdvances : QRawFont::SeparateAdvances);
    ends->clear();
    ends->reserve(advances.size());
    qreal x = 0;
    for (const QPointF &advance : advances)
        ends->append(x += advance.x());
    return true;
}

QGlyphRun TrafficLogView::GlyphRunOf(const QRawFont &font, const QList<quint32> &indexes, const QList<qreal> &ends,
                                     qreal ascent)
{
    QList<QPointF> positions;
    positions.reserve(indexes.size());
    for (qsizetype k = 0; k < indexes.size(); ++k)
        positions << QPointF(k == 0 ? 0 : ends.at(k - 1), ascent);
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    return run;
}

bool TrafficLogView::PlainGlyphs(int font, const QString &text, QList<quint32> *indexes, QList<qreal> *ends)
{
    if (font < 0 || font >= fonts_.size())
        return false;
    while (rawFonts_.size() <= font)
        rawFonts_ << QRawFont();
    QRawFont &raw = rawFonts_[font];
    if (!raw.isValid())
        raw = QRawFont::fromFont(fonts_.at(font));
    return PlainGlyphs(raw, fonts_.at(font).kerning(), text, indexes, ends);
}

std::optional<QString> TrafficLogView::ElidedPlain(int font, const QString &text, const QList<qreal> &ends, int width) const
{
    // Cut where a text layout cuts it: the characters whose advances stay below the width less
    // the ellipsis (the font's own, else the text is laid out), then the ellipsis.
    if (text.size() <= 1)
        return text;
    const QRawFont &raw = rawFonts_.at(font);
    const QList<quint32> ellipsis = raw.glyphIndexesForString(QString(QChar(0x2026)));
    if (ellipsis.size() != 1 || ellipsis.first() == 0)
        return std::nullopt;
    const qreal available = width - raw.advancesForGlyphIndexes(ellipsis).value(0).x();
    if (available < 0)
        return QString();
    qsizetype kept = 0;
    while (kept + 1 < text.size() && ends.at(kept) < available)
        ++kept;
    return text.left(kept) + QChar(0x2026);
}

void TrafficLogView::DropLayoutsFrom(int row)
{
    const quint64 from = Ordinal(row);
    for (auto it = laidOut_.begin(); it != laidOut_.end();) {
        if (it.key() >= from)
            it = laidOut_.erase(it);
        else
            ++it;
    }
}

void TrafficLogView::PruneLayouts(int firstRow, int lastRow)
{
    const int page = std::max(1, viewport()->height() / rowHeight_);
    if (laidOut_.size() <= 3 * page + 16)
        return;
    const quint64 low = Ordinal(std::max(0, firstRow - page));
    const quint64 high = Ordinal(lastRow + page);
    for (auto it = laidOut_.begin(); it != laidOut_.end();) {
        if (it.key() < low || it.key() > high)
            it = laidOut_.erase(it);
        else
            ++it;
    }
}

QStyleOptionViewItem TrafficLogView::BaseOption() const
{
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.state &= ~QStyle::State_MouseOver;
    option.state &= ~QStyle::State_HasFocus;
    if (isActiveWindow())
        option.state |= QStyle::State_Active;
    else
        option.state &= ~QStyle::State_Active;
    option.font = font();
    option.fontMetrics = fontMetrics();
    option.showDecorationSelected = style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.widget = this;
    option.palette.setCurrentColorGroup(isEnabled() ? QPalette::Normal : QPalette::Disabled);
    return option;
}

const TrafficLogView::RowLayout &TrafficLogView::LayoutOf(int row)
{
    const quint64 key = Ordinal(row);
    const auto found = laidOut_.constFind(key);
    if (found != laidOut_.cend())
        return *found;
    RowLayout layout;
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const Qt::LayoutDirection direction = layoutDirection();
    for (int column = 0; column < ColumnCount(); ++column) {
        const QModelIndex index = model_->index(row, column);
        Cell cell;
        QFont cellFont = font();
        const QVariant fontValue = index.data(Qt::FontRole);
        if (fontValue.isValid())
            cellFont = qvariant_cast<QFont>(fontValue).resolve(cellFont);
        cell.font = int(fonts_.indexOf(cellFont));
        if (cell.font < 0) {
            cell.font = int(fonts_.size());
            fonts_ << cellFont;
        }
        const QVariant colour = index.data(Qt::ForegroundRole);
        if (colour.typeId() == QMetaType::QColor)
            cell.colour = qvariant_cast<QColor>(colour);
        else if (colour.canConvert<QBrush>())
            cell.colour = qvariant_cast<QBrush>(colour).color();
        const QVariant alignValue = index.data(Qt::TextAlignmentRole);
        const Qt::Alignment align = QStyle::visualAlignment(
            direction, alignValue.isValid() ? Qt::Alignment(alignValue.toInt()) : Qt::AlignLeft | Qt::AlignVCenter);
        const QString text = OneLine(index.data(Qt::DisplayRole).toString());
        if (text.isEmpty()) {
            layout.cells.append(cell);
            continue;
        }
        // Placed as an item view's delegate places its one line: elided to the cell less its
        // margins, centred on the line's whole-pixel height, the baseline an ascent below its top.
        // A text of plain characters is placed glyph by glyph; any other is laid out once, and
        // once more only when it has to be cut.
        const QRect textRect(margin, 0, header_->sectionSize(column) - 1 - 2 * margin, rowHeight_ - 1);
        qreal width = -1;
        QList<quint32> indexes;
        QList<qreal> ends;
        if (PlainGlyphs(cell.font, text, &indexes, &ends)) {
            width = ends.isEmpty() ? 0 : ends.last();
            cell.shown = text;
            if (width > textRect.width()) {
                const std::optional<QString> cut = ElidedPlain(cell.font, text, ends, textRect.width());
                if (cut && PlainGlyphs(cell.font, *cut, &indexes, &ends)) {
                    width = ends.isEmpty() ? 0 : ends.last();
                    cell.shown = *cut;
                } else {
                    width = -1;
                }
            }
        }
        if (width >= 0) {
            const QRawFont &raw = rawFonts_.at(cell.font);
            cell.glyphs = GlyphRunOf(raw, indexes, ends, raw.ascent());
        } else {
            cell.text.setTextFormat(Qt::PlainText);
            cell.text.setText(text);
            cell.text.prepare(QTransform(), cellFont);
            width = cell.text.size().width();
            if (width > textRect.width()) {
                cell.text.setText(
                    QFontMetrics(cellFont).elidedText(text, Qt::ElideRight, std::max(0, textRect.width())));
                cell.text.prepare(QTransform(), cellFont);
                width = cell.text.size().width();
            }
            cell.shown = cell.text.text();
        }
        const QFontMetricsF metrics(cellFont);
        const qreal lineHeight = std::ceil(metrics.ascent() + metrics.descent());
        qreal x = textRect.left();
        if (align & Qt::AlignRight)
            x += textRect.width() - width;
        else if (align & Qt::AlignHCenter)
            x += (textRect.width() - width) / 2;
        qreal y = textRect.top();
        if (align & Qt::AlignBottom)
            y += textRect.height() - lineHeight;
        else if (!(align & Qt::AlignTop))
            y += std::floor((textRect.height() - lineHeight) / 2);
        cell.at = QPointF(x, y);
        layout.cells.append(cell);
    }
    return *laidOut_.insert(key, layout);
}

QString TrafficLogView::LaidOutText(int row, int column)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return QString();
    return LayoutOf(row).cells.value(column).shown;
}

bool TrafficLogView::DrawnAsGlyphs(int row, int column)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return false;
    return !LayoutOf(row).cells.value(column).glyphs.isEmpty();
}

void TrafficLogView::PaintRow(QPainter &painter, int row, int y, const QRect &area,
                              const QStyleOptionViewItem &base, const QColor &grid)
{
    const RowLayout &layout = LayoutOf(row);
    QStyle *style = this->style();
    const QModelIndex first = model_->index(row, 0);
    const bool selected = selection_ && selection_->isSelected(first);
    const bool current = hasFocus() && selection_ && selection_->currentIndex().row() == row;
    QStyleOptionViewItem option = base;
    if (selected)
        option.state |= QStyle::State_Selected;
    if (alternate_ && (Ordinal(row) & 1))
        option.features |= QStyleOptionViewItem::Alternate;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active)  ? QPalette::Normal
                                                                                : QPalette::Inactive;
    painter.fillRect(QRect(area.left(), y, area.width(), rowHeight_), viewport()->palette().brush(QPalette::Base));
    int lastFont = -1;
    for (int column = 0; column < layout.cells.size(); ++column) {
        if (header_->isSectionHidden(column))
            continue;
        const int x = header_->sectionViewportPosition(column);
        const int width = header_->sectionSize(column);
        if (width <= 0 || x > area.right() || x + width <= area.left())
            continue;
        option.rect = QRect(x, y, width - 1, rowHeight_ - 1);
        style->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &painter, this);
        const Cell &cell = layout.cells.at(column);
        if (cell.shown.isEmpty())
            continue;
        if (cell.font != lastFont) {
            painter.setFont(fonts_.value(cell.font, font()));
            lastFont = cell.font;
        }
        painter.setPen(selected            ? option.palette.color(group, QPalette::HighlightedText)
                       : cell.colour.isValid() ? cell.colour
                                               : option.palette.color(group, QPalette::Text));
        if (cell.glyphs.isEmpty())
            painter.drawStaticText(option.rect.topLeft() + cell.at, cell.text);
        else
            painter.drawGlyphRun(option.rect.topLeft() + cell.at, cell.glyphs);
    }
    // The grid as a table draws it: a line under the row and one right of each cell (filled as
    // one-pixel rectangles, the same pixels as lines, without stroking them).
    painter.fillRect(QRect(area.left(), y + rowHeight_ - 1, area.width(), 1), grid);
    for (int column = 0; column < layout.cells.size(); ++column) {
        if (header_->isSectionHidden(column))
            continue;
        const int x = header_->sectionViewportPosition(column) + header_->sectionSize(column) - 1;
        if (x >= area.left() && x <= area.right())
            painter.fillRect(QRect(x, y, 1, rowHeight_), grid);
    }
    if (current) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = QRect(-horizontalScrollBar()->value(), y, header_->length() - 1, rowHeight_ - 1);
        // As an item view's: a style may draw it only once the keyboard has moved the focus.
        if (window()->testAttribute(Qt::WA_KeyboardFocusChange))
            focus.state |= QStyle::State_KeyboardFocusChange;
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void TrafficLogView::paintEvent(QPaintEvent *event)
{
    QWidget *port = viewport();
    QPainter painter(port);
    const QRect area = event->rect();
    const int rows = RowCount();
    const int firstRow = std::max(0, (area.top() + drawnAt_) / rowHeight_);
    const int lastRow = std::min(rows - 1, (area.bottom() + drawnAt_) / rowHeight_);
    const QStyleOptionViewItem base = BaseOption();
    const QColor grid = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &base, this)));
    const QBrush background = port->palette().brush(QPalette::Base);
    const int band = std::max(8, int(kBandDeviceRows / std::max(1.0, devicePixelRatioF())));
    const auto fillEmpty = [&](int top, int bottom) {
        for (int y = top; y <= bottom; y += band)
            painter.fillRect(QRect(area.left(), y, area.width(), std::min(band, bottom + 1 - y)), background);
    };
    if (firstRow > lastRow) {
        fillEmpty(area.top(), area.bottom());
    } else {
        const int top = firstRow * rowHeight_ - drawnAt_;
        if (top > area.top())
            fillEmpty(area.top(), top - 1);
        for (int row = firstRow; row <= lastRow; ++row)
            PaintRow(painter, row, row * rowHeight_ - drawnAt_, area, base, grid);
        const int bottom = (lastRow + 1) * rowHeight_ - drawnAt_;
        if (bottom <= area.bottom())
            fillEmpty(bottom, area.bottom());
    }
    const int shownFirst = std::max(0, drawnAt_ / rowHeight_);
    PruneLayouts(shownFirst, shownFirst + port->height() / rowHeight_ + 1);
}

// ---------------------------------------------------------------------------------------------
// Events

void TrafficLogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const bool followed = FollowsEnd() || verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    UpdateGeometries();
    const int last = std::max(0, ContentHeight() - viewport()->height());
    SetVertical(followed ? last : std::min(verticalScrollBar()->value(), last));
    drawnWhole_ = true;
    PresentNow();
}

void TrafficLogView::scrollContentsBy(int dx, int)
{
    if (dx)
        header_->setOffset(horizontalScrollBar()->value());
    if (!moving_)
        PresentNow();
}

bool TrafficLogView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && model_) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = RowAt(help->pos().y());
        const int column = header_->logicalIndexAt(help->pos().x());
        QString tip = row >= 0 && column >= 0 ? model_->index(row, column).data(Qt::ToolTipRole).toString()
                                              : QString();
        // A tooltip lays its whole text out: a note of any length is cut.
        if (tip.size() > MaxTipChars)
            tip = tip.left(MaxTipChars) + QChar(0x2026);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(model_->index(row, column)));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool TrafficLogView::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Polish)
        UpdateGeometries();
    // What came while the window was not the active one, at once when it is again.
    if (event->type() == QEvent::WindowActivate && presentTimer_.isActive())
        PresentNow();
    return QAbstractScrollArea::event(event);
}

void TrafficLogView::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        DropLayouts();
        UpdateGeometries();
        drawnWhole_ = true;
        Present();
        break;
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
        drawnWhole_ = true;
        Present();
        break;
    default:
        break;
    }
    QAbstractScrollArea::changeEvent(event);
}

void TrafficLogView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    UpdateGeometries();
    drawnWhole_ = true;
    PresentNow();
}

void TrafficLogView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (const int row = CurrentRow(); row >= 0) {
        MarkRows(row, 1);
        PresentNow();
    }
}

void TrafficLogView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (const int row = CurrentRow(); row >= 0) {
        MarkRows(row, 1);
        PresentNow();
    }
}

void TrafficLogView::mousePressEvent(QMouseEvent *event)
{
    if (!selection_ || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int row = RowAt(int(event->position().y()));
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (row < 0) {
        if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
            selection_->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    // A right click on a picked row keeps what is picked.
    if (event->button() == Qt::RightButton && selection_->isSelected(index))
        return;
    MoveCurrent(row, event->button() == Qt::RightButton ? Qt::NoModifier : modifiers);
    if (modifiers & Qt::ControlModifier && !(modifiers & Qt::ShiftModifier) && event->button() == Qt::LeftButton) {
        // Ctrl+click adds or takes away one row.
        selection_->select(QItemSelection(index, model_->index(row, ColumnCount() - 1)), QItemSelectionModel::Toggle);
    }
}

void TrafficLogView::mouseMoveEvent(QMouseEvent *event)
{
    if (!selection_ || !(event->buttons() & Qt::LeftButton) || !anchor_.isValid() || RowCount() == 0) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // Dragged: from the row pressed to the row under the pointer, the view following it.
    const int y = std::clamp(int(event->position().y()), 0, viewport()->height() - 1);
    int row = RowAt(y);
    if (row < 0)
        row = RowCount() - 1;
    if (int(event->position().y()) < 0)
        row = std::max(0, row - 1);
    else if (int(event->position().y()) >= viewport()->height())
        row = std::min(RowCount() - 1, row + 1);
    if (row == CurrentRow())
        return;
    selection_->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
    SelectRows(anchor_.row(), row);
    ScrollToRow(row);
}

void TrafficLogView::MoveCurrent(int row, Qt::KeyboardModifiers modifiers)
{
    if (!selection_ || RowCount() == 0)
        return;
    row = std::clamp(row, 0, RowCount() - 1);
    const QModelIndex index = model_->index(row, 0);
    if ((modifiers & Qt::ShiftModifier) && anchor_.isValid()) {
        if (modifiers & Qt::ControlModifier)
            selection_->select(QItemSelection(model_->index(std::min(anchor_.row(), row), 0),
                                              model_->index(std::max(anchor_.row(), row), ColumnCount() - 1)),
                               QItemSelectionModel::Select);
        else
            SelectRows(anchor_.row(), row);
    } else if (!(modifiers & Qt::ControlModifier)) {
        SelectRows(row, row);
        anchor_ = index;
    } else {
        anchor_ = index;
    }
    selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    ScrollToRow(row);
}

void TrafficLogView::keyPressEvent(QKeyEvent *event)
{
    if (!selection_ || RowCount() == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectRows(0, RowCount() - 1);
        event->accept();
        return;
    }
    const int page = std::max(1, viewport()->height() / rowHeight_ - 1);
    const int current = CurrentRow();
    // With no row current, keys start from the top row in view.
    const int from = current >= 0 ? current : std::max(0, RowAt(0));
    int to = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        to = current >= 0 ? from - 1 : from;
        break;
    case Qt::Key_Down:
        to = current >= 0 ? from + 1 : from;
        break;
    case Qt::Key_PageUp:
        to = from - page;
        break;
    case Qt::Key_PageDown:
        to = from + page;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = RowCount() - 1;
        break;
    case Qt::Key_Space:
        if ((event->modifiers() & Qt::ControlModifier) && current >= 0) {
            selection_->select(QItemSelection(model_->index(current, 0), model_->index(current, ColumnCount() - 1)),
                               QItemSelectionModel::Toggle);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    if (to < 0 && event->key() != Qt::Key_Up && event->key() != Qt::Key_PageUp) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    MoveCurrent(std::max(0, to), event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    event->accept();
}
