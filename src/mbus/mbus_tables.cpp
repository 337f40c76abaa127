#include "mbus/mbus_tables.h"

#include <QtGlobal>

#include <iterator>

namespace mbus {

namespace {

constexpr VifMeaning Unknown{};

constexpr VifMeaning M(Quantity q, Unit u = Unit::None, int exponent = 0)
{
    return {q, u, exponent};
}

} // namespace

Unit TimeUnit(int nn)
{
    static constexpr Unit units[4] = {Unit::Seconds, Unit::Minutes, Unit::Hours, Unit::Days};
    return units[nn & 3];
}

namespace {

// Hours, days, months, years: the "pp" durations of the FD table.
Unit LongTimeUnit(int pp)
{
    static constexpr Unit units[4] = {Unit::Hours, Unit::Days, Unit::Months, Unit::Years};
    return units[pp & 3];
}

} // namespace

VifMeaning PrimaryVif(uint8_t code)
{
    const int n3 = code & 0x07, n2 = code & 0x03;
    switch (code >> 3) {
    case 0x00: return M(Quantity::Energy, Unit::Wh, n3 - 3);
    case 0x01: return M(Quantity::Energy, Unit::J, n3);
    case 0x02: return M(Quantity::Volume, Unit::M3, n3 - 6);
    case 0x03: return M(Quantity::Mass, Unit::Kg, n3 - 3);
    case 0x04: return M(code & 0x04 ? Quantity::OperatingTime : Quantity::OnTime, TimeUnit(n2));
    case 0x05: return M(Quantity::Power, Unit::W, n3 - 3);
    case 0x06: return M(Quantity::Power, Unit::JPerH, n3);
    case 0x07: return M(Quantity::VolumeFlow, Unit::M3PerH, n3 - 6);
    case 0x08: return M(Quantity::VolumeFlow, Unit::M3PerMin, n3 - 7);
    case 0x09: return M(Quantity::VolumeFlow, Unit::M3PerS, n3 - 9);
    case 0x0A: return M(Quantity::MassFlow, Unit::KgPerH, n3 - 3);
    case 0x0B:
        return M(code & 0x04 ? Quantity::ReturnTemperature : Quantity::FlowTemperature,
                 Unit::Celsius, n2 - 3);
    case 0x0C:
        return code & 0x04 ? M(Quantity::ExternalTemperature, Unit::Celsius, n2 - 3)
                           : M(Quantity::TemperatureDifference, Unit::Kelvin, n2 - 3);
    case 0x0D:
        if (!(code & 0x04))
            return M(Quantity::Pressure, Unit::Bar, n2 - 3);
        switch (code) {
        case 0x6C: return M(Quantity::Date);
        case 0x6D: return M(Quantity::DateTime);
        case 0x6E: return M(Quantity::HcaUnits);
        default: return Unknown;   // 6F reserved
        }
    case 0x0E:
        return M(code & 0x04 ? Quantity::ActualityDuration : Quantity::AveragingDuration,
                 TimeUnit(n2));
    default:
        switch (code) {
        case 0x78: return M(Quantity::FabricationNumber);
        case 0x79: return M(Quantity::Identification);
        case 0x7A: return M(Quantity::BusAddress);
        case 0x7C: return M(Quantity::PlainText);
        case 0x7E: return M(Quantity::AnyQuantity);
        case 0x7F: return M(Quantity::ManufacturerSpecific);
        default: return Unknown;   // 7B and 7D name the extension tables (the caller's business)
        }
    }
}

VifMeaning ExtensionFdVif(uint8_t code)
{
    const int nn = code & 0x03;
    if (code <= 0x03)
        return M(Quantity::Credit, Unit::Currency, nn - 3);
    if (code <= 0x07)
        return M(Quantity::Debit, Unit::Currency, nn - 3);
    if (code >= 0x40 && code <= 0x4F)
        return M(Quantity::Voltage, Unit::Volt, (code & 0x0F) - 9);
    if (code >= 0x50 && code <= 0x5F)
        return M(Quantity::Current, Unit::Ampere, (code & 0x0F) - 12);
    if (code >= 0x24 && code <= 0x27)
        return M(Quantity::StorageInterval, TimeUnit(nn));
    if (code >= 0x2C && code <= 0x2F)
        return M(Quantity::DurationSinceReadout, TimeUnit(nn));
    if (code >= 0x31 && code <= 0x33)
        return M(Quantity::TariffDuration, TimeUnit(nn));
    if (code >= 0x34 && code <= 0x37)
        return M(Quantity::TariffPeriod, TimeUnit(nn));
    if (code >= 0x68 && code <= 0x6B)
        return M(Quantity::DurationSinceCumulation, LongTimeUnit(nn));
    if (code >= 0x6C && code <= 0x6F)
        return M(Quantity::BatteryOperatingTime, LongTimeUnit(nn));
    switch (code) {
    case 0x08: return M(Quantity::AccessNumber);
    case 0x09: return M(Quantity::Medium);
    case 0x0A: return M(Quantity::Manufacturer);
    case 0x0B: return M(Quantity::ParameterSet);
    case 0x0C: return M(Quantity::ModelVersion);
    case 0x0D: return M(Quantity::HardwareVersion);
    case 0x0E: return M(Quantity::FirmwareVersion);
    case 0x0F: return M(Quantity::SoftwareVersion);
    case 0x10: return M(Quantity::CustomerLocation);
    case 0x11: return M(Quantity::Customer);
    case 0x12: return M(Quantity::AccessCodeUser);
    case 0x13: return M(Quantity::AccessCodeOperator);
    case 0x14: return M(Quantity::AccessCodeSystemOperator);
    case 0x15: return M(Quantity::AccessCodeDeveloper);
    case 0x16: return M(Quantity::Password);
    case 0x17: return M(Quantity::ErrorFlags);
    case 0x18: return M(Quantity::ErrorMask);
    case 0x1A: return M(Quantity::DigitalOutput);
    case 0x1B: return M(Quantity::DigitalInput);
    case 0x1C: return M(Quantity::BaudRate, Unit::Baud);
    case 0x1D: return M(Quantity::ResponseDelay, Unit::BitTimes);
    case 0x1E: return M(Quantity::Retry);
    case 0x20: return M(Quantity::FirstStorage);
    case 0x21: return M(Quantity::LastStorage);
    case 0x22: return M(Quantity::StorageBlockSize);
    case 0x28: return M(Quantity::StorageInterval, Unit::Months);
    case 0x29: return M(Quantity::StorageInterval, Unit::Years);
    case 0x30: return M(Quantity::TariffStart);
    case 0x38: return M(Quantity::TariffPeriod, Unit::Months);
    case 0x39: return M(Quantity::TariffPeriod, Unit::Years);
    case 0x3A: return M(Quantity::Dimensionless);
    case 0x60: return M(Quantity::ResetCounter);
    case 0x61: return M(Quantity::CumulationCounter);
    case 0x62: return M(Quantity::ControlSignal);
    case 0x63: return M(Quantity::DayOfWeek);
    case 0x64: return M(Quantity::WeekNumber);
    case 0x65: return M(Quantity::DayChangeTime);
    case 0x66: return M(Quantity::ParameterActivation);
    case 0x67: return M(Quantity::SupplierInformation);
    case 0x70: return M(Quantity::BatteryChangeDate);
    default: return Unknown;   // reserved
    }
}

VifMeaning ExtensionFbVif(uint8_t code)
{
    const int n = code & 0x01, nn = code & 0x03;
    switch (code & 0x7E) {
    case 0x00: return M(Quantity::Energy, Unit::MWh, n - 1);
    case 0x08: return M(Quantity::Energy, Unit::GJ, n - 1);
    case 0x10: return M(Quantity::Volume, Unit::M3, n + 2);
    case 0x18: return M(Quantity::Mass, Unit::Tonne, n + 2);
    case 0x28: return M(Quantity::Power, Unit::MW, n - 1);
    case 0x30: return M(Quantity::Power, Unit::GJPerH, n - 1);
    default: break;
    }
    if (code >= 0x0C && code <= 0x0F)
        return M(Quantity::Energy, Unit::MCal, nn - 1);
    if (code >= 0x58 && code <= 0x5B)
        return M(Quantity::FlowTemperature, Unit::Fahrenheit, nn - 3);
    if (code >= 0x5C && code <= 0x5F)
        return M(Quantity::ReturnTemperature, Unit::Fahrenheit, nn - 3);
    if (code >= 0x60 && code <= 0x63)
        return M(Quantity::TemperatureDifference, Unit::Fahrenheit, nn - 3);
    if (code >= 0x64 && code <= 0x67)
        return M(Quantity::ExternalTemperature, Unit::Fahrenheit, nn - 3);
    if (code >= 0x70 && code <= 0x73)
        return M(Quantity::TemperatureLimit, Unit::Fahrenheit, nn - 3);
    if (code >= 0x74 && code <= 0x77)
        return M(Quantity::TemperatureLimit, Unit::Celsius, nn - 3);
    if (code >= 0x78)
        return M(Quantity::CumulatedMaxPowerCount, Unit::W, (code & 0x07) - 3);
    switch (code) {
    case 0x21: return M(Quantity::Volume, Unit::Feet3, -1);
    case 0x22: return M(Quantity::Volume, Unit::UsGallon, -1);
    case 0x23: return M(Quantity::Volume, Unit::UsGallon, 0);
    case 0x24: return M(Quantity::VolumeFlow, Unit::UsGallonPerMin, -3);
    case 0x25: return M(Quantity::VolumeFlow, Unit::UsGallonPerMin, 0);
    case 0x26: return M(Quantity::VolumeFlow, Unit::UsGallonPerH, 0);
    default: return Unknown;   // reserved
    }
}

ExtensionMeaning CombinableVife(uint8_t code, bool fromMaster)
{
    using E = ExtensionEffect;
    if (code <= 0x1F) {
        if (fromMaster)
            return {ObjectActionKnown(code) ? E::ObjectAction : E::Unknown, 0};
        return {ExtensionName(code, false) ? E::RecordError : E::Unknown, 0};
    }
    if (code <= 0x3C)
        return {code == 0x39 ? E::DateOf : E::Annotation, 0};
    if (code <= 0x3F)
        return {E::Unknown, 0};
    if (code <= 0x4F) {
        if (code & 0x02)
            return {E::DateOf, 0};           // E100 uf1b
        if (code & 0x04)
            return {E::Unknown, 0};          // E100 u10x reserved
        return {code & 0x01 ? E::CountOf : E::Annotation, 0};   // exceedings / limit value
    }
    if (code <= 0x67)
        return {E::DurationOf, 0};           // of a limit exceeding, or of first / last
    if (code <= 0x6F)
        return {(code & 0x02) ? E::DateOf : E::Unknown, 0};
    if (code <= 0x77)
        return {E::Scale, (code & 0x07) - 6};
    if (code <= 0x7B)
        return {E::Offset, (code & 0x03) - 3};
    switch (code) {
    case 0x7D: return {E::Scale, 3};
    case 0x7E: return {E::Annotation, 0};
    case 0x7F: return {E::ManufacturerNext, 0};
    default: return {E::Unknown, 0};         // 7C reserved
    }
}

bool ObjectActionKnown(uint8_t code)
{
    return code <= 0x09 || (code >= 0x0B && code <= 0x0D);
}

const char *QuantityName(Quantity quantity)
{
    switch (quantity) {
    case Quantity::Unknown: return nullptr;
    case Quantity::Energy: return QT_TRANSLATE_NOOP("MbusTables", "energija");
    case Quantity::Volume: return QT_TRANSLATE_NOOP("MbusTables", "tūris");
    case Quantity::Mass: return QT_TRANSLATE_NOOP("MbusTables", "masė");
    case Quantity::OnTime: return QT_TRANSLATE_NOOP("MbusTables", "įjungimo laikas");
    case Quantity::OperatingTime: return QT_TRANSLATE_NOOP("MbusTables", "veikimo laikas");
    case Quantity::Power: return QT_TRANSLATE_NOOP("MbusTables", "galia");
    case Quantity::VolumeFlow: return QT_TRANSLATE_NOOP("MbusTables", "tūrio debitas");
    case Quantity::MassFlow: return QT_TRANSLATE_NOOP("MbusTables", "masės debitas");
    case Quantity::FlowTemperature:
        return QT_TRANSLATE_NOOP("MbusTables", "tiekiamo srauto temperatūra");
    case Quantity::ReturnTemperature:
        return QT_TRANSLATE_NOOP("MbusTables", "grąžinamo srauto temperatūra");
    case Quantity::TemperatureDifference:
        return QT_TRANSLATE_NOOP("MbusTables", "temperatūrų skirtumas");
    case Quantity::ExternalTemperature: return QT_TRANSLATE_NOOP("MbusTables", "išorės temperatūra");
    case Quantity::Pressure: return QT_TRANSLATE_NOOP("MbusTables", "slėgis");
    case Quantity::Date: return QT_TRANSLATE_NOOP("MbusTables", "data");
    case Quantity::DateTime: return QT_TRANSLATE_NOOP("MbusTables", "data ir laikas");
    case Quantity::HcaUnits: return QT_TRANSLATE_NOOP("MbusTables", "šilumos daliklio vienetai");
    case Quantity::AveragingDuration: return QT_TRANSLATE_NOOP("MbusTables", "vidurkinimo trukmė");
    case Quantity::ActualityDuration: return QT_TRANSLATE_NOOP("MbusTables", "aktualumo trukmė");
    case Quantity::FabricationNumber: return QT_TRANSLATE_NOOP("MbusTables", "gamyklinis numeris");
    case Quantity::Identification:
        return QT_TRANSLATE_NOOP("MbusTables", "(išplėstinis) identifikavimo numeris");
    case Quantity::BusAddress: return QT_TRANSLATE_NOOP("MbusTables", "magistralės adresas");
    case Quantity::PlainText: return QT_TRANSLATE_NOOP("MbusTables", "tekstu nurodytas dydis");
    case Quantity::AnyQuantity: return QT_TRANSLATE_NOOP("MbusTables", "bet koks dydis");
    case Quantity::ManufacturerSpecific:
        return QT_TRANSLATE_NOOP("MbusTables", "gamintojo nustatytas dydis");
    case Quantity::Credit: return QT_TRANSLATE_NOOP("MbusTables", "kreditas");
    case Quantity::Debit: return QT_TRANSLATE_NOOP("MbusTables", "debetas");
    case Quantity::AccessNumber: return QT_TRANSLATE_NOOP("MbusTables", "prieigos numeris");
    case Quantity::Medium: return QT_TRANSLATE_NOOP("MbusTables", "terpė");
    case Quantity::Manufacturer: return QT_TRANSLATE_NOOP("MbusTables", "gamintojas");
    case Quantity::ParameterSet:
        return QT_TRANSLATE_NOOP("MbusTables", "parametrų rinkinio identifikatorius");
    case Quantity::ModelVersion: return QT_TRANSLATE_NOOP("MbusTables", "modelis / versija");
    case Quantity::HardwareVersion:
        return QT_TRANSLATE_NOOP("MbusTables", "aparatinės įrangos versija");
    case Quantity::FirmwareVersion: return QT_TRANSLATE_NOOP("MbusTables", "mikroprogramos versija");
    case Quantity::SoftwareVersion:
        return QT_TRANSLATE_NOOP("MbusTables", "programinės įrangos versija");
    case Quantity::CustomerLocation: return QT_TRANSLATE_NOOP("MbusTables", "vartotojo vieta");
    case Quantity::Customer: return QT_TRANSLATE_NOOP("MbusTables", "vartotojas");
    case Quantity::AccessCodeUser: return QT_TRANSLATE_NOOP("MbusTables", "naudotojo prieigos kodas");
    case Quantity::AccessCodeOperator:
        return QT_TRANSLATE_NOOP("MbusTables", "operatoriaus prieigos kodas");
    case Quantity::AccessCodeSystemOperator:
        return QT_TRANSLATE_NOOP("MbusTables", "sistemos operatoriaus prieigos kodas");
    case Quantity::AccessCodeDeveloper:
        return QT_TRANSLATE_NOOP("MbusTables", "kūrėjo prieigos kodas");
    case Quantity::Password: return QT_TRANSLATE_NOOP("MbusTables", "slaptažodis");
    case Quantity::ErrorFlags: return QT_TRANSLATE_NOOP("MbusTables", "klaidų požymiai");
    case Quantity::ErrorMask: return QT_TRANSLATE_NOOP("MbusTables", "klaidų kaukė");
    case Quantity::DigitalOutput: return QT_TRANSLATE_NOOP("MbusTables", "skaitmeninis išėjimas");
    case Quantity::DigitalInput: return QT_TRANSLATE_NOOP("MbusTables", "skaitmeninis įėjimas");
    case Quantity::BaudRate: return QT_TRANSLATE_NOOP("MbusTables", "perdavimo sparta");
    case Quantity::ResponseDelay: return QT_TRANSLATE_NOOP("MbusTables", "atsako delsa");
    case Quantity::Retry: return QT_TRANSLATE_NOOP("MbusTables", "pakartojimai");
    case Quantity::FirstStorage:
        return QT_TRANSLATE_NOOP("MbusTables", "pirmasis ciklinės atminties numeris");
    case Quantity::LastStorage:
        return QT_TRANSLATE_NOOP("MbusTables", "paskutinis ciklinės atminties numeris");
    case Quantity::StorageBlockSize: return QT_TRANSLATE_NOOP("MbusTables", "atminties bloko dydis");
    case Quantity::StorageInterval:
        return QT_TRANSLATE_NOOP("MbusTables", "įrašymo į atmintį intervalas");
    case Quantity::DurationSinceReadout:
        return QT_TRANSLATE_NOOP("MbusTables", "laikas nuo paskutinio nuskaitymo");
    case Quantity::TariffStart: return QT_TRANSLATE_NOOP("MbusTables", "tarifo pradžia");
    case Quantity::TariffDuration: return QT_TRANSLATE_NOOP("MbusTables", "tarifo trukmė");
    case Quantity::TariffPeriod: return QT_TRANSLATE_NOOP("MbusTables", "tarifo periodas");
    case Quantity::Dimensionless: return QT_TRANSLATE_NOOP("MbusTables", "bedimensis dydis");
    case Quantity::Voltage: return QT_TRANSLATE_NOOP("MbusTables", "įtampa");
    case Quantity::Current: return QT_TRANSLATE_NOOP("MbusTables", "srovė");
    case Quantity::ResetCounter: return QT_TRANSLATE_NOOP("MbusTables", "atstatymų skaitiklis");
    case Quantity::CumulationCounter: return QT_TRANSLATE_NOOP("MbusTables", "kaupimų skaitiklis");
    case Quantity::ControlSignal: return QT_TRANSLATE_NOOP("MbusTables", "valdymo signalas");
    case Quantity::DayOfWeek: return QT_TRANSLATE_NOOP("MbusTables", "savaitės diena");
    case Quantity::WeekNumber: return QT_TRANSLATE_NOOP("MbusTables", "savaitės numeris");
    case Quantity::DayChangeTime:
        return QT_TRANSLATE_NOOP("MbusTables", "paros pasikeitimo laiko momentas");
    case Quantity::ParameterActivation:
        return QT_TRANSLATE_NOOP("MbusTables", "parametrų aktyvavimo būsena");
    case Quantity::SupplierInformation:
        return QT_TRANSLATE_NOOP("MbusTables", "specialioji tiekėjo informacija");
    case Quantity::DurationSinceCumulation:
        return QT_TRANSLATE_NOOP("MbusTables", "laikas nuo paskutinio kaupimo");
    case Quantity::BatteryOperatingTime:
        return QT_TRANSLATE_NOOP("MbusTables", "baterijos veikimo laikas");
    case Quantity::BatteryChangeDate:
        return QT_TRANSLATE_NOOP("MbusTables", "baterijos keitimo data ir laikas");
    case Quantity::TemperatureLimit:
        return QT_TRANSLATE_NOOP("MbusTables", "šalto / šilto vandens temperatūros riba");
    case Quantity::CumulatedMaxPowerCount:
        return QT_TRANSLATE_NOOP("MbusTables", "didžiausios galios kaupimų skaičius");
    case Quantity::Count: break;
    }
    return nullptr;
}

const char *QuantityId(Quantity quantity)
{
    static constexpr const char *ids[] = {
        "unknown", "energy", "volume", "mass", "onTime", "operatingTime", "power", "volumeFlow",
        "massFlow", "flowTemperature", "returnTemperature", "temperatureDifference",
        "externalTemperature", "pressure", "date", "dateTime", "hcaUnits", "averagingDuration",
        "actualityDuration", "fabricationNumber", "identification", "busAddress", "plainText",
        "anyQuantity", "manufacturerSpecific", "credit", "debit", "accessNumber", "medium",
        "manufacturer", "parameterSet", "modelVersion", "hardwareVersion", "firmwareVersion",
        "softwareVersion", "customerLocation", "customer", "accessCodeUser",
        "accessCodeOperator", "accessCodeSystemOperator", "accessCodeDeveloper", "password",
        "errorFlags", "errorMask", "digitalOutput", "digitalInput", "baudRate", "responseDelay",
        "retry", "firstStorage", "lastStorage", "storageBlockSize", "storageInterval",
        "durationSinceReadout", "tariffStart", "tariffDuration", "tariffPeriod",
        "dimensionless", "voltage", "current", "resetCounter", "cumulationCounter",
        "controlSignal", "dayOfWeek", "weekNumber", "dayChangeTime", "parameterActivation",
        "supplierInformation", "durationSinceCumulation", "batteryOperatingTime",
        "batteryChangeDate", "temperatureLimit", "cumulatedMaxPowerCount"};
    static_assert(std::size(ids) == size_t(Quantity::Count));
    const auto i = size_t(quantity);
    return i < std::size(ids) ? ids[i] : "unknown";
}

const char *UnitSymbol(Unit unit)
{
    switch (unit) {
    case Unit::None: return "";
    case Unit::Wh: return "Wh";
    case Unit::J: return "J";
    case Unit::M3: return "m³";
    case Unit::Kg: return "kg";
    case Unit::Seconds: return "s";
    case Unit::Minutes: return "min";
    case Unit::Hours: return "h";
    case Unit::Days: return "d";
    case Unit::Months: return QT_TRANSLATE_NOOP("MbusTables", "mėn.");
    case Unit::Years: return QT_TRANSLATE_NOOP("MbusTables", "metai");
    case Unit::W: return "W";
    case Unit::JPerH: return "J/h";
    case Unit::M3PerH: return "m³/h";
    case Unit::M3PerMin: return "m³/min";
    case Unit::M3PerS: return "m³/s";
    case Unit::KgPerH: return "kg/h";
    case Unit::Celsius: return "°C";
    case Unit::Kelvin: return "K";
    case Unit::Bar: return "bar";
    case Unit::MWh: return "MWh";
    case Unit::GJ: return "GJ";
    case Unit::MCal: return "Mcal";
    case Unit::Tonne: return "t";
    case Unit::Feet3: return "ft³";
    case Unit::UsGallon: return "US gal";
    case Unit::UsGallonPerMin: return "US gal/min";
    case Unit::UsGallonPerH: return "US gal/h";
    case Unit::MW: return "MW";
    case Unit::GJPerH: return "GJ/h";
    case Unit::Fahrenheit: return "°F";
    case Unit::Volt: return "V";
    case Unit::Ampere: return "A";
    case Unit::Baud: return "Bd";
    case Unit::BitTimes: return QT_TRANSLATE_NOOP("MbusTables", "bitų trukmės");
    case Unit::Currency: return QT_TRANSLATE_NOOP("MbusTables", "valiutos vnt.");
    case Unit::Count: break;
    }
    return "";
}

bool UnitIsWord(Unit unit)
{
    return unit == Unit::Months || unit == Unit::Years || unit == Unit::BitTimes
           || unit == Unit::Currency;
}

const char *MediumName(uint8_t medium)
{
    switch (medium) {
    case 0x00: return QT_TRANSLATE_NOOP("MbusTables", "kita");
    case 0x01: return QT_TRANSLATE_NOOP("MbusTables", "nafta");
    case 0x02: return QT_TRANSLATE_NOOP("MbusTables", "elektra");
    case 0x03: return QT_TRANSLATE_NOOP("MbusTables", "dujos");
    case 0x04: return QT_TRANSLATE_NOOP("MbusTables", "šiluma (tūris matuojamas grąžinamame sraute)");
    case 0x05: return QT_TRANSLATE_NOOP("MbusTables", "garas");
    case 0x06: return QT_TRANSLATE_NOOP("MbusTables", "karštas vanduo (30–90 °C)");
    case 0x07: return QT_TRANSLATE_NOOP("MbusTables", "vanduo");
    case 0x08: return QT_TRANSLATE_NOOP("MbusTables", "šilumos daliklis");
    case 0x09: return QT_TRANSLATE_NOOP("MbusTables", "suslėgtas oras");
    case 0x0A: return QT_TRANSLATE_NOOP("MbusTables", "vėsinimas (tūris matuojamas grąžinamame sraute)");
    case 0x0B: return QT_TRANSLATE_NOOP("MbusTables", "vėsinimas (tūris matuojamas tiekiamame sraute)");
    case 0x0C: return QT_TRANSLATE_NOOP("MbusTables", "šiluma (tūris matuojamas tiekiamame sraute)");
    case 0x0D: return QT_TRANSLATE_NOOP("MbusTables", "šiluma / vėsinimas");
    case 0x0E: return QT_TRANSLATE_NOOP("MbusTables", "magistralės / sistemos komponentas");
    case 0x0F: return QT_TRANSLATE_NOOP("MbusTables", "nežinoma terpė");
    case 0x14: return QT_TRANSLATE_NOOP("MbusTables", "šilumingumas");
    case 0x15: return QT_TRANSLATE_NOOP("MbusTables", "karštas vanduo (≥ 90 °C)");
    case 0x16: return QT_TRANSLATE_NOOP("MbusTables", "šaltas vanduo");
    case 0x17: return QT_TRANSLATE_NOOP("MbusTables", "šaltas ir karštas vanduo");
    case 0x18: return QT_TRANSLATE_NOOP("MbusTables", "slėgis");
    case 0x19: return QT_TRANSLATE_NOOP("MbusTables", "analoginis-skaitmeninis keitiklis");
    case 0x1A: return QT_TRANSLATE_NOOP("MbusTables", "dūmų jutiklis");
    case 0x1B: return QT_TRANSLATE_NOOP("MbusTables", "patalpos jutiklis");
    case 0x1C: return QT_TRANSLATE_NOOP("MbusTables", "dujų jutiklis");
    case 0x20: return QT_TRANSLATE_NOOP("MbusTables", "jungtuvas (elektra)");
    case 0x21: return QT_TRANSLATE_NOOP("MbusTables", "vožtuvas (dujos ar vanduo)");
    case 0x25: return QT_TRANSLATE_NOOP("MbusTables", "vartotojo įrenginys (ekranas)");
    case 0x28: return QT_TRANSLATE_NOOP("MbusTables", "nuotekos");
    case 0x29: return QT_TRANSLATE_NOOP("MbusTables", "atliekos");
    case 0x2A: return QT_TRANSLATE_NOOP("MbusTables", "anglies dioksidas");
    case 0x31: return QT_TRANSLATE_NOOP("MbusTables", "ryšio valdiklis");
    case 0x32: return QT_TRANSLATE_NOOP("MbusTables", "vienkryptis kartotuvas");
    case 0x33: return QT_TRANSLATE_NOOP("MbusTables", "dvikryptis kartotuvas");
    default: return nullptr;
    }
}

const char *CiName(uint8_t ci)
{
    switch (ci) {
    case 0x50: return QT_TRANSLATE_NOOP("MbusTables", "programos atstatymas");
    case 0x51: return QT_TRANSLATE_NOOP("MbusTables", "duomenų siuntimas");
    case 0x52: return QT_TRANSLATE_NOOP("MbusTables", "pavaldžiojo įrenginio atranka");
    case 0x54: return QT_TRANSLATE_NOOP("MbusTables", "veiksmo sinchronizavimas");
    case 0x55: return QT_TRANSLATE_NOOP("MbusTables", "duomenų siuntimas (2 režimas)");
    case 0x56: return QT_TRANSLATE_NOOP("MbusTables", "pavaldžiojo įrenginio atranka (2 režimas)");
    case 0x5A: return QT_TRANSLATE_NOOP("MbusTables", "komanda įrenginiui, trumpoji antraštė");
    case 0x5B: return QT_TRANSLATE_NOOP("MbusTables", "komanda įrenginiui, ilgoji antraštė");
    case 0x70: return QT_TRANSLATE_NOOP("MbusTables", "programos klaidų pranešimas");
    case 0x71: return QT_TRANSLATE_NOOP("MbusTables", "aliarmų pranešimas");
    case 0x72: return QT_TRANSLATE_NOOP("MbusTables", "kintamos struktūros atsakas, ilgoji antraštė");
    case 0x73: return QT_TRANSLATE_NOOP("MbusTables", "fiksuotos struktūros atsakas");
    case 0x76:
        return QT_TRANSLATE_NOOP("MbusTables",
                                 "kintamos struktūros atsakas (2 režimas: vyresnysis baitas pirmas)");
    case 0x77: return QT_TRANSLATE_NOOP("MbusTables", "fiksuotos struktūros atsakas (2 režimas)");
    case 0x78: return QT_TRANSLATE_NOOP("MbusTables", "kintamos struktūros atsakas be antraštės");
    case 0x7A: return QT_TRANSLATE_NOOP("MbusTables", "kintamos struktūros atsakas, trumpoji antraštė");
    case 0xB1: return QT_TRANSLATE_NOOP("MbusTables", "viso RAM turinio nuskaitymo užklausa");
    case 0xB2: return QT_TRANSLATE_NOOP("MbusTables", "naudotojo duomenų siuntimas (rašymas į RAM)");
    case 0xB3: return QT_TRANSLATE_NOOP("MbusTables", "bandomojo kalibravimo režimo įjungimas");
    case 0xB4: return QT_TRANSLATE_NOOP("MbusTables", "EEPROM nuskaitymas");
    case 0xB6: return QT_TRANSLATE_NOOP("MbusTables", "programinės įrangos bandymo pradžia");
    case 0xB8: return QT_TRANSLATE_NOOP("MbusTables", "perdavimo sparta 300 Bd");
    case 0xB9: return QT_TRANSLATE_NOOP("MbusTables", "perdavimo sparta 600 Bd");
    case 0xBA: return QT_TRANSLATE_NOOP("MbusTables", "perdavimo sparta 1200 Bd");
    case 0xBB: return QT_TRANSLATE_NOOP("MbusTables", "perdavimo sparta 2400 Bd");
    case 0xBC: return QT_TRANSLATE_NOOP("MbusTables", "perdavimo sparta 4800 Bd");
    case 0xBD: return QT_TRANSLATE_NOOP("MbusTables", "perdavimo sparta 9600 Bd");
    case 0xBE: return QT_TRANSLATE_NOOP("MbusTables", "perdavimo sparta 19200 Bd");
    case 0xBF: return QT_TRANSLATE_NOOP("MbusTables", "perdavimo sparta 38400 Bd");
    default: return nullptr;
    }
}

bool CiHasRecords(uint8_t ci, HeaderKind *header)
{
    HeaderKind kind = HeaderKind::None;
    switch (ci) {
    case 0x51:
    case 0x78: break;
    case 0x5A:
    case 0x7A: kind = HeaderKind::Short; break;
    case 0x5B:
    case 0x72: kind = HeaderKind::Long; break;
    default: return false;
    }
    if (header)
        *header = kind;
    return true;
}

const char *ApplicationErrorName(uint8_t code)
{
    switch (code) {
    case 0: return QT_TRANSLATE_NOOP("MbusTables", "nenurodyta klaida");
    case 1: return QT_TRANSLATE_NOOP("MbusTables", "neįgyvendintas CI laukas");
    case 2: return QT_TRANSLATE_NOOP("MbusTables", "buferis per ilgas, sutrumpinta");
    case 3: return QT_TRANSLATE_NOOP("MbusTables", "per daug įrašų");
    case 4: return QT_TRANSLATE_NOOP("MbusTables", "per anksti pasibaigęs įrašas");
    case 5: return QT_TRANSLATE_NOOP("MbusTables", "daugiau nei 10 DIFE");
    case 6: return QT_TRANSLATE_NOOP("MbusTables", "daugiau nei 10 VIFE");
    case 8: return QT_TRANSLATE_NOOP("MbusTables", "programa per daug užimta nuskaitymui");
    case 9: return QT_TRANSLATE_NOOP("MbusTables", "per daug nuskaitymų");
    default: return nullptr;
    }
}

const char *ExtensionName(uint8_t code, bool fromMaster)
{
    if (code <= 0x1F && fromMaster) {
        switch (code) {
        case 0x00: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: rašyti (pakeisti)");
        case 0x01: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: pridėti reikšmę");
        case 0x02: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: atimti reikšmę");
        case 0x03: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: ARBA (nustatyti bitus)");
        case 0x04: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: IR");
        case 0x05: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: XOR (apversti bitus)");
        case 0x06: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: IR NE (išvalyti bitus)");
        case 0x07: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: išvalyti");
        case 0x08: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: pridėti įrašą");
        case 0x09: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: pašalinti įrašą");
        case 0x0B: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: užfiksuoti duomenis");
        case 0x0C: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: įtraukti į nuskaitymo sąrašą");
        case 0x0D: return QT_TRANSLATE_NOOP("MbusTables", "veiksmas: pašalinti iš nuskaitymo sąrašo");
        default: return nullptr;
        }
    }
    switch (code) {
    case 0x00: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: nėra");
    case 0x01: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: per daug DIFE");
    case 0x02: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: atminties numeris neįgyvendintas");
    case 0x03: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: įrenginio dalies numeris neįgyvendintas");
    case 0x04: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: tarifo numeris neįgyvendintas");
    case 0x05: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: funkcija neįgyvendinta");
    case 0x06: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: duomenų klasė neįgyvendinta");
    case 0x07: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: duomenų dydis neįgyvendintas");
    case 0x0B: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: per daug VIFE");
    case 0x0C: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: neleistina VIF grupė");
    case 0x0D: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: neleistinas VIF laipsnis");
    case 0x0E: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: VIF ir DIF nesuderinami");
    case 0x0F: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: neįgyvendintas veiksmas");
    case 0x15: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: duomenų nėra (neapibrėžta reikšmė)");
    case 0x16: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: perpildymas");
    case 0x17: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: reikšmė per maža (underflow)");
    case 0x18: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: duomenų klaida");
    case 0x1C: return QT_TRANSLATE_NOOP("MbusTables", "įrašo klaida: per anksti pasibaigęs įrašas");
    case 0x20: return QT_TRANSLATE_NOOP("MbusTables", "per sekundę");
    case 0x21: return QT_TRANSLATE_NOOP("MbusTables", "per minutę");
    case 0x22: return QT_TRANSLATE_NOOP("MbusTables", "per valandą");
    case 0x23: return QT_TRANSLATE_NOOP("MbusTables", "per parą");
    case 0x24: return QT_TRANSLATE_NOOP("MbusTables", "per savaitę");
    case 0x25: return QT_TRANSLATE_NOOP("MbusTables", "per mėnesį");
    case 0x26: return QT_TRANSLATE_NOOP("MbusTables", "per metus");
    case 0x27: return QT_TRANSLATE_NOOP("MbusTables", "vienam apsisukimui / matavimui");
    case 0x28: return QT_TRANSLATE_NOOP("MbusTables", "prieaugis vienam 0 įėjimo kanalo impulsui");
    case 0x29: return QT_TRANSLATE_NOOP("MbusTables", "prieaugis vienam 1 įėjimo kanalo impulsui");
    case 0x2A: return QT_TRANSLATE_NOOP("MbusTables", "prieaugis vienam 0 išėjimo kanalo impulsui");
    case 0x2B: return QT_TRANSLATE_NOOP("MbusTables", "prieaugis vienam 1 išėjimo kanalo impulsui");
    case 0x2C: return QT_TRANSLATE_NOOP("MbusTables", "vienam litrui");
    case 0x2D: return QT_TRANSLATE_NOOP("MbusTables", "vienam m³");
    case 0x2E: return QT_TRANSLATE_NOOP("MbusTables", "vienam kg");
    case 0x2F: return QT_TRANSLATE_NOOP("MbusTables", "vienam K");
    case 0x30: return QT_TRANSLATE_NOOP("MbusTables", "vienai kWh");
    case 0x31: return QT_TRANSLATE_NOOP("MbusTables", "vienam GJ");
    case 0x32: return QT_TRANSLATE_NOOP("MbusTables", "vienam kW");
    case 0x33: return QT_TRANSLATE_NOOP("MbusTables", "vienam K·l");
    case 0x34: return QT_TRANSLATE_NOOP("MbusTables", "vienam V");
    case 0x35: return QT_TRANSLATE_NOOP("MbusTables", "vienam A");
    case 0x36: return QT_TRANSLATE_NOOP("MbusTables", "padauginta iš s");
    case 0x37: return QT_TRANSLATE_NOOP("MbusTables", "padauginta iš s/V");
    case 0x38: return QT_TRANSLATE_NOOP("MbusTables", "padauginta iš s/A");
    case 0x39: return QT_TRANSLATE_NOOP("MbusTables", "pradžios data (ir laikas)");
    case 0x3A: return QT_TRANSLATE_NOOP("MbusTables", "VIF nurodo nekoreguotą vienetą");
    case 0x3B: return QT_TRANSLATE_NOOP("MbusTables", "kaupiama tik teigiama dalis");
    case 0x3C:
        return QT_TRANSLATE_NOOP("MbusTables", "kaupiama tik neigiamos dalies absoliuti reikšmė");
    case 0x40: return QT_TRANSLATE_NOOP("MbusTables", "apatinė ribinė reikšmė");
    case 0x48: return QT_TRANSLATE_NOOP("MbusTables", "viršutinė ribinė reikšmė");
    case 0x41: return QT_TRANSLATE_NOOP("MbusTables", "apatinės ribos peržengimų skaičius");
    case 0x49: return QT_TRANSLATE_NOOP("MbusTables", "viršutinės ribos peržengimų skaičius");
    case 0x42:
        return QT_TRANSLATE_NOOP("MbusTables", "pirmojo apatinės ribos peržengimo pradžios data (ir laikas)");
    case 0x43:
        return QT_TRANSLATE_NOOP("MbusTables", "pirmojo apatinės ribos peržengimo pabaigos data (ir laikas)");
    case 0x46:
        return QT_TRANSLATE_NOOP("MbusTables", "paskutinio apatinės ribos peržengimo pradžios data (ir laikas)");
    case 0x47:
        return QT_TRANSLATE_NOOP("MbusTables", "paskutinio apatinės ribos peržengimo pabaigos data (ir laikas)");
    case 0x4A:
        return QT_TRANSLATE_NOOP("MbusTables", "pirmojo viršutinės ribos peržengimo pradžios data (ir laikas)");
    case 0x4B:
        return QT_TRANSLATE_NOOP("MbusTables", "pirmojo viršutinės ribos peržengimo pabaigos data (ir laikas)");
    case 0x4E:
        return QT_TRANSLATE_NOOP("MbusTables", "paskutinio viršutinės ribos peržengimo pradžios data (ir laikas)");
    case 0x4F:
        return QT_TRANSLATE_NOOP("MbusTables", "paskutinio viršutinės ribos peržengimo pabaigos data (ir laikas)");
    case 0x6A: return QT_TRANSLATE_NOOP("MbusTables", "pirmosios pradžios data (ir laikas)");
    case 0x6B: return QT_TRANSLATE_NOOP("MbusTables", "pirmosios pabaigos data (ir laikas)");
    case 0x6E: return QT_TRANSLATE_NOOP("MbusTables", "paskutinės pradžios data (ir laikas)");
    case 0x6F: return QT_TRANSLATE_NOOP("MbusTables", "paskutinės pabaigos data (ir laikas)");
    case 0x7E: return QT_TRANSLATE_NOOP("MbusTables", "būsima reikšmė");
    case 0x7F: return QT_TRANSLATE_NOOP("MbusTables", "toliau gamintojo VIFE ir duomenys");
    default: break;
    }
    if (code >= 0x50 && code <= 0x5F) {
        static const char *const names[4] = {
            QT_TRANSLATE_NOOP("MbusTables", "pirmojo apatinės ribos peržengimo trukmė"),
            QT_TRANSLATE_NOOP("MbusTables", "paskutinio apatinės ribos peržengimo trukmė"),
            QT_TRANSLATE_NOOP("MbusTables", "pirmojo viršutinės ribos peržengimo trukmė"),
            QT_TRANSLATE_NOOP("MbusTables", "paskutinio viršutinės ribos peržengimo trukmė"),
        };
        return names[(code >> 2) & 0x03];
    }
    if (code >= 0x60 && code <= 0x67)
        return code & 0x04 ? QT_TRANSLATE_NOOP("MbusTables", "paskutinioji trukmė")
                           : QT_TRANSLATE_NOOP("MbusTables", "pirmoji trukmė");
    return nullptr;
}

const char *DataFieldName(uint8_t dataField)
{
    static const char *const names[16] = {
        QT_TRANSLATE_NOOP("MbusTables", "duomenų nėra"),
        QT_TRANSLATE_NOOP("MbusTables", "8 bitų sveikasis skaičius"),
        QT_TRANSLATE_NOOP("MbusTables", "16 bitų sveikasis skaičius"),
        QT_TRANSLATE_NOOP("MbusTables", "24 bitų sveikasis skaičius"),
        QT_TRANSLATE_NOOP("MbusTables", "32 bitų sveikasis skaičius"),
        QT_TRANSLATE_NOOP("MbusTables", "32 bitų realusis skaičius"),
        QT_TRANSLATE_NOOP("MbusTables", "48 bitų sveikasis skaičius"),
        QT_TRANSLATE_NOOP("MbusTables", "64 bitų sveikasis skaičius"),
        QT_TRANSLATE_NOOP("MbusTables", "nuskaitymo pasirinkimas"),
        QT_TRANSLATE_NOOP("MbusTables", "2 skaitmenų BCD"),
        QT_TRANSLATE_NOOP("MbusTables", "4 skaitmenų BCD"),
        QT_TRANSLATE_NOOP("MbusTables", "6 skaitmenų BCD"),
        QT_TRANSLATE_NOOP("MbusTables", "8 skaitmenų BCD"),
        QT_TRANSLATE_NOOP("MbusTables", "kintamo ilgio (LVAR)"),
        QT_TRANSLATE_NOOP("MbusTables", "12 skaitmenų BCD"),
        QT_TRANSLATE_NOOP("MbusTables", "specialioji funkcija"),
    };
    return names[dataField & 0x0F];
}

const char *FunctionName(DataFunction function)
{
    switch (function) {
    case DataFunction::Instantaneous: return QT_TRANSLATE_NOOP("MbusTables", "momentinė reikšmė");
    case DataFunction::Maximum: return QT_TRANSLATE_NOOP("MbusTables", "didžiausia reikšmė");
    case DataFunction::Minimum: return QT_TRANSLATE_NOOP("MbusTables", "mažiausia reikšmė");
    case DataFunction::DuringError: return QT_TRANSLATE_NOOP("MbusTables", "reikšmė klaidos būsenoje");
    }
    return "";
}

const char *FunctionId(DataFunction function)
{
    switch (function) {
    case DataFunction::Instantaneous: return "instantaneous";
    case DataFunction::Maximum: return "maximum";
    case DataFunction::Minimum: return "minimum";
    case DataFunction::DuringError: return "duringError";
    }
    return "";
}

const char *LinkFunctionName(LinkFunction function)
{
    switch (function) {
    case LinkFunction::SndNke: return QT_TRANSLATE_NOOP("MbusTables", "SND_NKE: ryšio inicijavimas");
    case LinkFunction::SndUd: return QT_TRANSLATE_NOOP("MbusTables", "SND_UD: naudotojo duomenų siuntimas");
    case LinkFunction::ReqUd1: return QT_TRANSLATE_NOOP("MbusTables", "REQ_UD1: 1 klasės duomenų (aliarmų) užklausa");
    case LinkFunction::ReqUd2: return QT_TRANSLATE_NOOP("MbusTables", "REQ_UD2: 2 klasės duomenų užklausa");
    case LinkFunction::RspUd: return QT_TRANSLATE_NOOP("MbusTables", "RSP_UD: atsakas su naudotojo duomenimis");
    case LinkFunction::Unknown: break;
    }
    return nullptr;
}

} // namespace mbus
