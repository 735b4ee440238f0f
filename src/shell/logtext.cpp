/*
 * Keeps the log's bytes in chunks of 1 MiB and notes where each line starts as the bytes arrive,
 * so finding a line needs no scan of the text. append() fills the last chunk and indexes the piece
 * just copied before it goes on to the next. The readers turn a position, counted in bytes from
 * the start of the log, into a chunk number and an offset in that chunk.
 */
#include "logtext.h"

#include <algorithm>
#include <cstring>

LogText::LogText()
{
    m_lineStarts.push_back(0);
}

void LogText::append(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 offset = m_size % ChunkSize;
        // True for the empty store (no chunks, size 0) and when the last chunk is exactly full, so
        // back() below has room for at least one byte.
        if (offset == 0 && static_cast<qint64>(m_chunks.size()) * ChunkSize == m_size)
            m_chunks.push_back(std::make_unique<char[]>(ChunkSize));
        const qint64 room = std::min(left, ChunkSize - offset);
        char *dest = m_chunks.back().get() + offset;
        std::memcpy(dest, data, static_cast<size_t>(room));

        const char *scan = dest;
        const char *end = dest + room;
        while (const void *hit = std::memchr(scan, '\n', static_cast<size_t>(end - scan))) {
            const char *lf = static_cast<const char *>(hit);
            const qint64 lfPos = m_size + (lf - dest);
            m_lineStarts.push_back(lfPos + 1);
            // The push made the line after the LF the last one, so the line just ended is the one
            // before it: after the first LF lineCount() is 2 and lineNo is 0.
            const qint64 lineNo = lineCount() - 2;
            // lineEnd() reads the byte before the LF, so the copy has to come before this scan.
            // m_size is still the old size here; lineEnd() does not use it for a line that has
            // ended.
            m_longestLine = std::max(m_longestLine, lineEnd(lineNo) - lineStart(lineNo));
            scan = lf + 1;
        }
        m_size += room;
        data += room;
        left -= room;
    }
    m_longestLine = std::max(m_longestLine, m_size - m_lineStarts.back());
}

qint64 LogText::lineEnd(qint64 line) const
{
    if (line + 1 >= lineCount())
        return m_size;
    qint64 end = lineStart(line + 1) - 1; // the LF
    // Without the first test an empty line would look at bytes of the line before. For "ab\r\n"
    // the next start is 4, end is 3, and the CR at 2 lowers it to 2.
    if (end > lineStart(line) && at(end - 1) == '\r')
        --end;
    return end;
}

qint64 LogText::lineAt(qint64 pos) const
{
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), pos);
    return static_cast<qint64>(it - m_lineStarts.begin()) - 1;
}

char LogText::at(qint64 pos) const
{
    return m_chunks[static_cast<size_t>(pos / ChunkSize)][static_cast<size_t>(pos % ChunkSize)];
}

LogText::Block LogText::blockAt(qint64 pos) const
{
    const qint64 start = pos - pos % ChunkSize;
    const qint64 length = std::min(ChunkSize, m_size - start);
    return {start, QByteArrayView(m_chunks[static_cast<size_t>(pos / ChunkSize)].get(), length)};
}

QByteArray LogText::mid(qint64 pos, qint64 length) const
{
    // A range that reaches outside the text is cut to what is stored, down to an empty result.
    pos = std::clamp<qint64>(pos, 0, m_size);
    length = std::clamp<qint64>(length, 0, m_size - pos);
    QByteArray out(length, Qt::Uninitialized);
    char *dest = out.data();
    while (length > 0) {
        const qint64 offset = pos % ChunkSize;
        const qint64 n = std::min(length, ChunkSize - offset);
        std::memcpy(dest, m_chunks[static_cast<size_t>(pos / ChunkSize)].get() + offset,
                    static_cast<size_t>(n));
        dest += n;
        pos += n;
        length -= n;
    }
    return out;
}

qint64 LogText::capacityBytes() const
{
    return static_cast<qint64>(m_chunks.size()) * ChunkSize +
           lineCount() * static_cast<qint64>(sizeof(qint64));
}
