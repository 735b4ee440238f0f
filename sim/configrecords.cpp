/*
 * Builds and reads the text messages of the configuration link. Reading comes in two grades:
 * readSegment() holds a whole segment byte for byte against the known messages and, if none fits,
 * looks for the reason, while takeMessages() only splits a buffer at likely ends and parse() picks
 * values out by key, in whatever order they stand. format() and RowPieces spell out the same row,
 * so a change to one needs the same change to the other.
 */
#include "configrecords.h"

namespace ConfigRecords {

// Values go in as they are, with no escaping, so they must hold no double quote: one would end the
// value early when the row is read.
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
    // The colon and the quotes are searched for, not expected at fixed places, so spaces around
    // the colon do no harm.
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
    // A row may leave its device empty; only a message without the key is no row.
    if (message.indexOf("\"device\"") < 0)
        return std::nullopt;
    return record;
}

QList<DeviceRecord> fromDevices(const QList<Device> &devices)
{
    QList<DeviceRecord> records;
    // The record is filled by position, so the order of the values must follow the order of
    // DeviceRecord's fields.
    for (const Device &d : devices)
        records.append({Installation::deviceId(d), Installation::typeCode(d.kind), d.maxp, d.name});
    return records;
}

namespace {

const QByteArray Download = "#getdevices {}";
const QByteArray Headers[] = {"#putdevice {}", "#putdevice {\"coverpct\":\"false\"}"};
const QByteArray Setups[] = {"#setup {\"frequency\":\"80\"}", "#setup {\"frequency\":\"160\"}"};
// The fixed pieces of a row record; a value stands between each two.
const QByteArray RowPieces[] = {"#putdevice {\"device\":\"", "\",\"type\":\"", "\",\"maxp\":\"",
                                "\",\"descr\":\"", "\"}"};

enum class Match { Whole, Prefix, None };

Match matchFixed(QByteArrayView segment, QByteArrayView message)
{
    if (segment == message)
        return Match::Whole;
    if (segment.size() < message.size() && message.startsWith(segment))
        return Match::Prefix;
    return Match::None;
}

// Walks the fixed pieces and the values in turn. Running out of bytes inside a piece, or in a
// value with no closing quote yet, is a Prefix; a byte that differs from a piece is None. Values
// are stored on the way, so unless the result is Whole the record may be half filled, and
// readOne() clears it.
Match matchRow(QByteArrayView segment, DeviceRecord *record)
{
    QByteArray *values[] = {&record->device, &record->type, &record->maxp, &record->descr};
    qsizetype at = 0;
    for (int piece = 0; piece < 5; ++piece) {
        const QByteArrayView fixed = RowPieces[piece];
        const QByteArrayView rest = segment.sliced(at);
        if (rest.size() < fixed.size())
            return fixed.startsWith(rest) ? Match::Prefix : Match::None;
        if (!rest.startsWith(fixed))
            return Match::None;
        at += fixed.size();
        if (piece == 4)
            break;
        const qsizetype quote = segment.indexOf('"', at);
        if (quote < 0)
            return Match::Prefix;
        *values[piece] = segment.sliced(at, quote - at).toByteArray();
        // The closing quote is also the first byte of the next fixed piece, so the position stays
        // on it instead of stepping past.
        at = quote;
    }
    return at == segment.size() ? Match::Whole : Match::None;
}

// The message that `segment` is exactly, or how close it comes.
SegmentVerdict readOne(QByteArrayView segment, bool *prefix)
{
    using Kind = SegmentVerdict::Kind;
    SegmentVerdict v;
    *prefix = false;
    const auto fixed = [&](QByteArrayView message, Kind kind) {
        const Match m = matchFixed(segment, message);
        *prefix = *prefix || m == Match::Prefix;
        if (m == Match::Whole)
            v.kind = kind;
        return m == Match::Whole;
    };
    if (fixed(Download, Kind::Download))
        return v;
    for (const QByteArray &h : Headers)
        if (fixed(h, Kind::Header))
            return v;
    for (const QByteArray &m : Setups)
        if (fixed(m, Kind::Setup))
            return v;
    const Match row = matchRow(segment, &v.record);
    if (row == Match::Whole) {
        v.kind = Kind::Row;
        return v;
    }
    *prefix = *prefix || row == Match::Prefix;
    v.record = {};
    return v;
}

} // namespace

SegmentVerdict readSegment(QByteArrayView segment)
{
    bool prefix = false;
    SegmentVerdict v = readOne(segment, &prefix);
    if (v.kind != SegmentVerdict::Kind::Invalid)
        return v;
    // From here on the kind stays Invalid, and the checks only choose the wording. They run from
    // the most exact reason to the most general one.
    bool ignored = false;
    qsizetype end = segment.size();
    const auto terminator = [](char c) {
        return c == '\r' || c == '\n' || c == '\t' || c == ' ' || c == '\0';
    };
    while (end > 0 && terminator(segment[end - 1]))
        --end;
    if (end < segment.size() && readOne(segment.first(end), &ignored).kind != SegmentVerdict::Kind::Invalid) {
        v.problem = QStringLiteral("a message with a terminator");
        return v;
    }
    // A "#" inside a value does not count, because the part before it is no whole message. In
    // "#getdevices {}#setup" the part before the second "#" is one, so the segment is reported as
    // holding more than one.
    for (qsizetype hash = segment.indexOf('#', 1); hash > 0; hash = segment.indexOf('#', hash + 1)) {
        if (readOne(segment.first(hash), &ignored).kind != SegmentVerdict::Kind::Invalid) {
            v.problem = QStringLiteral("more than one message in a segment");
            return v;
        }
    }
    v.problem = prefix ? QStringLiteral("a message cut short (the rest in another segment?)")
                       : QStringLiteral("no message of the protocol");
    return v;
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
        // A brace inside a value is passed over unless it ends the data or stands right before a
        // "#". In "#getdevices {}#setup {" the first message is cut off, and "#setup {" stays in
        // the buffer for the next call.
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
