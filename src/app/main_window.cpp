// The window's construction sequence, its close path and the shared plumbing of its handlers.

#include "app/main_window.h"

#include "app/connection_control.h"
#include "app/values_log_bar.h"
#include "app/draft_marks.h"
#include "app/page_refresh.h"
#include "app/values_watch.h"
#include "session/clock_controller.h"
#include "session/configuration_record.h"
#include "session/write_audit.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "app/stop_signals.h"
#include "core/exception_text.h"
#include "session/serial_ports.h"
#include "monitor/traffic_log.h"
#include "app/traffic_log_window.h"
#include "widgets/mask_edit.h"
#include "widgets/indicator_lamp.h"
#include "widgets/radio_group.h"
#include "widgets/spin_field.h"
#include "widgets/string_grid.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTabWidget>
#include <QComboBox>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

TForm1::TForm1(QWidget *Owner, const TFormOptions &options)
    : QWidget(Owner)
    , FileNameSink(options.fileNameSink)
    , MessageSink(options.messageSink)
    , QuestionSink(options.questionSink)
{
    // 1. The converter (its link not open yet), the controls and the window's parts; no handler
    // of ours runs here.
    transportFactory_ = options.transportFactory;
    borrowed_ = options.converter != nullptr;
    if (borrowed_) {
        Keitiklis = options.converter;
    } else {
        Keitiklis = new Converter(ConverterLinkSettings{}, QStringLiteral("mv3konfig"), options.transportFactory, this);
        Keitiklis->setObjectName(QStringLiteral("Keitiklis"));
    }
    CreateControls();
    BindHandlers();
    BindConverter();
    Timer1->start();
    // Before the link is set up: the file takes the start-up read-back too.
    if (!options.trafficLogPath.isEmpty())
        StartTrafficLogFile(options.trafficLogPath);

    // 2.
    Settings.SetDefaults();
    // 3. and 4.: the converter's data starts empty, its values cleared.
    // 5. Every number <-> text conversion uses a full stop, whatever the operator's locale.
    QLocale::setDefault(QLocale::c());
    // 6.
    Updating = true;
    // 7. and 8.
    const QString path = options.configPath.isEmpty() ? TSettings::DefaultPath() : options.configPath;
    Settings.Load(path);
    serialByIdDirectory_ = options.serialByIdDirectory.isNull() ? DefaultByIdDirectory() : options.serialByIdDirectory;
    if (!Settings.LoadProblems.isEmpty()) {
        ShowError(tr("Dalis nustatymų iš %1 nenaudojama").arg(QDir::toNativeSeparators(path)),
                  Settings.LoadProblems.join(u'\n')
                      + tr("\nPataisykite failą ir paleiskite programą iš naujo."));
    }
    // A lent converter's link is shown as the fleet has it.
    if (borrowed_)
        TakeLinkIntoSettings(Keitiklis->Link());
    // 9.
    ApplySettings();
    // 10. to 12.: the converter starts with the first meter-list layout (until one reports
    // version 2.00 or later) and float layout 0; its link catches handlers' exceptions.
    // 13. Over RTU the port opens, and a port that opens is read at once; over TCP/IP the
    // read-back starts when the operator's connection is made.
    SetUpLink();
    // 14.
    if (!borrowed_ && Settings.LinkType == mtRTU && Keitiklis->IsOpen())
        Keitiklis->SetReplyTimeout(LinkTimeouts::RtuStartup);
    // 15.
    RodytiKonfiguracija();
    // 16.
    Updating = false;

    readOnlyWhy_ = !options.readOnly.isEmpty() ? options.readOnly : EnforcedReadOnly();
    if (ReadOnly())
        HoldWrites();
    RestoreWindowGeometry();
    ShowGroupReadStates();
    Connection->Update();
    Watch = std::make_unique<ValuesWatch>(this, options);
    if (borrowed_) {
        if (!options.title.isEmpty())
            setWindowTitle(ReadOnly() ? options.title + tr(" — tik skaitymas") : options.title);
        ShowWhatWasRead();
    }
    // Logging left on at the last close goes on (a fleet's converter window logs only when asked).
    if (!borrowed_)
        LogBar->ResumeAtStart();
}

// The converter, the timer and every control are children and go with the window; the link calls
// its handlers only from its own timers, never while being destroyed. The traffic log goes before
// them: the link stops reporting to it, and its window (a child) goes first.
TForm1::~TForm1()
{
    // While every control is still there: a broker being left may take a moment.
    if (Watch)
        Watch->Stop();
    Keitiklis->SetTrafficObserver(nullptr);
    delete RysioZurnalas;
    RysioZurnalas = nullptr;
}

