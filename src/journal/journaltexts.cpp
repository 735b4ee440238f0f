/*
 * Turns the journal's coded fields and a frame's payload into the plain texts that people and
 * spreadsheets read. The functions keep no state and depend only on their arguments. Where there
 * is nothing to say, such as a reading without meaning or a payload that doesn't parse, the result
 * is an empty string and not an error.
 */
#include "journaltexts.h"

#include "datapointtype.h"
#include "groupvalues.h"

#include "framejournal.h"
#include "knxdecoder.h"
#include "scsdecoder.h"

#include <QByteArray>
#include <QDate>

QString JournalTexts::readingName(BusReading reading)
{
    switch (reading) {
    case BusReading::Nothing:
        break;
    case BusReading::On:
        return QStringLiteral("on");
    case BusReading::Off:
        return QStringLiteral("off");
    case BusReading::Up:
        return QStringLiteral("up");
    case BusReading::Down:
        return QStringLiteral("down");
    case BusReading::Stop:
        return QStringLiteral("stop");
    case BusReading::DimUp:
        return QStringLiteral("dim up");
    case BusReading::DimDown:
        return QStringLiteral("dim down");
    case BusReading::Level:
        return QStringLiteral("level");
    }
    return {};
}

QString JournalTexts::reading(BusReading reading, quint8 level)
{
    if (reading == BusReading::Level)
        return readingName(reading) + u' ' + QString::number(level);
    return readingName(reading);
}

// Nothing is left out: a filter that asks for no particular reading leaves its reading unset
// instead.
QList<BusReading> JournalTexts::readings()
{
    return {BusReading::On,   BusReading::Off,   BusReading::Up,      BusReading::Down,
            BusReading::Stop, BusReading::DimUp, BusReading::DimDown, BusReading::Level};
}

QString JournalTexts::time(const JournalFrame &frame)
{
    // By hand: QDateTime::toString costs more than the rest of an exported row.
    constexpr qint64 msPerDay = 86400000;
    constexpr qint64 unixEpochDay = 2440588; // the Julian day of 1970-01-01
    const qint64 local = frame.msecs + qint64(frame.utcOffset) * 1000;
    // Rounds down before 1970 too, where plain division would round towards zero: local = -1 gives
    // day -1, and the remainder becomes 86399999 ms, or 23:59:59.999.
    const qint64 day = local >= 0 ? local / msPerDay : (local - msPerDay + 1) / msPerDay;
    qint64 ms = local - day * msPerDay;
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    QDate::fromJulianDay(day + unixEpochDay).getDate(&year, &month, &dayOfMonth);
    // The template below has room for four year digits and no sign.
    if (year < 0 || year > 9999)
        return frame.time().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    char text[] = "0000-00-00 00:00:00.000";
    // Writes the digits from the last place to the first, so shorter values keep their leading
    // zeros.
    const auto put = [&text](int at, qint64 value, int digits) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            text[i] = char('0' + value % 10);
    };
    put(0, year, 4);
    put(5, month, 2);
    put(8, dayOfMonth, 2);
    // The milliseconds must be taken before the division turns ms into seconds of the day. 6420123
    // gives 123, then 6420 s: second 0, minute 107 % 60 = 47, hour 1, so 01:47:00.123.
    put(20, ms % 1000, 3);
    ms /= 1000;
    put(17, ms % 60, 2);
    put(14, ms / 60 % 60, 2);
    put(11, ms / 3600, 2);
    return QString::fromLatin1(text, sizeof text - 1);
}

QString JournalTexts::byte(quint8 value)
{
    return QString::fromLatin1(QByteArray(1, char(value)).toHex().toUpper());
}

QString JournalTexts::hexPairs(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
}

// The device itself isn't consulted: both devices of an SCS frame that is command and status get
// the same byte.
QString JournalTexts::value(const JournalFrame &frame, const JournalDevice &, QByteArrayView payload,
                            const GroupValues *groups)
{
    if (frame.deviceCount == 0)
        return {};
    if (frame.busMode == BusMode::Knx) {
        // Without groups, or with no type known for the address, control falls through to the raw
        // hex pairs below.
        if (const auto group = Knx::groupValue(payload); group && groups) {
            if (const auto type = groups->type(group->address))
                return datapointValueText(*type, *group);
        }
        if (const auto t = Knx::parseTelegram(payload))
            return hexPairs(t->payload);
    } else if (frame.busMode == BusMode::Scs) {
        if (const auto f = Scs::parseFrame(payload.toByteArray()))
            return byte(f->value());
    }
    return {};
}
