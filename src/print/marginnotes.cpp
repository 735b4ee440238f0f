/*
 * Wraps another page source and adds a header and a footer to each page it draws. Layout and page
 * count are passed straight on, so the wrapped source decides both. The wrapped source is held by
 * reference and must outlive the wrapper.
 */
#include "marginnotes.h"

#include "printarea.h"

#include <QFont>
#include <QPainter>

MarginNotes::MarginNotes(PageSource &pages, const QString &title, const QDateTime &printed)
    : m_pages(pages), m_title(title), m_printed(printed)
{}

void MarginNotes::layOut(QPainter &painter)
{
    m_pages.layOut(painter);
}

QString MarginNotes::header() const
{
    return m_title + QStringLiteral(", printed ") + m_printed.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString MarginNotes::footer(int page, int pageCount)
{
    // Pages count from 0 inside the program and from 1 on paper: page 0 of 3 reads "page 1 of 3".
    return QStringLiteral("page %1 of %2").arg(page + 1).arg(pageCount);
}

void MarginNotes::drawPage(QPainter &painter, int page)
{
    m_pages.drawPage(painter, page);
    // Saved only after the wrapped page is drawn, so that the note's font and pen do not carry
    // over to the next page.
    painter.save();
    const PrintArea area(*painter.device());
    const TwipScale scale = area.scale();
    const QRectF sheet = area.sheet();
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(7);
    painter.setFont(font);
    painter.setPen(Qt::darkGray);
    // Bands within the margins, kept where the device can print.
    const qreal left = sheet.left() + scale.x(800);
    const qreal width = sheet.width() - 2 * scale.x(800);
    // The band runs from 300 to 700 twips below the sheet's edge, clear of the content at 800. If
    // the device cannot print the first 360 twips, 360 to 700 remain.
    const QRectF top = QRectF(left, sheet.top() + scale.y(bandFrom), width, scale.y(bandTo - bandFrom))
                           .intersected(area.printable());
    const QRectF bottom = QRectF(left, sheet.bottom() - scale.y(bandTo), width, scale.y(bandTo - bandFrom))
                              .intersected(area.printable());
    // Both notes sit on the side of their band nearer the content, away from the edge that the
    // intersection may trim.
    painter.drawText(top, Qt::AlignLeft | Qt::AlignBottom, header());
    painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignTop, footer(page, m_pages.pageCount()));
    painter.restore();
}
