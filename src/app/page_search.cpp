// The page "Skaitiklių paieška": the search state, its progress, the meters found and the two
// buttons. The search itself is the converter's; MeterSearch starts it, polls it and fetches what
// it found.

#include "app/control_factory.h"
#include "core/grid_captions.h"
#include "app/draft_marks.h"
#include "app/main_window.h"
#include "app/page_refresh.h"
#include "core/converter_registers.h"
#include "core/meter_address.h"
#include "core/link_texts.h"
#include "core/device_time.h"
#include "session/meter_search_controller.h"
#include "widgets/string_grid.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// Builds and refreshes the meter search page: a bold state label taken from a three-entry text
// table, a progress frame shown only while the search runs, a grid of found meters and two
// buttons. ShowSearchState, ShowSearchProgress and ShowFoundCount copy the converter data and the
// search controller's position and command into the widgets, and RodytiRastus refills the grid
// unless its work is deferred behind replies. FiksuotiSurastus asks before adopting the found
// list, keeps the found serials and starts the adoption. AdoptionEnded and AdoptedListRead then
// check the list read back against those serials, and adoptionChecked_ links the two calls.
const std::array<const char *, 3> TForm1::PaieskosBusenosTekstai = {
    QT_TRANSLATE_NOOP("TForm1", "Paieška nevykdoma"), QT_TRANSLATE_NOOP("TForm1", "Paieška vykdoma"),
    QT_TRANSLATE_NOOP("TForm1", "Paieška atlikta")};

void TForm1::BuildSearchPage()
{
    auto *layout = new QVBoxLayout(TabPaieska);
    GrPaieskosBusena = new QGroupBox(tr("Paieškos būsena"), TabPaieska);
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
    informLayout->addWidget(new QLabel(tr("Pozicija:")), 0, 0);
    informLayout->addWidget(RxPieskosPozicija, 0, 1);
    informLayout->addWidget(new QLabel(tr("Komanda:")), 1, 0);
    informLayout->addWidget(RxPaieskosKomanda, 1, 1);
    informLayout->addWidget(new QLabel(tr("Rasta:")), 2, 0);
    informLayout->addWidget(RxRastaPaieskosMetu, 2, 1);
    informLayout->setColumnStretch(1, 1);
    // Hidden until ShowSearchState sees a running search.
    PnPaieskosInform->setVisible(false);
    stateLayout->addWidget(PnPaieskosInform);
    GrPaieskosBusena->setMaximumWidth(420);

    auto *buttons = new QHBoxLayout;
    BtAtliktiPaieska = FlatButton(tr("Atlikti paiešką"), TabPaieska);
    SetName(BtAtliktiPaieska, "BtAtliktiPaieska");
    BtFiksuotiSurastus = FlatButton(tr("Fiksuoti surastus"), TabPaieska);
    SetName(BtFiksuotiSurastus, "BtFiksuotiSurastus");
    buttons->addWidget(BtAtliktiPaieska);
    buttons->addWidget(BtFiksuotiSurastus);
    buttons->addStretch(1);

    constexpr auto captions = WithIdentityCaptions(FoundMetersCaptions);
    GridRasti = new TAdvStringGrid(int(captions.size()), 6, TabPaieska);
    SetName(GridRasti, "GridRasti");
    SetGridColumns(GridRasti, captions, WithIdentityWidths(FoundMetersWidths));
    // Tall enough for the captions on two lines, as in the meter table.
    GridRasti->SetHeaderRowHeight(40);
    GridRasti->SetDefaultRowHeight(24);
    GridRasti->SetShowVerticalScrollBarOnly(true);
    // The cap is the size hint taken right after the columns are set, so the grid never grows
    // wider than its columns.
    GridRasti->setMaximumWidth(GridRasti->sizeHint().width());
    // Hidden until ShowSearchState or RodytiRastus finds a finished search with meters in it.
    GridRasti->setVisible(false);

    layout->addWidget(GrPaieskosBusena);
    layout->addLayout(buttons);
    layout->addWidget(GridRasti, 1);
    layout->addStretch(0);
}

void TForm1::StartPaieska(QObject *)
{
    Keitiklis->Search()->Start();
    // The button stays disabled until ShowSearchState sees the state leave Running.
    BtAtliktiPaieska->setEnabled(false);
}

void TForm1::TikrintiPaieska()
{
    Keitiklis->Search()->Poll();
}

