/*
 * Draws the glow of recently updated rows and decides which cells need repainting as it fades.
 * rowLit() and the timer both lead to repaintGlow() on the window's paint beat; it compares each
 * glowing row's step with m_paintedSteps and updates only the rows that differ. The view then
 * calls paint(), where initStyleOption() mixes the colour from the same step. Rows count from 0 in
 * the model and the view but from 1 in RowActivity and in toolTip(), so the code converts at each
 * crossing.
 */
#include "rowhighlighter.h"

#include "devicetable.h"
#include "knxaddress.h"
#include "paintbeat.h"
#include "rowactivity.h"
#include "windowbeat.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
#include <QtMath>

RowHighlighter::RowHighlighter(QTableView &view, const DeviceTable &table, RowActivity &activity)
    : QStyledItemDelegate(&view), m_view(view), m_table(table), m_activity(activity)
{
    // The view does not take ownership of a delegate; having the view as QObject parent is what
    // ends this one with it.
    view.setItemDelegate(this);
    m_repaint.setInterval(RepaintInterval);
    // On the window's paint beat, so that the fade is painted in the same pass as what the bus changed.
    connect(&m_repaint, &QTimer::timeout, this, &RowHighlighter::repaintGlowOnBeat);
}

void RowHighlighter::rowLit()
{
    // The lit row shows on the next beat, which a busy bus brings anyway; the timer steps the fade on
    // only when a RepaintInterval passes without one.
    repaintGlowOnBeat();
    // A pending timeout is left alone here; repaintGlow() restarts the timer itself after each
    // repaint.
    if (!m_repaint.isActive())
        m_repaint.start();
}

bool RowHighlighter::isHighlighted(int column)
{
    return column < DeviceTable::Cmd1 || column > DeviceTable::Cmd4;
}

QColor RowHighlighter::blend(const QColor &base, qreal glow)
{
    // At glow 1 the share is 0.65, so a white base becomes (135, 193, 255): red is 255 - 185 *
    // 0.65 = 134.75, rounded to 135.
    const qreal share = std::clamp(glow, 0.0, 1.0) * FullStrength;
    const auto mix = [share](int from, int to) { return qRound(from + (to - from) * share); };
    return QColor(mix(base.red(), Highlight.red()), mix(base.green(), Highlight.green()),
                  mix(base.blue(), Highlight.blue()));
}

int RowHighlighter::glowStep(qreal glow)
{
    // Rounding up keeps the faintest glow visible: 0.01 gives step 1 and 0.5 gives step 6, while
    // step 0 is left to rows that no longer glow.
    return glow <= 0 ? 0 : qCeil(std::min(glow, 1.0) * GlowSteps);
}

void RowHighlighter::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Without this the style would fill a selected cell with the selection colour and hide its
    // own.
    option->state &= ~QStyle::State_Selected;
    if (!isHighlighted(index.column()))
        return;
    const int step = glowStep(m_activity.glow(index.row() + 1));
    if (step == 0)
        return;
    const QColor base = option->backgroundBrush.style() != Qt::NoBrush
                            ? option->backgroundBrush.color()
                            : m_view.palette().color(QPalette::Base);
    // The colour comes from the step, not the raw glow, so a cell painted for another reason
    // between two steps matches the rest of its row.
    option->backgroundBrush = blend(base, qreal(step) / GlowSteps);
}

void RowHighlighter::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    paintCell(painter, cell);
    // Asks the caller's option, because initStyleOption() has cleared the flag in `cell`.
    if (!(option.state & QStyle::State_Selected))
        return;
    painter->save();
    painter->setPen(QPen(m_view.palette().color(QPalette::Highlight), 2));
    // The pen is 2 pixels wide and centred on its line, so the inset of 1 keeps the band inside
    // the cell.
    const QRect r = option.rect.adjusted(1, 1, -1, -1);
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    // Only the outermost columns draw a side, which joins the cells' bands into one frame around
    // the row.
    if (index.column() == 0)
        painter->drawLine(r.topLeft(), r.bottomLeft());
    if (index.column() == m_table.columnCount() - 1)
        painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
}

void RowHighlighter::paintCell(QPainter *painter, const QStyleOptionViewItem &cell) const
{
    const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    if (!m_cells.paint(painter, cell, style))
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}

void RowHighlighter::repaintGlowOnBeat()
{
    windowBeat(m_view, m_beat).ask(this, [this] { repaintGlow(); });
}

void RowHighlighter::repaintGlow()
{
    const QList<int> glowing = m_activity.glowingRows();
    // The rows whose step has changed; those that have just faded out are painted once more, back in
    // their own colours.
    QHash<int, int> steps;
    for (int row : glowing)
        steps.insert(row - 1, glowStep(m_activity.glow(row)));
    QList<int> rows;
    for (auto it = steps.cbegin(); it != steps.cend(); ++it) {
        // A row last painted at step 12 and now at 11 is added; one still at 11 is not. A row with
        // no entry reads as 0, so a newly lit row always differs.
        if (m_paintedSteps.value(it.key()) != it.value())
            rows.append(it.key());
    }
    for (auto it = m_paintedSteps.cbegin(); it != m_paintedSteps.cend(); ++it) {
        if (!steps.contains(it.key()))
            rows.append(it.key());
    }
    // Rows outside the viewport are recorded too: when they scroll into view, the view paints them
    // with their current glow anyway.
    m_paintedSteps = std::move(steps);
    // rowAt() gives -1 where no row lies, for instance below the last row of a short table; that
    // bound is then not applied.
    const int visibleTop = m_view.rowAt(0);
    const int visibleBottom = m_view.rowAt(m_view.viewport()->height() - 1);
    // The command cells never glow: only the columns before and after them are repainted.
    const int lastColumn = m_table.columnCount() - 1;
    const std::pair<int, int> spans[] = {{0, std::min(int(DeviceTable::Cmd1) - 1, lastColumn)},
                                         {DeviceTable::Cmd4 + 1, lastColumn}};
    for (int row : std::as_const(rows)) {
        if (row < 0 || row >= m_table.rowCount() || (visibleTop >= 0 && row < visibleTop) ||
            (visibleBottom >= 0 && row > visibleBottom))
            continue;
        const int top = m_view.rowViewportPosition(row);
        const int height = m_view.rowHeight(row);
        for (const auto &[first, last] : spans) {
            if (first > last)
                continue;
            const int left = m_view.columnViewportPosition(first);
            const int right = m_view.columnViewportPosition(last) + m_view.columnWidth(last);
            // update() only schedules the area, so the rows of one pass are painted together
            // later.
            m_view.viewport()->update(QRect(left, top, right - left, height));
        }
    }
    if (glowing.isEmpty())
        m_repaint.stop();
    else
        m_repaint.start();
}

QString RowHighlighter::toolTip(int row) const
{
    QStringList lines;
    if (m_knx && m_knx()) {
        if (const auto address =
                knxGroupAddress(m_table.text(row, DeviceTable::Line), m_table.text(row, DeviceTable::Adrs)))
            lines.append(QStringLiteral("group address ") + *address);
        if (m_readings)
            lines += m_readings(row);
    }
    if (const QString activity = m_activity.toolTip(row); !activity.isEmpty())
        lines.append(activity);
    return lines.join(u'\n');
}

bool RowHighlighter::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const QString tip = toolTip(index.row() + 1);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view, view->visualRect(index));
        // An empty tip counts as handled too, which keeps the base delegate from showing one of
        // its own.
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
