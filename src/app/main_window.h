#pragma once
// TForm1: the tool's one window. It owns every control, the Modbus master MB, the poll timer and
// all of the tool's state. Its members are defined in the files of the subsystem they belong to
// (the connection in app/connection_control.cpp, the configuration in config/, and so on).

#include "core/settings.h"
#include "core/converter_registers.h"
#include "core/converter_profile.h"
#include "core/meter_list_csv.h"
#include "core/table_text.h"
#include "link/fast_modbus.h"
#include "link/modbus_stack.h"
#include "link/transport.h"
#include "core/link_health.h"
#include "core/meter_address.h"
#include "app/window_options.h"
#include "session/converter_data.h"
#include "session/configuration_record.h"
#include "session/converter_session.h"
#include "monitor/traffic_log.h"
#include "widgets/string_grid.h"

#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTimer;
class QBoxLayout;
class QDialog;
class QFrame;
class QHBoxLayout;
class TAdvStringGrid;
class QTextBlock;
class TElidedLabel;
class TIndicatorLamp;
class TMaskEdit;
class TRadioGroup;
class TSpinField;
class TTrafficLogWindow;
class ValuesLogBar;
class DiagnosticsController;
class MeterSearchController;
class CurrentValuesController;
class ClockController;
class ConfigurationController;
class MeterListController;
class ProfileWriter;
class WriteAudit;
struct ProfileWriteReport;
class MqttPublisher;
struct ValuesWatchState;
struct WatchRule;
struct WatchRuleEvent;

class TForm1 : public QWidget, public ConverterData, public ConfigurationRecord {
    Q_OBJECT
public:
    explicit TForm1(QWidget *Owner = nullptr, const TFormOptions &options = {});
    ~TForm1() override;

    // ---- Controls (created by CreateControls, construction step 1) ----
    QLabel *LbNeraRysio = nullptr;
    QTabWidget *PgMain = nullptr;
    TFastModbus *MB = nullptr;
    // Every request goes through it, with its identity (created after MB, destroyed after it).
    ConverterSession *Session = nullptr;
    QTimer *Timer1 = nullptr;

    QWidget *TabEsamos = nullptr;
    QWidget *TabKonfiguravimas = nullptr;
    QWidget *TabPaieska = nullptr;
    QWidget *TabDiagnostika = nullptr;

    // Page "Esamos reikšmės".
    TAdvStringGrid *GridEsamos = nullptr;

    // Page "Konfigūravimas", right-hand column.
    QFrame *Panel1 = nullptr;
    TRadioGroup *RgFloatIsdestymas = nullptr;
    QPushButton *LMDButton8 = nullptr;
    QPushButton *LMDButton6 = nullptr;
    QLabel *TxLaikas = nullptr;
    QPushButton *BtPerduotiLaika = nullptr;
    QGroupBox *GrAdresas = nullptr;
    TSpinField *EdJutiklioAdresas = nullptr;
    QPushButton *LMDButton2 = nullptr;
    QLabel *LbVersija = nullptr;
    QLabel *Lb_GamyklinisNumeris = nullptr;
    TRadioGroup *MobdusTipoRb = nullptr;
    QGroupBox *GrIPNumeris = nullptr;
    QLabel *LbNumerisIrIP = nullptr;
    TIndicatorLamp *ConnectInd = nullptr;
    TMaskEdit *KompiuterioIP1 = nullptr;
    TMaskEdit *KompiuterioIP2 = nullptr;
    TMaskEdit *KompiuterioIP3 = nullptr;
    TMaskEdit *KompiuterioIP4 = nullptr;
    QPushButton *ConnectBt = nullptr;
    TRadioGroup *Interfeisas_rb = nullptr;

    // Page "Konfigūravimas", middle column.
    QFrame *Panel2 = nullptr;
    QGroupBox *GrRysioParametrai = nullptr;
    TRadioGroup *RgGreitis = nullptr;
    TRadioGroup *RgParitetas = nullptr;
    QPushButton *LMDButton3 = nullptr;
    QGroupBox *GrPerleidimoPeriodas = nullptr;
    TSpinField *RxPerleidimoPeriodas = nullptr;
    QPushButton *LMDButton4 = nullptr;
    QGroupBox *GrApklausosLaikai = nullptr;
    TSpinField *RxApklausosPeriodas = nullptr;
    TSpinField *RxApklausuPauze = nullptr;
    QPushButton *LMDButton1 = nullptr;
    QPushButton *LMDButton7 = nullptr;

