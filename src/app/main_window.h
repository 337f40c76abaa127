#pragma once
// TForm1: the tool's one window. It keeps one Converter (the link, the converter's data as read,
// the controllers and the operator's draft) and shows it: the four pages, their controls and the
// handlers under the names the operator's manual gives them. The pieces of the window live in the
// files of what they show (the link in connection_control.cpp and link_choice.cpp, the draft's
// marks in draft_marks.cpp, the values page in page_current_values.cpp, and so on).

#include "app/window_options.h"
#include "core/settings.h"
#include "core/table_text.h"
#include "monitor/traffic_log.h"
#include "report/commissioning_report.h"
#include "session/converter.h"
#include "session/write_verdict.h"
#include "widgets/elided_label.h"
#include "widgets/string_grid.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTextBlock;
class QTimer;
class QToolButton;
class CommissioningReportDialog;
class ConnectionView;
class DiagnosticsView;
class DraftMarks;
class PageRefresh;
class ProfileFiles;
class TElidedLabel;
class TIndicatorLamp;
class TLineMemo;
class TMaskEdit;
class FleetWindow;
class TRadioGroup;
class TSpinField;
class TTrafficLogWindow;
class ValuesLogBar;
class ValuesTable;
class ValuesWatch;
enum class PageWork : uint32_t;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *Owner = nullptr, const TFormOptions &options = {});
    ~TForm1() override;

    // ---- The converter on the link, and what it was read to hold ----
    Converter *Keitiklis = nullptr;
    const ConverterData &Data() const { return Keitiklis->Data(); }

    // ---- Controls ----
    QLabel *LbNeraRysio = nullptr;
    QTabWidget *PgMain = nullptr;
    QTimer *Timer1 = nullptr;
    QWidget *TabEsamos = nullptr;
    QWidget *TabKonfiguravimas = nullptr;
    QWidget *TabPaieska = nullptr;
    QWidget *TabDiagnostika = nullptr;
    // "Esamos reikšmės".
    TAdvStringGrid *GridEsamos = nullptr;
    // "Konfigūravimas", right-hand column.
    QFrame *Panel1 = nullptr;
    TRadioGroup *RgFloatIsdestymas = nullptr;
    QPushButton *LMDButton8 = nullptr, *LMDButton6 = nullptr;
    QLabel *TxLaikas = nullptr;
    QPushButton *BtPerduotiLaika = nullptr;
    QGroupBox *GrAdresas = nullptr;
    TSpinField *EdJutiklioAdresas = nullptr;
    QPushButton *LMDButton2 = nullptr;
    QLabel *LbVersija = nullptr, *Lb_GamyklinisNumeris = nullptr;
    TRadioGroup *MobdusTipoRb = nullptr;
    QGroupBox *GrIPNumeris = nullptr;
    QLabel *LbNumerisIrIP = nullptr;
    TIndicatorLamp *ConnectInd = nullptr;
    TMaskEdit *KompiuterioIP1 = nullptr, *KompiuterioIP2 = nullptr, *KompiuterioIP3 = nullptr, *KompiuterioIP4 = nullptr;
    TSpinField *EdTcpUnit = nullptr;     // the unit id asked over TCP/IP (the converter's Modbus address)
    TSpinField *EdTcpPortas = nullptr;   // the converter's Modbus TCP port
    TSpinField *EdRtuAdresas = nullptr;  // RTU per TCP/IP: the slave asked behind the server
    QLabel *LbTcpUnit = nullptr;
    // RTU: the serial line's speed, parity and reply time-out.
    QFrame *GrNuoseklusis = nullptr;
    QComboBox *CbGreitis = nullptr, *CbParitetas = nullptr;
    TSpinField *EdLaukimas = nullptr;
    QPushButton *BtRastiKeitikli = nullptr;   // "Rasti keitiklį…": the scan dialog
    QPushButton *ConnectBt = nullptr;
    TRadioGroup *Interfeisas_rb = nullptr;
    // "Konfigūravimas", middle column.
    QFrame *Panel2 = nullptr;
    QGroupBox *GrRysioParametrai = nullptr;
    TRadioGroup *RgGreitis = nullptr, *RgParitetas = nullptr;
    QPushButton *LMDButton3 = nullptr;
    QGroupBox *GrPerleidimoPeriodas = nullptr;
    TSpinField *RxPerleidimoPeriodas = nullptr;
    QPushButton *LMDButton4 = nullptr;
    QGroupBox *GrApklausosLaikai = nullptr;
    TSpinField *RxApklausosPeriodas = nullptr, *RxApklausuPauze = nullptr;
    QPushButton *LMDButton1 = nullptr, *LMDButton7 = nullptr;
    // "Konfigūravimas", left-hand area (meter list).
    QFrame *PanSkaitikliuKonfig = nullptr;
    TSpinField *RxSkaitikliuKiekis = nullptr;
    TAdvStringGrid *GridSkaitikliuAdresai = nullptr;
    QPushButton *LMDButton5 = nullptr;
    // "Skaitiklių paieška".
    QGroupBox *GrPaieskosBusena = nullptr;
    QLabel *LbPaieskosBusena = nullptr;
    QFrame *PnPaieskosInform = nullptr;
    QLabel *RxPieskosPozicija = nullptr, *RxPaieskosKomanda = nullptr, *RxRastaPaieskosMetu = nullptr;
    TAdvStringGrid *GridRasti = nullptr;
    QPushButton *BtAtliktiPaieska = nullptr, *BtFiksuotiSurastus = nullptr;
    // "Diagnostika".
    QGroupBox *GroupBox6 = nullptr;
    QLabel *RxOk = nullptr, *RxBadCRC = nullptr, *RxTimeOut = nullptr;
    TLineMemo *MemoGrupe = nullptr;
    // Around the pages: the pages or the no-link notice (with the link controls, PnRysys, moved
    // under it), and the status line.
    QStackedWidget *PgStack = nullptr;
    QWidget *PnNeraRysio = nullptr;
    QFrame *PnRysys = nullptr;             // link type, COM port or IP address, connect, lamp
    QToolButton *BtPortai = nullptr;       // lists the serial ports present, maps one onto COMn
    QFrame *StatusLine = nullptr;
    TElidedLabel *LbRysys = nullptr;       // the link: port, device, line settings, slave
    QLabel *LbAtsakymas = nullptr;         // time of the converter's last answer
    TElidedLabel *LbIrasymas = nullptr;    // outcome of the last write, or of the read-back
    TElidedLabel *LbRysioZurnalas = nullptr;   // what keeps the traffic log's pipe from its reader

    // ---- State ----
    bool Updating = false;
    TSettings Settings;

    // ---- The window's parts ----
    ConnectionView *Connection = nullptr;  // what the operator is told about the link
    DraftMarks *Marks = nullptr;           // edits not yet sent: their marks, the questions
    PageRefresh *Refresh = nullptr;        // page work after replies, the held paint
    ValuesTable *Values = nullptr;         // the values grid's rows
    std::unique_ptr<ValuesWatch> Watch;    // fresh and stale meters, watch rules, the broker
    DiagnosticsView *Diagnostics = nullptr;   // the line health and the captured frames decoded
    ProfileFiles *Files = nullptr;         // profiles, the tables' exports, the list's import
    ValuesLogBar *LogBar = nullptr;        // the reading log and the trends

    // ---- Close path ----
    void Pabaiga(QObject *Sender, bool &CanClose);

    // ---- Connection control (link_choice.cpp) ----
    void ApplySettings();
    void SetUpLink();
    // The four IP fields into Settings.Ip and IpText; false (record unchanged) when one is empty.
    bool ReadIpFields();
    // Fills the fields from a dotted address typed or pasted into field `field`.
    void SpreadIpText(int field, const QStringList &parts);
    void Pakeistas_COMM(QObject *Sender);
    void PakeistasRysioTipas(QObject *Sender);
    // The serial line's speed or parity, or the reply time-out, changed in the window.
    void PakeistaLinija();
    // Which of the link's controls show, for the link type chosen.
    void ShowLinkControls();
    void ValdytiSujungima(QObject *Sender);
    // What the link's changes do to the window (the supervisor's events, seen by Connection).
    void TCP_IP_Sujungta(bool again);
    void TCP_IP_Nesujungta(int32_t ErrorCode);
    void MBTimeOut();
    void MBReceived();
    // The link the settings and the link controls name.
    ConverterLinkSettings LinkOfSettings() const;
    bool NoLinkShown() const;
    bool ConverterAnswering() const { return Keitiklis->Status().Answering() && Keitiklis->IsOpen(); }

    // ---- Configuration read-back and writes ----
    void NuskaitytiKonfiguracija();
    void RodytiKonfiguracija();
    void NuskaitytiVisaKonfig(QObject *Sender);
    static int KodasIParitetas(int code);   // parity code -> item of RgParitetas (-1: none)
    static int ParitetasIKoda(int item);    // item of RgParitetas -> parity code (-1: none)
    void SurinktiKonfiguracija();
    void PerduotiAdresa(QObject *Sender);
    void PerduotiLaikus(QObject *Sender);
    void PerduotiRysioParametrus(QObject *Sender);
    void PerduotiPerleidimoLaika(QObject *Sender);
    void PerduotiFloatSeka(QObject *Sender);
    void resetMV3(QObject *Sender);
    void NuskaitytiLaika();
    void NustatytiLaika(QObject *Sender);
    bool ReadBackIncomplete() const;
    bool ReadBackDone() const;
    // FromFile: the page shows values loaded from a profile, not yet read from the converter.
    using ConfigGroup = ::ConfigGroup;
    enum class ReadState { Never, Current, Earlier, FromFile };
    ReadState GroupReadState(ConfigGroup group) const;
    void ShowGroupReadStates();
    // The values page and the clock show whether the converter is heard now.
    void ShowHeardState();

    // ---- Meter list ----
    void RodytiSkaitikliuLentele();
    void PakestasSkaitikliuKiekis(QObject *Sender);
    void GridSkaitikliuAdresaiCellValidate(QObject *Sender, int ACol, int ARow, QString &Value, bool &Valid);
    void GridSkaitikliuAdresaiGetEditorType(QObject *Sender, int ACol, int ARow, TEditorType &AEditor);
    void GridSkaitikliuAdresaiGetAlignment(QObject *Sender, int ARow, int ACol, Qt::Alignment &HAlign,
                                           Qt::Alignment &VAlign);
    void SurinktiSkaitikliuLentele();
    void NuskaitytiSkaitikliuAdresus();
    void PerduotiSkaitikliuAdresus(QObject *Sender);

    // ---- Meter search ----
    static const std::array<const char *, 3> PaieskosBusenosTekstai;   // shown through tr()
    void StartPaieska(QObject *Sender);
    void TikrintiPaieska();
    void RodytiRastus();
    void FiksuotiSurastus(QObject *Sender);
    void GridRastiCanEditCell(QObject *Sender, int ARow, int ACol, bool &CanEdit);
    // The found grid's maker-and-type column; its identity columns follow it.
    static constexpr int FoundMakerAndTypeColumn = 2;

    // ---- Poll timer, current values, diagnostics ----
    void SystemTimer(QObject *Sender);
    void NuskaitytiEsamas();
    void RodytiEsamas();
    void GridEsamosGetAlignment(QObject *Sender, int ARow, int ACol, Qt::Alignment &HAlign, Qt::Alignment &VAlign);
    void NuskaitytiDiagnostika();
    // The values cycle's number, readable and settable under its old name.
    class ValuesCycleNumber {
    public:
        explicit ValuesCycleNumber(TForm1 *form) : form_(form) {}
        operator uint16_t() const;
        ValuesCycleNumber &operator=(uint16_t cycle);
    private:
        TForm1 *form_;
    } EsamuCiklas{this};

    // ---- Menus: the menu button, the traffic log ----
    QToolButton *BtMeniu = nullptr;
    QToolButton *BtRysioZurnalas = nullptr;   // opens the traffic log, beside the menu button
    QAction *AcIssaugotiProfili = nullptr, *AcIkeltiProfili = nullptr, *AcIrasytiVisaProfili = nullptr;
    QAction *AcKopijuotiEsamas = nullptr, *AcEksportuotiEsamas = nullptr;
    QAction *AcKopijuotiSkaitiklius = nullptr, *AcEksportuotiSkaitiklius = nullptr, *AcImportuotiSkaitiklius = nullptr;
    QAction *AcRysioZurnalas = nullptr, *AcTendencijos = nullptr, *AcEksportuotiZurnala = nullptr;
    QAction *AcKeitikliuSarasas = nullptr;
    QAction *AcAtaskaita = nullptr;
    TTrafficLogWindow *RysioZurnalas = nullptr;   // created when first opened
    void ShowTrafficLog();
    TrafficLog *Traffic() const { return trafficLog_.get(); }
    // A watch rule broken or kept again: a line of its own in the traffic log.
    void NoteRuleChange(const QString &text, bool broken);
    // A file name from the operator (or the test's sink); empty when cancelled.
    QString AskFileName(const FileQuestion &question, QWidget *over = nullptr);
    std::function<QString(const FileQuestion &)> FileNameSink;

    // ---- The status line, messages and boxes ----
    // Tells the outcome of a write or a read-back on the status line.
    void SetWriteStatus(const QString &text, bool problem = false);
    void ShowStatus(const QString &text, Severity severity);
    // How long a status line message stays: news (good or plain) for a minute, a problem or a
    // warning for five; the line is then emptied, so that what it shows is current.
    static constexpr qint64 StatusNewsMs = 60000;
    static constexpr qint64 StatusProblemMs = 300000;
    // Empties status line messages older than that (at every tick of the poll timer).
    void AgeStatusLine();
    // The monotonic time messages are aged by, in ms (tests give their own).
    std::function<qint64()> StatusClockMs;
    qint64 StatusNowMs() const;
    // "Klaida" box with one OK button; informative text (optional) under the main text.
    void ShowError(const QString &text, const QString &informative = QString());
    // The same, shown only the first time this run for the given cause.
    void ShowErrorOnce(const QString &cause, const QString &text, const QString &informative = QString(),
                       bool richText = false);
    // A yes/no question; true only when the operator answers Yes (No is the default button).
    bool AskQuestion(const QString &text, const QString &informative = QString());
    void ShowException(const QString &message);
    // Closes a box still open whose cause begins with `causePrefix`, and forgets it was shown.
    void CloseMessagesAbout(const QString &causePrefix);
    // Runs a handler, showing an exception that escapes it in the error box.
    void Guarded(const std::function<void()> &handler);
    // Shows a box now, or, when asked from inside a reply's handler, once it has returned.
    void ShowMessage(const ShownMessage &message);
    std::function<void(const ShownMessage &)> MessageSink;
    std::function<bool(const ShownMessage &)> QuestionSink;
    void SaveSettingsReporting();
    // Does one kind of deferred page work now (PageRefresh calls it).
    void DoPageWork(PageWork work);
    void ShowClock();
    void ShowIdentity();
    void ShowConnectButton();
    // "Keitiklių sąrašas…": an inventory (asked for when `path` is empty) in a fleet window of its own.
    FleetWindow *OpenFleet(const QString &path = QString());
    // The converter is a fleet's, lent to this window (its link is not this window's to change).
    bool Borrowed() const { return borrowed_; }
    // Read-only: every control that would write is disabled with the reason as its tooltip, and
    // the converter sends no write of any kind. Why (empty: the window writes).
    const QString &ReadOnlyWhy() const { return readOnlyWhy_; }
    bool ReadOnly() const { return !readOnlyWhy_.isEmpty(); }
    // Edits typed and not yet sent (the fleet asks before it closes).
    bool HasUnsentEdits() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *e) override;

