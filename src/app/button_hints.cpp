// Every button says what it does when the pointer rests on it.

#include "app/main_window.h"

#include <QPushButton>

// Gives each listed button a translated tooltip.
void TForm1::SetButtonHints()
{
    // Each entry pairs a button with its source text; QT_TRANSLATE_NOOP only marks the text for
    // translation in the TForm1 context, and the translation is looked up by tr() below.
    const std::pair<QPushButton *, const char *> hints[] = {
        {LMDButton1, QT_TRANSLATE_NOOP("TForm1", "Įrašyti apklausos periodą ir pauzę į keitiklį, tada perskaityti juos iš keitiklio")},
        {LMDButton2, QT_TRANSLATE_NOOP("TForm1", "Įrašyti šį Modbus adresą į keitiklį (ir į nustatymų failą)")},
        {LMDButton3, QT_TRANSLATE_NOOP("TForm1", "Įrašyti M-Bus linijos greitį ir paritetą į keitiklį, tada perskaityti juos")},
        {LMDButton4, QT_TRANSLATE_NOOP("TForm1", "Įrašyti perleidimo periodą į keitiklį, tada perskaityti jį")},
        {LMDButton5, QT_TRANSLATE_NOOP("TForm1", "Nusiūsti parametrus į keitiklį")},
        {LMDButton6, QT_TRANSLATE_NOOP("TForm1", "Perskaityti visus keitiklio nustatymus ir skaitiklių sąrašą")},
        {LMDButton7, QT_TRANSLATE_NOOP("TForm1", "Paleisti keitiklį iš naujo (programa pirma paklaus)")},
        {LMDButton8, QT_TRANSLATE_NOOP("TForm1", "Įrašyti pasirinktą float skaičių baitų tvarką į keitiklį")},
        {BtPerduotiLaika, QT_TRANSLATE_NOOP("TForm1", "Nustatyti keitiklio laikrodį pagal šio kompiuterio laiką")},
        {BtAtliktiPaieska, QT_TRANSLATE_NOOP("TForm1", "Pradėti skaitiklių paiešką M-Bus linijoje")},
        {BtFiksuotiSurastus, QT_TRANSLATE_NOOP("TForm1", "Įrašyti surastus skaitiklius į keitiklio skaitiklių sąrašą")},
    };
    // A button pointer that is null is skipped, as is any button whose tooltip is already set.
    for (const auto &[button, hint] : hints) {
        // A hint the page gave its button already stays.
        if (button && button->toolTip().isEmpty())
            button->setToolTip(tr(hint));
    }
}
