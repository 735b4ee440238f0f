#pragma once

#include "appstate.h"
#include "decodedframe.h"
#include "devicetable.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <limits>
#include <memory>
#include <vector>

class LogText;
struct HandledFrame;

// One device a frame spoke to, as its decoder read it.
struct JournalDevice
{
    BusKey key;     // the Line and Adrs of the device's row
    quint8 sub = 0; // 1 for the second (even) group address of a KNX device
    BusReading reading = BusReading::Nothing;
    quint8 level = 0; // for BusReading::Level
    QString status;   // the Status it gave the row; empty where it set none
};

// One frame of the journal as it is read back.
struct JournalFrame
{
    qint64 logAt = 0;  // where its hex pairs begin in the log
    qint64 msecs = 0;  // when it came (a replayed one: when it was recorded), since the epoch
    int utcOffset = 0; // seconds ahead of UTC where and when it came
    QString link;
    BusMode busMode = BusMode::Unknown;
    int length = 0;      // its payload's bytes
    int deviceCount = 0; // none when no decoder found a device in it
    std::array<JournalDevice, DecodedFrame::MaxRows> devices;

    // The local time it came at, to the millisecond, with that offset.
    QDateTime time() const { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, utcOffset); }
};

// What the journal keeps of one device of a frame: its address (the line is the frame's), what was read
// and the status it gave, numbered among the status texts kept once.
struct JournalDeviceCode
{
    quint8 address = 0;
    quint8 reading = 0; // the BusReading in the low four bits, the level in the high four
    quint8 status = 0;  // 0 for none

    BusReading busReading() const { return BusReading(reading & 0x0F); }
    quint8 level() const { return reading >> 4; }
};

// A frame as the journal keeps it, in 16 bytes. Its position in the log and its time count from the start
// of the segment it lies in; the link and the status are numbers of texts kept once. A second device (an
// SCS frame that is a command and a status at once, which is rare) is kept beside the entries.
struct JournalEntry
{
    quint32 logDelta = 0;
    qint32 timeDelta = 0;
    quint16 link = 0;
    quint8 length = 0;
    quint8 flags = 0; // the bus mode in bits 0-1, the device count in bits 2-3, the KNX sub in bit 4
    quint8 line = 0;
    JournalDeviceCode device;

    BusMode busMode() const { return BusMode(flags & 0x03); }
    int deviceCount() const { return (flags >> 2) & 0x03; }
    quint8 sub() const { return (flags >> 4) & 0x01; }
};
static_assert(sizeof(JournalEntry) == 16);

// The run's frames, live and replayed, in the order they came: for each its time, where its line is in
// the log, the link and the bus it came on, the devices its decoder found (line, address, sub-address,
// what it read and the status it gave). The raw bytes are not kept twice: the log holds them as hex pairs,
// and the entry says where. Like the log, the journal is never trimmed: a day on a busy bus is tens of
// millions of frames, so an entry is small, entries are kept in fixed chunks (no reallocation, no copy),
// and adding one costs the same however long the journal is.
class FrameJournal : public QObject
{
    Q_OBJECT

public:
    // Far beyond what memory holds; frames after it are not kept.
    static constexpr qint64 MaxFrames = std::numeric_limits<quint32>::max();

    explicit FrameJournal(QObject *parent = nullptr);
    ~FrameJournal() override;

    // A frame handled, as the live feed hands it on, with the time and the link it came at. One of which
    // nothing came, and so nothing was logged, is not kept.
    void add(const HandledFrame &frame, const QDateTime &time, const QString &link);

    qint64 size() const { return m_size; }
    const JournalEntry &entry(qint64 index) const
    {
        return m_chunks[std::size_t(index >> ChunkBits)][std::size_t(index & (ChunkEntries - 1))];
    }
    // The frame's second device (an SCS command and status at once); only when its entry counts two.
    JournalDeviceCode secondDevice(qint64 index) const;
    qint64 logAt(qint64 index) const;
    JournalFrame at(qint64 index) const;
    // Whether one of the frame's devices has this key.
    bool speaksTo(qint64 index, BusKey key) const;
    // The frame's payload, read back from its hex pairs in the log.
    QByteArray payload(qint64 index, const LogText &log) const;
    // The log line that holds the frame.
    qint64 logLine(qint64 index, const LogText &log) const;

    // Bytes the journal holds (for the memory benchmark).
    qint64 capacityBytes() const;

signals:
    // A frame was added at `index`, the last.
    void added(qint64 index);

private:
    static constexpr int ChunkBits = 16;
    static constexpr qint64 ChunkEntries = qint64(1) << ChunkBits;

    // A run of entries whose positions and times fit in their deltas, all taken at one offset from UTC.
    struct Segment
    {
        qint64 first;
        qint64 logBase;
        qint64 timeBase;
        int utcOffset;
    };
    struct Second
    {
        quint32 index;
        JournalDeviceCode device;
    };

    const Segment &segmentOf(qint64 index) const;
    quint16 linkNumber(const QString &link);
    quint8 statusNumber(const QString &status);
    JournalDevice unpack(quint8 line, quint8 sub, const JournalDeviceCode &code) const;

    std::vector<std::unique_ptr<JournalEntry[]>> m_chunks;
    qint64 m_size = 0;
    std::vector<Segment> m_segments;
    std::vector<Second> m_seconds;
    QStringList m_links;
    QHash<QString, quint16> m_linkNumbers;
    quint16 m_lastLink = 0;
    QStringList m_statuses;
    QHash<QString, quint8> m_statusNumbers;
};