void TForm1::BindHandlers()
{
    connect(Interfeisas_rb, &TRadioGroup::Click, this,
            [this](QObject *sender) { Guarded([&] { Pakeistas_COMM(sender); }); });
    connect(MobdusTipoRb, &TRadioGroup::Click, this,
            [this](QObject *sender) { Guarded([&] { PakeistasRysioTipas(sender); }); });
    connect(ConnectBt, &QPushButton::clicked, this,
            [this] { Guarded([&] { ValdytiSujungima(ConnectBt); }); });
    // The unit id asked over TCP/IP takes effect with the next request, so a wrong one can be
    // mended while connected; the TCP port with the next connection.
    connect(EdTcpUnit, &TSpinField::Change, this, [this] {
        if (Updating || !Keitiklis->Link().Tcp())
            return;
        Guarded([&] {
            Keitiklis->SetUnit(int(EdTcpUnit->Value()));
            Connection->Update();
        });
    });
    connect(EdTcpPortas, &TSpinField::Change, this, [this] {
        if (!Updating)
            Settings.TcpPort = static_cast<uint16_t>(EdTcpPortas->Value());
    });
    // The RTU slave behind a device server, like the unit id, from the next request on.
    connect(EdRtuAdresas, &TSpinField::Change, this, [this] {
        if (Updating)
            return;
        Guarded([&] {
            Settings.RtuSlave = int(EdRtuAdresas->Value());
            if (Keitiklis->Link().link == LinkKind::RtuTcp) {
                Keitiklis->SetSlave(Settings.RtuSlave);
                Connection->Update();
            }
        });
    });
    // The serial line and the time-out: the port is opened again at once with them.
    for (QComboBox *choice : {CbGreitis, CbParitetas}) {
        connect(choice, &QComboBox::currentIndexChanged, this, [this] {
            if (!Updating)
                Guarded([&] { PakeistaLinija(); });
        });
    }
    connect(EdLaukimas, &TSpinField::Change, this, [this] {
        if (!Updating)
            Guarded([&] { PakeistaLinija(); });
    });
    connect(BtRastiKeitikli, &QPushButton::clicked, this, [this] { Guarded([&] { FindConverterDialog()->open(); }); });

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
    BindMeterHandlers();
    BindMonitorHandlers();
    connect(BtPortai, &QToolButton::clicked, this, [this] { Guarded([&] { ListSerialPorts(); }); });
    TMaskEdit *ipFields[4] = {KompiuterioIP1, KompiuterioIP2, KompiuterioIP3, KompiuterioIP4};
    for (int i = 0; i < 4; ++i) {
        connect(ipFields[i], &TMaskEdit::SpreadRequested, this,
                [this, i](const QStringList &parts) { Guarded([&] { SpreadIpText(i, parts); }); });
    }
}

void TForm1::DoPageWork(PageWork work)
{
    switch (work) {
    case PageWork::SaveSettings:
        SaveSettingsReporting();
        break;
    case PageWork::Configuration:
        RodytiKonfiguracija();
        break;
    case PageWork::GroupStates:
        ShowGroupReadStates();
        break;
    case PageWork::MeterTable:
        RodytiSkaitikliuLentele();
        break;
    case PageWork::Found:
        RodytiRastus();
        break;
    case PageWork::Clock:
        ShowClock();
        break;
    case PageWork::Identity:
        ShowIdentity();
        break;
    case PageWork::ConnectButton:
        ShowConnectButton();
        break;
    case PageWork::LinkView:
        Connection->Update();
        break;
    case PageWork::AnswerTime:
        Connection->UpdateAnswerTime();
        break;
    }
}

bool TForm1::event(QEvent *e)
{
    if (Refresh && Refresh->HoldPaint(e))
        return true;
    return QWidget::event(e);
}

