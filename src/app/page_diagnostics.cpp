// The page "Diagnostika": the converter's M-Bus counters and the log of its captured sequence.

#include "app/control_factory.h"
#include "core/grid_captions.h"
#include "app/diagnostics_view.h"
#include "app/main_window.h"
#include "widgets/line_memo.h"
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
#include <QVBoxLayout>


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

    MemoGrupe = new TLineMemo(TabDiagnostika);
    SetName(MemoGrupe, "MemoGrupe");
    // A line a tick paints that line alone, and the view jumps half a page once the lines reach
    // its bottom (see TLineMemo); the scroll bars repaint only where their handles moved.
    TQuietScrollBar::InstallOn(MemoGrupe);
    MemoGrupe->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoGrupe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Its own colours through the palette (text too, for dark desktops).
    QPalette memoColours = MemoGrupe->palette();
    memoColours.setColor(QPalette::Base, QColor(230, 225, 174));
    memoColours.setColor(QPalette::Text, QColor(30, 30, 30));
    MemoGrupe->setPalette(memoColours);
    // A new line moves the scroll bars; filling its own background, the memo repaints alone
    // instead of the page and the window behind its scroll bars' corners.
    MemoGrupe->setAutoFillBackground(true);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    // Hex bytes and digits need no text shaping; skipping it makes each line cheap to lay out.
    mono.setStyleStrategy(QFont::PreferNoShaping);
    MemoGrupe->setFont(mono);

    // The decoding, once shown, takes the larger part below the memo.
    layout->addWidget(GroupBox6);
    layout->addWidget(MemoGrupe, 2);
    Diagnostics = new DiagnosticsView(this, statsLayout, layout);
}
