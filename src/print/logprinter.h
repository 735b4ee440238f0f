#pragma once

#include "logpagination.h"
#include "pagesource.h"

#include <QFont>
#include <QRectF>

#include <optional>

class EventLog;

// Prints the event log as the pane shows it: the same cells, the same fixed font, the same colours, line
// after line inside a margin of 800 twips from every edge of the sheet, on as many pages as it takes. The
// text is read page by page from the log's own store; nothing is copied whole.
//
// The log is printed as it stood when the printer was made: lines appended while the pages are drawn are
// left for the next print.
class LogPrinter : public PageSource
{
public:
    static constexpr qreal margin = 800; // twips from each edge of the sheet

    LogPrinter(const EventLog &log, const QFont &font);

    void layOut(QPainter &painter) override;
    int pageCount() const override { return m_pages ? m_pages->pageCount() : 0; }
    void drawPage(QPainter &painter, int page) override;

    // Where the text goes on every page, in the painter's coordinates (device dots from the printable
    // area's corner); known once laid out.
    QRectF textRect() const { return m_textRect; }
    const LogPagination *pagination() const { return m_pages ? &*m_pages : nullptr; }

private:
    const EventLog &m_log;
    QFont m_font;
    qint64 m_end;
    QRectF m_textRect;
    qreal m_cellWidth = 1;
    qreal m_lineHeight = 1;
    qreal m_ascent = 0;
    std::optional<LogPagination> m_pages;
};
