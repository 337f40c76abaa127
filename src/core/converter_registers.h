#pragma once
// The converter's holding registers: every register number the tool, the simulator and the
// tests use has its one name here, and so have the two generations of the meter-list layout.
// All registers are read with function 3 and written with function 16; values are 16-bit, high
// byte first, and a 32-bit value takes two registers, high word first.

#include <cstdint>

// ---- Settings, clock and restart ----
inline constexpr uint16_t RegLaikas = 75;                 // 75-76: clock, seconds since 1998-01-01
inline constexpr uint16_t RegPerleidimas = 99;            // write PerleidimoKomanda to restart
inline constexpr uint16_t PerleidimoKomanda = 6103;       // 0x17D7
inline constexpr uint16_t RegAdresas = 500;               // Modbus address, low byte
inline constexpr uint16_t RegApklausosPeriodas = 501;     // poll period, seconds
inline constexpr uint16_t RegApklausuPauze = 502;         // pause before the next meter, seconds
inline constexpr uint16_t RegPerleidimoPeriodas = 531;    // restart period, seconds
inline constexpr uint16_t RegVersija = 600;               // high byte major, low byte minor in BCD
inline constexpr uint16_t RegGamyklinisNumeris = 601;     // 601-602: factory number, 32-bit
inline constexpr uint16_t RegGreitis = 620;               // M-Bus speed code 0..5
inline constexpr uint16_t RegParitetas = 621;             // M-Bus parity code 0, 1, 3
inline constexpr uint16_t RegFloatIsdestymas = 657;       // float byte order 0..3
// Firmware below this version (major * 100 + minor) has no register 657.
inline constexpr int FloatLayoutFromVersion = 150;

// What each settings register may hold: the page's fields take the same limits. A value read
// outside its range is kept as read and shown clamped to the nearest limit (a later write of its
// group sends what is shown); a code no item stands for selects no item.
struct RegisterRange {
    int min;
    int max;
    constexpr bool Holds(int value) const { return value >= min && value <= max; }
    constexpr int Clamp(int value) const { return value < min ? min : value > max ? max : value; }
};
inline constexpr RegisterRange AddressRange{1, 255};             // 500: its low byte
inline constexpr RegisterRange PollPeriodRange{1, 28800};        // 501
inline constexpr RegisterRange PauseRange{1, 20};                // 502
inline constexpr RegisterRange RestartPeriodRange{0, 30000};     // 531
inline constexpr RegisterRange SpeedCodeRange{0, 5};             // 620
inline constexpr RegisterRange ParityCodeRange{0, 3};            // 621
inline constexpr RegisterRange FloatLayoutRange{0, 3};           // 657, low byte
// 75-76: the clock's seconds since 1998-01-01. Its calendar (every fourth year a leap year) names
// the real dates up to the end of 2099.
inline constexpr uint32_t LastClockSecond = 3218831999u;         // 2099-12-31 23:59:59

// ---- Meter list: two generations, chosen by the firmware version ----
struct MeterListLayout {
    int16_t count;       // RegSkaitikliuKiekis: one register, the number of meters
    int16_t addresses;   // RegSkaitikliuAdresai: meter i in the four registers from here + 4 i
    int16_t indexes;     // RegSkaitikliuIndeksai: meter i's index in here + i
    int16_t adopt;       // RegFiksuotiRastus: write 0 to adopt the meters a search found
    int16_t meterSlots;  // MaxSkaitikliu: meter slots of the converter
};
inline constexpr MeterListLayout FirstMeterListLayout{1000, 1001, 1500, 18000, 100};
inline constexpr MeterListLayout SecondMeterListLayout{21000, 21001, 23000, 19000, 250};
// Firmware from this version (major * 100 + minor) on keeps the list in the second layout.
inline constexpr int SecondLayoutFromVersion = 200;
// The list never holds more meters than this, whatever the layout.
inline constexpr int MaxMeters = 250;
// The meter count a layout's count register may hold: 0 up to its slots (never more than the
// list holds).
constexpr RegisterRange MeterCountRange(int meterSlots)
{
    return {0, meterSlots < 0 ? 0 : meterSlots > MaxMeters ? MaxMeters : meterSlots};
}
inline constexpr int RegistersPerAddress = 4;             // an 8-byte M-Bus secondary address

// ---- Meter search ----
inline constexpr uint16_t RegPaieskosBusena = 16000;      // low byte: 0 idle, 1 running, 2 done
inline constexpr uint16_t RegPaieskosEiga = 16001;        // 16001-16013 while a search runs
inline constexpr uint8_t PaieskosEigosIlgis = 13;
inline constexpr uint16_t RegRastuKiekis = 17000;         // meters found
inline constexpr uint16_t RegRastiAdresai = 17001;        // found meter k from here + 4 k
inline constexpr int MaxRastu = 250;

// ---- Current values ----
inline constexpr uint16_t RegEsamos = 5000;               // meter i's block from here + 27 i
inline constexpr uint8_t EsamuBlokas = 27;

// ---- M-Bus statistics and the captured sequence ----
inline constexpr uint16_t RegStatistika = 50000;          // three 32-bit counters
inline constexpr uint8_t StatistikosIlgis = 6;
inline constexpr uint16_t RegGrupesIlgis = 13000;         // length of the sequence in bytes
inline constexpr uint16_t RegGrupe = 13001;               // the sequence, two bytes per register
inline constexpr int GrupesTalpa = 300;                   // bytes the tool keeps of a sequence

// ---- Modbus limits ----
inline constexpr int MaxReadRegisters = 125;              // function 3
inline constexpr int MaxWriteRegisters = 123;             // function 16
