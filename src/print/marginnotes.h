#pragma once

#include "pagesource.h"

#include <QDateTime>
#include <QString>

// Another source's pages with a note in the sheet's top and bottom margins, outside the area the pages
// themselves lay out (which begins 800 twips in from the sheet's edges): the document's title and when
// it was printed above, "page n of m" below, so that loose sheets can be told apart and put in order.
class MarginNotes : public PageSource
{
public:
    // The band the notes are drawn in, from the sheet's edge, in twips.
    static constexpr qreal bandFrom = 300;
    static constexpr qreal bandTo = 700;

    MarginNotes(PageSource &pages, const QString &title, const QDateTime &printed);

    void layOut(QPainter &painter) override;
    int pageCount() const override { return m_pages.pageCount(); }
    void drawPage(QPainter &painter, int page) override;

    QString header() const;
    static QString footer(int page, int pageCount);

private:
    PageSource &m_pages;
    QString m_title;
    QDateTime m_printed;
};
