#pragma once
// TRadioGroup: a captioned group of radio items laid out in columns.
//
// Like the toolkit the window was designed for, changing the selection from code raises the same
// Click notification as an operator's click; the window's Updating flag exists for that reason.
// The group starts with no item selected (ItemIndex -1).

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent = nullptr);

    int ItemIndex() const { return itemIndex_; }
    // Selects an item (-1: none). An index outside the items selects none. Raises Click when the
    // selection changes.
    void SetItemIndex(int index);
    int Count() const;
    QString ItemText(int index) const;
    QRadioButton *Button(int index) const;

signals:
    void Click(QObject *sender);

private:
    QButtonGroup *group_;
    QGridLayout *layout_;
    QList<QRadioButton *> buttons_;
    int itemIndex_ = -1;
};