private:
    void CreateControls();
    void BuildCurrentValuesPage();
    void BuildConfigurationPage();
    void BuildSearchPage();
    void BuildDiagnosticsPage();
    void BuildFileMenu();
    void BuildValuesLogBar();
    void BuildTrendMenuEntry();
    void SetButtonHints();
    void BindHandlers();
    void BindConverter();
    void BindMeterHandlers();
    void BindMonitorHandlers();
    // Asks before a group whose values were never read from the converter is written.
    bool ConfirmWriteOfUnread(ConfigGroup group, const QString &what);
    bool ReadIpFieldsChecked();
    void ReadBackEnded(bool whole);
    void ShowConverterReplaced();
    void ShowClockRefused(const QString &rawValue);
    void LaikasNustatytas();
    void ClockSetJudged(WriteVerdict verdict);
    void ShowSearchState();
    void ShowSearchProgress();
    void ShowFoundCount(int reported);
    void AdoptionEnded(WriteVerdict verdict);
    void AdoptedListRead(bool whole);
    void SuggestSerialDevices();
    void ListSerialPorts();
    void ReportSettingsNotSaved(const QString &why);
    void RestoreWindowGeometry();
    QSize ExpectedFrame() const;
    void FitOnScreen();
    void SaveWindowGeometry();
    void StartTrafficLogFile(const QString &path);
    void ShowTrafficPipeTrouble(TrafficLog::PipeTrouble trouble);
    void TellTrafficPipe(const QString &cause, const QString &text);
    void ListenToTraffic(bool windowOpen);
    void PresentMessage(const ShownMessage &message);
    void ShowQueuedMessages();

