#pragma once
// TForm1: the tool's one window. It owns every control, the Modbus master MB, the poll timer and
// all of the tool's state; its member functions are defined in the folder of the subsystem they
// belong to (connection handlers in link/, configuration in config/, and so on).

#include "app/settings.h"
#include "config/converter_registers.h"
#include "link/fast_modbus.h"
#include "link/modbus_stack.h"
#include "link/transport.h"
#include "meters/meter_address.h"
#include "widgets/string_grid.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QFrame;
class TAdvStringGrid;
class TIndicatorLamp;
class TMaskEdit;
class TRadioGroup;
class TSpinField;

// A message box the window shows: caption "Klaida" and an OK button, or the error box for an
// exception that escaped a handler.
struct ShownMessage {
    enum Kind { Error, Exception };
    Kind kind = Error;
    QString caption;
    QString text;
    QString informative;
};

struct TFormOptions {
    QString configPath;                   // empty: konfig.ini beside the executable
    TransportFactory transportFactory;    // empty: the real serial and TCP transports
    // When set, message boxes go here instead of opening a modal dialog (tests, screenshots).
    std::function<void(const ShownMessage &)> messageSink;
};

// One meter's latest current values.
struct SkaitiklioReiksmes {
    bool Galioja = false;
    std::array<float, 12> Reiksmes{};
    QDateTime NuskaitymoLaikas;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *Owner = nullptr, const TFormOptions &options = {});
    ~TForm1() override;

    // ---- Controls (created by CreateControls, construction step 1) ----
    QLabel *LbNeraRysio = nullptr;
    QTabWidget *PgMain = nullptr;
    TFastModbus *MB = nullptr;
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

    // ---- State ----
    bool Updating = false;
    TSettings Settings;
    MODBUS_STACK ModbusStack{};

    // Configuration fields (the converter's settings as last read or about to be written).
    int16_t FloatIsdestymas = 0;
    int16_t JutiklioAdresas = 0;
    uint16_t ApklausosPeriodas = 0;
    int16_t ApklausuPauze = 0;
    uint16_t PerleidimoPeriodas = 0;
    float Versija = 0.0f;
    QString VersijosTekstas;
    uint32_t GamyklinisNumeris = 0;
    int16_t GreicioKodas = 0;
    int16_t ParitetoKodas = 0;

    bool EsamuApklausaVyksta = false;
    int16_t RegSkaitikliuKiekis = 0;
    int16_t RegSkaitikliuAdresai = 0;
    int16_t RegSkaitikliuIndeksai = 0;
    int16_t RegFiksuotiRastus = 0;
    int16_t MaxSkaitikliu = 0;
    std::array<SkaitiklioReiksmes, 250> SkaitikliuReiksmes{};

    // ---- Close path ----
    void Pabaiga(QObject *Sender, bool &CanClose);

    // ---- Request record ----
    // Prepares the record: slave address by the link rule, function, start and count; empties
    // OnNoReply. OnReply, OnError, Tag, ByteCount and Data are the caller's.
    void BeginRequest(uint8_t function, uint16_t start, uint8_t count);
    // Every request of the window goes through these two. They set all three handler slots
    // (those not named are emptied) and the tag, then hand the record to MB.
    void ReadRegisters(uint16_t start, uint8_t count, const MODBUS_HANDLERS &handlers = {}, uint32_t tag = 0);
    void WriteRegisters(uint16_t start, std::span<const uint16_t> values, const MODBUS_HANDLERS &handlers = {},
                        uint32_t tag = 0);
    void WriteRegisters(uint16_t start, std::initializer_list<uint16_t> values, const MODBUS_HANDLERS &handlers = {},
                        uint32_t tag = 0);
    // `count` registers straight from `bytes` (2 * count bytes, wire order); at most one write's
    // worth (123 registers), else it throws and nothing is sent.
    void WriteRegisterBytes(uint16_t start, const uint8_t *bytes, int count, const MODBUS_HANDLERS &handlers = {},
                            uint32_t tag = 0);
    // The five meter-list layout members at once.
    void SetMeterListLayout(const MeterListLayout &layout);

    // ---- Connection control ----
    void ApplySettings();
    void SetUpLink();
    void ReadIpFields();
    void Pakeistas_COMM(QObject *Sender);
    void PakeistasRysioTipas(QObject *Sender);
    void ValdytiSujungima(QObject *Sender);
    void TCP_IP_Sujungta(uint32_t, uint32_t);
    void TCP_IP_Nesujungta(uint32_t, uint32_t, int32_t ErrorCode);
    void MBTimeOut(uint32_t, uint32_t);
    void MBReceived(uint32_t, uint32_t);

    // ---- Configuration read-back ----
    void NuskaitytiKonfiguracija();
    void NuskaitytiApklausosLaikus();
    void NuskaitytiRysioParametrus();
    void NuskaitytiPerleidimoLaika();
    void RodytiKonfiguracija();
    void NuskaitytiVisaKonfig(QObject *Sender);
    void PriimtasFloatIsdestymas(uint32_t, MODBUS_BODY *Reply);
    void NeraFloatIsdestymo(uint32_t, uint32_t, uint32_t);
    void PriimtasAdresas(uint32_t, MODBUS_BODY *Reply);
    void PriimtaVersija(uint32_t, MODBUS_BODY *Reply);
    void PriimtiApklausosLaikai(uint32_t, MODBUS_BODY *Reply);
    void PriimtiRysioParametrai(uint32_t, MODBUS_BODY *Reply);
    void PriimtasPerleidimoLaikas(uint32_t, MODBUS_BODY *Reply);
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
    void IrasymasBaigtas(uint32_t, MODBUS_BODY *Reply);
    void ApklausosLaikaiIrasyti(uint32_t, MODBUS_BODY *Reply);
    void RysioParametraiIrasyti(uint32_t, MODBUS_BODY *Reply);
    void PerleidimoLaikasIrasytas(uint32_t, MODBUS_BODY *Reply);

    // ---- Converter clock ----
    void NuskaitytiLaika();
    void PriimtasLaikas(uint32_t, MODBUS_BODY *Reply);
    void NustatytiLaika(QObject *Sender);

    // ---- Meter list ----
    // The stored list: meter i shows in row i + 1 of GridSkaitikliuAdresai. The addresses are one
    // plain block of bytes, copied straight into and out of register data.
    int16_t SkaitikliuKiekis = 0;
    std::array<int16_t, MaxMeters> SkaitikliuIndeksai{};
    std::array<SkaitiklioAdresas, MaxMeters> SkaitikliuAdresai{};
    void RodytiSkaitikliuLentele();
    void PakestasSkaitikliuKiekis(QObject *Sender);
    void GridSkaitikliuAdresaiCellValidate(QObject *Sender, int ACol, int ARow, QString &Value, bool &Valid);
    void GridSkaitikliuAdresaiGetEditorType(QObject *Sender, int ACol, int ARow, TEditorType &AEditor);
    void GridSkaitikliuAdresaiGetAlignment(QObject *Sender, int ARow, int ACol, Qt::Alignment &HAlign,
                                           Qt::Alignment &VAlign);
    void SurinktiSkaitikliuLentele();
    void NuskaitytiSkaitikliuAdresus();
    void PriimtasSkaitikliuKiekis(uint32_t, MODBUS_BODY *Reply);
    void PriimtiSkaitikliuAdresai(uint32_t, MODBUS_BODY *Reply);
    void PriimtiSkaitikliuIndeksai(uint32_t, MODBUS_BODY *Reply);
    void PerduotiSkaitikliuAdresus(QObject *Sender);
    void SkaitikliaiPerduoti(uint32_t, MODBUS_BODY *Reply);

    // ---- Meter search ----
    int16_t PaieskosBusena = 0;
    int16_t RastuKiekis = 0;
    std::array<SkaitiklioAdresas, MaxRastu> RastiAdresai{};
    bool RastiNuskaityti = false;
    static const std::array<QString, 3> PaieskosBusenosTekstai;
    void StartPaieska(QObject *Sender);
    void TikrintiPaieska();
    void PriimtaPaieskosBusena(uint32_t, MODBUS_BODY *Reply);
    void PriimtaPaieskosEiga(uint32_t, MODBUS_BODY *Reply);
    void NuskaitytiRastuKieki();
    void PriimtasRastuKiekis(uint32_t, MODBUS_BODY *Reply);
    void PriimtiRastiAdresai(uint32_t, MODBUS_BODY *Reply);
    void RodytiRastus();
    void FiksuotiSurastus(QObject *Sender);
    void GridRastiCanEditCell(QObject *Sender, int ARow, int ACol, bool &CanEdit);

    // ---- Poll timer ----
    void SystemTimer(QObject *Sender);

    // ---- Current values ----
    void NuskaitytiEsamas();
    void PriimtosEsamos(uint32_t, MODBUS_BODY *Reply);
    void EsamosNepriimtos(uint32_t, MODBUS_BODY *Reply);
    // A block read the converter refused (exception response).
    void EsamosAtmestos(uint32_t ExceptionCode, uint32_t FunctionCode, uint32_t StartRegister);
    void RodytiEsamas();
    void FitCurrentValuesColumns(int count);
    void GridEsamosGetAlignment(QObject *Sender, int ARow, int ACol, Qt::Alignment &HAlign, Qt::Alignment &VAlign);
    // Wires the events of GridEsamos (its can-edit handler is GridRastiCanEditCell, above).
    void BindMonitorHandlers();
    // Each cycle's reads carry its number in the high half of their tag (the low half is the
    // meter), so that a late reply of an earlier cycle cannot end the current one.
    uint16_t EsamuCiklas = 0;
    int EsamuCikloKiekis = 0;               // reads the current cycle issued
    // What GridEsamos shows per row, so that a reply rewrites only the rows whose texts change.
    struct ShownMeterRow {
        bool known = false;                 // false: the row's cells are to be written anew
        bool valid = false;
        std::array<uint32_t, 12> valueBits{};
        QDateTime readAt;
        std::array<int, 14> textWidths{};   // what each cell's text needs to show whole
    };
    std::array<ShownMeterRow, MaxMeters> EsamuRodoma{};

    // ---- Diagnostics ----
    uint32_t PriimtaTeisingai = 0;
    uint32_t PriimtaSuKlaidomis = 0;
    uint32_t NegautaAtsakymu = 0;
    int16_t GrupesIlgis = 0;
    std::array<uint8_t, GrupesTalpa> GrupesBaitai{};
    void NuskaitytiDiagnostika();
    void PriimtaStatistika(uint32_t, MODBUS_BODY *Reply);
    void PriimtasGrupesIlgis(uint32_t, MODBUS_BODY *Reply);
    void PriimtaGrupe(uint32_t, MODBUS_BODY *Reply);

    // ---- Messages ----
    // "Klaida" box with one OK button; informative text (optional) under the main text.
    void ShowError(const QString &text, const QString &informative = QString());
    // The error box for an exception that escaped a handler.
    void ShowException(const QString &message);
    // Shows a box now, or, when asked from inside a component handler, once it has returned.
    void ShowMessage(const ShownMessage &message);
    std::function<void(const ShownMessage &)> MessageSink;

    // True while the window shows the no-link notice instead of the pages.
    bool NoLinkShown() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();
    // One builder per page, in tab order (construction step 1).
    void BuildCurrentValuesPage();
    void BuildConfigurationPage();
    void BuildSearchPage();
    void BuildDiagnosticsPage();
    void BindHandlers();
    // Meter list and meter search: grid events and buttons of their pages.
    void BindMeterHandlers();
    // Chunks of the found list still awaited by the fetch under way (bit k: the chunk of
    // found meters from 20 k).
    uint32_t rastiLaukiami_ = 0;
    void SaveSettingsReporting();
    void ShowPortError(int comIndex, const QString &reason);
    void ShowPages(bool pages);
    void HandOver(const MODBUS_HANDLERS &handlers, uint32_t tag);
    void PresentMessage(const ShownMessage &message);
    void ShowQueuedMessages();
    QList<ShownMessage> queuedMessages_;
    // Runs a handler, showing an exception that escapes it in the error box.
    void Guarded(const std::function<void()> &handler);
};

// Text-to-integer conversion that fails the way the toolkit's does: an exception whose message
// names the text (the message loop then shows it in the error box).
int StrToInt(const QString &text);