    // Page "Konfigūravimas", left-hand area (meter list).
    QFrame *PanSkaitikliuKonfig = nullptr;
    TSpinField *RxSkaitikliuKiekis = nullptr;
    TAdvStringGrid *GridSkaitikliuAdresai = nullptr;
    QPushButton *LMDButton5 = nullptr;

    // Page "Skaitiklių paieška".
    QGroupBox *GrPaieskosBusena = nullptr;
    QLabel *LbPaieskosBusena = nullptr;
    QFrame *PnPaieskosInform = nullptr;
    QLabel *RxPieskosPozicija = nullptr;
    QLabel *RxPaieskosKomanda = nullptr;
    QLabel *RxRastaPaieskosMetu = nullptr;
    TAdvStringGrid *GridRasti = nullptr;
    QPushButton *BtAtliktiPaieska = nullptr;
    QPushButton *BtFiksuotiSurastus = nullptr;

    // Page "Diagnostika".
    QGroupBox *GroupBox6 = nullptr;
    QLabel *RxOk = nullptr;
    QLabel *RxBadCRC = nullptr;
    QLabel *RxTimeOut = nullptr;
    QPlainTextEdit *MemoGrupe = nullptr;

    // Around the pages: the link controls (moved onto the no-link view while it shows, so the
    // operator can always pick another port or link type), and the status line under the pages.
    QStackedWidget *PgStack = nullptr;
    QWidget *PnNeraRysio = nullptr;        // the no-link view: LbNeraRysio and the link controls
    QFrame *PnRysys = nullptr;             // link type, COM port or IP address, connect, lamp
    QToolButton *BtPortai = nullptr;       // lists the serial ports present, maps one onto COMn
    QFrame *StatusLine = nullptr;
    TElidedLabel *LbRysys = nullptr;       // the link: port, device, line settings, slave
    QLabel *LbAtsakymas = nullptr;         // time of the converter's last answer
    TElidedLabel *LbIrasymas = nullptr;    // outcome of the last write, or of the read-back
    TElidedLabel *LbRysioZurnalas = nullptr;   // what keeps the traffic log's pipe from its reader
    QTimer *ReopenTimer = nullptr;         // reopens a COM port whose device has gone
    QTimer *TcpReconnectTimer = nullptr;   // connects again after a TCP connection broke

    // ---- State ----
    bool Updating = false;
    TSettings Settings;
    MODBUS_STACK ModbusStack{};

    // The converter's data (configuration fields, meter list, search, values, counters) is the
    // ConverterData this window is: the session's controllers fill it.

    // ---- Close path ----
    void Pabaiga(QObject *Sender, bool &CanClose);

    // ---- Request record ----
    // Prepares the record: slave address by the link rule, function, start and count; empties
    // OnNoReply. OnReply, OnError, Tag, ByteCount and Data are the caller's.
    void BeginRequest(uint8_t function, uint16_t start, uint8_t count);
    // Every request of the window goes through these two, as request `id` of the session, which
    // hands the id back to the handlers named (those not named are emptied).
    void ReadRegisters(uint16_t start, uint8_t count, const RequestHandlers &handlers = {}, const RequestId &id = {});
    void WriteRegisters(uint16_t start, std::span<const uint16_t> values, const RequestHandlers &handlers = {},
                        const RequestId &id = {});
    void WriteRegisters(uint16_t start, std::initializer_list<uint16_t> values, const RequestHandlers &handlers = {},
                        const RequestId &id = {});
    // `count` registers straight from `bytes` (2 * count bytes, wire order); at most one write's
    // worth (123 registers), else it throws and nothing is sent.
    void WriteRegisterBytes(uint16_t start, const uint8_t *bytes, int count, const RequestHandlers &handlers = {},
                            const RequestId &id = {});