public:
    // The dialog behind BtPortai (returned open-able, for tests); and what its choice does: the
    // device becomes COMn's (saved as COMn= in konfig.ini) and is opened if COMn is in use.
    QDialog *SerialPortDialog();
    void AssignSerialDevice(int comIndex, const QString &path);
    // "Rasti keitiklį…" (returned open-able, for tests); and what its "Naudoti" does: the link
    // that reached the converter found becomes the window's, saved once the converter is read.
    QDialog *FindConverterDialog();
    // "Ataskaita…": the commissioning report's dialog (not yet shown); the report of what the
    // window holds now, with the converter's clock as given (absent: not read).
    CommissioningReportDialog *OpenCommissioningReport();
    ReportDocument MakeCommissioningReport(const QString &technician, const QString &note,
                                           const std::optional<ConverterProfile> &profile, const QString &profileName,
                                           std::optional<qint64> converterClock) const;
    // What the report would say was never read, for the dialog ("" when everything was read).
    QString CommissioningReportUnread() const;
    void UseFoundLink(const ConverterLinkSettings &link);
    // The transport the window's converter was built with (tests: an in-process line).
    const ConverterTransportFactory &TransportFactory() const { return transportFactory_; }

private:
    QRect restoredGeometry_;
    ConverterTransportFactory transportFactory_;
    bool shownOnce_ = false;
    QString serialByIdDirectory_;
    bool serialDevicesSuggested_ = false;
    bool borrowed_ = false;
    QString readOnlyWhy_;
    void HoldWrites();
    // A lent converter: its link shown in the link controls (which stay shut), and what the fleet
    // read of it shown on the pages as if this window had read it.
    void TakeLinkIntoSettings(const ConverterLinkSettings &link);
    void ShowWhatWasRead();
    std::array<bool, int(ConfigGroup::Count)> writeConfirmed_{};
    int statusSerial_ = 0;                 // bumped by every status line message
    qint64 writeStatusAtMs_ = 0;           // when the write status line's message was shown
    int readBackStatusSerial_ = 0;
    std::unique_ptr<TrafficLog> trafficLog_;
    QString lastFileFolder_;
    QList<ShownMessage> queuedMessages_;
    QList<QPointer<QDialog>> openBoxes_;   // modal boxes open now, innermost last
    QSet<QString> shownCauses_;
    // An adoption the converter answered, judged by the list read after it: the serials found.
    bool adoptionChecked_ = false;
    QList<uint32_t> adoptedSerials_;
};
