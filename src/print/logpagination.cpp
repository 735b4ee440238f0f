/*
 * Cuts the log into pages once, in the constructor, and keeps only the line and row where each
 * page starts. rows() walks on from such a place and works out byte ranges on demand. Both go
 * through rowsOf() and lineEnd(), so they agree on where lines break, and both stop at the end
 * fixed at construction. The text is held by reference and must outlive this object.
 */
#include "logpagination.h"

#include "logtext.h"

#include <algorithm>

LogPagination::LogPagination(const LogText &text, qint64 end, qint64 columns, qint64 rowsPerPage)
    : m_text(text), m_end(std::clamp<qint64>(end, 0, text.size())), m_columns(std::max<qint64>(1, columns)),
      m_rowsPerPage(std::max<qint64>(1, rowsPerPage))
{
    m_lastLine = m_text.lineAt(m_end);
    if (m_lastLine > 0 && m_text.lineStart(m_lastLine) == m_end)
        --m_lastLine;

    // Starting as if a page were full makes the first row open page 0. Later pages open only when
    // a row needs them, so a last page that is exactly full is followed by no blank one.
    qint64 onPage = m_rowsPerPage;
    for (qint64 line = 0; line <= m_lastLine; ++line) {
        const qint64 rows = rowsOf(line);
        for (qint64 row = 0; row < rows;) {
            if (onPage == m_rowsPerPage) {
                m_pageStarts.push_back({line, row});
                onPage = 0;
            }
            // Takes as much of the line as the page still holds. With 3 rows a page and lines of 2
            // and 4 rows, page 1 starts at row 1 of the second line.
            const qint64 take = std::min(rows - row, m_rowsPerPage - onPage);
            onPage += take;
            row += take;
        }
    }
}

qint64 LogPagination::lineEnd(qint64 line) const
{
    // The last line may have grown since; the bytes past the end are left out.
    return std::min(m_text.lineEnd(line), m_end);
}

qint64 LogPagination::rowsOf(qint64 line) const
{
    const qint64 length = lineEnd(line) - m_text.lineStart(line);
    // Rounded up: 161 bytes in 80 columns take 3 rows, and an empty line still takes one.
    return std::max<qint64>(1, (length + m_columns - 1) / m_columns);
}

std::vector<LogPagination::Row> LogPagination::rows(int page) const
{
    std::vector<Row> rows;
    if (page < 0 || page >= pageCount())
        return rows;
    Place at = m_pageStarts[size_t(page)];
    while (qint64(rows.size()) < m_rowsPerPage && at.line <= m_lastLine) {
        const qint64 start = m_text.lineStart(at.line);
        const qint64 from = start + at.row * m_columns;
        rows.push_back({from, std::min(from + m_columns, lineEnd(at.line))});
        if (++at.row == rowsOf(at.line))
            at = {at.line + 1, 0};
    }
    return rows;
}