    // ---- Connection control ----
    void ApplySettings();
    void SetUpLink();
    // The four IP fields into Settings.Ip and IpText; false (record unchanged) when a field is
    // empty. Every field holds 0..255 only.
    bool ReadIpFields();
    // Fills the fields from a dotted address typed or pasted into field `field`.
    void SpreadIpText(int field, const QStringList &parts);
    void Pakeistas_COMM(QObject *Sender);
    void PakeistasRysioTipas(QObject *Sender);
    void ValdytiSujungima(QObject *Sender);
    void TCP_IP_Sujungta(uint32_t, uint32_t);
    void TCP_IP_Nesujungta(uint32_t, uint32_t, int32_t ErrorCode);
    void MBTimeOut(uint32_t, uint32_t);
    void MBReceived(uint32_t, uint32_t);
    // A frame came back but could not be used: for the lamp and the notice it is no answer, and
    // the status line says why.
    void AnswerRefused(uint32_t Tag, uint32_t StartRegister, FrameFault fault);

    // ---- Configuration read-back ----
    // Reads the converter's settings back and writes them group by group (created after
    // Session); the window shows what it reads.
    ConfigurationController *Configuration = nullptr;
    void NuskaitytiKonfiguracija();
    void RodytiKonfiguracija();
    void NuskaitytiVisaKonfig(QObject *Sender);
    // Parity code -> item of RgParitetas (-1 for a code no item shows).
    static int KodasIParitetas(int code);

    // ---- Parameter writes ----
    void SurinktiKonfiguracija();
    // Item of RgParitetas -> parity code written (-1 for no item).
    static int ParitetasIKoda(int item);
    void PerduotiAdresa(QObject *Sender);
    void PerduotiLaikus(QObject *Sender);
    void PerduotiRysioParametrus(QObject *Sender);
    void PerduotiPerleidimoLaika(QObject *Sender);
    void PerduotiFloatSeka(QObject *Sender);
    void resetMV3(QObject *Sender);

    // ---- Converter clock ----
    // Reads and sets the converter's clock (created after Session).
    ClockController *ConverterClock = nullptr;
    // The clock's own read (a read-back reads the clock as a piece of its own).
    void NuskaitytiLaika(const RequestId &id = {RequestOwner::Clock});
    void NustatytiLaika(QObject *Sender);

    // ---- Meter list ----
    void RodytiSkaitikliuLentele();
    void PakestasSkaitikliuKiekis(QObject *Sender);
    void GridSkaitikliuAdresaiCellValidate(QObject *Sender, int ACol, int ARow, QString &Value, bool &Valid);
    void GridSkaitikliuAdresaiGetEditorType(QObject *Sender, int ACol, int ARow, TEditorType &AEditor);
    void GridSkaitikliuAdresaiGetAlignment(QObject *Sender, int ARow, int ACol, Qt::Alignment &HAlign,
                                           Qt::Alignment &VAlign);
    void SurinktiSkaitikliuLentele();
    // Reads and writes the converter's meter list (created after Configuration).
    MeterListController *MeterList = nullptr;
    // list: the meter list's own read, or a configuration read-back's.
    void NuskaitytiSkaitikliuAdresus(const RequestId &list = {RequestOwner::MeterList});
    void PerduotiSkaitikliuAdresus(QObject *Sender);
    // What the list controller read: the edits' baseline follows it, the table is redrawn.
    void MeterAddressesRead(int first, int count, bool completesList);
    void MeterIndexesRead(int first, int count);
    void MeterListEmptied();

    // ---- Meter search ----
    // Untranslated (Lithuanian) texts; shown through tr().
    static const std::array<const char *, 3> PaieskosBusenosTekstai;
    // The search is run by MeterSearch; the page shows what it reads.
    MeterSearchController *MeterSearch = nullptr;
    void StartPaieska(QObject *Sender);
    void TikrintiPaieska();
    void ShowSearchState();
    void ShowSearchProgress();
    void ShowFoundCount(int reported);
    void RodytiRastus();
    void FiksuotiSurastus(QObject *Sender);
    // Columns of the found grid: the maker-and-type code, then its identity columns.
    static constexpr int FoundMakerAndTypeColumn = 2;
    void GridRastiCanEditCell(QObject *Sender, int ARow, int ACol, bool &CanEdit);

    // ---- Poll timer ----
    void SystemTimer(QObject *Sender);

