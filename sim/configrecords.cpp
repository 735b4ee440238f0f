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
    while (start < buffer.size()) {
        if (buffer[start] != '#') {
            // Bytes before a "#" start no message: handed out at once, so they cannot swallow the next one.
            qsizetype next = buffer.indexOf('#', start);
            if (next < 0)
                next = buffer.size();
            messages.append(buffer.mid(start, next - start));
            start = next;
            continue;
        }
        qsizetype end = -1;
        for (qsizetype brace = buffer.indexOf('}', start); brace >= 0;
             brace = buffer.indexOf('}', brace + 1)) {
            if (brace + 1 == buffer.size() || buffer[brace + 1] == '#') {
                end = brace + 1;
                break;
            }
        }
        if (end < 0)
            break;
        messages.append(buffer.mid(start, end - start));
        start = end;
    }
    buffer.remove(0, start);
    return messages;
}

} // namespace ConfigRecords
