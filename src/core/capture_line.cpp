#include "core/capture_line.h"

#include "core/device_time.h"

QString CaptureLine(const QDateTime &at, std::span<const uint8_t> bytes, bool cut)
{
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    QString line = FormatWallClock(at) + QStringLiteral(" -- ");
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
