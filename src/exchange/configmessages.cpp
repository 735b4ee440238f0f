/*
 * Builds and reads the texts exchanged with the gateway, and maps between its type codes and the
 * table's labels. The functions keep no state. Reading is a plain search for quoted text and
 * handles no escapes, which is why recordValue() must clean each cell before rowRecord() joins the
 * values.
 */
#include "configmessages.h"

namespace ConfigMessages {

QByteArray uploadHeader(bool shuttersInPercent)
{
    // Percent is conveyed by empty braces; only the other case is spelled out.
    return shuttersInPercent ? QByteArrayLiteral("#putdevice {}")
                             : QByteArrayLiteral(R"(#putdevice {"coverpct":"false"})");
}

QByteArray rowRecord(QByteArrayView device, QByteArrayView type, QByteArrayView maxp, QByteArrayView descr)
{
    QByteArray record;
    // The fixed text comes to 55 bytes, so 60 avoids a second allocation.
    record.reserve(60 + device.size() + type.size() + maxp.size() + descr.size());
    record.append(R"(#putdevice {"device":")").append(device);
    record.append(R"(","type":")").append(type);
    record.append(R"(","maxp":")").append(maxp);
    record.append(R"(","descr":")").append(descr);
    record.append(R"("})");
    return record;
}

QByteArray recordValue(const QString &cell)
{
    QByteArray value = cell.toLatin1();
    value.replace('"', '\'');
    return value;
}

QByteArray getKeyValue(QByteArrayView text, QByteArrayView key)
{
    // In {"type":"1"} the key is at 1, the colon at 7 and the quotes at 8 and 10, which leaves the
    // one character at 9.
    const qsizetype p1 = text.indexOf(key);
    if (p1 < 0)
        return QByteArray();
    const qsizetype p2 = text.indexOf(':', p1 + 1);
    if (p2 < 0)
        return QByteArray();
    const qsizetype p3 = text.indexOf('"', p2 + 1);
    if (p3 < 0)
        return QByteArray();
    const qsizetype p4 = text.indexOf('"', p3 + 1);
    if (p4 < 0)
        return QByteArray();
    return text.sliced(p3 + 1, p4 - p3 - 1).toByteArray();
}

QString typeCode(const QString &label, bool shuttersInPercent)
{
    if (label == u"LUCE")
        return QStringLiteral("1");
    if (label == u"DIM")
        return QStringLiteral("3");
    // The label alone does not say which code applies, so the caller supplies the percent setting.
    if (label == u"TAP")
        return shuttersInPercent ? QStringLiteral("9") : QStringLiteral("8");
    return label;
}

QString typeLabel(QByteArrayView code)
{
    if (code == "1")
        return QStringLiteral("LUCE");
    if (code == "3")
        return QStringLiteral("DIM");
    if (code == "8" || code == "9")
        return QStringLiteral("TAP");
    return QString();
}

bool isPercentShutter(QByteArrayView code)
{
    return code == "9";
}

DeviceKey splitDevice(const QString &device)
{
    if (device.size() >= 4)
        return {device.left(2), device.mid(2)};
    return {QStringLiteral("0B"), device};
}

} // namespace ConfigMessages
