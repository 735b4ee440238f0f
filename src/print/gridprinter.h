#pragma once

#include "pagesource.h"
#include "twipscale.h"

#include <QFont>
#include <QList>
#include <QString>

#include <vector>

class DeviceTable;
class QFontMetricsF;

// The text, shortened from its end one character at a time while it measures wider than `width` in the
// metrics' font; an empty text always fits. A surrogate pair is kept or dropped whole.
QString ClipToWidth(const QFontMetricsF &metrics, const QString &text, qreal width);

// Where the ruled table's lines and texts lie, in twips. Each column takes its width plus a gap of 60 on
// either side; each row takes a gap, a line of text and a gap. The frame's left and top lines are the
// edges; a column rule stands after every column but the last; the frame's right line is one gap further
// than the sum of the columns.
struct GridGeometry
{
    static constexpr qreal gap = 60;

    qreal left = 800;
    qreal top = 800;
    QList<qreal> widths; // one per column
    qreal lineHeight = 0;

    qreal pitch(int col) const { return widths.at(col) + 2 * gap; }
    qreal rightEdge() const;
    qreal rowHeight() const { return gap + lineHeight + gap; }
    // The top of row `row` counted from the table's first row on the page; the rule above it lies here.
    qreal rowTop(int row) const { return top + row * rowHeight(); }
    qreal textTop(int row) const { return rowTop(row) + gap; }
    qreal textLeft(int col) const;
    QList<qreal> columnRules() const;
};

// Prints the device table as a ruled table: every row with every column's text, each cut to its column's
// width, a frame around it, a rule above every row but the first and one between neighbouring columns,
// in the grid's font and with the grid's column widths, from 800 twips right of and below the printable
// area's corner. A table taller than the sheet runs on over further pages, each framed and ruled on its
// own and headed by the title row. One wider than the sheet is drawn smaller, so that no column is lost.
//
// The texts are taken when the printer is made; the column widths are in twips.
class GridPrinter : public PageSource
{
public:
    static constexpr qreal edge = 800;

    GridPrinter(const DeviceTable &table, const QList<qreal> &columnWidths, const QFont &font);

    void layOut(QPainter &painter) override;
    int pageCount() const override { return m_pageCount; }
    void drawPage(QPainter &painter, int page) override;

    // Known once laid out.
    const GridGeometry &geometry() const { return m_geometry; }
    int deviceRowsPerPage() const { return m_rowsPerPage; }
    qreal shrink() const { return m_shrink; } // 1 unless the table is wider than the sheet

private:
    const QString &cell(int row, int col) const
    {
        return m_cells[size_t(row) * size_t(m_cols) + size_t(col)];
    }
    // The table's rows on a page: the title row, then its share of device rows.
    std::vector<int> rowsOnPage(int page) const;

    std::vector<QString> m_cells;
    int m_rows;
    int m_cols;
    QFont m_font;
    GridGeometry m_geometry;
    TwipScale m_scale{1440, 1440};
    qreal m_shrink = 1;
    qreal m_ascent = 0;
    int m_rowsPerPage = 1;
    int m_pageCount = 1;
};
