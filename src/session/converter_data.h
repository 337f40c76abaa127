#pragma once
// What the tool knows of the converter, under the names the window has always used for it. The
// window shares it with the session's controllers: each controller fills its own part from the
// converter's replies, and the window shows it.

#include "core/converter_registers.h"
#include "core/meter_address.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

// One meter's latest current values.
struct SkaitiklioReiksmes {
    bool Galioja = false;
    std::array<float, 12> Reiksmes{};
    QDateTime NuskaitymoLaikas;        // invalid when the converter's count is no date
    uint32_t NuskaitymoSekundes = 0;   // the read time as the converter counts it
};

struct ConverterData {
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

    // The meter list's registers, by the layout the converter's firmware uses.
    int16_t RegSkaitikliuKiekis = 0;
    int16_t RegSkaitikliuAdresai = 0;
    int16_t RegSkaitikliuIndeksai = 0;
    int16_t RegFiksuotiRastus = 0;
    int16_t MaxSkaitikliu = 0;
    // The five layout members at once.
    void SetMeterListLayout(const MeterListLayout &layout)
    {
        RegSkaitikliuKiekis = layout.count;
        RegSkaitikliuAdresai = layout.addresses;
        RegSkaitikliuIndeksai = layout.indexes;
        RegFiksuotiRastus = layout.adopt;
        MaxSkaitikliu = layout.meterSlots;
    }

    // The stored list: meter i shows in row i + 1 of the list grid. The addresses are one plain
    // block of bytes, copied straight into and out of register data.
    int16_t SkaitikliuKiekis = 0;
    std::array<int16_t, MaxMeters> SkaitikliuIndeksai{};
    std::array<SkaitiklioAdresas, MaxMeters> SkaitikliuAdresai{};

    // The converter's search of its line.
    int16_t PaieskosBusena = 0;
    int16_t RastuKiekis = 0;
    std::array<SkaitiklioAdresas, MaxRastu> RastiAdresai{};
    bool RastiNuskaityti = false;

    // Current values.
    bool EsamuApklausaVyksta = false;
    std::array<SkaitiklioReiksmes, 250> SkaitikliuReiksmes{};

    // Diagnostics: the converter's M-Bus counters and the last captured frame.
    uint32_t PriimtaTeisingai = 0;
    uint32_t PriimtaSuKlaidomis = 0;
    uint32_t NegautaAtsakymu = 0;
    int16_t GrupesIlgis = 0;
    std::array<uint8_t, GrupesTalpa> GrupesBaitai{};
};
