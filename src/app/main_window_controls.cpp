// Construction step 1: the window, the no-link notice, the component, the timer and the four
// pages; each page's controls are built by its own builder (page_*.cpp).

#include "app/control_factory.h"
#include "app/main_window.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>


void TForm1::CreateControls()
{
    setWindowTitle(QStringLiteral("MV-3 konfigūravimas"));
    setObjectName(QStringLiteral("Form1"));
    resize(1180, 720);

    auto *root = new QStackedLayout(this);
    root->setStackingMode(QStackedLayout::StackOne);

    // ---- The no-link notice and the pages share the window's area. ----
    PgMain = new QTabWidget(this);
    SetName(PgMain, "PgMain");
    PgMain->setDocumentMode(true);
    PgMain->tabBar()->setExpanding(false);
    PgMain->tabBar()->setDrawBase(false);
    // Tabs drawn as buttons.
    PgMain->setStyleSheet(QStringLiteral(
        "QTabBar::tab { border: 1px solid #9a9a9a; border-radius: 3px; padding: 6px 16px;"
        " margin: 4px 2px; background: #ece9e2; }"
        "QTabBar::tab:selected { background: #cfe0f3; border-color: #5b86b5; font-weight: bold; }"
        "QTabBar::tab:hover:!selected { background: #f5f3ee; }"));

    LbNeraRysio = new QLabel(QStringLiteral("Nėra ryšio su MV-3"), this);
    SetName(LbNeraRysio, "LbNeraRysio");
    LbNeraRysio->setAlignment(Qt::AlignCenter);
    QFont noLinkFont = LbNeraRysio->font();
    noLinkFont.setPointSize(28);
    noLinkFont.setBold(true);
    LbNeraRysio->setFont(noLinkFont);
    LbNeraRysio->setStyleSheet(QStringLiteral("color: #d00000;"));

    root->addWidget(PgMain);
    root->addWidget(LbNeraRysio);
    root->setCurrentWidget(PgMain);

    MB = new TFastModbus(this);
    SetName(MB, "MB");
    MB->ComPort = pnCOM2;
    MB->FullDuplex = true;
    MB->ASCIIMode = mdZEVURO;
    MB->TimeOutValue = LinkTimeouts::Design;
    MB->TCP_Portas = 0;
    MB->ClientIP = QString::fromLatin1(DefaultIpText);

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
    PgMain->addTab(TabEsamos, QStringLiteral("Esamos reikšmės"));
    PgMain->addTab(TabKonfiguravimas, QStringLiteral("Konfigūravimas"));
    PgMain->addTab(TabPaieska, QStringLiteral("Skaitiklių paieška"));
    PgMain->addTab(TabDiagnostika, QStringLiteral("Diagnostika"));

    BuildCurrentValuesPage();
    BuildConfigurationPage();
    BuildSearchPage();
    BuildDiagnosticsPage();

    PgMain->setCurrentWidget(TabKonfiguravimas);
}