void TForm1::Guarded(const std::function<void()> &handler)
{
    try {
        if (Refresh && Refresh->Pending())
            Refresh->DoPending();
        handler();
    } catch (...) {
        ShowException(ExceptionText(std::current_exception()));
    }
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Where the window stands once the desktop has placed and framed it (moved back onto the
    // screen if its frame does not fit); only a change from here is saved.
    QTimer::singleShot(0, this, [this] {
        FitOnScreen();
        restoredGeometry_ = QRect(pos(), size());
    });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    Guarded([&] { Pabaiga(this, canClose); });
    // Refused only by the operator's "No" to losing edits; a failed save has been reported by now.
    if (!canClose) {
        event->ignore();
        return;
    }
    // A box still waiting for its handler to return has nobody left to read it.
    queuedMessages_.clear();
    if (RysioZurnalas)
        RysioZurnalas->close();
    if (Watch)
        Watch->Stop();
    event->accept();
}

void TForm1::Pabaiga(QObject *, bool &CanClose)
{
    // Edits not yet sent are lost with the window: the operator says whether to go. Nothing is
    // sent either way. A program being stopped has nobody to answer.
    if (Marks->HasUnsentEdits() && !StopRequested()
        && !AskQuestion(tr("Uždaryti programą neperdavus pakeitimų į keitiklį?"),
                        tr("Pakeista, bet dar neperduota: %1. Uždarius programą šie pakeitimai bus prarasti; "
                           "spauskite „Ne“, kad galėtumėte juos perduoti.")
                            .arg(Marks->EditedParts().join(QStringLiteral(", "))))) {
        CanClose = false;
        return;
    }
    SaveSettingsReporting();
    SaveWindowGeometry();
    // A write still under way goes into the audit log as unconfirmed.
    Keitiklis->Audit()->Flush();
    CanClose = true;
}

bool TForm1::HasUnsentEdits() const
{
    return Marks->HasUnsentEdits();
}

void TForm1::ShowWhatWasRead()
{
    const ConfigurationRecord &record = Keitiklis->Record();
    if (record.identityReadEpoch_ != 0 && record.identityReadEpoch_ == Keitiklis->LinkEpoch())
        ShowIdentity();
    if (record.meterListReadEpoch_ != 0 && record.meterListReadEpoch_ == Keitiklis->LinkEpoch())
        Marks->TakeListAsRead();
    RodytiKonfiguracija();
    if (Keitiklis->Clock()->Seconds() >= 0)
        ShowClock();
    ShowGroupReadStates();
}

void TForm1::SaveSettingsReporting()
{
    // A lent converter's link is the inventory's, not the settings file's.
    if (borrowed_)
        return;
    QString why;
    if (!Settings.Save(&why))
        ReportSettingsNotSaved(why);
}

void TForm1::ReportSettingsNotSaved(const QString &why)
{
    // The system's own words go to the log; the operator is told in Lithuanian, once a run.
    qWarning("mv3konfig: cannot write %s: %s", qUtf8Printable(Settings.FilePath), qUtf8Printable(why));
    SetWriteStatus(tr("Nustatymai neįrašyti į %1").arg(Settings.FilePath), true);
    ShowErrorOnce(QStringLiteral("settings:") + Settings.FilePath,
                  tr("Nepavyko įrašyti nustatymų į failą %1").arg(Settings.FilePath.toHtmlEscaped()),
                  SettingsNotWritableText(Settings.FilePath), true);
}

void TForm1::RestoreWindowGeometry()
{
    QRect wanted = Settings.WindowGeometry.isValid() ? Settings.WindowGeometry : QRect(QPoint(), size());
    // Never larger than the screen, never off it (a laptop with a smaller screen than last time).
    // The desktop adds a title bar and borders around it: room is left for them until the window
    // is shown and its real frame known (FitOnScreen).
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize frame = ExpectedFrame();
        wanted.setWidth(std::min(wanted.width(), available.width() - frame.width()));
        wanted.setHeight(std::min(wanted.height(), available.height() - frame.height()));
        if (Settings.WindowGeometry.isValid() && !available.intersects(wanted))
            wanted.moveTopLeft(available.topLeft());
    }
    resize(wanted.size());
    if (Settings.WindowGeometry.isValid())
        move(wanted.topLeft());
    restoredGeometry_ = QRect(pos(), size());
}

QSize TForm1::ExpectedFrame() const
{
    // A title bar about two lines of text high and thin borders, as most desktops draw them.
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 1;
    return QSize(2 * border, 2 * fontMetrics().height() + 2 * border);
}

void TForm1::FitOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || isMaximized() || isFullScreen())
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame))
        return;
    // The frame as the desktop drew it: what it adds to the window on each side.
    const QMargins margins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                           frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
    const QSize room(available.width() - margins.left() - margins.right(),
                     available.height() - margins.top() - margins.bottom());
    resize(std::min(width(), room.width()), std::min(height(), room.height()));
    QRect moved = frameGeometry();
    moved.moveLeft(std::clamp(moved.left(), available.left(), std::max(available.left(), available.right() - moved.width() + 1)));
    moved.moveTop(std::clamp(moved.top(), available.top(), std::max(available.top(), available.bottom() - moved.height() + 1)));
    move(moved.topLeft());
}

void TForm1::SaveWindowGeometry()
{
    // Only what the operator changed is written, so a file nobody resized stays as it was. A
    // window of the fleet's leaves the program's own size alone.
    if (borrowed_)
        return;
    const QRect now(pos(), size());
    if (now == restoredGeometry_ || isMaximized() || isMinimized())
        return;
    QString why;
    if (!Settings.SaveWindowGeometry(now, &why))
        qWarning("mv3konfig: window size not saved: %s", qUtf8Printable(why));
}

void TForm1::SuggestSerialDevices()
{
    // Looking at the system's serial ports takes a few milliseconds: done once, and only when a
    // COM item is first needed (never for a TCP/IP start).
    if (serialDevicesSuggested_)
        return;
    serialDevicesSuggested_ = true;
    // COM items the file names no device for: the USB adapters present first (on Linux).
    const std::array<QString, 4> suggested = SuggestedSerialDevices(SerialPortChoices(serialByIdDirectory_));
    for (size_t i = 0; i < Settings.SerialDevices.size(); ++i) {
        if (!Settings.SerialDeviceInFile[i])
            Settings.SerialDevices[i] = suggested[i];
    }
}

