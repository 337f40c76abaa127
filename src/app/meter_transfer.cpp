// The meter list to and from the converter, as the window sees it: the list controller reads and
// writes it; the window keeps what the page last showed of it (the edits' baseline) and redraws.

#include "app/main_window.h"
#include "session/meter_list_controller.h"

#include <algorithm>

void TForm1::NuskaitytiSkaitikliuAdresus(const RequestId &list)
{
    MeterList->NuskaitytiSkaitikliuAdresus(list);
}

void TForm1::PerduotiSkaitikliuAdresus(QObject *)
{
    SurinktiSkaitikliuLentele();
    // The count field goes up to 250 whatever the converter holds; a longer list would be
    // written past the converter's blocks. The edits are in the stored list by now, so they
    // survive lowering the count.
    if (SkaitikliuKiekis > MaxSkaitikliu) {
        ShowError(tr("Keitiklis talpina ne daugiau kaip %1 skaitiklių; sąraše yra %2. "
                     "Sumažinkite skaitiklių kiekį.")
                      .arg(MaxSkaitikliu)
                      .arg(SkaitikliuKiekis));
        return;
    }
    if (!ConfirmDuplicateIndexes())
        return;
    MeterList->PerduotiSkaitikliuAdresus();
}

void TForm1::MeterAddressesRead(int first, int count, bool completesList)
{
    for (int i = first; i < first + count && i < MaxMeters; ++i)
        meterReadAddresses_[size_t(i)] = SkaitikliuAdresai[size_t(i)];
    // Shown with the index chunks, unless the addresses alone complete the list.
    if (completesList)
        RodytiSkaitikliuLentele();
}

void TForm1::MeterIndexesRead(int first, int count)
{
    for (int i = first; i < first + count && i < MaxMeters; ++i)
        meterReadIndexes_[size_t(i)] = SkaitikliuIndeksai[size_t(i)];
    RodytiSkaitikliuLentele();
}

void TForm1::MeterListEmptied()
{
    meterReadIndexes_.fill(0);
    meterReadAddresses_.fill({});
    RodytiSkaitikliuLentele();
    // Edits typed for the list stay in view until sent or given up.
    PanSkaitikliuKonfig->setVisible(MeterListEdited());
}
