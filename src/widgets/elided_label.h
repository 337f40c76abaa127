#pragma once
// TElidedLabel: one line of text that is cut with "…" where it does not fit, instead of widening
// its window; the whole text shows as the tooltip.

#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);
    void SetFullText(const QString &text);
    QString FullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Elide();
    QString full_;
};
