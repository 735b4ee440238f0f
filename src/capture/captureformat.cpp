/*
 * Turns captured frames into text lines and back. formatLine writes the four fields in order;
 * parseLine cuts a line at its tabs and hands each field to the reader that mirrors its writer,
 * stopping at the first that fails with a reason for the operator. No state is kept between calls,
 * so the caller splits the text into lines and passes the first to checkHeader and the others to
 * parseLine.
 */
#include "captureformat.h"

#include <QHostAddress>

#include <array>
#include <cstdio>

namespace CaptureFormat {

namespace {

constexpr char tab = '\t';
constexpr char hexDigits[] = "0123456789ABCDEF";
// "2026-12-16T01:47:00.123+01:00"
constexpr qsizetype timeLength = 29;
// Offsets from UTC in use reach +14:00 and -12:00; a little room beyond for hand-made files.
constexpr int maxOffsetSeconds = 18 * 3600;

// Either case is read, though only capitals are written; -1 marks any other character.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The decimal number of `digits` digits at `at`, or -1.
int number(QByteArrayView text, qsizetype at, qsizetype digits)
{
    // The caller must make sure that the digits lie within the text, and ask for few enough to fit
    // an int.
    int value = 0;
    for (qsizetype i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

QByteArray formatTime(const QDateTime &time)
{
    // The local time's offset is looked up once; the wall clock follows from it in UTC, which costs nothing
    // more (each local date or time asked of a QDateTime is a look-up of its own).
    const int offset = time.offsetFromUtc();
    // For 01:47 at +01:00 the instant is 00:47 UTC; adding 3600 seconds and reading the sum as UTC
    // shows 01:47 again.
    const QDateTime wall =
        QDateTime::fromMSecsSinceEpoch(time.toMSecsSinceEpoch() + offset * 1000LL, Qt::UTC);
    const QDate date = wall.date();
    const QTime clock = wall.time();
    // The sign is taken off before dividing, so hours and minutes both come out positive: -12600
    // seconds give 210 minutes, written "-03:30".
    const int offsetMinutes = (offset < 0 ? -offset : offset) / 60;
    std::array<char, 48> text{};
    const int length =
        std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", date.year(),
                      date.month(), date.day(), clock.hour(), clock.minute(), clock.second(), clock.msec(),
                      offset < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return QByteArray(text.data(), length);
}

std::optional<QDateTime> parseTime(QByteArrayView text)
{
    // This exact length is what keeps every fixed position read below inside the text.
    if (text.size() != timeLength)
        return std::nullopt;
    for (const auto &[at, mark] :
         {std::pair{4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'}, {19, '.'}, {26, ':'}}) {
        if (text[at] != mark)
            return std::nullopt;
    }
    // The sign can be either of two characters, so it is tested apart from the fixed marks.
    const char sign = text[23];
    if (sign != '+' && sign != '-')
        return std::nullopt;
    const int year = number(text, 0, 4), month = number(text, 5, 2), day = number(text, 8, 2);
    const int hour = number(text, 11, 2), minute = number(text, 14, 2), second = number(text, 17, 2);
    const int msec = number(text, 20, 3), offsetHours = number(text, 24, 2),
              offsetMinutes = number(text, 27, 2);
    // number gives -1 for a non-digit. The offset's minutes need their own upper limit, because no
    // Qt class checks them as QTime does the clock's.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || msec < 0 ||
        offsetHours < 0 || offsetMinutes < 0 || offsetMinutes > 59)
        return std::nullopt;
    // "-03:30" gives -(3 * 3600 + 30 * 60) = -12600; the sign applies to the minutes as well.
    const int offset = (sign == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    if (offset < -maxOffsetSeconds || offset > maxOffsetSeconds)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime clock(hour, minute, second, msec);
    // Digits alone do not make a date: month 13, 30 February or second 60 are turned down here.
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    const QDateTime time(date, clock, Qt::OffsetFromUTC, offset);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

bool escapedInLink(uchar byte)
{
    // The percent sign is escaped too, or a link that holds one could not be read back unchanged.
    // TAB and LF fall below 0x20, so a link can break neither its field nor its line.
    return byte < 0x20 || byte > 0x7E || byte == '%';
}

QByteArray encodeLink(const QString &link)
{
    const QByteArray utf8 = link.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        // A plain char may be negative, and would then give a wrong index into the digits. "é" is
        // the bytes C3 A9 and becomes "%C3%A9".
        const uchar byte = uchar(c);
        if (escapedInLink(byte)) {
            out += '%';
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<QString> decodeLink(QByteArrayView field)
{
    QByteArray utf8;
    utf8.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const uchar byte = uchar(field[i]);
        if (byte != '%') {
            // A byte that the writer would have escaped is refused when it stands bare.
            if (escapedInLink(byte))
                return std::nullopt;
            utf8 += char(byte);
            continue;
        }
        // Two digits must follow: "%41" passes, "%4" at the end of the field does not.
        if (i + 2 >= field.size())
            return std::nullopt;
        const int high = hexValue(field[i + 1]);
        const int low = hexValue(field[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        utf8 += char(high * 16 + low);
        // Steps over the two digits; the loop's own increment steps over the percent sign.
        i += 2;
    }
    return QString::fromUtf8(utf8);
}

std::optional<QByteArray> parsePayload(QByteArrayView field, QString &reason)
{
    QByteArray payload;
    qsizetype i = 0;
    while (i < field.size()) {
        // Blanks are skipped wherever a pair could start, so leading, trailing and doubled ones
        // are accepted.
        if (field[i] == ' ') {
            ++i;
            continue;
        }
        // A pair needs a second character, and a blank or the end after it: "BC 1" fails the first
        // test and "BC11" the second.
        if (i + 1 >= field.size() || (i + 2 < field.size() && field[i + 2] != ' ')) {
            reason = QStringLiteral("the payload is not hex pairs separated by blanks");
            return std::nullopt;
        }
        const int high = hexValue(field[i]);
        const int low = hexValue(field[i + 1]);
        if (high < 0 || low < 0) {
            reason = QStringLiteral("the payload is not hex pairs separated by blanks");
            return std::nullopt;
        }
        // Tested before the byte is added, so 255 bytes pass and the 256th is refused.
        if (payload.size() == MaxPayload) {
            reason = QStringLiteral("the payload is longer than %1 bytes").arg(MaxPayload);
            return std::nullopt;
        }
        payload += char(high * 16 + low);
        i += 2;
    }
    // Reached by a field with nothing in it but blanks, too.
    if (payload.isEmpty()) {
        reason = QStringLiteral("the payload is empty");
        return std::nullopt;
    }
    return payload;
}

} // namespace

QByteArray header()
{
    // The second line starts with '#', so parseLine passes over it as a comment.
    return Magic.toByteArray() + ' ' + QByteArray::number(Version) + "\n# local time\tlink\tbus\tpayload\n";
}

QByteArray formatLine(const CaptureFrame &frame)
{
    QByteArray line = formatTime(frame.time);
    // Only a hint to save reallocations: a link with escapes may need more, and the array then
    // grows by itself. Each payload byte takes two digits and at most one blank.
    line.reserve(line.size() + frame.link.size() + 8 + frame.payload.size() * 3);
    line += tab;
    line += encodeLink(frame.link);
    line += tab;
    line += busName(frame.busMode);
    line += tab;
    for (qsizetype i = 0; i < frame.payload.size(); ++i) {
        const uchar byte = uchar(frame.payload[i]);
        if (i > 0)
            line += ' ';
        line += hexDigits[byte >> 4];
        line += hexDigits[byte & 0x0F];
    }
    line += '\n';
    return line;
}

std::optional<QString> checkHeader(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    // A BOM that an editor may have put in front.
    if (line.startsWith("\xEF\xBB\xBF"))
        line = line.sliced(3);
    const QString notACapture = QStringLiteral("it is not a bus capture (its first line is not \"%1 %2\")")
                                    .arg(QLatin1StringView(Magic), QString::number(Version));
    // The name must be followed by a blank, so a longer word that merely starts with it is not
    // taken for this format.
    if (!line.startsWith(Magic) || line.size() == Magic.size() || line[Magic.size()] != ' ')
        return notACapture;
    const QByteArrayView versionText = line.sliced(Magic.size() + 1);
    // Nine digits at most keep the sum below within an int: 999999999 still fits.
    if (versionText.isEmpty() || versionText.size() > 9)
        return notACapture;
    int version = 0;
    for (const char c : versionText) {
        if (c < '0' || c > '9')
            return notACapture;
        version = version * 10 + (c - '0');
    }
    // A well-formed number that differs gets its own message, so the operator learns that the file
    // is a capture of another format version.
    if (version != Version) {
        return QStringLiteral("it is a bus capture of format %1, and this program reads format %2")
            .arg(version)
            .arg(Version);
    }
    return std::nullopt;
}

Parsed parseLine(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    // The '#' counts only as the very first character; with a blank before it the line is read as
    // a frame.
    if (line.trimmed().isEmpty() || line.startsWith('#'))
        return NoFrame{};

    std::array<QByteArrayView, 4> fields;
    qsizetype start = 0;
    for (int f = 0; f < 4; ++f) {
        // The first three fields end at a TAB and the last takes the rest. In a line with a single
        // TAB the second search finds none, and the message says 2 fields.
        const qsizetype end = f < 3 ? line.indexOf(tab, start) : line.size();
        if (end < 0)
            return Malformed{QStringLiteral("it has %1 fields, not 4").arg(f + 1)};
        fields[f] = line.sliced(start, end - start);
        start = end + 1;
    }
    // The last field took everything that was left, so a surplus TAB shows up inside it.
    if (fields[3].contains(tab))
        return Malformed{QStringLiteral("it has more than 4 fields")};

    CaptureFrame frame;
    const std::optional<QDateTime> time = parseTime(fields[0]);
    if (!time)
        return Malformed{QStringLiteral("the time is not of the form 2026-12-16T01:47:00.123+01:00")};
    frame.time = *time;
    const std::optional<QString> link = decodeLink(fields[1]);
    if (!link || link->isEmpty())
        return Malformed{QStringLiteral("the link is empty or holds a control character")};
    frame.link = *link;
    const std::optional<BusMode> bus = busFromName(fields[2]);
    if (!bus)
        return Malformed{QStringLiteral("the bus is none of KNX, SCS and NONE")};
    frame.busMode = *bus;
    QString reason;
    std::optional<QByteArray> payload = parsePayload(fields[3], reason);
    if (!payload)
        return Malformed{reason};
    frame.payload = std::move(*payload);
    return frame;
}

QString linkName(qint16 commPort, const QString &serialDevice, const QString &udpAddress, quint16 udpPort)
{
    if (commPort != CommPort::Udp)
        return QStringLiteral("COM%1 %2").arg(commPort).arg(serialDevice);
    const QString host = udpAddress.trimmed();
    // An IPv6 address holds colons itself, and the brackets keep the port apart from it. A host
    // name does not parse as an address and so stays without brackets.
    const bool ipv6 = QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
    return QStringLiteral("UDP %1:%2").arg(ipv6 ? u'[' + host + u']' : host).arg(udpPort);
}

QByteArray busName(BusMode busMode)
{
    switch (busMode) {
    case BusMode::Knx:
        return QByteArrayLiteral("KNX");
    case BusMode::Scs:
        return QByteArrayLiteral("SCS");
    // Leaves the switch for the shared return below, which also serves a value outside the
    // enumeration.
    case BusMode::Unknown:
        break;
    }
    return QByteArrayLiteral("NONE");
}

// The match is exact, so "knx" gives nothing. "NONE" is a sound name that gives BusMode::Unknown,
// which callers must not confuse with nullopt.
std::optional<BusMode> busFromName(QByteArrayView name)
{
    if (name == "KNX")
        return BusMode::Knx;
    if (name == "SCS")
        return BusMode::Scs;
    if (name == "NONE")
        return BusMode::Unknown;
    return std::nullopt;
}

} // namespace CaptureFormat
