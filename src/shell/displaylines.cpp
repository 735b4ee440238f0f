/*
 * Merges two ascending sources, the bare CRs it scans for and the console breaks handed in, into
 * one ordered list that splits the log's own lines further. A display line's number is its log
 * line's number plus the breaks before it. The lookups find that count by binary search and leave
 * the rest to the log's line index, so update() must run after an append before they are asked.
 */
#include "displaylines.h"

#include "logtext.h"

#include <algorithm>
#include <cstring>

void DisplayLines::takeBreaksUpTo(const std::vector<qint64> &breaks, qint64 pos)
{
    for (; m_breaksTaken < breaks.size() && breaks[m_breaksTaken] <= pos; ++m_breaksTaken) {
        const qint64 at = breaks[m_breaksTaken];
        m_breaks.push_back({at, m_text.lineAt(at), 0});
    }
}

void DisplayLines::update(const std::vector<qint64> &breaks)
{
    const qint64 size = m_text.size();
    if (m_scanned < size) {
        const QByteArray fresh = m_text.mid(m_scanned, size - m_scanned);
        const char *data = fresh.constData();
        const char *end = data + fresh.size();
        const char *scan = data;
        while (const void *hit = std::memchr(scan, '\r', std::size_t(end - scan))) {
            const char *cr = static_cast<const char *>(hit);
            const qint64 pos = m_scanned + (cr - data);
            // Console breaks at or before this CR go in first, which keeps m_breaks ascending for
            // the binary searches.
            takeBreaksUpTo(breaks, pos);
            if (cr + 1 == end) {
                // Undecided until the next byte comes.
                m_scanned = pos;
                // m_scanned stays on the CR, so the next call looks at it again.
                m_lineCount = m_text.lineCount() + qint64(m_breaks.size());
                return;
            }
            // In "a\r\rb" only the second CR breaks, giving two lines and not three.
            if (cr[1] != '\n' && cr[1] != '\r')
                m_breaks.push_back({pos, m_text.lineAt(pos), 1});
            scan = cr + 1;
        }
        m_scanned = size;
    }
    takeBreaksUpTo(breaks, size - 1);
    m_lineCount = m_text.lineCount() + qint64(m_breaks.size());
}

qint64 DisplayLines::count() const
{
    return m_lineCount;
}

std::pair<std::size_t, qint64> DisplayLines::locate(qint64 line) const
{
    // Display line of the text that follows break i: its log line + i + 1, rising with i.
    std::size_t low = 0;
    std::size_t high = m_breaks.size();
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (m_breaks[mid].textLine + qint64(mid) + 1 <= line)
            low = mid + 1;
        else
            high = mid;
    }
    const std::size_t before = low;
    if (before > 0 && m_breaks[before - 1].textLine + qint64(before) == line)
        return {before, m_breaks[before - 1].textLine};
    return {before, line - qint64(before)};
}

qint64 DisplayLines::start(qint64 line) const
{
    const auto [before, textLine] = locate(line);
    if (before > 0 && m_breaks[before - 1].textLine == textLine)
        return m_breaks[before - 1].pos + m_breaks[before - 1].width;
    return m_text.lineStart(textLine);
}

qint64 DisplayLines::end(qint64 line) const
{
    const auto [before, textLine] = locate(line);
    if (before < m_breaks.size() && m_breaks[before].textLine == textLine)
        return m_breaks[before].pos;
    return m_text.lineEnd(textLine);
}

qint64 DisplayLines::lineAt(qint64 pos) const
{
    // A CR belongs to the line it ends: with one at 2, position 2 counts no break and position 3
    // counts one.
    const auto after = std::lower_bound(m_breaks.begin(), m_breaks.end(), pos,
                                        [](const Break &b, qint64 p) { return b.pos + b.width <= p; });
    return m_text.lineAt(pos) + qint64(after - m_breaks.begin());
}
