// The meter list to and from the converter: the list controller reads and writes it; the draft's
// stored list is what is sent.

#include "app/draft_marks.h"
#include "app/main_window.h"
#include "session/meter_list_controller.h"

#include <algorithm>

void TForm1::NuskaitytiSkaitikliuAdresus()
{
    Keitiklis->MeterList()->NuskaitytiSkaitikliuAdresus();
}

void TForm1::PerduotiSkaitikliuAdresus(QObject *)
{
    SurinktiSkaitikliuLentele();
    // The count field goes up to 250 whatever the converter holds; a longer list would be
    // written past the converter's blocks. The edits are in the stored list by now, so they
    // survive lowering the count.
    const int count = Keitiklis->Draft().StoredCount();
    if (count > Data().MaxSkaitikliu) {
        ShowError(tr("Keitiklis talpina ne daugiau kaip %1 skaitiklių; sąraše yra %2. "
                     "Sumažinkite skaitiklių kiekį.")
                      .arg(Data().MaxSkaitikliu)
                      .arg(count));
        return;
    }
    if (!Marks->ConfirmDuplicateIndexes())
        return;
    Keitiklis->MeterList()->PerduotiSkaitikliuAdresus(Keitiklis->Draft().StoredList());
}
