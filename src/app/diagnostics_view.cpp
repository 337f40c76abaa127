// The diagnostics page: the counters and the memo of captured sequences as the controller reads
// them, the line health beside the counters, and the decoding of the captured frame on the memo
// line the operator picks.

#include "app/diagnostics_view.h"

#include "app/control_factory.h"
#include "app/main_window.h"
#include "core/device_time.h"
#include "mbus/mbus_frame.h"
#include "mbus/mbus_text.h"
#include "core/capture_line.h"
#include "session/diagnostics_controller.h"
#include "widgets/line_memo.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <algorithm>
#include <span>

namespace {

// Before a line is added, a memo holding more than this many lines is emptied.
constexpr int kMemoLines = 100;
// A memo line longer than this is no captured frame (the operator may paste anything).
constexpr int kLongestDecodedLine = 4096;

QString PercentText(const LinkShare &share)
{
    if (share.total <= 0)
        return QStringLiteral("—");
    // A few errors among many polls are not "0.0 %".
    if (share.part > 0 && share.percent < 0.1)
        return QStringLiteral("< 0.1 %");
    return QStringLiteral("%1 %").arg(share.percent, 0, 'f', 1);
}


// Calls back when the mouse button is let go over the watched widget.
class ClickWatcher : public QObject {
public:
    ClickWatcher(QObject *parent, std::function<void()> released) : QObject(parent), released_(std::move(released)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            released_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> released_;
};

} // namespace

DiagnosticsView::DiagnosticsView(TForm1 *form, QGridLayout *counters, QVBoxLayout *page) : QObject(form), f_(form)
{
    // The shares since the page was opened, and where they go, beside the two counters they
    // come from. Sized for their longest texts: a new value never relays out the page.
    ErrorShareLabel = new QLabel(f_->GroupBox6);
    MissingShareLabel = new QLabel(f_->GroupBox6);
    ErrorTrendLabel = new QLabel(f_->GroupBox6);
    MissingTrendLabel = new QLabel(f_->GroupBox6);
    HealthSinceLabel = new QLabel(f_->GroupBox6);
    SetName(ErrorShareLabel, "ErrorShareLabel");
    SetName(MissingShareLabel, "MissingShareLabel");
    SetName(ErrorTrendLabel, "ErrorTrendLabel");
    SetName(MissingTrendLabel, "MissingTrendLabel");
    SetName(HealthSinceLabel, "HealthSinceLabel");
    for (QLabel *share : {ErrorShareLabel, MissingShareLabel}) {
        share->setTextFormat(Qt::PlainText);
        share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        HoldSizeForTexts(share, {QStringLiteral("100.0 %"), QStringLiteral("< 0.1 %")}, 0, false);
    }
    for (QLabel *trend : {ErrorTrendLabel, MissingTrendLabel}) {
        trend->setTextFormat(Qt::PlainText);
        HoldSizeForTexts(trend, {tr("↑ didėja"), tr("↓ mažėja"), tr("→ stabilu")}, 0, false);
    }
    HealthSinceLabel->setTextFormat(Qt::PlainText);
    HoldSizeForTexts(HealthSinceLabel, {tr("Dalys nuo %1").arg(QStringLiteral("00:00:00"))}, 0, false);
    counters->addWidget(ErrorShareLabel, 1, 2);
    counters->addWidget(ErrorTrendLabel, 1, 3);
    counters->addWidget(MissingShareLabel, 2, 2);
    counters->addWidget(MissingTrendLabel, 2, 3);
    counters->addWidget(HealthSinceLabel, 0, 2, 1, 2);
    // Their tooltips are made when hovered: see eventFilter.
    for (QLabel *label : {ErrorShareLabel, MissingShareLabel, ErrorTrendLabel, MissingTrendLabel, HealthSinceLabel})
        label->installEventFilter(this);
    FillLabelsAsTheirGroup();
    f_->GroupBox6->installEventFilter(this);
    counters->setColumnStretch(3, 1);
    f_->GroupBox6->setMaximumWidth(680);
    HealthClockMs = [clock = std::make_shared<QElapsedTimer>()] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed();
    };
    // Counted anew each time the page is opened.
    connect(f_->PgMain, &QTabWidget::currentChanged, this, [this] {
        if (f_->PgMain->currentWidget() == f_->TabDiagnostika)
            StartLinkHealth();
    });

