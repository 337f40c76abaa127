// The page "Konfigūravimas": the meter list on the left, the converter's settings in the middle,
// the float layout, clock, address, version and the link on the right.

#include "app/control_factory.h"
#include "core/grid_captions.h"
#include "app/main_window.h"
#include "widgets/indicator_lamp.h"
#include "widgets/mask_edit.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"
#include "widgets/wheel_focus.h"
#include "session/converter_finder.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The right-hand column of settings buttons, the clock and the link.
constexpr int RightColumnWidth = 260;

// Holds one button in a place of its own, sized for every caption it shows: the button hidden,
// shown or given another caption lays nothing out around it (a connection hides "Sujungti" while
// it is made, and the group's layout pass would come between the connection and its first reply).
class ButtonPlace : public QWidget {
public:
    ButtonPlace(QPushButton *button, const QStringList &captions, QWidget *parent)
        : QWidget(parent), button_(button), captions_(captions)
    {
        button->setParent(this);
        setSizePolicy(button->sizePolicy());
        Measure();
    }
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return hint_; }

protected:
    void resizeEvent(QResizeEvent *) override { button_->setGeometry(rect()); }
    // Measured again once the button has its style and font.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange) {
            button_->ensurePolished();
            Measure();
        }
        return QWidget::event(e);
    }

private:
    void Measure()
    {
        QSize hint;
        const QString shown = button_->text();
        for (const QString &caption : captions_) {
            button_->setText(caption);
            hint = hint.expandedTo(button_->sizeHint()).expandedTo(button_->minimumSizeHint());
        }
        // The button's own minimum (a flat button's height) holds too, or its foot is cut off.
        hint = hint.expandedTo(button_->minimumSize());
        button_->setText(shown);
        if (hint != hint_) {
            hint_ = hint;
            updateGeometry();
        }
    }

    QPushButton *button_;
    QStringList captions_;
    QSize hint_;
};
} // namespace

