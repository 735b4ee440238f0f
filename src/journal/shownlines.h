#pragma once

#include "logsearch.h"

#include <QtGlobal>

#include <optional>

class DisplayLines;
class LogFilter;
class LogText;

// The lines the log's view shows, numbered from 0 as shown: every display line of the log, or with a
// filter set only the lines of the frames it lets through; and while paused only what had come when the
// pause began, however much comes after. The log itself keeps every byte: this only chooses what is shown.
class ShownLines
{
public:
    ShownLines(const LogText &text, const DisplayLines &lines) : m_text(text), m_lines(lines) {}

    // The filter's frames are shown while it is active; null or inactive shows every line.
    void setFilter(const LogFilter *filter) { m_filter = filter; }
    bool isFiltered() const;
    // Freezes what is shown at the log's present end; resume() shows everything again.
    void pause();
    void resume() { m_pausedAt.reset(); }
    bool isPaused() const { return m_pausedAt.has_value(); }
    // Lines that came, and would be shown, since the pause began.
    qint64 newWhilePaused() const;

    // At least 1 unless a filter lets nothing through.
    qint64 count() const;
    // The bytes of shown line i (0 <= i < count()): from its start to just before its line end, up to where
    // a pause began.
    qint64 start(qint64 i) const;
    qint64 end(qint64 i) const;
    // The display line that shown line i is.
    qint64 displayLine(qint64 i) const;
    // The first shown line that is display line `line` or comes after it; the last when none does.
    qint64 atOrAfter(qint64 line) const;
    // The shown line that holds byte position pos, or the last one before it (0 when none is).
    qint64 lineAt(qint64 pos) const;

    // Finding in what is shown only, as LogSearch::next and previous find in the whole log: from `from` on
    // (before `before`), going round at the end (the top) of what is shown.
    std::optional<LogSearch::Found> next(const LogSearch &search, qint64 from) const;
    std::optional<LogSearch::Found> previous(const LogSearch &search, qint64 before) const;

private:
    // The end of what is shown: where the pause began, or the log's end.
    qint64 limit() const;
    // Frames of the filter shown: those that had come when the pause began.
    qint64 filteredCount() const;
    qint64 frameLine(qint64 i) const;
    // The first (last) match in [from, to) that lies in a line shown.
    std::optional<qint64> firstShown(const LogSearch &search, qint64 from, qint64 to) const;
    std::optional<qint64> lastShown(const LogSearch &search, qint64 from, qint64 to) const;

    const LogText &m_text;
    const DisplayLines &m_lines;
    const LogFilter *m_filter = nullptr;
    std::optional<qint64> m_pausedAt;
};
