#pragma once
// TIndicatorLamp: a small round status lamp; it can be lit and can flash.

#include <QColor>
#include <QTimer>
#include <QWidget>

class TIndicatorLamp : public QWidget {
    Q_OBJECT
public:
    explicit TIndicatorLamp(QWidget *parent = nullptr);

    bool Lit() const { return lit_; }
    void SetLit(bool lit);
    bool Flashing() const { return flashing_; }
    void SetFlashing(bool flashing);
    int FlashRateHz() const { return flashRateHz_; }
    void SetFlashRateHz(int hz);
    void SetColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool lit_ = false;
    bool flashing_ = false;
    bool flashPhase_ = false;
    int flashRateHz_ = 1;
    QColor color_ = QColor(40, 200, 60);
    QTimer flashTimer_;
};
