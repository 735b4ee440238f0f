/*
 * Paints one stored snapshot of per-second telegram counts. A new snapshot only replaces the
 * stored one and queues a repaint; painting then works everything out afresh from it and the
 * widget's size. The count scale comes first, then the plot rectangle, then two mappings from
 * second and count to pixels that the later drawing shares. Layers go from back to front, so the
 * curve lies over the grid and the peak labels lie over the curve.
 */
#include "busloadchart.h"

#include "bushealth.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr QColor curveFill{70, 160, 255, 110};
constexpr QColor curveLine{20, 90, 190};
constexpr QColor gridLine{220, 220, 220};
constexpr QColor uncounted{238, 238, 238};
constexpr QColor capacityLine{200, 40, 40};
constexpr QColor peakMark{200, 40, 40};
// Minutes between the time labels.
constexpr int labelMinutes = 2;

} // namespace

BusLoadChart::BusLoadChart(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(480, 220);
    // Qt does not clear the background under this attribute, so paintEvent must fill the whole
    // widget before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BusLoadChart::setSnapshot(const BusLoadSeries::Snapshot &shot)
{
    m_shot = shot;
    // Only queues the repaint: several snapshots set before the event loop runs again cost one
    // painting, of the last.
    update();
}

int BusLoadChart::scaleTop(int highest)
{
    // The floor of 4 gives an empty series a scale too: 4 * 1.15 = 4.6 yields 5. A highest count
    // of 50 wants 57.5, so 5, 10, 25 and 50 are passed over and 100 is returned. Results are
    // multiples of 5, which lets the five grid steps fall on whole counts.
    const double wanted = std::max(highest, 4) * 1.15;
    for (int step = 1;; step *= 10)
        for (int m : {1, 2, 5})
            if (m * step * 5 >= wanted)
                return m * step * 5;
}

void BusLoadChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Text));
    const QFontMetrics fm = p.fontMetrics();
    const bool knx = m_shot.bus == BusMode::Knx;
    const int top = scaleTop(m_shot.highest);
    // The margins follow the font: count labels on the left, two text lines above for the caption,
    // time labels below, and on the right the percentages, which only KNX has.
    const QRect plot =
        rect().adjusted(fm.horizontalAdvance(QStringLiteral("00000")) + 8, fm.height() * 2 + 4,
                        -(knx ? fm.horizontalAdvance(QStringLiteral("0000 %")) + 8 : 16), -(fm.height() + 8));
    // In a very small widget the margins can use up all the room; the background is already filled
    // by then.
    if (plot.width() < 10 || plot.height() < 10)
        return;
    const int n = int(m_shot.counts.size());
    // Second i spans xOf(i) to xOf(i + 1): with 600 seconds on 300 pixels, second 100 starts 50
    // pixels from the left edge. The max keeps an empty series from dividing by zero.
    const auto xOf = [&](double i) { return plot.left() + i * plot.width() / std::max(n, 1); };
    // Pixel rows grow downwards, so a count of 0 lies on the bottom edge and a count of top near
    // the upper one.
    const auto yOf = [&](double count) { return plot.bottom() - count * plot.height() / top; };

    // Before the series began nothing was counted.
    const int firstCounted = n - m_shot.counted;
    if (firstCounted > 0)
        p.fillRect(QRectF(QPointF(plot.left(), plot.top()), QPointF(xOf(firstCounted), plot.bottom())),
                   uncounted);

    // The count scale, five steps, and for KNX the share of the line beside it.
    for (int k = 0; k <= 5; ++k) {
        const int count = top * k / 5;
        const int y = qRound(yOf(count));
        p.setPen(gridLine);
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRect(0, y - fm.height() / 2, plot.left() - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(count));
        if (knx)
            p.drawText(QRect(plot.right() + 6, y - fm.height() / 2, width() - plot.right() - 6, fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("%1 %").arg(qRound(100.0 * count / BusHealth::KnxLineCapacity)));
    }
    p.drawText(QRect(0, 0, width(), fm.height() + 2), Qt::AlignLeft | Qt::AlignTop,
               knx ? QStringLiteral("telegrams/s  (right: share of the line's 50/s)")
                   : QStringLiteral("telegrams/s"));

    // The time along the bottom, at whole minutes.
    if (m_shot.end.isValid() && n > 0) {
        // The end is the time of the last entry, so the first of 600 entries lies 599 seconds
        // before it.
        const QDateTime first = m_shot.end.addSecs(1 - n);
        for (int i = 0; i < n; ++i) {
            const QDateTime t = first.addSecs(i);
            // Labels are tied to the clock, at even minutes, so they move left together with the
            // curve as the series advances.
            if (t.time().second() != 0 || t.time().minute() % labelMinutes != 0)
                continue;
            const int x = qRound(xOf(i));
            p.setPen(gridLine);
            p.drawLine(x, plot.top(), x, plot.bottom());
            p.setPen(palette().color(QPalette::Text));
            const QString label = t.toString(QStringLiteral("HH:mm"));
            const int w = fm.horizontalAdvance(label);
            p.drawText(QRect(x - w / 2 - 2, plot.bottom() + 4, w + 4, fm.height()), Qt::AlignCenter, label);
        }
    }

    // The curve: a step for each second.
    QPainterPath curve(QPointF(xOf(firstCounted), plot.bottom()));
    for (int i = std::max(firstCounted, 0); i < n; ++i) {
        const double y = yOf(m_shot.counts[i]);
        // Two points at one height make the flat step; the next second's first point shares this
        // x, which makes the jump between counts vertical.
        curve.lineTo(xOf(i), y);
        curve.lineTo(xOf(i + 1), y);
    }
    curve.lineTo(xOf(n), plot.bottom());
    curve.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(curve, curveFill);
    p.setPen(QPen(curveLine, 1));
    p.drawPath(curve);

    // On a scale that ends below the capacity the line would fall above the plot, so it is left
    // out.
    if (knx && BusHealth::KnxLineCapacity <= top) {
        const double y = yOf(BusHealth::KnxLineCapacity);
        p.setPen(QPen(capacityLine, 1, Qt::DashLine));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.drawText(QRectF(plot.left() + 4, y - fm.height() - 1, plot.width() - 8, fm.height()),
                   Qt::AlignRight | Qt::AlignBottom, QStringLiteral("line capacity 50/s"));
    }

    // Peaks, each with its count and time above it, kept inside the chart.
    if (m_shot.end.isValid()) {
        const QDateTime first = m_shot.end.addSecs(1 - n);
        for (const BusLoadSeries::Peak &peak : m_shot.peaks) {
            // The added 0.5 puts the mark over the middle of its second's step.
            const QPointF at(xOf(first.secsTo(peak.time) + 0.5), yOf(peak.telegrams));
            p.setPen(QPen(peakMark, 1.5));
            p.drawEllipse(at, 3.5, 3.5);
            const QString label = BusLoadText::peak(peak, m_shot.bus);
            const int w = fm.horizontalAdvance(label) + 6;
            const double left = std::clamp(at.x() - w / 2.0, 0.0, double(width() - w));
            const double y = std::max(at.y() - fm.height() - 5, 0.0);
            const QRectF box(left, y, w, fm.height());
            // The label gets its own background to stay readable over the curve and the grid.
            p.fillRect(box, palette().color(QPalette::Base));
            p.setPen(palette().color(QPalette::Text));
            p.drawText(box, Qt::AlignCenter, label);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(palette().color(QPalette::Text));
    p.drawRect(plot);
}
