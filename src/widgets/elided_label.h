#pragma once
// TElidedLabel: text that is cut with "…" where it does not fit, instead of widening its window;
// the whole text shows as the tooltip. It may take more than one line (the label grows to the
// lines the text needs, up to its maximum), keep the end of its text whole while the start is cut
// (a link's state after its long device name), and show how serious its message is by an icon
// and a text colour that read on a light and on a dark palette alike.

#include <QLabel>

enum class Severity {
    None,      // the palette's own text, no icon
    Good,      // something works (again): green, a tick
    Warning,   // worth a look: amber, "!"
    Problem,   // something does not work: red, a cross, bold
};

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);
    // keepFrom: the text from this position on is shown whole, the part before it cut in the
    // middle (-1: the end is cut).
    void SetFullText(const QString &text, qsizetype keepFrom = -1);
    QString FullText() const { return full_; }
    void SetSeverity(Severity severity);
    Severity CurrentSeverity() const { return severity_; }
    // Lines the text may take before it is cut (1 by default).
    void SetMaxLines(int lines);
    // The lines the text takes now at the label's width.
    int LinesShown() const { return lines_.size(); }
    // The text colour of a severity on a background (the palette's own text for None).
    static QColor SeverityColor(Severity severity, const QColor &background, const QColor &text);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void Elide();
    int IconSide() const;
    QString full_;
    qsizetype keepFrom_ = -1;
    Severity severity_ = Severity::None;
    int maxLines_ = 1;
    QStringList lines_;
};
