/*
 * Turns a table of texts into ruled pages, working in twips until the moment of drawing. The
 * constructor copies the cells and fixes the column widths; layOut() then measures the font on the
 * real device and settles the line height, the shrink factor and the page count. drawPage() relies
 * on those results, so it must come after layOut(). Painter and text widths are shrunk together,
 * which lets the clipping ignore the shrink.
 */
#include "gridprinter.h"

#include "devicetable.h"
#include "printarea.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Rules are drawn half a point wide: fine, and still solid on any printer.
constexpr qreal ruleWidth = 10;
} // namespace

QString ClipToWidth(const QFontMetricsF &metrics, const QString &text, qreal width)
{
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= width)
        return text;
    // Widths grow with the text, so the longest start that fits is found by halving rather than by taking
    // off one character at a time: a cell read from a file may be long.
    qsizetype fits = 0;
    qsizetype tooWide = text.size();
    // The start of length `fits` is known to fit and the one of length `tooWide` is known not to.
    // With 8 characters of which 5 fit, the middles tried are 4, 6 and 5, and the loop ends at 5
    // and 6.
    while (tooWide - fits > 1) {
        const qsizetype mid = fits + (tooWide - fits) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) <= width)
            fits = mid;
        else
            tooWide = mid;
    }
    // A cut straight after a high surrogate would leave half a character, so that half goes too.
    if (fits > 0 && text.at(fits - 1).isHighSurrogate())
        --fits;
    return text.left(fits);
}

qreal GridGeometry::rightEdge() const
{
    // With widths 1000 and 2000 this gives 860 + 1120 + 2120 = 4100, the second text starts at
    // 1980 and the one column rule stands at 1920, a gap before that text.
    qreal right = left + gap;
    for (int col = 0; col < widths.size(); ++col)
        right += pitch(col);
    return right;
}

qreal GridGeometry::textLeft(int col) const
{
    qreal x = left + gap;
    for (int c = 0; c < col; ++c)
        x += pitch(c);
    return x;
}

QList<qreal> GridGeometry::columnRules() const
{
    QList<qreal> rules;
    qreal x = left;
    for (int col = 0; col + 1 < widths.size(); ++col) {
        x += pitch(col);
        rules.append(x);
    }
    return rules;
}

GridPrinter::GridPrinter(const DeviceTable &table, const QList<qreal> &columnWidths, const QFont &font)
    : m_rows(table.rows()), m_cols(table.cols()), m_font(font)
{
    // Row by row, the order in which cell() computes its index.
    m_cells.reserve(size_t(m_rows) * size_t(m_cols));
    for (int row = 0; row < m_rows; ++row)
        for (int col = 0; col < m_cols; ++col)
            m_cells.push_back(table.text(row, col));
    m_geometry.left = edge;
    m_geometry.top = edge;
    // A missing width counts as 0 and a negative one is raised to 0, so there is one width per
    // column and drawPage() can use at() on them.
    for (int col = 0; col < m_cols; ++col)
        m_geometry.widths.append(qMax<qreal>(0, columnWidths.value(col)));
}

void GridPrinter::layOut(QPainter &painter)
{
    const PrintArea area(*painter.device());
    m_scale = area.scale();
    const QFontMetricsF metrics(m_font, painter.device());
    m_geometry.lineHeight = m_scale.twipsY(metrics.lineSpacing());
    m_ascent = metrics.ascent();

    const qreal printableWidth = m_scale.twipsX(area.printable().width());
    const qreal printableHeight = m_scale.twipsY(area.printable().height());
    // The left edge is added again on the right: a table ending at 11200 on 10000 printable twips
    // is scaled by 10000 / 12000.
    if (m_geometry.rightEdge() > printableWidth)
        m_shrink = printableWidth / (m_geometry.rightEdge() + edge);

    // Below the last row the same room is left as above the first.
    const qreal room = printableHeight / m_shrink - 2 * edge;
    // The title row takes one of the rows that fit. If 25 fit, 24 are left for devices, and 50
    // devices need (50 + 23) / 24 = 3 pages.
    const auto rowsThatFit = int(std::floor(room / m_geometry.rowHeight()));
    m_rowsPerPage = qMax(1, rowsThatFit - 1);
    const int deviceRows = qMax(0, m_rows - 1);
    m_pageCount = qMax(1, (deviceRows + m_rowsPerPage - 1) / m_rowsPerPage);
}

std::vector<int> GridPrinter::rowsOnPage(int page) const
{
    std::vector<int> rows;
    if (m_rows == 0)
        return rows;
    rows.push_back(0);
    // Row 0 is the title, so with 24 device rows a page, page 1 starts at row 25.
    const int first = 1 + page * m_rowsPerPage;
    for (int row = first; row < m_rows && row < first + m_rowsPerPage; ++row)
        rows.push_back(row);
    return rows;
}

void GridPrinter::drawPage(QPainter &painter, int page)
{
    // The scale multiplies into the painter's transform; without save and restore each further
    // page would be drawn smaller still.
    painter.save();
    painter.scale(m_shrink, m_shrink);
    painter.setFont(m_font);
    painter.setPen(QPen(Qt::black, m_scale.x(ruleWidth)));
    const QFontMetricsF metrics(m_font, painter.device());
    const GridGeometry &g = m_geometry;
    const TwipScale &s = m_scale;
    const qreal right = g.rightEdge();

    const std::vector<int> rows = rowsOnPage(page);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Positions follow the place on the page, texts the row in the table; the two differ from
        // the second page on.
        const int onPage = int(i);
        if (onPage > 0)
            painter.drawLine(s.point(g.left, g.rowTop(onPage)), s.point(right, g.rowTop(onPage)));
        // The ascent is already in device dots, so it is added after the conversion from twips.
        const qreal baseline = s.y(g.textTop(onPage)) + m_ascent;
        for (int col = 0; col < m_cols; ++col) {
            const QString shown = ClipToWidth(metrics, cell(rows[i], col), s.x(g.widths.at(col)));
            if (!shown.isEmpty())
                painter.drawText(QPointF(s.x(g.textLeft(col)), baseline), shown);
        }
    }

    // The top of the row after the last one drawn, so a short last page gets a shorter frame.
    const qreal bottom = g.rowTop(int(rows.size()));
    painter.drawRect(QRectF(s.point(g.left, g.top), s.point(right, bottom)));
    for (qreal x : g.columnRules())
        painter.drawLine(s.point(x, g.top), s.point(x, bottom));
    painter.restore();
}