    // The decoding of the line picked in the memo, below it once a line is picked.
    CaptureDecodingPanel = new QWidget(f_->TabDiagnostika);
    SetName(CaptureDecodingPanel, "CaptureDecodingPanel");
    {
        auto *panelLayout = new QVBoxLayout(CaptureDecodingPanel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        auto *head = new QHBoxLayout;
        CaptureDecodingTitle = new QLabel(CaptureDecodingPanel);
        SetName(CaptureDecodingTitle, "CaptureDecodingTitle");
        CaptureDecodingTitle->setTextFormat(Qt::PlainText);
        // A new title (the decoding follows the newest line every poll) must not lay the page
        // out again: its width comes from the panel, not from its text.
        CaptureDecodingTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QFont bold = CaptureDecodingTitle->font();
        bold.setBold(true);
        CaptureDecodingTitle->setFont(bold);
        CopyDecodingButton = FlatButton(tr("Kopijuoti"), CaptureDecodingPanel);
        SetName(CopyDecodingButton, "CopyDecodingButton");
        CopyDecodingButton->setToolTip(tr("Kopijuoti visą iššifravimą į iškarpinę"));
        CloseDecodingButton = new QToolButton(CaptureDecodingPanel);
        SetName(CloseDecodingButton, "CloseDecodingButton");
        CloseDecodingButton->setText(QStringLiteral("✕"));
        CloseDecodingButton->setToolTip(tr("Uždaryti iššifravimą"));
        head->addWidget(CaptureDecodingTitle, 1);
        head->addWidget(CopyDecodingButton);
        head->addWidget(CloseDecodingButton);
        panelLayout->addLayout(head);
        CaptureDecoding = new QPlainTextEdit(CaptureDecodingPanel);
        SetName(CaptureDecoding, "CaptureDecoding");
        CaptureDecoding->setReadOnly(true);
        CaptureDecoding->setUndoRedoEnabled(false);
        // Selectable with the mouse and the keys, copied with Ctrl+C or the context menu.
        CaptureDecoding->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont decodingFont(QStringLiteral("monospace"));
        decodingFont.setStyleHint(QFont::TypeWriter);
        CaptureDecoding->setFont(decodingFont);
        panelLayout->addWidget(CaptureDecoding, 1);
    }
    CaptureDecodingPanel->setVisible(false);
    connect(CopyDecodingButton, &QPushButton::clicked, this, [this] { f_->Guarded([&] { CopyCaptureDecoding(); }); });
    connect(CloseDecodingButton, &QToolButton::clicked, this, [this] { f_->Guarded([&] { CloseCaptureDecoding(); }); });
    connect(f_->MemoGrupe, &TLineMemo::CaretMoved, this, [this] { f_->Guarded([&] { CaptureCursorMoved(); }); });
    // A Delete edits the line without moving the caret: decoded again too.
    connect(f_->MemoGrupe, &TLineMemo::TextEdited, this, [this] { f_->Guarded([&] { CaptureCursorMoved(); }); });
    // A click on the line the cursor already stands on moves nothing, and still picks it.
    f_->MemoGrupe->viewport()->installEventFilter(new ClickWatcher(f_->MemoGrupe->viewport(), [this] {
        f_->Guarded([&] { CaptureCursorMoved(); });
    }));

    page->addWidget(CaptureDecodingPanel, 3);
    connect(form->Keitiklis->Diagnostics(), &DiagnosticsController::CountersRead, this, &DiagnosticsView::ShowCounters);
    connect(form->Keitiklis->Diagnostics(), &DiagnosticsController::SequenceCaptured, this,
            &DiagnosticsView::ShowCapturedSequence);
}


void TForm1::NuskaitytiDiagnostika()
{
    Keitiklis->Diagnostics()->Poll();
}

void DiagnosticsView::ShowCounters()
{
    CountersEpoch = f_->Keitiklis->LinkEpoch();
    const ConverterData &d = f_->Data();
    const std::array<qint64, 3> counts{d.PriimtaTeisingai, d.PriimtaSuKlaidomis, d.NegautaAtsakymu};
    QLabel *const labels[3] = {f_->RxOk, f_->RxBadCRC, f_->RxTimeOut};
    for (size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] != countsShown_[k]) {
            countsShown_[k] = counts[k];
            labels[k]->setText(QString::number(counts[k]));
        }
    }
    NoteLinkCounters();
}

void DiagnosticsView::ShowCapturedSequence(int shown, bool cut)
{
    TLineMemo *MemoGrupe = f_->MemoGrupe;
    // Emptying the memo moves its caret: that is no operator picking a line.
    const bool follow = CaptureDecodingFollows();
    appendingCapture_ = true;
    if (MemoGrupe->LineCount() > kMemoLines)
        MemoGrupe->Clear();
    MemoGrupe->AppendLine(
        CaptureLine(CurrentWallClock(), std::span<const uint8_t>(f_->Data().GrupesBaitai.data(), size_t(shown)), cut));
    appendingCapture_ = false;
    if (follow)
        ShowCaptureDecoding(MemoGrupe->LineCount() - 1);
}

// ---- Line health ----

void DiagnosticsView::StartLinkHealth()
{
    linkHealth_.Reset();
    healthStartMs_ = -1;
    healthSince_.clear();
    ShowLinkHealth();
}

