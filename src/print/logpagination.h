#pragma once

#include <QtGlobal>

#include <vector>

class LogText;

// The log cut into printed rows and pages, read in place from the log's store. A row holds at most
// `columns` bytes of one line (one cell a byte), so a long line runs on over further rows instead of off
// the sheet; an empty line is one empty row. Every page but the last holds `rowsPerPage` rows, and each
// page starts with the row after the last one of the page before.
//
// Only the first `end` bytes count: the log as it stood when printing began, whatever is appended while
// the pages are drawn. The empty line after the log's last line end is where the next text will go, not a
// line of the log, and is not printed.
class LogPagination
{
public:
    // Bytes [from, to) of the log, line end not included.
    struct Row
    {
        qint64 from;
        qint64 to;
        bool operator==(const Row &) const = default;
    };

    // Columns and rows per page below 1 count as 1: a page always takes the print a row further, however
    // large the font, so printing always ends.
    LogPagination(const LogText &text, qint64 end, qint64 columns, qint64 rowsPerPage);

    // At least 1: an empty log prints one blank page.
    int pageCount() const { return int(m_pageStarts.size()); }
    qint64 columns() const { return m_columns; }
    qint64 rowsPerPage() const { return m_rowsPerPage; }
    std::vector<Row> rows(int page) const;

private:
    struct Place
    {
        qint64 line;
        qint64 row; // within the line
    };

    qint64 lineEnd(qint64 line) const;
    qint64 rowsOf(qint64 line) const;

    const LogText &m_text;
    qint64 m_end;
    qint64 m_lastLine;
    qint64 m_columns;
    qint64 m_rowsPerPage;
    std::vector<Place> m_pageStarts;
};
