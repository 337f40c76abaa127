#include "widgets/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>
#include <utility>

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), layout_(new QGridLayout(this))
{
    group_->setExclusive(true);
    const int cols = std::max(1, columns);
    const int rows = (int(items.size()) + cols - 1) / cols;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        group_->addButton(button, i);
        // Items run down each column before the next column starts.
        layout_->addWidget(button, i % std::max(1, rows), i / std::max(1, rows));
        buttons_.append(button);
    }
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || id == itemIndex_)
            return;
        itemIndex_ = id;
        emit Click(this);
    });
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index < 0 || index >= buttons_.size())
        index = -1;
    if (index == itemIndex_)
        return;
    if (index >= 0) {
        // The toggled handler records the index and raises Click, as an operator's click would.
        buttons_.at(index)->setChecked(true);
        return;
    }
    // An exclusive group will not uncheck its last checked button.
    group_->setExclusive(false);
    for (QRadioButton *button : std::as_const(buttons_))
        button->setChecked(false);
    group_->setExclusive(true);
    itemIndex_ = -1;
    emit Click(this);
}

int TRadioGroup::Count() const
{
    return int(buttons_.size());
}

QString TRadioGroup::ItemText(int index) const
{
    return index >= 0 && index < buttons_.size() ? buttons_.at(index)->text() : QString();
}

QRadioButton *TRadioGroup::Button(int index) const
{
    return index >= 0 && index < buttons_.size() ? buttons_.at(index) : nullptr;
}