void TForm1::ShowSearchState()
{
    // Clamped to the text table, so an out-of-range state code shows the first or last text; a
    // code of 7 becomes 2 and is also treated as Finished below.
    const int state = std::clamp<int>(Data().PaieskosBusena, 0, int(PaieskosBusenosTekstai.size()) - 1);
    // Read-only mode keeps both buttons disabled whatever the state.
    BtAtliktiPaieska->setEnabled(state != MeterSearchController::Running && !ReadOnly());
    LbPaieskosBusena->setText(tr(PaieskosBusenosTekstai[size_t(state)]));
    PnPaieskosInform->setVisible(state == MeterSearchController::Running);
    // A finished search that found nothing shows no list (not the rows of an earlier search).
    GridRasti->setVisible(state == MeterSearchController::Finished && Data().RastuKiekis != 0);
    BtFiksuotiSurastus->setEnabled(state == MeterSearchController::Finished && !ReadOnly());
}

void TForm1::ShowSearchProgress()
{
    RxPieskosPozicija->setText(QString::number(Keitiklis->Search()->Position()));
    const auto &command = Keitiklis->Search()->Command();
    // The command is shown as upper-case hex with no separators: bytes 0x10 and 0x5B show as
    // "105B".
    const QByteArray bytes(reinterpret_cast<const char *>(command.data()), qsizetype(command.size()));
    RxPaieskosKomanda->setText(QString::fromLatin1(bytes.toHex().toUpper()));
}

void TForm1::ShowFoundCount(int reported)
{
    // What the converter reports, even beyond the meters the list holds.
    RxRastaPaieskosMetu->setText(QString::number(reported));
}

void TForm1::RodytiRastus()
{
    // While replies are still due, the Found work is only noted with PageRefresh, and the grid is
    // refilled once that work is done.
    if (Refresh->Defer(PageWork::Found))
        return;
    const ConverterData &data = Data();
    // At most MaxRastu rows are filled, even when the converter reports more, and the header row
    // makes it count + 1 rows.
    const int count = std::clamp<int>(data.RastuKiekis, 0, MaxRastu);
    GridRasti->SetRowCountEx(count + 1);
    for (int i = 0; i < count; ++i) {
        const int row = i + 1;
        // The first column numbers the meters from 1, the same as their grid rows.
        GridRasti->SetCellEx(0, row, QString::number(row));
        GridRasti->SetCellEx(1, row, SerialText(data.RastiAdresai[size_t(i)]));
        GridRasti->SetCellEx(FoundMakerAndTypeColumn, row, MakerAndTypeText(data.RastiAdresai[size_t(i)]));
        DraftMarks::ShowMeterIdentity(GridRasti, FoundMakerAndTypeColumn, row);
    }
    GridRasti->setVisible(count != 0);
}

void TForm1::FiksuotiSurastus(QObject *)
{
    // The converter replaces its list at once and may give meters new indexes, which moves their
    // blocks of current values: never at one stray click.
    const ConfigurationRecord &record = Keitiklis->Record();
    const int found = Data().RastuKiekis;
    // The converter's count is quoted only when its list was read over this same link, belongs to
    // this converter and holds the meters read; otherwise the dialog says the list has not been
    // read on this link yet.
    const bool listKnown = record.meterListReadEpoch_ != 0 && record.meterListReadEpoch_ == record.linkEpoch_
        && !record.listOfOtherConverter_ && record.converterRead_.meters;
    QList<uint32_t> foundSerials;
    // The serials are taken in the same cell form as the draft's serial cells, so the comparisons
    // below match like with like.
    for (int i = 0; i < std::clamp<int>(found, 0, MaxRastu); ++i)
        foundSerials << uint32_t(MeterCellValue(ProfileMeter{0, Data().RastiAdresai[size_t(i)]}, MeterColumn::Serial));
    // The meters of the table as it stands (typed rows too) that the search did not find leave the
    // list: each named, so that a meter typed by hand is not lost unseen.
    const ConverterDraft &draft = Keitiklis->Draft();
    // The row count typed on the page wins over the stored one, so typed rows are checked too.
    const int rows = draft.CountEdit().value_or(draft.StoredCount());
    constexpr int Named = 10;
    QStringList leaving;
    int moreLeaving = 0;
    for (int slot = 0; slot < rows; ++slot) {
        const uint32_t serial = uint32_t(draft.ShownCell(slot, MeterColumn::Serial));
        if (foundSerials.contains(serial))
            continue;
        // Only the first Named leaving meters are named, and the rest are counted: 13 leaving show
        // ten entries and then "ir dar 3".
        if (leaving.size() >= Named) {
            ++moreLeaving;
            continue;
        }
        const QString text = MeterCellText(MeterColumn::Serial, serial);
        // A meter counts as typed by hand when its serial cell was edited or its slot lies beyond
        // the stored rows.
        leaving << (draft.CellEdited(slot, MeterColumn::Serial) || slot >= draft.StoredCount()
                        ? tr("eil. %1: %2 (įvestas ranka, neperduotas)").arg(slot + 1).arg(text)
                        : tr("eil. %1: %2").arg(slot + 1).arg(text));
    }
    if (moreLeaving > 0)
        leaving << tr("ir dar %1").arg(moreLeaving);

    QStringList informative;
    informative << (listKnown ? tr("Keitiklio sąraše dabar skaitiklių: %1; paieška rado skaitiklių: %2.")
                                    .arg(record.converterRead_.meters->size())
                                    .arg(found)
                              : tr("Keitiklio sąrašas šiuo ryšiu dar neperskaitytas; paieška rado skaitiklių: %1.")
                                    .arg(found));
    if (!leaving.isEmpty())
        informative << tr("Iš sąrašo išeis skaitikliai, kurių paieška nerado: %1.").arg(leaving.join(QStringLiteral("; ")));
    informative << tr("Keitiklis gali suteikti skaitikliams naujus indeksus, todėl jų esamų reikšmių blokai gali "
                      "persikelti.");
    if (found == 0)
        informative << tr("Paieška nerado nė vieno skaitiklio: keitiklio sąrašas gali likti tuščias.");
    if (Marks->MeterListEdited())
        informative << tr("Neperduoti skaitiklių sąrašo pakeitimai bus atmesti.");
    if (!AskQuestion(tr("Pakeisti keitiklio skaitiklių sąrašą surastais skaitikliais?"),
                     informative.join(QLatin1Char(' '))))
        return;
    // Edits of the list as it was mean nothing for the list the converter makes now.
    Marks->DiscardMeterEdits();
    // Cleared so that a list read finishing before this adoption's verdict is not checked against
    // the new serials.
    adoptionChecked_ = false;
    adoptedSerials_ = foundSerials;
    // The verdict comes back through AdoptionEnded.
    Keitiklis->Search()->Adopt();
    // The converter's list as it stands after the adoption, onto the configuration page.
    NuskaitytiSkaitikliuAdresus();
}