    // ---- Current values ----
    // The cycle of block reads is Values'; the page rewrites the rows of the meters it read.
    CurrentValuesController *Values = nullptr;
    void NuskaitytiEsamas();
    // Every row as the values stand (the other side of Values->Forget(), or a count changed).
    void RodytiEsamas();
    void ShowMeterValues(int meter);
    // Rewrites row i + 1 if its texts changed; true when a cell's width need changed.
    bool WriteCurrentValuesRow(int i);
    void FitCurrentValuesColumns(int count);
    void GridEsamosGetAlignment(QObject *Sender, int ARow, int ACol, Qt::Alignment &HAlign, Qt::Alignment &VAlign);
    // Wires the events of GridEsamos (its can-edit handler is GridRastiCanEditCell, above).
    void BindMonitorHandlers();
    // The values cycle's number (Values->Cycle()), readable and settable under its old name.
    class ValuesCycleNumber {
    public:
        explicit ValuesCycleNumber(TForm1 *form) : form_(form) {}
        operator uint16_t() const;
        ValuesCycleNumber &operator=(uint16_t cycle);
    private:
        TForm1 *form_;
    } EsamuCiklas{this};
    // What GridEsamos shows per row, so that a reply rewrites only the rows whose texts change.
    struct ShownMeterRow {
        bool known = false;                 // false: the row's cells are to be written anew
        bool valid = false;
        std::array<uint32_t, 12> valueBits{};
        QDateTime readAt;
        std::array<int, 14> textWidths{};   // what each cell's text needs to show whole
    };
    std::array<ShownMeterRow, MaxMeters> EsamuRodoma{};

    // ---- Watching the values: fresh, stale and silent meters, watch rules, the broker ----
    // (app/values_watch.cpp) Each row's age in a column after the fourteen (no cell: copies and
    // exports keep the fourteen), a stale or silent row tinted with a tooltip, a placeholder for
    // a row without values or not yet read; the converter's watch rules; --mqtt.
    std::unique_ptr<ValuesWatchState> Watch;
    QAction *AcStebejimoTaisykles = nullptr;   // "Stebėjimo taisyklės…"
    TElidedLabel *LbStebejimas = nullptr;      // the last watch rule broken or kept again
    QLabel *LbBrokeris = nullptr;              // the broker's state (with --mqtt only)
    // The monotonic time freshness is judged by, in ms (tests give their own).
    std::function<qint64()> WatchClockMs;
    qint64 WatchNowMs() const;
    void StartValuesWatch(const TFormOptions &options);
    // Says the converter offline and leaves the broker (at the close).
    void StopValuesWatch();
    // At every tick of the poll timer: the rules looked at, new readings published, the rows'
    // ages moved on (on the values page only).
    void WatchTick();
    void WatchMeterRead(int meter);
    void WatchAllMetersChanged();
    void ShowWatchRows(bool force);
    void ShowWatchRow(int meter, bool force);
    QString ValuesRowHeaderHint(int row) const;
    // The values grid's context menu entries of the watch (and the menu button's).
    void BuildValuesContextMenu();
    // The dialog for the rules of the converter on the link (non-modal; saved when accepted).
    void ShowWatchRules();
    void SaveWatchRulesFor(uint32_t factory, const QList<WatchRule> &rules);
    MqttPublisher *Broker() const;

    // ---- Diagnostics ----
    // The counters and the captured sequence are read by Diagnostics; the page shows them.
    DiagnosticsController *Diagnostics = nullptr;
    void NuskaitytiDiagnostika();
    void ShowCounters();
    void ShowCapturedSequence(int shown, bool cut);
    // Beside the counters: the share of polls with errors and without an answer since the page
    // was opened, and where each is going (the last minute against the whole).
    QLabel *ErrorShareLabel = nullptr;
    QLabel *MissingShareLabel = nullptr;
    QLabel *ErrorTrendLabel = nullptr;
    QLabel *MissingTrendLabel = nullptr;
    QLabel *HealthSinceLabel = nullptr;
    // The monotonic time the shares are measured with (tests give their own).
    std::function<qint64()> HealthClockMs;
    // Below the memo: the frame of the line the operator picked (click or keys), decoded. It
    // follows the newest line while that is the one shown.
    QWidget *CaptureDecodingPanel = nullptr;
    QLabel *CaptureDecodingTitle = nullptr;
    QPlainTextEdit *CaptureDecoding = nullptr;
    QPushButton *CopyDecodingButton = nullptr;
    QToolButton *CloseDecodingButton = nullptr;
    void ShowCaptureDecoding(const QTextBlock &line);
    void CloseCaptureDecoding();
    void CopyCaptureDecoding();

