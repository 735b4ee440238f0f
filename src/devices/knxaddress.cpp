#include "knxaddress.h"

#include <QList>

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

// A level of a three-level address: decimal digits only, at most `highest`.
std::optional<int> level(QStringView text, int highest)
{
    const QStringView digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 3)
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int value = digits.toInt();
    if (value > highest)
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
    return knxGroupAddress(quint16(*high << 8 | *low));
}

QString knxGroupAddress(quint16 address)
{
    return QStringLiteral("%1/%2/%3").arg(address >> 11).arg((address >> 8) & 7).arg(address & 0xFF);
}

std::optional<quint16> parseKnxGroupAddress(QStringView text)
{
    const QList<QStringView> levels = text.split(u'/');
    if (levels.size() != 3)
        return std::nullopt;
    const std::optional<int> main = level(levels[0], 31);
    const std::optional<int> middle = level(levels[1], 7);
    const std::optional<int> sub = level(levels[2], 255);
    if (!main || !middle || !sub)
        return std::nullopt;
    return quint16(*main << 11 | *middle << 8 | *sub);
}
