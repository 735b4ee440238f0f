/*
 * Draws the log on a fixed grid of cells, with one colour run at a time. The constructor notes the
 * log's size, layOut() turns the sheet's text area into columns and rows and builds the pagination
 * from them, and drawPage() fetches the bytes and colours of each row on its page. drawPage() uses
 * the pagination without checking for it, so layOut() has to run first.
 */
#include "logprinter.h"

#include "eventlog.h"
#include "logdisplay.h"
#include "printarea.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

LogPrinter::LogPrinter(const EventLog &log, const QFont &font)
    : m_log(log), m_font(font), m_end(log.text().size())
{}

void LogPrinter::layOut(QPainter &painter)
{
    const PrintArea area(*painter.device());
    m_textRect = area.sheetRectInside(margin);

    const QFontMetricsF metrics(m_font, painter.device());
    m_cellWidth = LogDisplay::cellWidth(metrics);
    m_lineHeight = qMax<qreal>(1, metrics.lineSpacing());
    m_ascent = metrics.ascent();
    // Rounded down, so that no cell or line is cut at the far edge. An empty text area gives 0,
    // which the pagination raises to 1.
    const auto columns = qint64(std::floor(m_textRect.width() / m_cellWidth));
    const auto rows = qint64(std::floor(m_textRect.height() / m_lineHeight));
    m_pages.emplace(m_log.text(), m_end, columns, rows);
}

void LogPrinter::drawPage(QPainter &painter, int page)
{
    painter.setFont(m_font);
    const LogText &text = m_log.text();
    qreal y = m_textRect.top();
    for (const LogPagination::Row &row : m_pages->rows(page)) {
        const QString shown = LogDisplay::cellText(text.mid(row.from, row.to - row.from));
        const auto runs = m_log.colourRuns(row.from, row.to);
        for (size_t i = 0; i < runs.size(); ++i) {
            // A run lasts until the next one starts, and is cut to the row. For a row of bytes 100
            // to 180 with runs starting at 90 and 130, the pieces are 100 to 130 and 130 to 180.
            const qint64 from = qMax(row.from, runs[i].start);
            const qint64 to = i + 1 < runs.size() ? qMin(row.to, runs[i + 1].start) : row.to;
            if (to <= from)
                continue;
            painter.setPen(LogDisplay::colour(runs[i].colour));
            // Placed by cell number, so rounding in one run's text does not shift the next. Byte
            // offsets also index `shown`, which therefore needs one character per byte.
            painter.drawText(QPointF(m_textRect.left() + qreal(from - row.from) * m_cellWidth, y + m_ascent),
                             shown.mid(from - row.from, to - from));
        }
        y += m_lineHeight;
    }
}
