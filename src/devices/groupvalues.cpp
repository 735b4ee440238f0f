#include "groupvalues.h"

#include "devicetable.h"
#include "knxaddress.h"

std::optional<DatapointType> GroupValues::type(quint16 address) const
{
    const auto it = m_types.constFind(address);
    if (it == m_types.constEnd())
        return std::nullopt;
    return *it;
}

void GroupValues::knxFrame(QByteArrayView frame)
{
    if (std::optional<Knx::GroupValue> value = Knx::groupValue(frame))
        m_values.insert(value->address, std::move(*value));
}

std::optional<Knx::GroupValue> GroupValues::lastValue(quint16 address) const
{
    const auto it = m_values.constFind(address);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

QStringList GroupValues::rowLines(const QString &line, const QString &adrs) const
{
    QStringList lines;
    const std::optional<BusKey> key = BusKey::fromTexts(line.trimmed(), adrs.trimmed());
    if (!key || m_types.isEmpty())
        return lines;
    const quint16 first = key->code();
    for (const quint16 address : {first, quint16(first + 1)}) {
        // The second object's address stays on the row's line.
        if (address >> 8 != key->line)
            continue;
        const std::optional<DatapointType> t = type(address);
        if (!t)
            continue;
        const std::optional<Knx::GroupValue> value = lastValue(address);
        lines.append(QStringLiteral("%1 (%2): %3")
                         .arg(knxGroupAddress(address), t->text(),
                              value ? datapointValueText(*t, *value) : QStringLiteral("no value read yet")));
    }
    return lines;
}