void TForm1::BuildConfigurationPage()
{
    auto *configLayout = new QHBoxLayout(TabKonfiguravimas);

    // Left-hand area: the meter list.
    PanSkaitikliuKonfig = new QFrame(TabKonfiguravimas);
    SetName(PanSkaitikliuKonfig, "PanSkaitikliuKonfig");
    {
        auto *layout = new QVBoxLayout(PanSkaitikliuKonfig);
        layout->setContentsMargins(0, 0, 0, 0);
        RxSkaitikliuKiekis = new TSpinField(1, 250, 1, PanSkaitikliuKonfig);
        SetName(RxSkaitikliuKiekis, "RxSkaitikliuKiekis");
        // The table follows a count once it is typed whole (Enter, leaving the field, an arrow):
        // "12" typed is not first a count of 1 that hides the rows after it.
        RxSkaitikliuKiekis->setKeyboardTracking(false);
        auto *countRow = new QHBoxLayout;
        countRow->addWidget(new QLabel(tr("Skaitiklių kiekis")));
        countRow->addWidget(RxSkaitikliuKiekis);
        countRow->addStretch(1);
        layout->addLayout(countRow);

        constexpr auto captions = WithIdentityCaptions(MeterListCaptions);
        GridSkaitikliuAdresai = new TAdvStringGrid(int(captions.size()), 6, PanSkaitikliuKonfig);
        SetName(GridSkaitikliuAdresai, "GridSkaitikliuAdresai");
        SetGridColumns(GridSkaitikliuAdresai, captions, WithIdentityWidths(MeterListWidths));
        GridSkaitikliuAdresai->SetHeaderRowHeight(40);
        GridSkaitikliuAdresai->SetDefaultRowHeight(24);
        GridSkaitikliuAdresai->SetWordWrap(true);
        GridSkaitikliuAdresai->SetEditingAllowed(true);
        // As wide as its columns and scroll bar: the send button below it then reads as the
        // table's own, and the settings columns get the rest of the page. On a narrow screen the
        // identity columns give way first (scrolled to sideways); the address columns always show.
        int identityWidth = 0;
        for (int width : MeterIdentityWidths)
            identityWidth += width;
        const int fullWidth = GridSkaitikliuAdresai->sizeHint().width();
        GridSkaitikliuAdresai->SetShowVerticalScrollBarOnly(false);
        GridSkaitikliuAdresai->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        GridSkaitikliuAdresai->setMinimumWidth(fullWidth - identityWidth);
        GridSkaitikliuAdresai->setMaximumWidth(fullWidth);
        layout->addWidget(GridSkaitikliuAdresai, 1);

        LMDButton5 = FlatButton(tr("Perduoti"), PanSkaitikliuKonfig);
        SetName(LMDButton5, "LMDButton5");
        layout->addWidget(LMDButton5);
    }
    PanSkaitikliuKonfig->setVisible(false);
    configLayout->addWidget(PanSkaitikliuKonfig, 0);

    // Middle column.
    Panel2 = new QFrame(TabKonfiguravimas);
    SetName(Panel2, "Panel2");
    {
        auto *layout = new QVBoxLayout(Panel2);
        layout->setContentsMargins(0, 0, 0, 0);

        GrRysioParametrai = new QGroupBox(tr("Ryšio su skaitikliais parametrai"), Panel2);
        SetName(GrRysioParametrai, "GrRysioParametrai");
        auto *linkLayout = new QVBoxLayout(GrRysioParametrai);
        RgGreitis = new TRadioGroup(tr("Greitis"),
                                    {QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
                                     QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")},
                                    2, GrRysioParametrai);
        SetName(RgGreitis, "RgGreitis");
        RgParitetas = new TRadioGroup(tr("Paritetas"),
                                      {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")},
                                      2, GrRysioParametrai);
        SetName(RgParitetas, "RgParitetas");
        LMDButton3 = FlatButton(tr("Perduoti"), GrRysioParametrai);
        SetName(LMDButton3, "LMDButton3");
        linkLayout->addWidget(RgGreitis);
        linkLayout->addWidget(RgParitetas);
        linkLayout->addWidget(LMDButton3);
        layout->addWidget(GrRysioParametrai);

        GrPerleidimoPeriodas = new QGroupBox(tr("MV-3 perleidimo periodas"), Panel2);
        SetName(GrPerleidimoPeriodas, "GrPerleidimoPeriodas");
        auto *restartLayout = new QVBoxLayout(GrPerleidimoPeriodas);
        RxPerleidimoPeriodas = new TSpinField(RestartPeriodRange.min, RestartPeriodRange.max, 15, GrPerleidimoPeriodas);
        SetName(RxPerleidimoPeriodas, "RxPerleidimoPeriodas");
        restartLayout->addLayout(SpinRow(QString(), RxPerleidimoPeriodas, tr("sek.")));
        LMDButton4 = FlatButton(tr("Perduoti"), GrPerleidimoPeriodas);
        SetName(LMDButton4, "LMDButton4");
        restartLayout->addWidget(LMDButton4);
        layout->addWidget(GrPerleidimoPeriodas);

        GrApklausosLaikai = new QGroupBox(tr("Apklausos laikai"), Panel2);
        SetName(GrApklausosLaikai, "GrApklausosLaikai");
        auto *pollLayout = new QVBoxLayout(GrApklausosLaikai);
        RxApklausosPeriodas = new TSpinField(PollPeriodRange.min, PollPeriodRange.max, 15, GrApklausosLaikai);
        SetName(RxApklausosPeriodas, "RxApklausosPeriodas");
        RxApklausosPeriodas->setToolTip(tr("Nustatyti kas kiek laiko kaupti periodinius duomenis"));
        RxApklausuPauze = new TSpinField(PauseRange.min, PauseRange.max, 15, GrApklausosLaikai);
        SetName(RxApklausuPauze, "RxApklausuPauze");
        pollLayout->addLayout(SpinRow(tr("Apklausos periodas"), RxApklausosPeriodas, tr("sek.")));
        pollLayout->addLayout(SpinRow(tr("Pauzė iki kito skaitiklio"), RxApklausuPauze, tr("sek.")));
        LMDButton1 = FlatButton(tr("Perduoti"), GrApklausosLaikai);
        SetName(LMDButton1, "LMDButton1");
        pollLayout->addWidget(LMDButton1);
        layout->addWidget(GrApklausosLaikai);

        LMDButton7 = FlatButton(tr("Perleisti (\"Reset\") MV-3"), Panel2);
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

        RgFloatIsdestymas = new TRadioGroup(tr("Float skaičiaus išdėstymas"),
                                            {QStringLiteral("E M1 M2 M3"), QStringLiteral("M1 E M3 M2"),
                                             QStringLiteral("M2 M3 E M1"), QStringLiteral("M3 M2 M1 E")},
                                            1, Panel1);
        SetName(RgFloatIsdestymas, "RgFloatIsdestymas");
        layout->addWidget(RgFloatIsdestymas);
        LMDButton8 = FlatButton(tr("Perduoti"), Panel1);
        SetName(LMDButton8, "LMDButton8");
        layout->addWidget(LMDButton8);

        LMDButton6 = FlatButton(tr("Nuskaityti visą konfigūraciją"), Panel1);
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
        TxLaikas->setStyleSheet(QStringLiteral("QLabel { background: #fbfaf6; color: #1e1e1e; }"));
        // The clock changes every poll: as wide as the column, so a new time never relays out the page.
        HoldSizeForTexts(TxLaikas, {QStringLiteral("0000-00-00 00:00:00")}, RightColumnWidth);
        layout->addWidget(TxLaikas);
        BtPerduotiLaika = FlatButton(tr("Nustatyti esamą laiką"), Panel1);
        SetName(BtPerduotiLaika, "BtPerduotiLaika");
        layout->addWidget(BtPerduotiLaika);

        GrAdresas = new QGroupBox(tr("MV-3 ModBus adresas"), Panel1);
        SetName(GrAdresas, "GrAdresas");
        auto *addressLayout = new QHBoxLayout(GrAdresas);
        EdJutiklioAdresas = new TSpinField(AddressRange.min, AddressRange.max, 1, GrAdresas);
        SetName(EdJutiklioAdresas, "EdJutiklioAdresas");
        LMDButton2 = FlatButton(tr("Perduoti"), GrAdresas);
        SetName(LMDButton2, "LMDButton2");
        addressLayout->addWidget(EdJutiklioAdresas);
        addressLayout->addWidget(LMDButton2);
        layout->addWidget(GrAdresas);

        LbVersija = Label(tr("Versija"), Panel1);
        SetName(LbVersija, "LbVersija");
        Lb_GamyklinisNumeris = Label(tr("Numeris:"), Panel1);
        SetName(Lb_GamyklinisNumeris, "Lb_GamyklinisNumeris");
        for (QLabel *info : {LbVersija, Lb_GamyklinisNumeris}) {
            QFont bold = info->font();
            bold.setBold(true);
            info->setFont(bold);
        }
        layout->addWidget(LbVersija);
        layout->addWidget(Lb_GamyklinisNumeris);

        layout->addStretch(1);

        // The link controls, kept together so that they can stand beside the no-link notice
        // while the converter does not answer (the window moves this panel there and back).
        PnRysys = new QFrame(Panel1);
        SetName(PnRysys, "PnRysys");
        auto *linkLayout = new QVBoxLayout(PnRysys);
        linkLayout->setContentsMargins(0, 0, 0, 0);

        MobdusTipoRb = new TRadioGroup(tr("Tipas"),
                                       {QStringLiteral("RTU"), QStringLiteral("TCP/IP"), tr("RTU per TCP/IP")}, 2, PnRysys);
        SetName(MobdusTipoRb, "MobdusTipoRb");
        MobdusTipoRb->setToolTip(tr("Kaip pasiekiamas keitiklis: nuosekliuoju prievadu (Modbus RTU), "
                                    "tinklu (Modbus TCP/IP) ar per nuosekliojo prievado serverį (RTU kadrai TCP ryšiu)"));
        // The lamp is lit while the link is open and the converter answers, on either link type.
        ConnectInd = new TIndicatorLamp(PnRysys);
        SetName(ConnectInd, "ConnectInd");
        ConnectInd->SetLit(false);
        ConnectInd->SetFlashing(false);
        ConnectInd->SetFlashRateHz(1);
        ConnectInd->setToolTip(tr("Šviečia, kai ryšys atidarytas ir keitiklis atsako"));
        auto *typeRow = new QHBoxLayout;
        typeRow->addWidget(MobdusTipoRb, 1);
        typeRow->addWidget(ConnectInd, 0, Qt::AlignVCenter);
        linkLayout->addLayout(typeRow);

        // The IP group and the COM port group share the foot of the column; one is visible.
        GrIPNumeris = new QGroupBox(PnRysys);
        SetName(GrIPNumeris, "GrIPNumeris");
        {
            auto *ipLayout = new QGridLayout(GrIPNumeris);
            LbNumerisIrIP = Label(tr("IP numeris"), GrIPNumeris);
            SetName(LbNumerisIrIP, "LbNumerisIrIP");
            ipLayout->addWidget(LbNumerisIrIP, 0, 0, 1, 4);
            TMaskEdit **fields[4] = {&KompiuterioIP1, &KompiuterioIP2, &KompiuterioIP3, &KompiuterioIP4};
            const char *names[4] = {"KompiuterioIP1", "KompiuterioIP2", "KompiuterioIP3", "KompiuterioIP4"};
            for (int i = 0; i < 4; ++i) {
                *fields[i] = new TMaskEdit(3, GrIPNumeris);
                SetName(*fields[i], names[i]);
                (*fields[i])->SetOctetMode();
                (*fields[i])->setToolTip(tr("Keitiklio IP adreso %1 skaičius (0–255); galima įklijuoti "
                                            "visą adresą")
                                             .arg(i + 1));
                ipLayout->addWidget(*fields[i], 1, i);
            }
            // The converter's Modbus TCP port and the unit id it answers (its Modbus address):
            // wrong ones are mended here, also from under the no-link notice.
            EdTcpPortas = new TSpinField(1, 65535, 1, GrIPNumeris);
            SetName(EdTcpPortas, "EdTcpPortas");
            EdTcpPortas->setToolTip(tr("Keitiklio Modbus TCP prievadas (dažniausiai 502); galioja nuo kito "
                                       "prisijungimo"));
            EdTcpUnit = new TSpinField(0, 255, 1, GrIPNumeris);
            SetName(EdTcpUnit, "EdTcpUnit");
            EdTcpUnit->setToolTip(tr("Keitiklio Modbus adresas (unit id), kuriuo jis klausiamas per TCP/IP; "
                                     "galioja nuo kitos užklausos"));
            // Over RTU per TCP/IP the converter is an RTU slave behind the server (254 unless set).
            EdRtuAdresas = new TSpinField(1, 255, 1, GrIPNumeris);
            SetName(EdRtuAdresas, "EdRtuAdresas");
            EdRtuAdresas->setToolTip(tr("Keitiklio RTU adresas už prievado serverio (dažniausiai 254); galioja "
                                        "nuo kitos užklausos"));
            LbTcpUnit = Label(tr("Unit ID"), GrIPNumeris);
            ipLayout->addWidget(Label(tr("Prievadas"), GrIPNumeris), 2, 0, 1, 2);
            ipLayout->addWidget(LbTcpUnit, 2, 2, 1, 2);
            ipLayout->addWidget(EdTcpPortas, 3, 0, 1, 2);
            ipLayout->addWidget(EdTcpUnit, 3, 2, 1, 2);
            ipLayout->addWidget(EdRtuAdresas, 3, 2, 1, 2);
            ConnectBt = FlatButton(tr("Sujungti"), GrIPNumeris);
            SetName(ConnectBt, "ConnectBt");
            ConnectBt->setToolTip(tr("Prisijungti prie keitiklio šiuo IP adresu arba atsijungti"));
            // Hidden while a connection is being made: its place is kept, so nothing else on the
            // page moves (or is laid out and drawn again) meanwhile.
            ipLayout->addWidget(new ButtonPlace(ConnectBt, {tr("Sujungti"), tr("Atjungti")}, GrIPNumeris), 4, 0, 1, 4);
        }
        linkLayout->addWidget(GrIPNumeris);

        Interfeisas_rb = new TRadioGroup(tr("Portas"),
                                         {QStringLiteral("COM1"), QStringLiteral("COM2"),
                                          QStringLiteral("COM3"), QStringLiteral("COM4")},
                                         2, PnRysys);
        SetName(Interfeisas_rb, "Interfeisas_rb");
        Interfeisas_rb->setToolTip(tr("Nustatyti kuris COM portas naudojamas"));
        BtPortai = new QToolButton(PnRysys);
        SetName(BtPortai, "BtPortai");
        BtPortai->setText(QStringLiteral("…"));
        BtPortai->setToolTip(tr("Rodyti kompiuterio nuosekliuosius prievadus ir priskirti vieną iš jų "
                                "pasirinktam COM"));
        auto *portRow = new QHBoxLayout;
        portRow->addWidget(Interfeisas_rb, 1);
        portRow->addWidget(BtPortai, 0, Qt::AlignBottom);
        linkLayout->addLayout(portRow);

        // The serial line as the converter's port is set, and how long an answer is waited for.
        GrNuoseklusis = new QFrame(PnRysys);
        SetName(GrNuoseklusis, "GrNuoseklusis");
        {
            auto *lineLayout = new QGridLayout(GrNuoseklusis);
            lineLayout->setContentsMargins(0, 0, 0, 0);
            CbGreitis = new QComboBox(GrNuoseklusis);
            SetName(CbGreitis, "CbGreitis");
            QList<int> speeds(std::begin(ConverterPortSpeeds), std::end(ConverterPortSpeeds));
            std::sort(speeds.begin(), speeds.end());
            for (int speed : speeds)
                CbGreitis->addItem(QString::number(speed), speed);
            CbGreitis->setToolTip(tr("Nuosekliojo ryšio su keitikliu greitis (bodais), kaip nustatytas keitiklio prievadas"));
            CbParitetas = new QComboBox(GrNuoseklusis);
            SetName(CbParitetas, "CbParitetas");
            CbParitetas->addItem(tr("Nėra"), int(SerialParity::None));
            CbParitetas->addItem(tr("Lyginis"), int(SerialParity::Even));
            CbParitetas->addItem(tr("Nelyginis"), int(SerialParity::Odd));
            CbParitetas->setToolTip(tr("Nuosekliojo ryšio paritetas; visada 8 duomenų bitai ir 1 stop bitas"));
            EdLaukimas = new TSpinField(MinReplyTimeoutMs, MaxReplyTimeoutMs, 50, GrNuoseklusis);
            SetName(EdLaukimas, "EdLaukimas");
            EdLaukimas->setToolTip(tr("Kiek milisekundžių laukti keitiklio atsakymo"));
            for (QWidget *field : {static_cast<QWidget *>(CbGreitis), static_cast<QWidget *>(CbParitetas)})
                TakeWheelOnlyWithFocus(field);
            lineLayout->addWidget(Label(tr("Greitis"), GrNuoseklusis), 0, 0);
            lineLayout->addWidget(Label(tr("Paritetas"), GrNuoseklusis), 0, 1);
            lineLayout->addWidget(Label(tr("Laukti, ms"), GrNuoseklusis), 0, 2);
            lineLayout->addWidget(CbGreitis, 1, 0);
            lineLayout->addWidget(CbParitetas, 1, 1);
            lineLayout->addWidget(EdLaukimas, 1, 2);
        }
        linkLayout->addWidget(GrNuoseklusis);
        BtRastiKeitikli = FlatButton(tr("Rasti keitiklį…"), PnRysys);
        SetName(BtRastiKeitikli, "BtRastiKeitikli");
        BtRastiKeitikli->setToolTip(tr("Išbandyti ryšio nustatymus ir surasti, kuriais keitiklis atsako (tik skaitoma)"));
        linkLayout->addWidget(BtRastiKeitikli);
        layout->addWidget(PnRysys);
    }
    Panel1->setFixedWidth(RightColumnWidth);
    configLayout->addWidget(Panel1, 0, Qt::AlignLeft);
    configLayout->addStretch(0);
}