void TForm1::AdoptionEnded(WriteVerdict verdict)
{
    // Only an answered verdict arms the check of the next list read; a refusal or silence is
    // reported at once.
    switch (verdict) {
    case WriteVerdict::Refused:
        SetWriteStatus(tr("Keitiklis atmetė fiksavimą: %1; sąrašas nepakeistas (%2)")
                           .arg(ModbusExceptionText(Keitiklis->Search()->RefusalCode()), TimeOfDayNow()),
                       true);
        break;
    case WriteVerdict::NoAnswer:
        SetWriteStatus(tr("Keitiklis neatsakė į fiksavimą; ką jis laiko, rodo perskaitytas sąrašas (%1)")
                           .arg(TimeOfDayNow()),
                       true);
        break;
    default:
        // Answered: the list read after it tells whether the converter took them.
        adoptionChecked_ = true;
        break;
    }
}

void TForm1::AdoptedListRead(bool whole)
{
    // A list read not preceded by an answered adoption is ignored, and the flag is cleared so only
    // the first read after it is checked.
    if (!adoptionChecked_)
        return;
    adoptionChecked_ = false;
    // A partial list cannot show whether the meters were taken, so the operator is asked to read
    // the whole configuration.
    if (!whole) {
        SetWriteStatus(tr("Fiksavimas priimtas, bet sąrašas perskaitytas ne visas: spauskite „Nuskaityti visą "
                          "konfigūraciją“ (%1)")
                           .arg(TimeOfDayNow()),
                       true);
        return;
    }
    const ConverterData &data = Data();
    QList<uint32_t> held;
    // The serials of the list read back, at most MaxMeters of them.
    for (int i = 0; i < std::clamp<int>(data.SkaitikliuKiekis, 0, MaxMeters); ++i)
        held << uint32_t(MeterCellValue(ProfileMeter{0, data.SkaitikliuAdresai[size_t(i)]}, MeterColumn::Serial));
    QStringList missing;
    // Each adopted serial that the list does not hold is reported, so a duplicate found serial is
    // reported twice.
    for (uint32_t serial : adoptedSerials_) {
        if (!held.contains(serial))
            missing << MeterCellText(MeterColumn::Serial, serial);
    }
    if (missing.isEmpty()) {
        SetWriteStatus(tr("Surasti užfiksuoti: sąraše skaitiklių %1 (%2)")
                           .arg(held.size())
                           .arg(TimeOfDayNow()));
        return;
    }
    // Twelve missing meters show ten serials and then "ir dar 2".
    const int shown = 10;
    QString names = QStringList(missing.mid(0, shown)).join(QStringLiteral(", "));
    if (missing.size() > shown)
        names = tr("%1 ir dar %2").arg(names).arg(missing.size() - shown);
    SetWriteStatus(tr("Keitiklis neperėmė surastų: %1 (%2)").arg(names, TimeOfDayNow()), true);
}

void TForm1::GridRastiCanEditCell(QObject *, int, int, bool &CanEdit)
{
    // Neither grid is editable; GridEsamos uses this handler too.
    CanEdit = false;
}
