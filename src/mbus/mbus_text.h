#pragma once
// A decoded M-Bus frame in words: the text a technician copies, and the same as JSON (English
// keys; the words in the language the program speaks). Also the meter identity behind the meter
// list's "maker and type" column.

#include "mbus/mbus_frame.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <span>

namespace mbus {

// "KAM"; a code that is not three letters reads as hex with the reason.
QString ManufacturerText(uint16_t code);
// The medium's name; an unknown code reads "nežinomas terpės kodas 0x…".
QString MediumText(uint8_t medium);
// The meter list's maker-and-type bytes in words: "KAM, versija 27 (0x1B), šiluma (…)".
QString IdentityText(const Identity &identity);

// Upper-case hex pairs with one blank between them: "68 0A E5".
QString HexText(std::span<const uint8_t> bytes);

// The whole decoding, one fact a line; ends with whether everything decoded.
QString FrameText(const Frame &frame);
QJsonObject FrameJson(const Frame &frame);
QByteArray FrameJsonText(const Frame &frame);   // indented, UTF-8

// Pieces the window may show on their own.
QString ProblemText(const Problem &problem);
QString RecordQuantityText(const Frame &frame, const Record &record);   // "energija", with VIFE words
QString RecordValueText(const Frame &frame, const Record &record);      // "218.37 kWh"

// A number given as decimal digits (most significant first, leading zeros allowed) times
// 10^exponent, written out exactly: ("021837", false, -2) -> "218.37".
QString ScaledDigits(const QString &digits, bool negative, int exponent);

} // namespace mbus
