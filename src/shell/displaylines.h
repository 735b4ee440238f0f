#pragma once

#include <QtGlobal>

#include <vector>

class LogText;

// The log's lines as a terminal shows them: a line ends at LF (with the CR before it) and also at a CR that
// is followed by anything but LF or another CR, so a console that ends its lines with CR alone stays
// readable. Lines are ranges of the log's bytes; nothing is copied and the log itself keeps every byte.
// Bare CRs are rare, so only they are indexed, beside the log's own line index, together with the breaks
// the log asks for where a write found a console line open (they take no byte).
class DisplayLines
{
public:
    explicit DisplayLines(const LogText &text) : m_text(text) {}

    // Takes in what was appended to the log since the last call, and the breaks the log asks for so far
    // (ascending positions where a line starts without a line end before it).
    void update(const std::vector<qint64> &breaks = {});

    // At least 1. Counts what update() has taken in.
    qint64 count() const;
    qint64 start(qint64 line) const;
    // Just past the line's text, before its line end.
    qint64 end(qint64 line) const;
    // The line holding byte position pos (0 <= pos <= the log's size).
    qint64 lineAt(qint64 pos) const;

private:
    struct Break
    {
        qint64 pos;      // the bare CR, or the first byte of the line a console break starts
        qint64 textLine; // the log's line it lies in
        int width;       // bytes between the two lines: 1 for the CR, 0 for a console break
    };
    void takeBreaksUpTo(const std::vector<qint64> &breaks, qint64 pos);
    // The number of breaks that come before display line `line`, and the log line it lies in.
    std::pair<std::size_t, qint64> locate(qint64 line) const;

    const LogText &m_text;
    std::vector<Break> m_breaks;
    // Bytes decided on so far; a CR at the very end waits for the byte after it.
    qint64 m_scanned = 0;
    qint64 m_lineCount = 1;
    std::size_t m_breaksTaken = 0; // console breaks taken in
};
