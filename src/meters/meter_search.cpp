// The search page: the converter searches its M-Bus line by itself; the tool starts it, mirrors
// its state at every poll, fetches the meters found once per finished search and has the
// converter adopt them.

#include "app/main_window.h"
#include "core/converter_registers.h"
#include "link/big_endian.h"
#include "core/meter_address.h"
#include "widgets/string_grid.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cstring>

const std::array<const char *, 3> TForm1::PaieskosBusenosTekstai = {
    QT_TRANSLATE_NOOP("TForm1", "Paieška nevykdoma"), QT_TRANSLATE_NOOP("TForm1", "Paieška vykdoma"),
    QT_TRANSLATE_NOOP("TForm1", "Paieška atlikta")};

namespace {

constexpr int SearchIdle = 0;
constexpr int SearchRunning = 1;
constexpr int SearchFinished = 2;
// Bytes of the progress block: the position in the low byte of its first register, the
// selection the converter sends in its last four registers.
constexpr int PositionByte = 1;
constexpr int CommandByte = 18;
constexpr int CommandLength = 8;

} // namespace

void TForm1::StartPaieska(QObject *)
{
    WriteRegisters(RegPaieskosBusena, {0}, {}, {RequestOwner::MeterSearch});
    BtAtliktiPaieska->setEnabled(false);
    // The list of a search started here is fetched when it has finished, even if no poll sees it
    // running (the page may be left while it runs).
    RastiNuskaityti = false;
}

void TForm1::TikrintiPaieska()
{
    ReadRegisters(RegPaieskosBusena, 1, {.OnReply = SessionReply<&TForm1::PriimtaPaieskosBusena>(this)},
                  {RequestOwner::MeterSearch});
}

void TForm1::PriimtaPaieskosBusena(uint32_t, MODBUS_BODY *Reply)
{
    int state = Reply->Data[1];   // the high byte is not part of the state
    if (state > SearchFinished)
        state = SearchIdle;
    PaieskosBusena = static_cast<int16_t>(state);

    BtAtliktiPaieska->setEnabled(state != SearchRunning);
    LbPaieskosBusena->setText(tr(PaieskosBusenosTekstai[size_t(state)]));
    PnPaieskosInform->setVisible(state == SearchRunning);
    // A finished search that found nothing shows no list (not the rows of an earlier search).
    GridRasti->setVisible(state == SearchFinished && RastuKiekis != 0);
    BtFiksuotiSurastus->setEnabled(state == SearchFinished);

    if (state == SearchRunning) {
        RastiNuskaityti = false;
        ReadRegisters(RegPaieskosEiga, PaieskosEigosIlgis,
                      {.OnReply = SessionReply<&TForm1::PriimtaPaieskosEiga>(this)}, {RequestOwner::MeterSearch});
        NuskaitytiRastuKieki();
    } else if (state == SearchFinished && !RastiNuskaityti) {
        NuskaitytiRastuKieki();
    }
}

void TForm1::PriimtaPaieskosEiga(uint32_t, MODBUS_BODY *Reply)
{
    RxPieskosPozicija->setText(QString::number(Reply->Data[PositionByte]));
    const QByteArray command(reinterpret_cast<const char *>(Reply->Data + CommandByte), CommandLength);
    RxPaieskosKomanda->setText(QString::fromLatin1(command.toHex().toUpper()));
}

void TForm1::NuskaitytiRastuKieki()
{
    ReadRegisters(RegRastuKiekis, 1, {.OnReply = SessionReply<&TForm1::PriimtasRastuKiekis>(this)},
                  {RequestOwner::MeterSearch});
}

