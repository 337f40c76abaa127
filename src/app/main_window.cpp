// The window's construction sequence, its close path and the shared plumbing of its handlers.

#include "app/main_window.h"
#include "app/ini_file.h"
#include "link/exception_text.h"
#include "widgets/indicator_lamp.h"
#include "widgets/mask_edit.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTimer>
#include <exception>

TForm1::TForm1(QWidget *Owner, const TFormOptions &options)
    : QWidget(Owner)
    , MessageSink(options.messageSink)
{
    // 1. Controls and components with their design values; no handler of ours runs here.
    CreateControls();
    if (options.transportFactory)
        MB->SetTransportFactory(options.transportFactory);
    BindHandlers();
    Timer1->start();

    // 2.
    Settings.SetDefaults();
    // 3.
    VersijosTekstas.clear();
    // 4.
    SkaitikliuReiksmes.fill(SkaitiklioReiksmes{});
    // 5. Every number <-> text conversion uses a full stop, whatever the operator's locale.
    QLocale::setDefault(QLocale::c());
    // 6.
    Updating = true;
    EsamuApklausaVyksta = false;
    // 7. and 8.
    const QString path = options.configPath.isEmpty()
        ? TSettings::ProgramDirectory() + QStringLiteral("konfig.ini")
        : options.configPath;
    Settings.Load(path);
    if (!Settings.LoadProblems.isEmpty()) {
        ShowError(QStringLiteral("Dalis nustatymų iš %1 nenaudojama").arg(QDir::toNativeSeparators(path)),
                  Settings.LoadProblems.join(u'\n')
                      + QStringLiteral("\nPataisykite failą ir paleiskite programą iš naujo."));
    }
    MB->SetSerialDevices(Settings.SerialDevices);
    MB->SetSerialLine(Settings.SerialBaudRate, Settings.SerialLineParity);
    // 9.
    ApplySettings();
    // 10. The first meter-list layout until a converter reports version 2.00 or later.
    SetMeterListLayout(FirstMeterListLayout);
    // 11.
    FloatIsdestymas = 0;
    // 12.
    MB->SetLocalExceptF(true);
    // 13.
    SetUpLink();
    // 14. Over RTU with the port open the read-back starts at once; over TCP/IP it starts when
    // the operator's connection is made.
    if (Settings.LinkType == mtRTU && MB->Connected()) {
        NuskaitytiKonfiguracija();
        MB->SetTimeOut(LinkTimeouts::RtuStartup);
    }
    // 15.
    RodytiKonfiguracija();
    // 16.
    Updating = false;
}

// The component, the timer and every control are children and go with the window; the
// component calls its handlers only from its own timers, never while being destroyed.
TForm1::~TForm1() = default;

void TForm1::BindHandlers()
{
    connect(Interfeisas_rb, &TRadioGroup::Click, this,
            [this](QObject *sender) { Guarded([&] { Pakeistas_COMM(sender); }); });
    connect(MobdusTipoRb, &TRadioGroup::Click, this,
            [this](QObject *sender) { Guarded([&] { PakeistasRysioTipas(sender); }); });
    connect(ConnectBt, &QPushButton::clicked, this,
            [this] { Guarded([&] { ValdytiSujungima(ConnectBt); }); });

    // Configuration page.
    const std::pair<QPushButton *, void (TForm1::*)(QObject *)> buttons[] = {
        {LMDButton8, &TForm1::PerduotiFloatSeka},      {LMDButton6, &TForm1::NuskaitytiVisaKonfig},
        {BtPerduotiLaika, &TForm1::NustatytiLaika},    {LMDButton2, &TForm1::PerduotiAdresa},
        {LMDButton3, &TForm1::PerduotiRysioParametrus}, {LMDButton4, &TForm1::PerduotiPerleidimoLaika},
        {LMDButton1, &TForm1::PerduotiLaikus},          {LMDButton7, &TForm1::resetMV3},
    };
    for (const auto &[button, handler] : buttons) {
        connect(button, &QPushButton::clicked, this,
                [this, button = button, handler = handler] { Guarded([&] { (this->*handler)(button); }); });
    }
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded([&] { SystemTimer(Timer1); }); });

    MB->OnTimeOut = [this](uint32_t a, uint32_t b) { MBTimeOut(a, b); };
    MB->OnReceived = [this](uint32_t a, uint32_t b) { MBReceived(a, b); };
    MB->OnTCPConnected = [this](uint32_t a, uint32_t b) { TCP_IP_Sujungta(a, b); };
    MB->OnTCP_Error = [this](uint32_t a, uint32_t b, int32_t code) { TCP_IP_Nesujungta(a, b, code); };
    MB->OnLinkLost = [this](const QString &reason) {
        ShowPages(true);
        ShowPortError(Settings.ComIndex, reason);
    };
    MB->OnHandlerException = [this](const QString &message) { ShowException(message); };
}

void TForm1::Guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        ShowException(ExceptionText(std::current_exception()));
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // A box still waiting for its handler to return has nobody left to read it.
    queuedMessages_.clear();
    bool canClose = true;
    Guarded([&] { Pabaiga(this, canClose); });
    // The close is never refused: even a failed save has been reported by now.
    event->accept();
}

void TForm1::Pabaiga(QObject *, bool &CanClose)
{
    SaveSettingsReporting();
    CanClose = true;
}

void TForm1::SaveSettingsReporting()
{
    QString why;
    if (!Settings.Save(&why))
        ShowError(QStringLiteral("Nepavyko įrašyti nustatymų į failą ") + Settings.FilePath, why);
}

void TForm1::ShowPages(bool pages)
{
    auto *stack = static_cast<QStackedLayout *>(layout());
    stack->setCurrentWidget(pages ? static_cast<QWidget *>(PgMain) : LbNeraRysio);
}

bool TForm1::NoLinkShown() const
{
    return static_cast<QStackedLayout *>(layout())->currentWidget() == LbNeraRysio;
}

namespace {

class EConvertError : public std::exception {
public:
    explicit EConvertError(const QString &text)
        : message_(QStringLiteral("„%1“ nėra teisingas sveikasis skaičius").arg(text).toUtf8())
    {
    }
    const char *what() const noexcept override { return message_.constData(); }

private:
    QByteArray message_;
};

} // namespace

int StrToInt(const QString &text)
{
    const std::optional<int> value = ParseIniInteger(text);
    if (!value)
        throw EConvertError(text);
    return *value;
}
