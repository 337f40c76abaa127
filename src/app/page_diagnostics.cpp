// The page "Diagnostika": the converter's M-Bus counters and the log of its captured sequence.

#include "app/control_factory.h"
#include "core/grid_captions.h"
#include "app/main_window.h"
#include "widgets/quiet_scroll_bar.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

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

void TForm1::BuildDiagnosticsPage()
{
    auto *layout = new QVBoxLayout(TabDiagnostika);
    GroupBox6 = new QGroupBox(tr("MBUS ryšio statistika"), TabDiagnostika);
    SetName(GroupBox6, "GroupBox6");
    auto *statsLayout = new QGridLayout(GroupBox6);
    RxOk = new QLabel(GroupBox6);
    RxBadCRC = new QLabel(GroupBox6);
    RxTimeOut = new QLabel(GroupBox6);
    SetName(RxOk, "RxOk");
    SetName(RxBadCRC, "RxBadCRC");
    SetName(RxTimeOut, "RxTimeOut");
    // The counters change every tick: sized for the largest count, so a new count never relays
    // out the page.
    for (QLabel *counter : {RxOk, RxBadCRC, RxTimeOut})
        HoldSizeForTexts(counter, {QStringLiteral("4294967295")}, 0, false);
    // What a counter repaints stops at the group's own background.
    GroupBox6->setAutoFillBackground(true);
    statsLayout->addWidget(new QLabel(tr("Priimta teisingai:")), 0, 0);
    statsLayout->addWidget(RxOk, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    statsLayout->addWidget(new QLabel(tr("Priimta su klaidomis:")), 1, 0);
    statsLayout->addWidget(RxBadCRC, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    statsLayout->addWidget(new QLabel(tr("Negauta atsakymų")), 2, 0);
    statsLayout->addWidget(RxTimeOut, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    statsLayout->setColumnMinimumWidth(1, 120);

    // The shares since the page was opened, and where they go, beside the two counters they
    // come from. Sized for their longest texts: a new value never relays out the page.
    ErrorShareLabel = new QLabel(GroupBox6);
    MissingShareLabel = new QLabel(GroupBox6);
    ErrorTrendLabel = new QLabel(GroupBox6);
    MissingTrendLabel = new QLabel(GroupBox6);
    HealthSinceLabel = new QLabel(GroupBox6);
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
    statsLayout->addWidget(ErrorShareLabel, 1, 2);
    statsLayout->addWidget(ErrorTrendLabel, 1, 3);
    statsLayout->addWidget(MissingShareLabel, 2, 2);
    statsLayout->addWidget(MissingTrendLabel, 2, 3);
    statsLayout->addWidget(HealthSinceLabel, 0, 2, 1, 2);
    statsLayout->setColumnStretch(3, 1);
    GroupBox6->setMaximumWidth(680);
    HealthClockMs = [clock = std::make_shared<QElapsedTimer>()] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed();
    };
    // Counted anew each time the page is opened.
    connect(PgMain, &QTabWidget::currentChanged, this, [this] {
        if (PgMain->currentWidget() == TabDiagnostika)
            StartLinkHealth();
    });

    MemoGrupe = new QPlainTextEdit(TabDiagnostika);
    SetName(MemoGrupe, "MemoGrupe");
    MemoGrupe->setLineWrapMode(QPlainTextEdit::NoWrap);
    TQuietScrollBar::InstallOn(MemoGrupe);
    MemoGrupe->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoGrupe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Its own colours through the palette (text too, for dark desktops); no undo history for the
    // lines the program appends, which would only grow.
    QPalette memoColours = MemoGrupe->palette();
    memoColours.setColor(QPalette::Base, QColor(230, 225, 174));
    memoColours.setColor(QPalette::Text, QColor(30, 30, 30));
    MemoGrupe->setPalette(memoColours);
    MemoGrupe->setUndoRedoEnabled(false);
    // A new line moves the scroll bars; filling its own background, the memo repaints alone
    // instead of the page and the window behind its scroll bars' corners.
    MemoGrupe->setAutoFillBackground(true);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    // Hex bytes and digits need no text shaping; skipping it makes each line cheap to lay out.
    mono.setStyleStrategy(QFont::PreferNoShaping);
    MemoGrupe->setFont(mono);

    // The decoding of the line picked in the memo, below it once a line is picked.
    CaptureDecodingPanel = new QWidget(TabDiagnostika);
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
    connect(CopyDecodingButton, &QPushButton::clicked, this, [this] { Guarded([&] { CopyCaptureDecoding(); }); });
    connect(CloseDecodingButton, &QToolButton::clicked, this, [this] { Guarded([&] { CloseCaptureDecoding(); }); });
    connect(MemoGrupe, &QPlainTextEdit::cursorPositionChanged, this, [this] { Guarded([&] { CaptureCursorMoved(); }); });
    // A click on the line the cursor already stands on moves nothing, and still picks it.
    MemoGrupe->viewport()->installEventFilter(new ClickWatcher(MemoGrupe->viewport(), [this] {
        Guarded([&] { CaptureCursorMoved(); });
    }));

    // The decoding, once shown, takes the larger part below the memo.
    layout->addWidget(GroupBox6);
    layout->addWidget(MemoGrupe, 2);
    layout->addWidget(CaptureDecodingPanel, 3);
}