void TForm1::PriimtasRastuKiekis(uint32_t, MODBUS_BODY *Reply)
{
    // Signed on the wire: a negative count is nothing found. The label shows what the converter
    // reports; the list holds at most MaxRastu meters and only those are fetched.
    const int found = std::max<int>(0, static_cast<int16_t>(ReadWordBE(Reply->Data)));
    RxRastaPaieskosMetu->setText(QString::number(found));
    RastuKiekis = static_cast<int16_t>(std::min(found, MaxRastu));
    if (PaieskosBusena != SearchFinished)
        return;
    if (RastuKiekis == 0) {
        RodytiRastus();
        return;
    }
    // The list counts as fetched once every chunk of it has come in; a chunk lost on the line
    // leaves it unfetched, so the next poll asks for all of it again.
    rastiLaukiami_ = 0;
    for (const ItemChunk &chunk : SplitIntoChunks(RastuKiekis, FoundAddressesPerChunk)) {
        rastiLaukiami_ |= 1u << (chunk.first / FoundAddressesPerChunk);
        ReadRegisters(uint16_t(RegRastiAdresai + RegistersPerAddress * chunk.first),
                      uint8_t(RegistersPerAddress * chunk.count),
                      {.OnReply = SessionReply<&TForm1::PriimtiRastiAdresai>(this)},
                      RequestId{RequestOwner::MeterSearch, 0, uint16_t(chunk.first)});
    }
}

void TForm1::PriimtiRastiAdresai(const RequestId &Id, MODBUS_BODY *Reply)
{
    const int first = int(Id.item);
    const int meters = Reply->RegisterCount / RegistersPerAddress;
    for (int i = 0; i < meters && first + i < MaxRastu; ++i)
        std::memcpy(RastiAdresai[size_t(first + i)].data(), Reply->Data + 8 * i, 8);
    if (first < MaxRastu)
        rastiLaukiami_ &= ~(1u << (first / FoundAddressesPerChunk));
    if (rastiLaukiami_ == 0)
        RastiNuskaityti = true;
    RodytiRastus();
}

void TForm1::RodytiRastus()
{
    if (DeferPageWork(PageWork::Found))
        return;
    const int count = std::clamp<int>(RastuKiekis, 0, MaxRastu);
    GridRasti->SetRowCountEx(count + 1);
    for (int i = 0; i < count; ++i) {
        const int row = i + 1;
        GridRasti->SetCellEx(0, row, QString::number(row));
        GridRasti->SetCellEx(1, row, SerialText(RastiAdresai[size_t(i)]));
        GridRasti->SetCellEx(FoundMakerAndTypeColumn, row, MakerAndTypeText(RastiAdresai[size_t(i)]));
        ShowMeterIdentity(GridRasti, FoundMakerAndTypeColumn, row);
    }
    GridRasti->setVisible(count != 0);
}

void TForm1::FiksuotiSurastus(QObject *)
{
    // The converter replaces its list at once and may give meters new indexes, which moves their
    // blocks of current values: never at one stray click.
    const bool listKnown = meterListReadEpoch_ != 0 && meterListReadEpoch_ == linkEpoch_ && !listOfOtherConverter_
        && converterRead_.meters;
    QStringList informative;
    informative << (listKnown ? tr("Keitiklio sąraše dabar skaitiklių: %1; paieška rado skaitiklių: %2.")
                                    .arg(converterRead_.meters->size())
                                    .arg(RastuKiekis)
                              : tr("Keitiklio sąrašas šiuo ryšiu dar neperskaitytas; paieška rado skaitiklių: %1.")
                                    .arg(RastuKiekis));
    informative << tr("Keitiklis gali suteikti skaitikliams naujus indeksus, todėl jų esamų reikšmių blokai gali "
                      "persikelti.");
    if (RastuKiekis == 0)
        informative << tr("Paieška nerado nė vieno skaitiklio: keitiklio sąrašas gali likti tuščias.");
    if (MeterListEdited())
        informative << tr("Neperduoti skaitiklių sąrašo pakeitimai bus atmesti.");
    if (!AskQuestion(tr("Pakeisti keitiklio skaitiklių sąrašą surastais skaitikliais?"),
                     informative.join(QLatin1Char(' '))))
        return;
    // Edits of the list as it was mean nothing for the list the converter makes now.
    DiscardMeterEdits();
    WriteRegisters(uint16_t(RegFiksuotiRastus), {0}, {}, {RequestOwner::MeterSearch});
    // The converter's list as it stands after the adoption, onto the configuration page.
    NuskaitytiSkaitikliuAdresus();
}

void TForm1::GridRastiCanEditCell(QObject *, int, int, bool &CanEdit)
{
    CanEdit = false;
}
