#pragma once
// The diagnostics page beyond the converter's counters and memo: the line health beside the
// counters (the share of polls with errors and without an answer since the page was opened, and
// where each is going), and the decoding of the captured frame on the memo line the operator
// picks, below the memo.

#include "core/link_health.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TForm1;

class DiagnosticsView : public QObject {
    Q_OBJECT
public:
    // Adds its labels to the counters' grid and its panel to the page's layout.
    DiagnosticsView(TForm1 *form, QGridLayout *counters, QVBoxLayout *page);

    QLabel *ErrorShareLabel = nullptr;
    QLabel *MissingShareLabel = nullptr;
    QLabel *ErrorTrendLabel = nullptr;
    QLabel *MissingTrendLabel = nullptr;
    QLabel *HealthSinceLabel = nullptr;
    // The monotonic time the shares are measured with (tests give their own).
    std::function<qint64()> HealthClockMs;
    // Below the memo: the frame of the line picked (click or keys), decoded. It follows the newest
    // line while that is the one shown.
    QWidget *CaptureDecodingPanel = nullptr;
    QLabel *CaptureDecodingTitle = nullptr;
    QPlainTextEdit *CaptureDecoding = nullptr;
    QPushButton *CopyDecodingButton = nullptr;
    QToolButton *CloseDecodingButton = nullptr;

    // The link epoch the counters were last read under (-1: never): the report tells counters of
    // this converter from none.
    int CountersEpoch = -1;
    // The counters and the captured sequence as the converter's diagnostics read them.
    void ShowCounters();
    void ShowCapturedSequence(int shown, bool cut);
    // Counting anew (the page was opened).
    void StartLinkHealth();
    // What the health label shows when hovered (made then, not with every reading); empty for
    // none.
    QString HealthToolTip(const QLabel *label) const;
    // Decodes memo line `line` (0-based) and marks it.
    void ShowCaptureDecoding(int line);
    void CloseCaptureDecoding();
    void CopyCaptureDecoding();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void NoteLinkCounters();
    void ShowLinkHealth();
    void FillLabelsAsTheirGroup();
    bool CaptureDecodingFollows() const;
    void CaptureCursorMoved();

    TForm1 *f_;
    LinkHealth linkHealth_;
    qint64 healthStartMs_ = -1;
    QString healthSince_;                 // time of day counting started
    // What the counters and the health labels were last drawn from: a reading that changes
    // none of it costs no text and no repaint.
    std::array<qint64, 3> countsShown_{-1, -1, -1};
    std::array<qint64, 12> healthShown_{};
    QString healthSinceShown_;
    bool healthEverShown_ = false;
    bool appendingCapture_ = false;
    int captureDecodedBlock_ = -1;        // the memo line decoded (0-based), -1 none
    bool captureDecodedLast_ = false;     // it was the memo's last line when decoded
    QString captureDecodedLine_;          // its text, so an unchanged line is not decoded again
};
