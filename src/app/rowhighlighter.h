#pragma once

#include "cellpainter.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <chrono>
#include <functional>

class DeviceTable;
class PaintBeat;
class QTableView;
class RowActivity;

// Paints the device table's rows that the bus has just updated: every cell but the command cells takes on
// the highlight, which fades back over the row activity's fade time; the row's tooltip tells its telegram
// count and the time of its last telegram, and on a KNX bus the row's group address and what its addresses
// last said. The fade goes down in GlowSteps even steps; while a row glows, the rows whose step has changed
// are repainted, only over the cells that glow, on the window's paint beat that a lit row asks for, and
// when a RepaintInterval passes without one, on the next beat after it.
//
// A busy bus keeps every row glowing, so its cells are repainted at each step, four times a second. A cell's
// text is laid out once, as the style lays it out, and drawn from that layout at each repaint; what the
// style must work out afresh (a current cell, a text cut short, an icon) it paints itself.
class RowHighlighter : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds RepaintInterval{100};
    static constexpr QColor Highlight{70, 160, 255};
    // The share of the highlight in a cell's colour when the row has just been lit.
    static constexpr qreal FullStrength = 0.65;
    // The steps of the fade: over the row activity's fade time, each shows for a quarter of a second.
    static constexpr int GlowSteps = 12;

    // Becomes the view's item delegate.
    RowHighlighter(QTableView &view, const DeviceTable &table, RowActivity &activity);

    // Whether the rows are KNX devices, whose Line and Adrs are a group address.
    void setKnx(std::function<bool()> knx) { m_knx = std::move(knx); }
    // What a KNX row's group addresses last said, a line each, for its tooltip.
    void setReadings(std::function<QStringList(int row)> readings) { m_readings = std::move(readings); }
    QString toolTip(int row) const;

    // A row was lit: the fade starts being repainted.
    void rowLit();
    // The colour a cell of `base` colour shows at `glow` (0 to 1).
    static QColor blend(const QColor &base, qreal glow);
    // The step of the fade that `glow` shows: 0 for none, GlowSteps for a row just lit.
    static int glowStep(qreal glow);
    static bool isHighlighted(int column);

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // A selected row keeps its cells' colours, which tell the devices' states: a band in the highlight
    // colour along its edges marks it instead.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    // One cell, from the option that initStyleOption made for it.
    virtual void paintCell(QPainter *painter, const QStyleOptionViewItem &cell) const;

private:
    void repaintGlowOnBeat();
    void repaintGlow();

    CellPainter m_cells;

    QTableView &m_view;
    const DeviceTable &m_table;
    RowActivity &m_activity;
    QTimer m_repaint;
    QPointer<PaintBeat> m_beat;     // the window's (windowBeat)
    QHash<int, int> m_paintedSteps; // model row -> the step it was last repainted at, for rows that glowed
    std::function<bool()> m_knx;
    std::function<QStringList(int row)> m_readings;
};
