#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <deque>
#include <memory>
#include <vector>

// The log's text: an append-only byte store with an index of line starts. The log is never trimmed, so
// it is kept in fixed chunks (no reallocation of a growing buffer, no copy) and costs the bytes of the
// text plus eight bytes a line. Lines end at LF; a CR right before the LF belongs to the line end.
class LogText
{
public:
    LogText();

    void append(QByteArrayView bytes);

    qint64 size() const { return m_size; }
    // Lines ended by LF, plus the current (possibly empty) last line: always at least 1.
    qint64 lineCount() const { return static_cast<qint64>(m_lineStarts.size()); }
    qint64 lineStart(qint64 line) const { return m_lineStarts[static_cast<size_t>(line)]; }
    // Position just past the line's text, before its CR LF (or LF); size() for the last line.
    qint64 lineEnd(qint64 line) const;
    // The line holding position pos (0 <= pos <= size()).
    qint64 lineAt(qint64 pos) const;
    // The longest line seen so far, in bytes (line ends not counted).
    qint64 longestLine() const { return m_longestLine; }

    char at(qint64 pos) const;
    QByteArray mid(qint64 pos, qint64 length) const;
    QByteArray line(qint64 line) const { return mid(lineStart(line), lineEnd(line) - lineStart(line)); }
    QByteArray text() const { return mid(0, m_size); }

    // The stored block that holds position pos (0 <= pos < size()), read in place: its first position and
    // its bytes up to the end of the block or of the text. Blocks follow each other without gaps.
    struct Block
    {
        qint64 start;
        QByteArrayView bytes;
    };
    Block blockAt(qint64 pos) const;

    // Bytes reserved by the store (for the memory benchmark).
    qint64 capacityBytes() const;

private:
    static constexpr qint64 ChunkSize = qint64(1) << 20;

    std::vector<std::unique_ptr<char[]>> m_chunks;
    qint64 m_size = 0;
    std::deque<qint64> m_lineStarts;
    qint64 m_longestLine = 0;
};