    // ---- Page work after replies ----
    // In a reply's (or the link's) handler, what it would redraw is noted and done once no request
    // is left waiting (MB's OnIdle), or after a short while on a slow line: the next request never
    // waits for a page being drawn. An operator's action first brings the page up to date.
    // outsideReplies: also from an operator's action whose requests are about to start (connect).
    enum class PageWork : uint32_t {
        Configuration = 1, GroupStates = 2, MeterTable = 4, Found = 16, Clock = 32, Identity = 64,
        LinkView = 128, AnswerTime = 256, SaveSettings = 512, ConnectButton = 1024
    };
    // "Sujungti" or "Atjungti" as the link stands, shown again after a connection was made.
    void ShowConnectButton();
    // The clock as last read, the version and factory number labels.
    void ShowClock();
    void ShowIdentity();
    bool DeferPageWork(PageWork work, bool outsideReplies = false);
    void DoPendingPageWork();
    // While a connection is being made or replies are coming, the window is drawn once they are
    // in (or at the latest PaintHoldMs after the first change): a reply that comes meanwhile does
    // not wait for a paint.
    static constexpr int PaintHoldMs = 100;
    bool event(QEvent *e) override;
    void ReleaseHeldPaint();

    // ---- Messages ----
    // "Klaida" box with one OK button; informative text (optional) under the main text.
    void ShowError(const QString &text, const QString &informative = QString());
    // The same, shown only the first time this run for the given cause (a port that will not
    // open, a settings file that cannot be written ...): the status line keeps telling after.
    void ShowErrorOnce(const QString &cause, const QString &text, const QString &informative = QString(),
                       bool richText = false);
    // A yes/no question; true only when the operator answers Yes (No is the default button).
    bool AskQuestion(const QString &text, const QString &informative = QString());
    // The error box for an exception that escaped a handler.
    void ShowException(const QString &message);
    // Closes a box still open whose cause begins with `causePrefix`, and forgets that it was shown
    // (the cause may come back later, and be told again).
    void CloseMessagesAbout(const QString &causePrefix);
    // Runs a handler, showing an exception that escapes it in the error box (every control's
    // handler runs inside it).
    void Guarded(const std::function<void()> &handler);
    // Shows a box now, or, when asked from inside a component handler, once it has returned.
    void ShowMessage(const ShownMessage &message);
    std::function<void(const ShownMessage &)> MessageSink;
    std::function<bool(const ShownMessage &)> QuestionSink;

    // True while the window shows the no-link notice instead of the pages.
    bool NoLinkShown() const;

    // ---- Files: converter profiles, the tables' exports, the meter list's import ----
    // The menu button in the corner of the tab bar; the grids' context menus hold the same
    // actions as its submenus.
    QToolButton *BtMeniu = nullptr;
    QToolButton *BtRysioZurnalas = nullptr;       // opens the traffic log, beside the menu button
    QAction *AcIssaugotiProfili = nullptr;        // "Išsaugoti į failą"
    QAction *AcIkeltiProfili = nullptr;           // "Įkelti iš failo"
    QAction *AcKopijuotiEsamas = nullptr;
    QAction *AcEksportuotiEsamas = nullptr;
    QAction *AcKopijuotiSkaitiklius = nullptr;
    QAction *AcEksportuotiSkaitiklius = nullptr;
    QAction *AcImportuotiSkaitiklius = nullptr;
    // Saves what was read from the converter on the link in use.
    void SaveProfile();
    // Loads a profile into the configuration page (marked as from a file) and offers to write it.
    void LoadProfile();
    // Writes the loaded profile part by part, each followed by its read-back, then reports.
    void WriteProfile();
    bool ProfileWriteRunning() const;
    // Writes a loaded profile part by part (created after MeterList).
    ProfileWriter *Writer = nullptr;
    // Every write of the window into the audit log of writes.
    WriteAudit *Audit = nullptr;
    QString AuditLinkText() const;
    // What the converter on this link was last read to hold (parts never read are absent).
    ConverterProfile ConverterAsRead() const;
    // The tables as the screen shows them, header row first.
    TextTable CurrentValuesTable() const;
    TextTable MeterListTable() const;
    void CopyCurrentValues();
    void ExportCurrentValues();
    void CopyMeterList();
    void ExportMeterList();
    void ImportMeterList();
    // A file name from the operator (or the test's sink); empty when cancelled. The dialog stands
    // over `over` (the main window when null).
    QString AskFileName(const FileQuestion &question, QWidget *over = nullptr);
    std::function<QString(const FileQuestion &)> FileNameSink;

