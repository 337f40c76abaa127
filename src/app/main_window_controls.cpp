// Construction step 1: the window, the no-link notice, the component, the timer and the four
// pages; each page's controls are built by its own builder (page_*.cpp).

#include "app/control_factory.h"
#include "app/main_window.h"
#include "app/connection_control.h"
#include "app/draft_marks.h"
#include "app/page_refresh.h"
#include "app/profile_files.h"
#include "app/values_table.h"
#include "widgets/elided_label.h"

#include <QLabel>
#include <QScrollArea>
#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>


namespace {

// Moves a page's content (its layout with every widget in it) into a scroll area that fills the
// page, so that the page itself stays the tab and its children keep their places.
void ScrollWhenTooSmall(QWidget *page)
{
    QLayout *content = page->layout();
    if (!content)
        return;
    auto *inner = new QWidget;
    inner->setObjectName(page->objectName() + QStringLiteral("Content"));
    inner->setLayout(content);   // takes the layout and its widgets off the page
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(scroll);
}

} // namespace

void TForm1::CreateControls()
{
    setWindowTitle(tr("MV-3 konfigūravimas"));
    setObjectName(QStringLiteral("Form1"));
    resize(1180, 720);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // ---- The pages, or the no-link notice in their place. ----
    PgStack = new QStackedWidget(this);
    SetName(PgStack, "PgStack");
    PgMain = new QTabWidget(PgStack);
    SetName(PgMain, "PgMain");
    PgMain->setDocumentMode(true);
    PgMain->tabBar()->setExpanding(false);
    PgMain->tabBar()->setDrawBase(false);
    // Tabs drawn as buttons; their text colour is given with their background, so that a dark
    // desktop palette cannot put light text on them. The style sheet is the tab bar's alone: on
    // the tab widget it would send every page through the slower style-sheet painting.
    PgMain->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { border: 1px solid #9a9a9a; border-radius: 3px; padding: 6px 16px;"
        " margin: 4px 2px; background: #ece9e2; color: #1e1e1e; }"
        "QTabBar::tab:selected { background: #cfe0f3; border-color: #5b86b5; font-weight: bold; }"
        "QTabBar::tab:hover:!selected { background: #f5f3ee; }"));

    // The notice stands where the pages were, large and red; the link controls stand under it,
    // so that the operator can pick another port or link type while the converter is silent.
    PnNeraRysio = new QWidget(PgStack);
    SetName(PnNeraRysio, "PnNeraRysio");
    auto *noticeLayout = new QVBoxLayout(PnNeraRysio);
    LbNeraRysio = new QLabel(tr("Nėra ryšio su MV-3"), PnNeraRysio);
    SetName(LbNeraRysio, "LbNeraRysio");
    LbNeraRysio->setAlignment(Qt::AlignCenter);
    QFont noLinkFont = LbNeraRysio->font();
    noLinkFont.setPointSize(28);
    noLinkFont.setBold(true);
    LbNeraRysio->setFont(noLinkFont);
    LbNeraRysio->setStyleSheet(QStringLiteral("color: #d00000;"));
    noticeLayout->addStretch(2);
    noticeLayout->addWidget(LbNeraRysio);
    noticeLayout->addStretch(3);

    PgStack->addWidget(PgMain);
    PgStack->addWidget(PnNeraRysio);
    PgStack->setCurrentWidget(PgMain);
    root->addWidget(PgStack, 1);

    // ---- The status line: the link, the last answer, the outcome of the last write. ----
    StatusLine = new QFrame(this);
    SetName(StatusLine, "StatusLine");
    StatusLine->setFrameShape(QFrame::StyledPanel);
    auto *statusLayout = new QHBoxLayout(StatusLine);
    statusLayout->setContentsMargins(6, 2, 6, 2);
    LbRysys = new TElidedLabel(StatusLine);
    LbIrasymas = new TElidedLabel(StatusLine);
    LbRysioZurnalas = new TElidedLabel(StatusLine);
    LbAtsakymas = new QLabel(StatusLine);
    SetName(LbRysys, "LbRysys");
    SetName(LbIrasymas, "LbIrasymas");
    SetName(LbRysioZurnalas, "LbRysioZurnalas");
    LbRysioZurnalas->SetSeverity(Severity::Problem);
    // A message too long for its share of the line takes a second line rather than hiding its end
    // in the tooltip.
    LbIrasymas->SetMaxLines(2);
    LbRysioZurnalas->SetMaxLines(2);
    LbRysioZurnalas->hide();
    SetName(LbAtsakymas, "LbAtsakymas");
    LbAtsakymas->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Its time changes with every answer: sized once for every text it may show.
    const QString anyTime = QStringLiteral("00:00:00");
    HoldSizeForTexts(LbAtsakymas, {tr("Keitiklis neatsako nuo %1").arg(anyTime),
                                   tr("Atsakymai atmetami nuo %1").arg(anyTime),
                                   tr("Paskutinis atsakymas %1").arg(anyTime), tr("Atsakymų dar nebuvo")});
    // The link's text keeps its state whole however narrow it is; a write's outcome is the longer
    // text and gets the larger share.
    statusLayout->addWidget(LbRysys, 2);
    statusLayout->addWidget(LbIrasymas, 4);
    statusLayout->addWidget(LbRysioZurnalas, 3);
    statusLayout->addWidget(LbAtsakymas, 0);
    root->addWidget(StatusLine);

    // Page work after replies and the held paint; the values grid's rows; the files.
    Refresh = new PageRefresh(this, Keitiklis, [this](PageWork work) { DoPageWork(work); });
    Values = new ValuesTable(this);
    Files = new ProfileFiles(this);

    Timer1 = new QTimer(this);
    SetName(Timer1, "Timer1");
    Timer1->setInterval(2000);

    // ---- Pages, in tab order. ----
    TabEsamos = new QWidget;
    TabKonfiguravimas = new QWidget;
    TabPaieska = new QWidget;
    TabDiagnostika = new QWidget;
    SetName(TabEsamos, "TabEsamos");
    SetName(TabKonfiguravimas, "TabKonfiguravimas");
    SetName(TabPaieska, "TabPaieska");
    SetName(TabDiagnostika, "TabDiagnostika");
    PgMain->addTab(TabEsamos, tr("Esamos reikšmės"));
    PgMain->addTab(TabKonfiguravimas, tr("Konfigūravimas"));
    PgMain->addTab(TabPaieska, tr("Skaitiklių paieška"));
    PgMain->addTab(TabDiagnostika, tr("Diagnostika"));

    BuildCurrentValuesPage();
    BuildConfigurationPage();
    BuildSearchPage();
    BuildDiagnosticsPage();
    BuildFileMenu();
    BuildTrendMenuEntry();
    SetButtonHints();

    PgMain->setCurrentWidget(TabKonfiguravimas);

    // Pages taller or wider than a small screen (1024 x 600, or a larger one at 200 %) scroll
    // instead of pushing the window off the screen; the grid pages scroll by themselves.
    for (QWidget *page : {TabKonfiguravimas, TabPaieska})
        ScrollWhenTooSmall(page);

    // What the operator is told about the link, and the marks of edits not yet sent.
    Connection = new ConnectionView(this);
    Marks = new DraftMarks(this);
}
