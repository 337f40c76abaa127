/*
 * Builds the widgets the pages share: buttons with a pointing cursor and a minimum size, labels,
 * spin rows, object names and grid headers. HoldSizeForTexts measures each candidate text on the
 * label itself, then restores the label's own text.
 */
#include "app/control_factory.h"

#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

QPushButton *FlatButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(28);
    button->setMinimumWidth(120);
    return button;
}

QLabel *Label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

void HoldSizeForTexts(QLabel *label, const QStringList &texts, int minWidth, bool opaque)
{
    const QString kept = label->text();
    QSize size(minWidth, 0);
    for (const QString &text : texts) {
        label->setText(text);
        size = size.expandedTo(label->sizeHint());
    }
    label->setText(kept);
    // The size is the largest of minWidth, each text's size hint and the label's minimum size:
    // with minWidth 100 and hints of 60×18 and 75×18, it becomes 100×18.
    label->setFixedSize(size.expandedTo(label->minimumSize()));
    label->setAutoFillBackground(opaque);
}

QHBoxLayout *SpinRow(const QString &caption, TSpinField *field, const QString &unit)
{
    auto *row = new QHBoxLayout;
    if (!caption.isEmpty())
        row->addWidget(new QLabel(caption));
    row->addStretch(1);
    row->addWidget(field);
    if (!unit.isEmpty())
        row->addWidget(new QLabel(unit));
    return row;
}

void SetName(QObject *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
}

void SetGridColumns(TAdvStringGrid *grid, const char *const *captions, const int *widths, int count)
{
    for (int c = 0; c < count; ++c) {
        // Row 0 is the header row. Both arrays must hold at least count entries.
        grid->SetCellEx(c, 0, QCoreApplication::translate("GridCaptions", captions[c]));
        grid->SetColWidth(c, widths[c]);
    }
}
