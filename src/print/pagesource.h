#pragma once

class QPainter;

// A document drawn one page at a time: the log, the device table.
class PageSource
{
public:
    virtual ~PageSource() = default;

    // Lays the pages out for the painter's device (its sheet, printable area and resolution); called once,
    // with the painter active, before any page is drawn.
    virtual void layOut(QPainter &painter) = 0;
    // At least 1 once laid out.
    virtual int pageCount() const = 0;
    // Draws page `page` (from 0) on the device's current page.
    virtual void drawPage(QPainter &painter, int page) = 0;
};