void DiagnosticsView::NoteLinkCounters()
{
    const qint64 now = HealthClockMs ? HealthClockMs() : 0;
    const ConverterData &d = f_->Data();
    linkHealth_.Add({d.PriimtaTeisingai, d.PriimtaSuKlaidomis, d.NegautaAtsakymu}, now);
    // Counting (re)started with this reading: its time of day names the start.
    if (linkHealth_.StartMs() != healthStartMs_ || linkHealth_.RestartedByCounters()) {
        healthStartMs_ = linkHealth_.StartMs();
        healthSince_ = TimeOfDayNow();
    }
    ShowLinkHealth();
}

void DiagnosticsView::ShowLinkHealth()
{
    if (!ErrorShareLabel)
        return;
    const LinkShare shares[2] = {linkHealth_.Errors(), linkHealth_.Missing()};
    // The percentages follow from these counts: equal counts draw equal texts.
    const std::array<qint64, 12> shown{linkHealth_.HasReadings(), linkHealth_.TotalPolls(),
                                       shares[0].part, shares[0].total, qint64(shares[0].trend),
                                       shares[0].recentPart, shares[0].recentTotal,
                                       shares[1].part, shares[1].total, qint64(shares[1].trend),
                                       shares[1].recentPart, shares[1].recentTotal};
    if (healthEverShown_ && shown == healthShown_ && healthSince_ == healthSinceShown_)
        return;
    healthEverShown_ = true;
    healthShown_ = shown;
    healthSinceShown_ = healthSince_;

    QLabel *const shareLabels[2] = {ErrorShareLabel, MissingShareLabel};
    QLabel *const trendLabels[2] = {ErrorTrendLabel, MissingTrendLabel};
    for (int k = 0; k < 2; ++k) {
        const LinkShare &share = shares[k];
        shareLabels[k]->setText(linkHealth_.HasReadings() ? PercentText(share) : QString());
        QString trend;
        switch (share.trend) {
        case LinkTrend::Rising: trend = tr("↑ didėja"); break;
        case LinkTrend::Falling: trend = tr("↓ mažėja"); break;
        case LinkTrend::Steady: trend = tr("→ stabilu"); break;
        case LinkTrend::Unknown: trend = linkHealth_.HasReadings() ? QStringLiteral("—") : QString(); break;
        }
        trendLabels[k]->setText(trend);
    }
    HealthSinceLabel->setText(linkHealth_.HasReadings() ? tr("Dalys nuo %1").arg(healthSince_) : QString());
}

QString DiagnosticsView::HealthToolTip(const QLabel *label) const
{
    if (!label || !linkHealth_.HasReadings())
        return {};
    const QString &since = healthSince_;
    if (label == HealthSinceLabel)
        return tr("Dalys skaičiuojamos nuo %1, kai atidarytas šis puslapis: apklausų %2.")
            .arg(since)
            .arg(linkHealth_.TotalPolls());
    const int k = label == ErrorShareLabel || label == ErrorTrendLabel ? 0
                  : label == MissingShareLabel || label == MissingTrendLabel ? 1
                                                                              : -1;
    if (k < 0)
        return {};
    const LinkShare share = k == 0 ? linkHealth_.Errors() : linkHealth_.Missing();
    if (label == ErrorShareLabel || label == MissingShareLabel) {
        if (share.total <= 0)
            return tr("Nuo %1 keitiklis dar neapklausė skaitiklių.").arg(since);
        return (k == 0 ? tr("Atsakymų su klaidomis nuo %1: %2 iš %3 apklausų.")
                       : tr("Negautų atsakymų nuo %1: %2 iš %3 apklausų."))
            .arg(since)
            .arg(share.part)
            .arg(share.total);
    }
    if (share.trend == LinkTrend::Unknown)
        return tr("Kryptis bus parodyta, kai bus apklausų ilgiau nei per minutę nuo %1.").arg(since);
    return tr("Per paskutinę minutę %1 % (%2 iš %3 apklausų), nuo %4 – %5 %.")
        .arg(share.recentPercent, 0, 'f', 1)
        .arg(share.recentPart)
        .arg(share.recentTotal)
        .arg(since)
        .arg(share.percent, 0, 'f', 1);
}

