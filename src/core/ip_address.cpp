/*
 * Checks the operator's IPv4 text in three ways: one octet field as it is typed, a pasted whole
 * address split into octet texts, and the four fields turned into bytes once all are filled.
 */
#include "core/ip_address.h"

bool IsOctetText(const QString &text)
{
    if (text.size() > 3)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // An empty text passes so that a field can be cleared while typing; the three-digit limit
    // keeps toInt small, so "256" fails and "25" passes.
    return text.isEmpty() || text.toInt() <= 255;
}

std::optional<QStringList> SplitIpText(const QString &text)
{
    QString compact;
    for (QChar c : text) {
        if (!c.isSpace())
            compact += c == u',' ? u'.' : c;
    }
    const QStringList parts = compact.split(u'.');
    if (parts.size() > 4)
        return std::nullopt;
    for (const QString &part : parts) {
        if (!IsOctetText(part))
            return std::nullopt;
    }
    return parts;
}

std::optional<std::array<uint8_t, 4>> OctetsFromFields(const std::array<QString, 4> &fields)
{
    std::array<uint8_t, 4> octets{};
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString text = fields[i].trimmed();
        // The empty check is needed here because IsOctetText accepts an empty text.
        if (text.isEmpty() || !IsOctetText(text))
            return std::nullopt;
        octets[i] = static_cast<uint8_t>(text.toInt());
    }
    return octets;
}
