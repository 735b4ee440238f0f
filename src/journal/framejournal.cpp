/*
 * Keeps a compact record of each logged frame and rebuilds the full form on demand. add() works
 * out the device keys from the payload, packs them with the decoder's rows into a fixed-size entry
 * and then announces the new index; at(), speaksTo() and payload() go back from an index to the
 * entry. Positions and times are stored as differences from the segment an entry lies in, so
 * reading them needs segmentOf() as well. Entries, segments and second devices are only appended,
 * in index order, and the binary searches here rely on that.
 */
#include "framejournal.h"

#include "knxdecoder.h"
#include "logtext.h"
#include "scsdecoder.h"
#include "sessionframe.h"

#include <algorithm>

namespace {

// The keys of the devices a decoder found in a frame, read from the bytes as the decoder reads them: one
// for KNX (the line, the device's odd address and which of its two objects), the command's then the
// status's for SCS. The rows the decoder wrote hold these keys.
struct FrameKeys
{
    int count = 0;
    quint8 line = 0;
    quint8 sub = 0;
    std::array<quint8, DecodedFrame::MaxRows> address{};
};

// A payload that doesn't parse leaves the count at 0, and the frame is then kept without a device.
// An SCS frame that is only a status puts its address in slot 0, since slots are filled in turn.
FrameKeys keysOf(const HandledFrame &frame)
{
    FrameKeys keys;
    if (frame.decoded.isEmpty())
        return keys;
    if (frame.busMode == BusMode::Knx) {
        if (const auto t = Knx::parseTelegram(frame.payload)) {
            keys.count = 1;
            keys.line = t->line;
            keys.sub = t->object.sub;
            keys.address[0] = t->object.base;
        }
    } else if (frame.busMode == BusMode::Scs) {
        if (const auto f = Scs::parseFrame(frame.payload)) {
            keys.line = f->line();
            if (f->command)
                keys.address[std::size_t(keys.count++)] = f->commandAddress();
            if (f->status)
                keys.address[std::size_t(keys.count++)] = f->statusAddress();
        }
    }
    // add() takes a decoder row for each key counted, so the count may not exceed the rows there
    // are.
    keys.count = std::min(keys.count, frame.decoded.size());
    return keys;
}

// Packs both into one byte as JournalDeviceCode unpacks them: level 5 gives 0x50 plus the reading.
// Each has four bits, so a level above 15 would lose its high bits.
quint8 readingCode(const DecodedRow &row)
{
    return quint8(quint8(row.reading) | quint8(row.level << 4));
}

} // namespace

FrameJournal::FrameJournal(QObject *parent) : QObject(parent)
{
    // Number 0 is "none" for both.
    m_links.append(QString());
    m_statuses.append(QString());
}

FrameJournal::~FrameJournal() = default;

quint16 FrameJournal::linkNumber(const QString &link)
{
    // A run has a few links; the one of the last frame comes again nearly always.
    if (m_links.at(m_lastLink) == link)
        return m_lastLink;
    if (const auto found = m_linkNumbers.constFind(link); found != m_linkNumbers.cend())
        return m_lastLink = *found;
    // Numbers go up to 65535; once they are used up, a new link gets 0 and reads back as an empty
    // text.
    if (m_links.size() > std::numeric_limits<quint16>::max())
        return 0;
    m_lastLink = quint16(m_links.size());
    m_links.append(link);
    m_linkNumbers.insert(link, m_lastLink);
    return m_lastLink;
}

quint8 FrameJournal::statusNumber(const QString &status)
{
    // The decoders' status texts, a few dozen at most.
    if (status.isEmpty())
        return 0;
    if (const auto found = m_statusNumbers.constFind(status); found != m_statusNumbers.cend())
        return *found;
    // As with links, but the limit is 255 texts besides the empty one; a further status is kept as
    // none.
    if (m_statuses.size() > std::numeric_limits<quint8>::max())
        return 0;
    const auto number = quint8(m_statuses.size());
    m_statuses.append(status);
    m_statusNumbers.insert(status, number);
    return number;
}