void DiagnosticsView::FillLabelsAsTheirGroup()
{
    // The labels that change with the readings fill their background with the colour the group
    // box draws inside its frame: opaque, each repaints alone instead of the group box behind it
    // (its frame and title drawn again for every new count).
    QGroupBox *box = f_->GroupBox6;
    QImage sample(64, 128, QImage::Format_RGB32);
    sample.fill(box->palette().color(box->backgroundRole()));
    {
        QPainter painter(&sample);
        QStyleOptionFrame frame;
        frame.initFrom(box);
        frame.rect = sample.rect();
        frame.lineWidth = 1;
        box->style()->drawPrimitive(QStyle::PE_FrameGroupBox, &frame, &painter, box);
    }
    const QColor inside = sample.pixelColor(sample.width() / 2, sample.height() - 32);
    for (QLabel *label : {f_->RxOk, f_->RxBadCRC, f_->RxTimeOut, ErrorShareLabel, MissingShareLabel, ErrorTrendLabel,
                          MissingTrendLabel, HealthSinceLabel}) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::Window, inside);
        label->setPalette(colours);
        label->setAutoFillBackground(true);
    }
}

bool DiagnosticsView::eventFilter(QObject *watched, QEvent *event)
{
    // The group box: a new palette or style draws its inside in another colour.
    if (watched == f_->GroupBox6) {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            FillLabelsAsTheirGroup();
        return false;
    }
    // Otherwise one of the health labels.
    if (event->type() == QEvent::ToolTip) {
        auto *label = qobject_cast<QLabel *>(watched);
        const QString tip = HealthToolTip(label);
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, label);
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- The picked memo line, decoded ----

bool DiagnosticsView::CaptureDecodingFollows() const
{
    return CaptureDecodingPanel && !CaptureDecodingPanel->isHidden() && captureDecodedLast_;
}

void DiagnosticsView::CaptureCursorMoved()
{
    // Lines the program adds (or the memo emptied before one) are followed only when the newest
    // line is the one shown; see ShowCapturedSequence.
    if (appendingCapture_)
        return;
    // Only the operator's own moves (a click or keys in the memo) pick a line; text put into the
    // memo from elsewhere opens nothing.
    if (!f_->MemoGrupe->hasFocus())
        return;
    ShowCaptureDecoding(f_->MemoGrupe->CaretLine());
}

void DiagnosticsView::ShowCaptureDecoding(int line)
{
    const TLineMemo *memo = f_->MemoGrupe;
    // An empty memo still has the line the caret stands on.
    if (line < 0 || line >= std::max(1, memo->LineCount()))
        return;
    const QString text = memo->Line(line);
    const bool wasHidden = CaptureDecodingPanel->isHidden();
    captureDecodedLast_ = line >= memo->LineCount() - 1;
    if (!wasHidden && line == captureDecodedBlock_ && text == captureDecodedLine_)
        return;
    captureDecodedBlock_ = line;
    captureDecodedLine_ = text;

    // The line decoded stands out in the memo.
    f_->MemoGrupe->SetMarkedLine(line);

    const int number = line + 1;
    QStringList out;
    if (text.trimmed().isEmpty()) {
        CaptureDecodingTitle->setText(tr("Eilutė %1").arg(number));
        out << tr("Eilutė tuščia: pasirinkite eilutę su užfiksuotu kadru.");
    } else if (text.size() > kLongestDecodedLine) {
        CaptureDecodingTitle->setText(tr("Eilutė %1").arg(number));
        out << tr("Eilutė neiššifruota: ji ilgesnė nei %1 simbolių, tai ne užfiksuotas kadras.").arg(kLongestDecodedLine);
    } else {
        const CaptureLineParts parts = SplitCaptureLine(text);
        CaptureDecodingTitle->setText(parts.stamp.isEmpty() ? tr("Eilutė %1").arg(number)
                                                            : tr("Eilutė %1, užfiksuota %2").arg(number).arg(parts.stamp));
        QString error;
        const std::optional<QByteArray> bytes = mbus::ParseHexBytes(parts.hex, &error, mbus::MaxKeptBytes);
        if (!bytes) {
            out << tr("Eilutė neiššifruota: %1").arg(error);
            out << tr("Eilutės tekstas: %1").arg(parts.hex.left(300));
        } else if (bytes->isEmpty()) {
            out << tr("Eilutėje nėra baitų.");
        } else {
            if (parts.cut)
                out << tr("Kadras eilutėje ne visas: keitiklis jo turi daugiau, nei grąžina vienas skaitymas.");
            out << mbus::FrameText(mbus::DecodeFrame(*bytes));
        }
    }
    CaptureDecoding->setPlainText(out.join(QLatin1Char('\n')));
    if (wasHidden)
        CaptureDecodingPanel->setVisible(true);
}

void DiagnosticsView::CloseCaptureDecoding()
{
    CaptureDecodingPanel->setVisible(false);
    f_->MemoGrupe->SetMarkedLine(-1);
    captureDecodedBlock_ = -1;
    captureDecodedLast_ = false;
    captureDecodedLine_.clear();
}

void DiagnosticsView::CopyCaptureDecoding()
{
    QGuiApplication::clipboard()->setText(CaptureDecodingTitle->text() + QLatin1Char('\n')
                                          + CaptureDecoding->toPlainText());
}
