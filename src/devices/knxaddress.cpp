/*
 * Parses each cell as one hex byte and gives no address when either fails.
 */
#include "knxaddress.h"

namespace {

std::optional<int> hexByte(const QString &text)
{
    const QString digits = text.trimmed();
    bool ok = false;
    const int value = digits.toInt(&ok, 16);
    // toInt accepts a sign, so "+5" would otherwise pass as two characters; empty text fails
    // through ok.
    if (!ok || digits.size() > 2 || digits.startsWith(u'+') || digits.startsWith(u'-'))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QString> knxGroupAddress(const QString &line, const QString &adrs)
{
    const std::optional<int> high = hexByte(line);
    const std::optional<int> low = hexByte(adrs);
    if (!high || !low)
        return std::nullopt;
    return QStringLiteral("%1/%2/%3").arg(*high >> 3).arg(*high & 7).arg(*low);
}
