/*
 * Maps between three numberings: byte positions in the log, display lines, and the lines shown.
 * Without a filter a shown line is the display line of the same number; with one, shown line i is
 * the display line of the filter's i-th frame. A pause is just a remembered byte position, and
 * limit() applies it to counts, line ends and searches alike. Nothing is cached, so results follow
 * the log and the filter as they grow.
 */
#include "shownlines.h"

#include "displaylines.h"
#include "framejournal.h"
#include "logfilter.h"
#include "logtext.h"

#include <algorithm>

bool ShownLines::isFiltered() const
{
    return m_filter && m_filter->isActive();
}

void ShownLines::pause()
{
    m_pausedAt = m_text.size();
}

qint64 ShownLines::limit() const
{
    return m_pausedAt ? std::min(*m_pausedAt, m_text.size()) : m_text.size();
}

// Call only with a filter set. Frames come in log order, so a binary search finds how many begin
// before the pause.
qint64 ShownLines::filteredCount() const
{
    const auto &frames = m_filter->frames();
    if (!m_pausedAt)
        return qint64(frames.size());
    const FrameJournal &journal = m_filter->journal();
    const qint64 at = limit();
    return std::partition_point(frames.begin(), frames.end(),
                                [&](quint32 index) { return journal.logAt(index) < at; }) -
           frames.begin();
}

qint64 ShownLines::count() const
{
    if (isFiltered())
        return filteredCount();
    return m_pausedAt ? std::min(m_lines.lineAt(limit()) + 1, m_lines.count()) : m_lines.count();
}

qint64 ShownLines::newWhilePaused() const
{
    if (!m_pausedAt)
        return 0;
    const qint64 all = isFiltered() ? qint64(m_filter->frames().size()) : m_lines.count();
    return all - count();
}

qint64 ShownLines::frameLine(qint64 i) const
{
    return m_lines.lineAt(m_filter->journal().logAt(m_filter->frames()[std::size_t(i)]));
}

qint64 ShownLines::displayLine(qint64 i) const
{
    return isFiltered() ? frameLine(i) : i;
}

qint64 ShownLines::start(qint64 i) const
{
    // Cut at the limit, so a line that was still growing when the pause began shows only what it
    // had then.
    return std::min(m_lines.start(displayLine(i)), limit());
}

qint64 ShownLines::end(qint64 i) const
{
    return std::min(m_lines.end(displayLine(i)), limit());
}

qint64 ShownLines::atOrAfter(qint64 line) const
{
    const qint64 n = count();
    if (!isFiltered())
        return std::clamp<qint64>(line, 0, std::max<qint64>(0, n - 1));
    // Display lines rise with the frames.
    qint64 low = 0;
    qint64 high = n;
    while (low < high) {
        const qint64 mid = (low + high) / 2;
        if (frameLine(mid) < line)
            low = mid + 1;
        else
            high = mid;
    }
    return std::min(low, std::max<qint64>(0, n - 1));
}

qint64 ShownLines::lineAt(qint64 pos) const
{
    pos = std::clamp<qint64>(pos, 0, m_text.size());
    const qint64 line = m_lines.lineAt(pos);
    if (!isFiltered())
        return std::min(line, count() - 1);
    // The last frame whose display line is this one or before it.
    const qint64 after = atOrAfter(line + 1);
    const qint64 n = count();
    if (n == 0)
        return 0;
    if (frameLine(after) <= line)
        return after;
    return std::max<qint64>(0, after - 1);
}

std::optional<qint64> ShownLines::firstShown(const LogSearch &search, qint64 from, qint64 to) const
{
    // The log is searched as it is stored, and a match in a hidden line sends the search on to the next
    // line shown: as fast as an unfiltered search when the lines shown hold no match.
    const qint64 n = count();
    while (n > 0) {
        const auto hit = search.firstIn(m_text, from, to);
        if (!hit)
            return std::nullopt;
        const qint64 line = lineAt(*hit);
        // The match must lie wholly within the shown line; one that runs past its end doesn't
        // count.
        if (start(line) <= *hit && *hit + search.length() <= end(line))
            return hit;
        // If the line found starts after the match, the match came before the first line shown and
        // that line is still to be searched.
        const qint64 next = start(line) <= *hit ? line + 1 : line;
        if (next >= n)
            return std::nullopt;
        // Moves on by at least one byte each round, so the loop ends.
        from = std::max(from + 1, start(next));
    }
    return std::nullopt;
}

std::optional<qint64> ShownLines::lastShown(const LogSearch &search, qint64 from, qint64 to) const
{
    const qint64 n = count();
    while (n > 0) {
        const auto hit = search.lastIn(m_text, from, to);
        if (!hit)
            return std::nullopt;
        const qint64 line = lineAt(*hit);
        if (start(line) <= *hit && *hit + search.length() <= end(line))
            return hit;
        // Before the first line shown, nothing is.
        if (start(line) > *hit)
            return std::nullopt;
        // Drops the hidden stretch after this line, and at least one byte, so the search keeps
        // moving back.
        to = std::min(to - 1, end(line));
    }
    return std::nullopt;
}

std::optional<LogSearch::Found> ShownLines::next(const LogSearch &search, qint64 from) const
{
    const qint64 to = limit();
    from = std::clamp<qint64>(from, 0, to);
    const auto first = [&](qint64 a, qint64 b) {
        return isFiltered() ? firstShown(search, a, b) : search.firstIn(m_text, a, b);
    };
    if (const auto hit = first(from, to))
        return LogSearch::Found{*hit, false};
    // Going round, the range reaches past `from` so that a match straddling it is found, yet none
    // starting at it: from 100 with length 4 searches up to 103, so the last possible start is 99.
    if (const auto hit = first(0, std::min(to, from + search.length() - 1)))
        return LogSearch::Found{*hit, true};
    return std::nullopt;
}

std::optional<LogSearch::Found> ShownLines::previous(const LogSearch &search, qint64 before) const
{
    const qint64 to = limit();
    before = std::clamp<qint64>(before, 0, to);
    const auto last = [&](qint64 a, qint64 b) {
        return isFiltered() ? lastShown(search, a, b) : search.lastIn(m_text, a, b);
    };
    // The same reach as in next(): matches that start before `before` count even if they end after
    // it.
    if (const auto hit = last(0, std::min(to, before + search.length() - 1)))
        return LogSearch::Found{*hit, false};
    if (const auto hit = last(before, to))
        return LogSearch::Found{*hit, true};
    return std::nullopt;
}
