/*
 * Formats raw bytes into a timestamped hex capture line, and splits such a line back into its
 * stamp, its hex text and its cut flag.
 */
#include "core/capture_line.h"

#include "core/device_time.h"

QString CaptureLine(const QDateTime &at, std::span<const uint8_t> bytes, bool cut)
{
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    QString line = FormatWallClock(at) + QStringLiteral(" -- ");
    // Reserves three characters per byte, plus three for a possible "...".
    line.reserve(line.size() + 3 * qsizetype(bytes.size()) + 3);
    for (const uint8_t byte : bytes) {
        line += QChar(hex[byte >> 4]);
        line += QChar(hex[byte & 0x0F]);
        line += QLatin1Char(' ');
    }
    if (cut)
        line += QStringLiteral("...");
    return line;
}

CaptureLineParts SplitCaptureLine(const QString &line)
{
    CaptureLineParts parts;
    const QString separator = QStringLiteral(" -- ");
    const qsizetype at = line.indexOf(separator);
    if (at >= 0) {
        parts.stamp = line.left(at).trimmed();
        parts.hex = line.mid(at + separator.size());
    } else {
        parts.hex = line;
    }
    // Trimming drops the blank each byte leaves behind, so "68 0A " gives "68 0A". A typed line
    // without the separator is kept whole as hex.
    parts.hex = parts.hex.trimmed();
    if (parts.hex.endsWith(QStringLiteral("..."))) {
        parts.cut = true;
        parts.hex.chop(3);
        parts.hex = parts.hex.trimmed();
    }
    return parts;
}
