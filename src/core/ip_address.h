#pragma once
// The converter's IPv4 address as the operator types it into the four octet fields.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

// One octet field's text: empty (still being typed) or a whole number 0 to 255 of at most three
// digits. Anything else is refused as it is typed, so no octet can wrap.
bool IsOctetText(const QString &text);
// A typed or pasted address ("192.168.0.10", "10,0,0,1", " 10 . 0 .0.1") split into its octet
// texts, blanks removed: at most four parts, each an octet text. nullopt when it is not such a
// text (letters, a part above 255, more than four parts).
std::optional<QStringList> SplitIpText(const QString &text);
// The four fields taken together: nullopt unless every field holds an octet (none empty).
std::optional<std::array<uint8_t, 4>> OctetsFromFields(const std::array<QString, 4> &fields);
