#pragma once

#include "busloadseries.h"

#include <QWidget>

// Draws a bus load series: telegrams a second over its ten minutes as a filled curve, the time along the
// bottom, the count up the left and, for KNX, the share of the line's 50 a second up the right with the
// line's capacity as a dashed line where the scale reaches it; each peak marked with its count and time.
// The seconds before the series began are shaded.
//
// Drawn with QPainter rather than Qt Charts: for Qt 6 that module is offered under the GPL 3 only (Debian's
// qt6-charts-dev says GPL-3+), which would bind every copy of the tool to the GPL 3 and bring the OpenGL
// libraries along, for one fixed chart that takes a page of painting.
class BusLoadChart : public QWidget
{
    Q_OBJECT

public:
    explicit BusLoadChart(QWidget *parent = nullptr);

    void setSnapshot(const BusLoadSeries::Snapshot &shot);
    const BusLoadSeries::Snapshot &snapshot() const { return m_shot; }

    // The top of the count scale for a highest count: a round number with some room above it.
    static int scaleTop(int highest);

    QSize sizeHint() const override { return {760, 320}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BusLoadSeries::Snapshot m_shot;
};