    // ---- Traffic log ("Ryšio žurnalas") ----
    // A window of its own, from the menu or Ctrl+L. The component reports to the log only while
    // the window is open or a file (--traffic-log) takes the lines.
    QAction *AcRysioZurnalas = nullptr;
    TTrafficLogWindow *RysioZurnalas = nullptr;   // created when first opened
    void ShowTrafficLog();
    // The log, created when first needed (null until then).
    TrafficLog *Traffic() const { return trafficLog_.get(); }

    // ---- Reading log and trends (values_log_bar.cpp) ----
    // The bar above GridEsamos: logging, the log's export; the trend window's menu entries.
    ValuesLogBar *LogBar = nullptr;
    QAction *AcTendencijos = nullptr;
    QAction *AcEksportuotiZurnala = nullptr;
    void BuildValuesLogBar();
    void BuildTrendMenuEntry();

    // ---- What the operator is told about the link ----
    // The groups of the configuration page whose values come from the converter.
    using ConfigGroup = ::ConfigGroup;
    // FromFile: the page shows values loaded from a profile, not yet read from the converter.
    enum class ReadState { Never, Current, Earlier, FromFile };
    ReadState GroupReadState(ConfigGroup group) const;
    // The link description of the status line ("COM1 → /dev/ttyUSB0, 9600 8N1, slave 254").
    QString LinkDescription() const;
    // True while the link is open and the converter answers (the lamp is lit).
    bool ConverterAnswering() const { return converterAnswering_; }
    bool ReadBackIncomplete() const;
    // A full read-back has been started and none is under way now.
    bool ReadBackDone() const;
    // Tells the operator the outcome of a write or a read-back on the status line.
    void SetWriteStatus(const QString &text, bool problem = false);

    // ---- Edits not yet sent ----
    // An edit is a field, a cell of the meter list or the meter count that differs from what the
    // page last showed from the converter or a loaded profile; typed back to that value it is no
    // edit. It is marked on screen (its own colour and a tooltip) until the converter is read to
    // hold it. Reads never overwrite it: the converter's value becomes what it is compared with.
    // Only the operator's "Yes" (reading the whole configuration, a count change that hides typed
    // cells, adopting found meters) discards edits.
    enum class ConfigField { FloatLayout, Address, PollPeriod, PollPause, Speed, Parity, RestartPeriod, Count };
    bool FieldEdited(ConfigField field) const;
    bool MeterListEdited() const;
    bool HasUnsentEdits() const;
    // The parts that hold edits, as the questions name them ("„Apklausos laikai“").
    QStringList EditedParts() const;
    // The colours of a marked field or cell: dark text on a light amber, in any palette.
    static QString EditedStyleSheet(const char *widgetType);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CreateControls();
    // One builder per page, in tab order (construction step 1).
    void BuildCurrentValuesPage();
    void BuildConfigurationPage();
    void BuildSearchPage();
    void BuildDiagnosticsPage();
    void SetButtonHints();
    void BindHandlers();
    // Meter list and meter search: grid events and buttons of their pages.
    void BindMeterHandlers();
    // Diagnostics page: the line health behind the share labels, and the decoded memo line.
    void StartLinkHealth();
    void NoteLinkCounters();
    void ShowLinkHealth();
    LinkHealth linkHealth_;
    qint64 healthStartMs_ = -1;
    QString healthSince_;                 // time of day counting started
    bool CaptureDecodingFollows() const;
    void CaptureCursorMoved();
    bool appendingCapture_ = false;
    int captureDecodedBlock_ = -1;        // the memo line decoded (block number), -1 none
    bool captureDecodedLast_ = false;     // it was the memo's last line when decoded
    QString captureDecodedLine_;          // its text, so an unchanged line is not decoded again
    void SaveSettingsReporting();
    void ShowPortError(int comIndex, const QString &reason);
    void ShowPages(bool pages);
    void HandOver(const RequestHandlers &handlers, const RequestId &id);

