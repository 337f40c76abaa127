/*
 * Turns the eight hex digits of a meter grid's maker-and-type cell into words. The text is parsed
 * into four bytes, and an all-zero code counts as no meter. Any other code goes through
 * mbus::IdentityFromBytes to a manufacturer, version and medium. MeterIdentityFromText fills short
 * column texts, falling back to a 0x-code where letters or a medium name are missing.
 * MeterIdentityToolTip hands the same bytes to mbus::IdentityText for the full wording. Both start
 * from CodeBytes, so a cell that fails the parse gives empty results in either.
 */
#include "core/meter_identity.h"

#include "mbus/mbus_frame.h"
#include "mbus/mbus_text.h"

#include <QCoreApplication>
#include <array>
#include <optional>

namespace {

// Gives the value of one hex digit in either case, or -1. Lower case is taken here, unlike
// HexSkaitmuo in the address rules, so a cell typed in lower case still decodes.
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// "0x8C2D", "0x3F": the code as the standard's tables write it.
QString CodeText(unsigned value, int digits)
{
    // Upper-cases the digits and pads them on the left to the given count: CodeText(0x3F, 2) gives
    // "0x3F", and CodeText(0x5, 4) gives "0x0005".
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

// Returns the untranslated source text, so the caller must pass it through
// QCoreApplication::translate with context "MeterIdentity". Codes with no case here, such as 0x10
// or 0x22, give nullptr, which MeterIdentityFromText shows as an unknown code.
const char *ShortMediumName(uint8_t medium)
{
    // Short enough for a grid column; the tooltip gives the decoder's full name.
    switch (medium) {
    case 0x00: return QT_TRANSLATE_NOOP("MeterIdentity", "kita");
    case 0x01: return QT_TRANSLATE_NOOP("MeterIdentity", "nafta");
    case 0x02: return QT_TRANSLATE_NOOP("MeterIdentity", "elektra");
    case 0x03: return QT_TRANSLATE_NOOP("MeterIdentity", "dujos");
    case 0x04: return QT_TRANSLATE_NOOP("MeterIdentity", "šiluma");
    case 0x05: return QT_TRANSLATE_NOOP("MeterIdentity", "garas");
    case 0x06: return QT_TRANSLATE_NOOP("MeterIdentity", "karštas vanduo");
    case 0x07: return QT_TRANSLATE_NOOP("MeterIdentity", "vanduo");
    case 0x08: return QT_TRANSLATE_NOOP("MeterIdentity", "šilumos daliklis");
    case 0x09: return QT_TRANSLATE_NOOP("MeterIdentity", "suslėgtas oras");
    case 0x0A: return QT_TRANSLATE_NOOP("MeterIdentity", "vėsinimas");
    case 0x0B: return QT_TRANSLATE_NOOP("MeterIdentity", "vėsinimas (tiek. sr.)");
    case 0x0C: return QT_TRANSLATE_NOOP("MeterIdentity", "šiluma (tiek. sr.)");
    case 0x0D: return QT_TRANSLATE_NOOP("MeterIdentity", "šiluma / vėsinimas");
    case 0x0E: return QT_TRANSLATE_NOOP("MeterIdentity", "sistemos komponentas");
    case 0x0F: return QT_TRANSLATE_NOOP("MeterIdentity", "nežinoma terpė");
    case 0x14: return QT_TRANSLATE_NOOP("MeterIdentity", "šilumingumas");
    case 0x15: return QT_TRANSLATE_NOOP("MeterIdentity", "karštas vanduo ≥ 90 °C");
    case 0x16: return QT_TRANSLATE_NOOP("MeterIdentity", "šaltas vanduo");
    case 0x17: return QT_TRANSLATE_NOOP("MeterIdentity", "šaltas / karštas vanduo");
    case 0x18: return QT_TRANSLATE_NOOP("MeterIdentity", "slėgis");
    case 0x19: return QT_TRANSLATE_NOOP("MeterIdentity", "A/S keitiklis");
    case 0x1A: return QT_TRANSLATE_NOOP("MeterIdentity", "dūmų jutiklis");
    case 0x1B: return QT_TRANSLATE_NOOP("MeterIdentity", "patalpos jutiklis");
    case 0x1C: return QT_TRANSLATE_NOOP("MeterIdentity", "dujų jutiklis");
    case 0x20: return QT_TRANSLATE_NOOP("MeterIdentity", "jungtuvas");
    case 0x21: return QT_TRANSLATE_NOOP("MeterIdentity", "vožtuvas");
    case 0x25: return QT_TRANSLATE_NOOP("MeterIdentity", "ekranas");
    case 0x28: return QT_TRANSLATE_NOOP("MeterIdentity", "nuotekos");
    case 0x29: return QT_TRANSLATE_NOOP("MeterIdentity", "atliekos");
    case 0x2A: return QT_TRANSLATE_NOOP("MeterIdentity", "anglies dioksidas");
    case 0x31: return QT_TRANSLATE_NOOP("MeterIdentity", "ryšio valdiklis");
    case 0x32: return QT_TRANSLATE_NOOP("MeterIdentity", "kartotuvas (vienkryptis)");
    case 0x33: return QT_TRANSLATE_NOOP("MeterIdentity", "kartotuvas (dvikryptis)");
    default: return nullptr;
    }
}

namespace {

// The four bytes of an eight-hex-digit text, or nothing.
std::optional<std::array<uint8_t, 4>> CodeBytes(const QString &makerAndType)
{
    // Blanks around the cell are dropped first, so " 1234ABCD " still counts as eight digits. A
    // blank inside fails, either by the length or as a digit that is not hex.
    const QString text = makerAndType.trimmed();
    if (text.size() != 8)
        return std::nullopt;
    std::array<uint8_t, 4> bytes{};
    for (int i = 0; i < 4; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Digit pairs fill the bytes in text order: "2D8C0704" gives 2D, 8C, 07, 04, so b[0] holds
        // the pair the cell shows first.
        bytes[size_t(i)] = uint8_t(high << 4 | low);
    }
    return bytes;
}

// An entry never filled in holds zeros: no meter stands behind it.
bool NoCode(const std::array<uint8_t, 4> &b)
{
    return (b[0] | b[1] | b[2] | b[3]) == 0;
}

mbus::Identity IdentityOf(const std::array<uint8_t, 4> &b)
{
    // The four bytes are passed on in cell order, manufacturer low byte first as the header lays
    // them out; splitting them into fields is left to mbus.
    return mbus::IdentityFromBytes(b[0], b[1], b[2], b[3]);
}

} // namespace

MeterIdentityTexts MeterIdentityFromText(const QString &makerAndType)
{
    MeterIdentityTexts texts;
    const auto bytes = CodeBytes(makerAndType);
    // A text that is not eight hex digits and an all-zero code both return the default texts with
    // known false, so the grid shows empty cells rather than a decoded zero.
    if (!bytes || NoCode(*bytes))
        return texts;
    const mbus::Identity identity = IdentityOf(*bytes);
    texts.known = true;
    const auto letters = mbus::ManufacturerLetters(identity.manufacturer);
    // ManufacturerLetters gives nothing for a code that is not three letters; the raw 16-bit value
    // is then shown with four digits, e.g. 0x8C2D.
    texts.manufacturer = letters ? QString::fromLatin1(letters->data(), 3) : CodeText(identity.manufacturer, 4);
    texts.version = QString::number(identity.version);
    const char *shortName = ShortMediumName(identity.medium);
    // A defined medium shows its translated short name. Any other code, e.g. 0x3F, shows the
    // translated "nežinomas kodas 0x3F".
    texts.medium = shortName
        ? QCoreApplication::translate("MeterIdentity", shortName)
        : QCoreApplication::translate("MeterIdentity", "nežinomas kodas %1").arg(CodeText(identity.medium, 2));
    return texts;
}

QString MeterIdentityToolTip(const QString &makerAndType)
{
    const auto bytes = CodeBytes(makerAndType);
    if (!bytes)
        return QString();
    // Unlike the column texts, the all-zero code gets its own sentence here, so the tooltip can
    // say why the cells are blank; only an unparseable text gives an empty tooltip.
    if (NoCode(*bytes))
        return QCoreApplication::translate("MeterIdentity", "Gamintojas ir tipas nenurodyti (00000000)");
    return mbus::IdentityText(IdentityOf(*bytes));
}
