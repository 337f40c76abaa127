// The diagnostics page: the counters and the memo of captured sequences as the controller reads
// them, the line health beside the counters, and the decoding of the captured frame on the memo
// line the operator picks.

#include "app/main_window.h"
#include "core/device_time.h"
#include "mbus/mbus_frame.h"
#include "mbus/mbus_text.h"
#include "core/capture_line.h"
#include "session/diagnostics_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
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

} // namespace

void TForm1::NuskaitytiDiagnostika()
{
    Diagnostics->Poll();
}

void TForm1::ShowCounters()
{
    RxOk->setText(QString::number(PriimtaTeisingai));
    RxBadCRC->setText(QString::number(PriimtaSuKlaidomis));
    RxTimeOut->setText(QString::number(NegautaAtsakymu));
    NoteLinkCounters();
}

void TForm1::ShowCapturedSequence(int shown, bool cut)
{
    const QTextDocument *memo = MemoGrupe->document();
    // The program's own lines move the memo's cursor: that is no operator picking a line.
    const bool follow = CaptureDecodingFollows();
    appendingCapture_ = true;
    if ((memo->isEmpty() ? 0 : memo->blockCount()) > kMemoLines)
        MemoGrupe->clear();
    MemoGrupe->appendPlainText(
        CaptureLine(CurrentWallClock(), std::span<const uint8_t>(GrupesBaitai.data(), size_t(shown)), cut));
    appendingCapture_ = false;
    if (follow)
        ShowCaptureDecoding(memo->lastBlock());
}

// ---- Line health ----

void TForm1::StartLinkHealth()
{
    linkHealth_.Reset();
    healthStartMs_ = -1;
    healthSince_.clear();
    ShowLinkHealth();
}

void TForm1::NoteLinkCounters()
{
    const qint64 now = HealthClockMs ? HealthClockMs() : 0;
    linkHealth_.Add({PriimtaTeisingai, PriimtaSuKlaidomis, NegautaAtsakymu}, now);
    // Counting (re)started with this reading: its time of day names the start.
    if (linkHealth_.StartMs() != healthStartMs_ || linkHealth_.RestartedByCounters()) {
        healthStartMs_ = linkHealth_.StartMs();
        healthSince_ = TimeOfDayNow();
    }
    ShowLinkHealth();
}

void TForm1::ShowLinkHealth()
{
    if (!ErrorShareLabel)
        return;
    const LinkShare shares[2] = {linkHealth_.Errors(), linkHealth_.Missing()};
    QLabel *const shareLabels[2] = {ErrorShareLabel, MissingShareLabel};
    QLabel *const trendLabels[2] = {ErrorTrendLabel, MissingTrendLabel};
    const QString &since = healthSince_;
    for (int k = 0; k < 2; ++k) {
        const LinkShare &share = shares[k];
        shareLabels[k]->setText(linkHealth_.HasReadings() ? PercentText(share) : QString());
        QString shareTip;
        if (linkHealth_.HasReadings() && share.total <= 0)
            shareTip = tr("Nuo %1 keitiklis dar neapklausė skaitiklių.").arg(since);
        else if (linkHealth_.HasReadings())
            shareTip = (k == 0 ? tr("Atsakymų su klaidomis nuo %1: %2 iš %3 apklausų.")
                               : tr("Negautų atsakymų nuo %1: %2 iš %3 apklausų."))
                           .arg(since)
                           .arg(share.part)
                           .arg(share.total);
        shareLabels[k]->setToolTip(shareTip);
        QString trend;
        QString trendTip;
        switch (share.trend) {
        case LinkTrend::Rising: trend = tr("↑ didėja"); break;
        case LinkTrend::Falling: trend = tr("↓ mažėja"); break;
        case LinkTrend::Steady: trend = tr("→ stabilu"); break;
        case LinkTrend::Unknown: trend = linkHealth_.HasReadings() ? QStringLiteral("—") : QString(); break;
        }
        if (share.trend == LinkTrend::Unknown) {
            if (linkHealth_.HasReadings())
                trendTip = tr("Kryptis bus parodyta, kai bus apklausų ilgiau nei per minutę nuo %1.").arg(since);
        } else {
            trendTip = tr("Per paskutinę minutę %1 % (%2 iš %3 apklausų), nuo %4 – %5 %.")
                           .arg(share.recentPercent, 0, 'f', 1)
                           .arg(share.recentPart)
                           .arg(share.recentTotal)
                           .arg(since)
                           .arg(share.percent, 0, 'f', 1);
        }
        trendLabels[k]->setText(trend);
        trendLabels[k]->setToolTip(trendTip);
    }
    HealthSinceLabel->setText(linkHealth_.HasReadings() ? tr("Dalys nuo %1").arg(since) : QString());
    HealthSinceLabel->setToolTip(linkHealth_.HasReadings()
                                     ? tr("Dalys skaičiuojamos nuo %1, kai atidarytas šis puslapis: apklausų %2.")
                                           .arg(since)
                                           .arg(linkHealth_.TotalPolls())
                                     : QString());
}

// ---- The picked memo line, decoded ----

bool TForm1::CaptureDecodingFollows() const
{
    return CaptureDecodingPanel && !CaptureDecodingPanel->isHidden() && captureDecodedLast_;
}

void TForm1::CaptureCursorMoved()
{
    // Lines the program adds (or the memo emptied before one) are followed only when the newest
    // line is the one shown; see ShowCapturedSequence.
    if (appendingCapture_)
        return;
    // Only the operator's own moves (a click or keys in the memo) pick a line; text put into the
    // memo from elsewhere opens nothing.
    if (!MemoGrupe->hasFocus())
        return;
    ShowCaptureDecoding(MemoGrupe->textCursor().block());
}

void TForm1::ShowCaptureDecoding(const QTextBlock &line)
{
    if (!line.isValid())
        return;
    const QString text = line.text();
    const bool wasHidden = CaptureDecodingPanel->isHidden();
    captureDecodedLast_ = !line.next().isValid();
    if (!wasHidden && line.blockNumber() == captureDecodedBlock_ && text == captureDecodedLine_)
        return;
    captureDecodedBlock_ = line.blockNumber();
    captureDecodedLine_ = text;

    // The line decoded stands out in the memo.
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(line);
    mark.format.setBackground(QColor(201, 192, 120));
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    MemoGrupe->setExtraSelections({mark});

    const int number = line.blockNumber() + 1;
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

void TForm1::CloseCaptureDecoding()
{
    CaptureDecodingPanel->setVisible(false);
    MemoGrupe->setExtraSelections({});
    captureDecodedBlock_ = -1;
    captureDecodedLast_ = false;
    captureDecodedLine_.clear();
}

void TForm1::CopyCaptureDecoding()
{
    QGuiApplication::clipboard()->setText(CaptureDecodingTitle->text() + QLatin1Char('\n')
                                          + CaptureDecoding->toPlainText());
}