    // Link state behind the lamp, the status line, the title and the configuration groups.
    void LinkChanged();                    // a link opened, closed or was switched
    void ResetLinkState();                 // LinkChanged() without the page
    void UpdateLinkView();
    void ShowGroupReadStates();
    // Asks before a group whose values were never read from the converter is written.
    bool ConfirmWriteOfUnread(ConfigGroup group, const QString &what);
    // Opens the chosen COM port; a port that opens reads the configuration as start-up does.
    bool OpenComPort(bool quiet);
    void ReopenPort();
    void PortLost(const QString &reason);
    QString PortProblemText(int comIndex, const QString &reason) const;
    void UpdateAnswerTime();
    void ListSerialPorts();
public:
    // The dialog behind BtPortai (returned open-able, for tests); and what its choice does: the
    // device becomes COMn's (saved as COMn= in konfig.ini) and is opened if COMn is in use.
    QDialog *SerialPortDialog();
    void AssignSerialDevice(int comIndex, const QString &path);
private:
    void ReportSettingsNotSaved(const QString &why);
    void RestoreWindowGeometry();
    // The room the desktop's title bar and borders are expected to take, before the window is
    // shown; and, once it is, the window made to fit the screen with its real frame.
    QSize ExpectedFrame() const;
    void FitOnScreen();
    void SaveWindowGeometry();
    QRect restoredGeometry_;
    bool shownOnce_ = false;
    QString serialByIdDirectory_;
    void SuggestSerialDevices();
    bool serialDevicesSuggested_ = false;
    bool ReadIpFieldsChecked();
    // What the configuration controller's signals redraw.
    void CreateConfigurationControllers();
    void ShowClockRefused(const QString &rawValue);
    void LaikasNustatytas();
    void ReadBackEnded(bool incomplete);
    void GroupReadBy(ConfigGroup group, bool changed);
    void ShowConverterReplaced();
    // A request that ended without an answer because the converter was silent (it never went out),
    // rather than one that timed out or got a reply that could not be used.
    bool EndedUnsent(const MODBUS_BODY *Reply);

    // ---- Files ----
    void BuildFileMenu();
    // Traffic log: the file of --traffic-log, and whether the component reports to the log (while
    // its window is open or a file takes the lines).
    void StartTrafficLogFile(const QString &path);
    // A traffic log given as a pipe: its trouble on the status line, and once on standard error
    // (no box: nothing of it may hold up the start or the polling).
    void ShowTrafficPipeTrouble(TrafficLog::PipeTrouble trouble);
    void TellTrafficPipe(const QString &cause, const QString &text);
    void ListenToTraffic(bool windowOpen);
    std::unique_ptr<TrafficLog> trafficLog_;
    // The watch's own (values_watch.cpp).
    void StartBroker(const QString &broker);
    void ShowBrokerState();
    void TellWatch(const QString &text, bool problem);
    void TellRuleEvents(const QList<WatchRuleEvent> &events);
    QString brokerText_;
    // The profile's values into the page's controls (and its meter list into the grid), marked
    // as from the file; ShowFileValues puts them back after the page was refilled from fields.
    void ShowProfileOnPage(const ConverterProfile &profile, const QString &fileName);
    void ShowFileValues();
    void ShowMeterRows(const QList<ImportedMeter> &meters);