void FrameJournal::add(const HandledFrame &frame, const QDateTime &time, const QString &link)
{
    // The size limit also keeps each index within the 32 bits that Second and the filter's list
    // store it in.
    if (frame.payload.isEmpty() || frame.logAt < 0 || m_size >= MaxFrames)
        return;
    const qint64 msecs = time.toMSecsSinceEpoch();
    const int utcOffset = time.offsetFromUtc();
    // A new segment starts when the UTC offset changes, as at a clock change, when the log has
    // grown 4 GiB past the base, or when the time is more than about 24.8 days from it. The time
    // difference is signed, because a replayed frame can be older than the segment's first.
    const auto fits = [&](const Segment &s) {
        const qint64 timeDelta = msecs - s.timeBase;
        return s.utcOffset == utcOffset && frame.logAt - s.logBase <= std::numeric_limits<quint32>::max() &&
               timeDelta >= std::numeric_limits<qint32>::min() &&
               timeDelta <= std::numeric_limits<qint32>::max();
    };
    if (m_segments.empty() || !fits(m_segments.back()))
        m_segments.push_back({m_size, frame.logAt, msecs, utcOffset});
    // Taken only after the possible push_back, which may move the segments and leave an earlier
    // reference dangling.
    const Segment &segment = m_segments.back();

    const FrameKeys keys = keysOf(frame);
    JournalEntry e;
    e.logDelta = quint32(frame.logAt - segment.logBase);
    e.timeDelta = qint32(msecs - segment.timeBase);
    e.link = linkNumber(link);
    // The length has one byte: a longer payload counts as 255, and payload() then reads back its
    // first 255 bytes.
    e.length = quint8(std::min<qsizetype>(frame.payload.size(), std::numeric_limits<quint8>::max()));
    // One KNX device with sub 1 gives 4 + 16 = 20 on top of the mode's two bits.
    e.flags = quint8(quint8(frame.busMode) & 0x03) | quint8(keys.count << 2) | quint8(keys.sub << 4);
    e.line = keys.line;
    if (keys.count > 0)
        e.device = {keys.address[0], readingCode(frame.decoded.at(0)), statusNumber(frame.status[0])};
    if (keys.count > 1)
        m_seconds.push_back(
            {quint32(m_size),
             {keys.address[1], readingCode(frame.decoded.at(1)), statusNumber(frame.status[1])}});

    // True when every chunk is full, and for the first frame: entry 65536 opens the second chunk
    // and takes its slot 0.
    if (m_size == qint64(m_chunks.size()) * ChunkEntries)
        m_chunks.push_back(std::make_unique<JournalEntry[]>(std::size_t(ChunkEntries)));
    m_chunks.back()[std::size_t(m_size & (ChunkEntries - 1))] = e;
    // Counted before the signal goes out, so that a slot such as LogFilter's can already read the
    // entry at this index.
    ++m_size;
    emit added(m_size - 1);
}

const FrameJournal::Segment &FrameJournal::segmentOf(qint64 index) const
{
    // Finds the first segment that starts after the index; the one before it holds the entry. With
    // segments starting at 0 and 500, index 499 gives the first and 500 the second. The first
    // segment starts at entry 0, so a valid index has one before it.
    const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), index,
                                        [](qint64 i, const Segment &s) { return i < s.first; });
    return *(after - 1);
}

JournalDeviceCode FrameJournal::secondDevice(qint64 index) const
{
    // Few frames have a second device, so it is looked up by frame index; a frame without one
    // gives a default code.
    const auto found = std::lower_bound(m_seconds.begin(), m_seconds.end(), index,
                                        [](const Second &s, qint64 i) { return s.index < i; });
    if (found == m_seconds.end() || found->index != index)
        return {};
    return found->device;
}

qint64 FrameJournal::logAt(qint64 index) const
{
    return segmentOf(index).logBase + entry(index).logDelta;
}

JournalDevice FrameJournal::unpack(quint8 line, quint8 sub, const JournalDeviceCode &code) const
{
    return {BusKey{line, code.address}, sub, code.busReading(), code.level(), m_statuses.value(code.status)};
}

JournalFrame FrameJournal::at(qint64 index) const
{
    const JournalEntry &e = entry(index);
    const Segment &segment = segmentOf(index);
    JournalFrame frame;
    frame.logAt = segment.logBase + e.logDelta;
    frame.msecs = segment.timeBase + e.timeDelta;
    frame.utcOffset = segment.utcOffset;
    frame.link = m_links.value(e.link);
    frame.busMode = e.busMode();
    frame.length = e.length;
    frame.deviceCount = e.deviceCount();
    if (frame.deviceCount > 0)
        frame.devices[0] = unpack(e.line, e.sub(), e.device);
    // Two devices occur only in SCS frames, which have no sub-address, hence the 0.
    if (frame.deviceCount > 1)
        frame.devices[1] = unpack(e.line, 0, secondDevice(index));
    return frame;
}

bool FrameJournal::speaksTo(qint64 index, BusKey key) const
{
    const JournalEntry &e = entry(index);
    // Both devices of a frame share its line, so one comparison rules out most work before the
    // second device is searched for.
    if (e.deviceCount() == 0 || e.line != key.line)
        return false;
    return e.device.address == key.adrs || (e.deviceCount() > 1 && secondDevice(index).address == key.adrs);
}

QByteArray FrameJournal::payload(qint64 index, const LogText &log) const
{
    // Each byte is two hex digits and a blank; fromHex passes over the blanks.
    return QByteArray::fromHex(log.mid(logAt(index), 3 * qint64(entry(index).length)));
}

qint64 FrameJournal::logLine(qint64 index, const LogText &log) const
{
    return log.lineAt(logAt(index));
}

// An estimate. A chunk counts in full once allocated, so the first frame alone adds 65536 × 16
// bytes, 1 MiB.
qint64 FrameJournal::capacityBytes() const
{
    const auto texts = [](const QStringList &list) {
        qint64 bytes = 0;
        for (const QString &text : list)
            bytes += qint64(sizeof(QString)) + 2 * text.size() + 32;
        return bytes;
    };
    return qint64(m_chunks.size()) * ChunkEntries * qint64(sizeof(JournalEntry)) +
           qint64(m_chunks.capacity() * sizeof(m_chunks[0])) +
           qint64(m_segments.capacity() * sizeof(Segment)) + qint64(m_seconds.capacity() * sizeof(Second)) +
           texts(m_links) + texts(m_statuses);
}
