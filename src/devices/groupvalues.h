#pragma once

#include "datapointtype.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// What the KNX group addresses of the device rows mean and last said: the data point type of each
// address, as a project's list gave it, and the last value written or answered to each address in this
// run. Kept by group address beside the table, never in the data file. A row holds two addresses: the
// one in its Line and Adrs cells and, as its second object, the one above it.
class GroupValues
{
public:
    // The types of the last import, in place of the earlier ones.
    void setTypes(const QHash<quint16, DatapointType> &types) { m_types = types; }
    std::optional<DatapointType> type(quint16 address) const;
    const QHash<quint16, DatapointType> &types() const { return m_types; }

    // A frame of the KNX bus as the gateway forwarded it: a group value it carries is kept.
    void knxFrame(QByteArrayView frame);
    std::optional<Knx::GroupValue> lastValue(quint16 address) const;

    // For the row whose cells hold `line` and `adrs`: a line for each of its addresses with a type,
    // "1/5/1 (9.001): 21.5 °C", or "... no value read yet"; none for a row not keyed by two hex bytes.
    QStringList rowLines(const QString &line, const QString &adrs) const;

private:
    QHash<quint16, DatapointType> m_types;
    QHash<quint16, Knx::GroupValue> m_values;
};
