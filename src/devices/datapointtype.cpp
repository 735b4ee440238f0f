#include "datapointtype.h"

#include "knxdecoder.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace Knx {

namespace {

constexpr quint8 groupAddressFlag = 0x80; // in the length byte: the destination is a group
constexpr quint8 serviceMask = 0xC0;      // of the first payload byte, below the protocol byte's two bits
constexpr quint8 responseService = 0x40;
constexpr quint8 writeService = 0x80;
constexpr quint8 shortValueMask = 0x3F;

} // namespace

std::optional<GroupValue> groupValue(QByteArrayView frame)
{
    const std::optional<Telegram> t = parseTelegram(frame);
    if (!t || !t->complete || t->payload.isEmpty() || !(quint8(frame.at(5)) & groupAddressFlag))
        return std::nullopt;
    // The service's two high bits are in the protocol byte; group reads, responses and writes have 00.
    if (quint8(frame.at(payloadStart - 1)) & 0x03)
        return std::nullopt;
    const quint8 service = quint8(t->payload.front()) & serviceMask;
    if (service != responseService && service != writeService)
        return std::nullopt;
    GroupValue value;
    value.address = quint16(t->line << 8 | (t->object.base + t->object.sub));
    value.isShort = t->payload.size() == 1;
    value.data = value.isShort ? QByteArray(1, char(quint8(t->payload.front()) & shortValueMask))
                               : t->payload.sliced(1).toByteArray();
    return value;
}

std::optional<double> float16(quint16 word)
{
    if (word == 0x7FFF)
        return std::nullopt;
    const int exponent = (word >> 11) & 0x0F;
    int mantissa = word & 0x07FF;
    if (word & 0x8000)
        mantissa -= 0x800;
    return 0.01 * mantissa * double(1 << exponent);
}

} // namespace Knx

std::optional<DatapointType> DatapointType::parse(QStringView text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:DPST-(\\d{1,5})-(\\d{1,5})|DPT-(\\d{1,5})|(\\d{1,5})(?:\\.(\\d{1,5}))?)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    DatapointType type;
    if (match.hasCaptured(1)) {
        type.main = match.captured(1).toInt();
        type.sub = match.captured(2).toInt();
    } else if (match.hasCaptured(3)) {
        type.main = match.captured(3).toInt();
    } else {
        type.main = match.captured(4).toInt();
        if (match.hasCaptured(5))
            type.sub = match.captured(5).toInt();
    }
    return type;
}

QString DatapointType::text() const
{
    if (sub < 0)
        return QString::number(main);
    return QStringLiteral("%1.%2").arg(main).arg(sub, 3, 10, QLatin1Char('0'));
}

namespace {

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The units of the 2-byte float's subtypes.
QString floatUnit(int sub)
{
    switch (sub) {
    case 1:
        return QStringLiteral("°C");
    case 2:
        return QStringLiteral("K");
    case 3:
        return QStringLiteral("K/h");
    case 4:
        return QStringLiteral("lx");
    case 5:
        return QStringLiteral("m/s");
    case 6:
        return QStringLiteral("Pa");
    case 7:
        return QStringLiteral("%");
    case 8:
        return QStringLiteral("ppm");
    case 10:
        return QStringLiteral("s");
    case 11:
        return QStringLiteral("ms");
    case 20:
        return QStringLiteral("mV");
    case 21:
        return QStringLiteral("mA");
    case 22:
        return QStringLiteral("W/m²");
    case 24:
        return QStringLiteral("kW");
    case 25:
        return QStringLiteral("l/h");
    case 27:
        return QStringLiteral("°F");
    case 28:
        return QStringLiteral("km/h");
    default:
        return {};
    }
}

// Two decimals at most, as the float's resolution gives them, without trailing zeros.
QString number(double value)
{
    QString text = QLocale::c().toString(value, 'f', 2);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

} // namespace

QString datapointValueText(const DatapointType &type, const Knx::GroupValue &value)
{
    const QByteArray &data = value.data;
    if (type.main == 1 && data.size() == 1)
        return (data.at(0) & 1) ? QStringLiteral("on") : QStringLiteral("off");
    if (type.main == 5 && type.sub == 1 && !value.isShort && data.size() == 1)
        return QStringLiteral("%1 %").arg(qRound(quint8(data.at(0)) * 100.0 / 255.0));
    if (type.main == 9 && !value.isShort && data.size() == 2) {
        const std::optional<double> v = Knx::float16(quint16(quint8(data.at(0)) << 8 | quint8(data.at(1))));
        if (!v)
            return QStringLiteral("no valid value (%1)").arg(hexBytes(data));
        const QString unit = floatUnit(type.sub);
        return unit.isEmpty() ? number(*v) : number(*v) + u' ' + unit;
    }
    return hexBytes(data);
}