    // ---- Edits not yet sent (see FieldEdited) ----
    void BindEditTracking();
    QWidget *FieldControl(ConfigField field) const;
    ConfigGroup GroupOfField(ConfigField field) const;
    int FieldValue(ConfigField field) const;
    void SetFieldControl(ConfigField field, int value);
    // A value as its control would show it (clamped, or -1 for no item).
    int ShownForm(ConfigField field, int value) const;
    QString FieldValueText(ConfigField field, int value) const;
    // The program shows `value` in a field (from the converter or a file); an edit stays.
    void ShowFieldValue(ConfigField field, int value);
    void ShowFieldMark(ConfigField field);
    void MarkEditedWidget(QWidget *widget, bool edited, const QString &wasText);
    // Puts back what the page last showed, everywhere (the operator said to).
    void DiscardEdits();
    std::array<int, size_t(ConfigField::Count)> fieldShown_{};
    // The meter list: what the page last showed from the converter (slot values and count) or
    // from a file, and the operator's edits over it (cell texts by slot * 4 + column; the count).
    std::array<int16_t, MaxMeters> meterReadIndexes_{};
    std::array<SkaitiklioAdresas, MaxMeters> meterReadAddresses_{};
    int meterReadCount_ = 0;
    QList<ImportedMeter> meterFileRows_;
    QHash<int, QString> meterCellEdits_;
    std::optional<int> meterCountEdit_;
    bool askingMeterCount_ = false;
    QString MeterBaselineText(int slot, int col) const;
    int MeterBaselineCount() const;
    QString StoredMeterText(int slot, int col) const;
    void NoteMeterCellEdit(int col, int row);
    // The identity columns of a meter grid's row, from its maker-and-type cell at `codeCol`; and
    // the tooltip of that cell and of those columns.
    static void ShowMeterIdentity(TAdvStringGrid *grid, int codeCol, int row);
    static QString MeterIdentityHint(const TAdvStringGrid *grid, int codeCol, int col, int row);
    void PruneMeterEdits();
    void ShowMeterEditMarks();
    void DiscardMeterEdits();
    // Before a list is sent with two meters under one index: the operator sees which, and says.
    bool ConfirmDuplicateIndexes();
    void MarkMeterListFromFile(const QString &fileName);
    void ShowMeterListSource();
    // Over TCP/IP the address write goes out to the new address already, and every request
    // after it: a profile's other address is not written as part of the whole.
    bool AddressLeftOutOverTcp(const ConverterProfile &profile) const;
    void ProfileWriteFinished(const ProfileWriteReport &report);
    bool WriteTableFile(const TextTable &table, const QString &caption, const QString &suggestedName);
    void ShowReport(const QString &caption, const QString &text, const QString &informative,
                    const QList<QStringList> &table);

    std::array<bool, int(ConfigGroup::Count)> groupFromFile_{};
    bool meterListFromFile_ = false;
    QString meterListFileName_;
    ConverterProfile loadedProfile_;           // the profile the page shows values of
    QString loadedProfileName_;
    QString lastFileFolder_;

    bool converterAnswering_ = false;
    std::array<bool, int(ConfigGroup::Count)> writeConfirmed_{};
    qint64 lastAnswerSecond_ = -1;   // when the converter last answered, seconds since the epoch
    qint64 silentSinceSecond_ = -1;   // when the converter stopped answering, seconds since the epoch
    bool answersRefused_ = false;          // the converter's last frames could not be used
    FrameFault refusedFault_ = FrameFault::None;   // why, as last told on the status line
    QString portProblem_;
    QBoxLayout *linkHome_ = nullptr;        // the link panel's place on the configuration page
    int linkHomeIndex_ = -1;
    QHBoxLayout *noticeLinkArea_ = nullptr; // its place beside the no-link notice                  // why the COM port or TCP link is not open, for the status line
    // The request the last time-out was for: its OnNoReply follows the event at once.
    struct TimedOutRequest {
        bool pending = false;
        uint32_t tag = 0;
        uint32_t start = 0;
    } timedOut_;
    int timeOutsInRow_ = 0;
    bool silenceMarked_ = false;           // the converter stopped answering: read again when it answers
    bool restartCommandSent_ = false;
    int statusSerial_ = 0;                 // bumped by every status line message
    int readBackStatusSerial_ = 0;
    QString reopenDevice_;
    // TCP/IP: the operator connected and has not disconnected since; a connection that breaks is
    // made again by itself, after a pause that grows with every failed attempt.
    bool tcpWanted_ = false;
    int tcpReconnectAttempts_ = 0;
    void ReconnectTcp();
    void StopTcpReconnect();
    bool portLost_ = false;                // the open port's device went away (an unplugged adapter)
    void PresentMessage(const ShownMessage &message);
    void ShowQueuedMessages();
    QList<ShownMessage> queuedMessages_;
    uint32_t pendingPageWork_ = 0;
    QTimer *pageWorkTimer_ = nullptr;
    bool paintHeld_ = false;
    QTimer *paintHoldTimer_ = nullptr;
    QList<QPointer<QDialog>> openBoxes_;   // modal boxes open now, innermost last
    QSet<QString> shownCauses_;

};
