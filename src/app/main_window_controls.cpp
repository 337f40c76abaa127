// Construction step 1: every control of the window with its design values.

#include "app/main_window.h"
#include "widgets/indicator_lamp.h"
#include "widgets/mask_edit.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPushButton *FlatButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(28);
    button->setMinimumWidth(120);
    return button;
}

QLabel *Label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

// A group with a spin field, its caption on the left and the unit label on the right.
QHBoxLayout *SpinRow(const QString &caption, TSpinField *field, const QString &unit)
{
    auto *row = new QHBoxLayout;
    if (!caption.isEmpty())
        row->addWidget(new QLabel(caption));
    row->addStretch(1);
    row->addWidget(field);
    if (!unit.isEmpty())
        row->addWidget(new QLabel(unit));
    return row;
}

void SetName(QObject *object, const char *name)
{
    object->setObjectName(QString::fromLatin1(name));
}

} // namespace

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
    MB->TimeOutValue = 400;
    MB->TCP_Portas = 0;
    MB->ClientIP = QStringLiteral("192.168.0.100");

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

    // ---- Page "Esamos reikšmės" ----
    {
        auto *layout = new QVBoxLayout(TabEsamos);
        GridEsamos = new TAdvStringGrid(14, 80, TabEsamos);
        SetName(GridEsamos, "GridEsamos");
        const char *headers[14] = {"Eil. Nr.", "Nuskaitymo laikas", "Energija 1", "Energija 2",
                                   "Kiekis 1", "Kiekis 2", "Galia 1", "Galia 2", "Srautas 1",
                                   "Srautas 2", "Paduod. temerat.", "Grįžtama temperat.",
                                   "Laikas 1", "Laikas 2"};
        for (int c = 0; c < 14; ++c) {
            GridEsamos->SetCellEx(c, 0, QString::fromUtf8(headers[c]));
            GridEsamos->SetColWidth(c, c == 0 ? 35 : c == 1 ? 140 : 65);
        }
        GridEsamos->SetHeaderRowHeight(40);
        GridEsamos->SetDefaultRowHeight(24);
        GridEsamos->SetWordWrap(true);
        GridEsamos->SetVerticalAlignmentTop(true);
        GridEsamos->SetHeaderColor(QColor(239, 227, 214));
        GridEsamos->SetBanding(true, QColor(239, 233, 224), QColor());
        GridEsamos->SetEditingAllowed(false);
        layout->addWidget(GridEsamos);
    }

    // ---- Page "Konfigūravimas" ----
    auto *configLayout = new QHBoxLayout(TabKonfiguravimas);

    // Left-hand area: the meter list.
    PanSkaitikliuKonfig = new QFrame(TabKonfiguravimas);
    SetName(PanSkaitikliuKonfig, "PanSkaitikliuKonfig");
    {
        auto *layout = new QVBoxLayout(PanSkaitikliuKonfig);
        layout->setContentsMargins(0, 0, 0, 0);
        RxSkaitikliuKiekis = new TSpinField(1, 250, 1, PanSkaitikliuKonfig);
        SetName(RxSkaitikliuKiekis, "RxSkaitikliuKiekis");
        auto *countRow = new QHBoxLayout;
        countRow->addWidget(new QLabel(QStringLiteral("Skaitiklių kiekis")));
        countRow->addWidget(RxSkaitikliuKiekis);
        countRow->addStretch(1);
        layout->addLayout(countRow);

        GridSkaitikliuAdresai = new TAdvStringGrid(4, 6, PanSkaitikliuKonfig);
        SetName(GridSkaitikliuAdresai, "GridSkaitikliuAdresai");
        const char *headers[4] = {"Eil. Nr.", "Indeksas", "Sk. numeris", "Gamintojas ir tipas"};
        const int widths[4] = {40, 58, 115, 115};
        for (int c = 0; c < 4; ++c) {
            GridSkaitikliuAdresai->SetCellEx(c, 0, QString::fromUtf8(headers[c]));
            GridSkaitikliuAdresai->SetColWidth(c, widths[c]);
        }
        GridSkaitikliuAdresai->SetHeaderRowHeight(40);
        GridSkaitikliuAdresai->SetDefaultRowHeight(24);
        GridSkaitikliuAdresai->SetWordWrap(true);
        GridSkaitikliuAdresai->SetEditingAllowed(true);
        GridSkaitikliuAdresai->SetShowVerticalScrollBarOnly(true);
        GridSkaitikliuAdresai->setMinimumWidth(40 + 58 + 115 + 115 + 24);
        layout->addWidget(GridSkaitikliuAdresai, 1);

        LMDButton5 = FlatButton(QStringLiteral("Perduoti"), PanSkaitikliuKonfig);
        SetName(LMDButton5, "LMDButton5");
        layout->addWidget(LMDButton5);
    }
    PanSkaitikliuKonfig->setVisible(false);
    // The meter list takes the room there is; the two settings columns keep a readable width.
    configLayout->addWidget(PanSkaitikliuKonfig, 1);

    // Middle column.
    Panel2 = new QFrame(TabKonfiguravimas);
    SetName(Panel2, "Panel2");
    {
        auto *layout = new QVBoxLayout(Panel2);
        layout->setContentsMargins(0, 0, 0, 0);

        GrRysioParametrai = new QGroupBox(QStringLiteral("Ryšio su skaitikliais parametrai"), Panel2);
        SetName(GrRysioParametrai, "GrRysioParametrai");
        auto *linkLayout = new QVBoxLayout(GrRysioParametrai);
        RgGreitis = new TRadioGroup(QStringLiteral("Greitis"),
                                    {QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
                                     QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")},
                                    2, GrRysioParametrai);
        SetName(RgGreitis, "RgGreitis");
        RgParitetas = new TRadioGroup(QStringLiteral("Paritetas"),
                                      {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")},
                                      2, GrRysioParametrai);
        SetName(RgParitetas, "RgParitetas");
        LMDButton3 = FlatButton(QStringLiteral("Perduoti"), GrRysioParametrai);
        SetName(LMDButton3, "LMDButton3");
        linkLayout->addWidget(RgGreitis);
        linkLayout->addWidget(RgParitetas);
        linkLayout->addWidget(LMDButton3);
        layout->addWidget(GrRysioParametrai);

        GrPerleidimoPeriodas = new QGroupBox(QStringLiteral("MV-3 perleidimo periodas"), Panel2);
        SetName(GrPerleidimoPeriodas, "GrPerleidimoPeriodas");
        auto *restartLayout = new QVBoxLayout(GrPerleidimoPeriodas);
        RxPerleidimoPeriodas = new TSpinField(0, 30000, 15, GrPerleidimoPeriodas);
        SetName(RxPerleidimoPeriodas, "RxPerleidimoPeriodas");
        restartLayout->addLayout(SpinRow(QString(), RxPerleidimoPeriodas, QStringLiteral("sek.")));
        LMDButton4 = FlatButton(QStringLiteral("Perduoti"), GrPerleidimoPeriodas);
        SetName(LMDButton4, "LMDButton4");
        restartLayout->addWidget(LMDButton4);
        layout->addWidget(GrPerleidimoPeriodas);

        GrApklausosLaikai = new QGroupBox(QStringLiteral("Apklausos laikai"), Panel2);
        SetName(GrApklausosLaikai, "GrApklausosLaikai");
        auto *pollLayout = new QVBoxLayout(GrApklausosLaikai);
        RxApklausosPeriodas = new TSpinField(1, 28800, 15, GrApklausosLaikai);
        SetName(RxApklausosPeriodas, "RxApklausosPeriodas");
        RxApklausosPeriodas->setToolTip(QStringLiteral("Nustatyti kas kiek laiko kaupti periodinius duomenis"));
        RxApklausuPauze = new TSpinField(1, 20, 15, GrApklausosLaikai);
        SetName(RxApklausuPauze, "RxApklausuPauze");
        pollLayout->addLayout(SpinRow(QStringLiteral("Apklausos periodas"), RxApklausosPeriodas, QStringLiteral("sek.")));
        pollLayout->addLayout(SpinRow(QStringLiteral("Pauzė iki kito skaitiklio"), RxApklausuPauze, QStringLiteral("sek.")));
        LMDButton1 = FlatButton(QStringLiteral("Perduoti"), GrApklausosLaikai);
        SetName(LMDButton1, "LMDButton1");
        pollLayout->addWidget(LMDButton1);
        layout->addWidget(GrApklausosLaikai);

        LMDButton7 = FlatButton(QStringLiteral("Perleisti (\"Reset\") MV-3"), Panel2);
        SetName(LMDButton7, "LMDButton7");
        layout->addWidget(LMDButton7);
        layout->addStretch(1);
    }
    Panel2->setMaximumWidth(440);
    Panel2->setMinimumWidth(360);
    configLayout->addWidget(Panel2, 0);

    // Right-hand column.
    Panel1 = new QFrame(TabKonfiguravimas);
    SetName(Panel1, "Panel1");
    {
        auto *layout = new QVBoxLayout(Panel1);
        layout->setContentsMargins(0, 0, 0, 0);

        RgFloatIsdestymas = new TRadioGroup(QStringLiteral("Float skaičiaus išdėstymas"),
                                            {QStringLiteral("E M1 M2 M3"), QStringLiteral("M1 E M3 M2"),
                                             QStringLiteral("M2 M3 E M1"), QStringLiteral("M3 M2 M1 E")},
                                            1, Panel1);
        SetName(RgFloatIsdestymas, "RgFloatIsdestymas");
        layout->addWidget(RgFloatIsdestymas);
        LMDButton8 = FlatButton(QStringLiteral("Perduoti"), Panel1);
        SetName(LMDButton8, "LMDButton8");
        layout->addWidget(LMDButton8);

        LMDButton6 = FlatButton(QStringLiteral("Nuskaityti visą konfigūraciją"), Panel1);
        SetName(LMDButton6, "LMDButton6");
        layout->addWidget(LMDButton6);

        TxLaikas = new QLabel(Panel1);
        SetName(TxLaikas, "TxLaikas");
        TxLaikas->setAlignment(Qt::AlignCenter);
        QFont clockFont = TxLaikas->font();
        clockFont.setPointSize(clockFont.pointSize() + 2);
        clockFont.setBold(true);
        TxLaikas->setFont(clockFont);
        TxLaikas->setMinimumHeight(28);
        TxLaikas->setFrameShape(QFrame::StyledPanel);
        TxLaikas->setStyleSheet(QStringLiteral("QLabel { background: #fbfaf6; }"));
        layout->addWidget(TxLaikas);
        BtPerduotiLaika = FlatButton(QStringLiteral("Nustatyti esamą laiką"), Panel1);
        SetName(BtPerduotiLaika, "BtPerduotiLaika");
        layout->addWidget(BtPerduotiLaika);

        GrAdresas = new QGroupBox(QStringLiteral("MV-3 ModBus adresas"), Panel1);
        SetName(GrAdresas, "GrAdresas");
        auto *addressLayout = new QHBoxLayout(GrAdresas);
        EdJutiklioAdresas = new TSpinField(1, 255, 1, GrAdresas);
        SetName(EdJutiklioAdresas, "EdJutiklioAdresas");
        LMDButton2 = FlatButton(QStringLiteral("Perduoti"), GrAdresas);
        SetName(LMDButton2, "LMDButton2");
        addressLayout->addWidget(EdJutiklioAdresas);
        addressLayout->addWidget(LMDButton2);
        layout->addWidget(GrAdresas);

        LbVersija = Label(QStringLiteral("Versija"), Panel1);
        SetName(LbVersija, "LbVersija");
        Lb_GamyklinisNumeris = Label(QStringLiteral("Numeris:"), Panel1);
        SetName(Lb_GamyklinisNumeris, "Lb_GamyklinisNumeris");
        for (QLabel *info : {LbVersija, Lb_GamyklinisNumeris}) {
            QFont bold = info->font();
            bold.setBold(true);
            info->setFont(bold);
        }
        layout->addWidget(LbVersija);
        layout->addWidget(Lb_GamyklinisNumeris);

        MobdusTipoRb = new TRadioGroup(QStringLiteral("Tipas"),
                                       {QStringLiteral("RTU"), QStringLiteral("TCP/IP")}, 2, Panel1);
        SetName(MobdusTipoRb, "MobdusTipoRb");
        layout->addWidget(MobdusTipoRb);

        layout->addStretch(1);

        // The IP group and the COM port group share the foot of the column; one is visible.
        GrIPNumeris = new QGroupBox(Panel1);
        SetName(GrIPNumeris, "GrIPNumeris");
        {
            auto *ipLayout = new QGridLayout(GrIPNumeris);
            LbNumerisIrIP = Label(QStringLiteral("IP numeris"), GrIPNumeris);
            SetName(LbNumerisIrIP, "LbNumerisIrIP");
            ConnectInd = new TIndicatorLamp(GrIPNumeris);
            SetName(ConnectInd, "ConnectInd");
            ConnectInd->SetLit(false);
            ConnectInd->SetFlashing(false);
            ConnectInd->SetFlashRateHz(1);
            ipLayout->addWidget(LbNumerisIrIP, 0, 0, 1, 3);
            ipLayout->addWidget(ConnectInd, 0, 3, Qt::AlignRight);
            TMaskEdit **fields[4] = {&KompiuterioIP1, &KompiuterioIP2, &KompiuterioIP3, &KompiuterioIP4};
            const char *names[4] = {"KompiuterioIP1", "KompiuterioIP2", "KompiuterioIP3", "KompiuterioIP4"};
            for (int i = 0; i < 4; ++i) {
                *fields[i] = new TMaskEdit(3, GrIPNumeris);
                SetName(*fields[i], names[i]);
                ipLayout->addWidget(*fields[i], 1, i);
            }
            ConnectBt = FlatButton(QStringLiteral("Sujungti"), GrIPNumeris);
            SetName(ConnectBt, "ConnectBt");
            ipLayout->addWidget(ConnectBt, 2, 0, 1, 4);
        }
        layout->addWidget(GrIPNumeris);

        Interfeisas_rb = new TRadioGroup(QStringLiteral("Portas"),
                                         {QStringLiteral("COM1"), QStringLiteral("COM2"),
                                          QStringLiteral("COM3"), QStringLiteral("COM4")},
                                         2, Panel1);
        SetName(Interfeisas_rb, "Interfeisas_rb");
        Interfeisas_rb->setToolTip(QStringLiteral("Nustatyti kuris COM portas naudojamas"));
        layout->addWidget(Interfeisas_rb);
    }
    Panel1->setFixedWidth(260);
    configLayout->addWidget(Panel1, 0, Qt::AlignLeft);
    configLayout->addStretch(0);

    // ---- Page "Skaitiklių paieška" ----
    {
        auto *layout = new QVBoxLayout(TabPaieska);
        GrPaieskosBusena = new QGroupBox(QStringLiteral("Paieškos būsena"), TabPaieska);
        SetName(GrPaieskosBusena, "GrPaieskosBusena");
        auto *stateLayout = new QVBoxLayout(GrPaieskosBusena);
        LbPaieskosBusena = new QLabel(GrPaieskosBusena);
        SetName(LbPaieskosBusena, "LbPaieskosBusena");
        QFont stateFont = LbPaieskosBusena->font();
        stateFont.setBold(true);
        LbPaieskosBusena->setFont(stateFont);
        stateLayout->addWidget(LbPaieskosBusena);

        PnPaieskosInform = new QFrame(GrPaieskosBusena);
        SetName(PnPaieskosInform, "PnPaieskosInform");
        auto *informLayout = new QGridLayout(PnPaieskosInform);
        RxPieskosPozicija = new QLabel(PnPaieskosInform);
        RxPaieskosKomanda = new QLabel(PnPaieskosInform);
        RxRastaPaieskosMetu = new QLabel(PnPaieskosInform);
        SetName(RxPieskosPozicija, "RxPieskosPozicija");
        SetName(RxPaieskosKomanda, "RxPaieskosKomanda");
        SetName(RxRastaPaieskosMetu, "RxRastaPaieskosMetu");
        informLayout->addWidget(new QLabel(QStringLiteral("Pozicija:")), 0, 0);
        informLayout->addWidget(RxPieskosPozicija, 0, 1);
        informLayout->addWidget(new QLabel(QStringLiteral("Komanda:")), 1, 0);
        informLayout->addWidget(RxPaieskosKomanda, 1, 1);
        informLayout->addWidget(new QLabel(QStringLiteral("Rasta:")), 2, 0);
        informLayout->addWidget(RxRastaPaieskosMetu, 2, 1);
        informLayout->setColumnStretch(1, 1);
        PnPaieskosInform->setVisible(false);
        stateLayout->addWidget(PnPaieskosInform);
        GrPaieskosBusena->setMaximumWidth(420);

        auto *buttons = new QHBoxLayout;
        BtAtliktiPaieska = FlatButton(QStringLiteral("Atlikti paiešką"), TabPaieska);
        SetName(BtAtliktiPaieska, "BtAtliktiPaieska");
        BtFiksuotiSurastus = FlatButton(QStringLiteral("Fiksuoti surastus"), TabPaieska);
        SetName(BtFiksuotiSurastus, "BtFiksuotiSurastus");
        buttons->addWidget(BtAtliktiPaieska);
        buttons->addWidget(BtFiksuotiSurastus);
        buttons->addStretch(1);

        GridRasti = new TAdvStringGrid(3, 6, TabPaieska);
        SetName(GridRasti, "GridRasti");
        const char *headers[3] = {"Eil. Nr.", "Sk. numeris", "Gamintojas ir tipas"};
        const int widths[3] = {40, 115, 115};
        for (int c = 0; c < 3; ++c) {
            GridRasti->SetCellEx(c, 0, QString::fromUtf8(headers[c]));
            GridRasti->SetColWidth(c, widths[c]);
        }
        GridRasti->SetShowVerticalScrollBarOnly(true);
        GridRasti->setMaximumWidth(40 + 115 + 115 + 24);
        GridRasti->setVisible(false);

        layout->addWidget(GrPaieskosBusena);
        layout->addLayout(buttons);
        layout->addWidget(GridRasti, 1);
        layout->addStretch(0);
    }

    // ---- Page "Diagnostika" ----
    {
        auto *layout = new QVBoxLayout(TabDiagnostika);
        GroupBox6 = new QGroupBox(QStringLiteral("MBUS ryšio statistika"), TabDiagnostika);
        SetName(GroupBox6, "GroupBox6");
        auto *statsLayout = new QGridLayout(GroupBox6);
        RxOk = new QLabel(GroupBox6);
        RxBadCRC = new QLabel(GroupBox6);
        RxTimeOut = new QLabel(GroupBox6);
        SetName(RxOk, "RxOk");
        SetName(RxBadCRC, "RxBadCRC");
        SetName(RxTimeOut, "RxTimeOut");
        statsLayout->addWidget(new QLabel(QStringLiteral("Priimta teisingai:")), 0, 0);
        statsLayout->addWidget(RxOk, 0, 1);
        statsLayout->addWidget(new QLabel(QStringLiteral("Priimta su klaidomis:")), 1, 0);
        statsLayout->addWidget(RxBadCRC, 1, 1);
        statsLayout->addWidget(new QLabel(QStringLiteral("Negauta atsakymų")), 2, 0);
        statsLayout->addWidget(RxTimeOut, 2, 1);
        statsLayout->setColumnMinimumWidth(1, 120);
        GroupBox6->setMaximumWidth(420);

        MemoGrupe = new QPlainTextEdit(TabDiagnostika);
        SetName(MemoGrupe, "MemoGrupe");
        MemoGrupe->setLineWrapMode(QPlainTextEdit::NoWrap);
        MemoGrupe->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        MemoGrupe->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        MemoGrupe->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgb(230, 225, 174); }"));
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::TypeWriter);
        MemoGrupe->setFont(mono);

        layout->addWidget(GroupBox6);
        layout->addWidget(MemoGrupe, 1);
    }

    PgMain->setCurrentWidget(TabKonfiguravimas);
}
