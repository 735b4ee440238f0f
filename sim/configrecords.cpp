#include "configrecords.h"

namespace ConfigRecords {

QByteArray format(const DeviceRecord &record)
{
    return "#putdevice {\"device\":\"" + record.device + "\",\"type\":\"" + record.type + "\",\"maxp\":\"" +
           record.maxp + "\",\"descr\":\"" + record.descr + "\"}";
}

QByteArray keyValue(QByteArrayView message, QByteArrayView key)
{
    const QByteArray quotedKey = '"' + key.toByteArray() + '"';
    const qsizetype keyAt = message.indexOf(quotedKey);
    if (keyAt < 0)
        return {};
    const qsizetype colon = message.indexOf(':', keyAt + quotedKey.size());
    if (colon < 0)
        return {};
    const qsizetype open = message.indexOf('"', colon + 1);
    if (open < 0)
        return {};
    const qsizetype close = message.indexOf('"', open + 1);
    if (close < 0)
        return {};
    return message.sliced(open + 1, close - open - 1).toByteArray();
}

std::optional<DeviceRecord> parse(QByteArrayView message)
{
    DeviceRecord record{keyValue(message, "device"), keyValue(message, "type"), keyValue(message, "maxp"),
                        keyValue(message, "descr")};
    if (record.device.isEmpty())
        return std::nullopt;
    return record;
}

QList<DeviceRecord> fromDevices(const QList<Device> &devices)
{
    QList<DeviceRecord> records;
    for (const Device &d : devices)
        records.append({Installation::deviceId(d), Installation::typeCode(d.kind), d.maxp, d.name});
    return records;
}

QList<QByteArray> takeMessages(QByteArray &buffer)
{
    QList<QByteArray> messages;
    qsizetype start = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype brace = buffer.indexOf('}', from);
        if (brace < 0)
            break;
        const bool atEnd = brace + 1 == buffer.size();
        if (atEnd || buffer[brace + 1] == '#') {
            messages.append(buffer.mid(start, brace + 1 - start));
            start = brace + 1;
        }
        from = brace + 1;
    }
    buffer.remove(0, start);
    return messages;
}

} // namespace ConfigRecords
