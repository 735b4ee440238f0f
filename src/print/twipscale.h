#pragma once

#include <QPaintDevice>
#include <QPointF>

// Printed lengths are kept in twips, 1/1440 inch, as the printer's page is always described; a device
// draws in its own dots. This converts between the two at the device's resolution.
class TwipScale
{
public:
    static constexpr qreal twipsPerInch = 1440;

    TwipScale(qreal dpiX, qreal dpiY) : m_x(dpiX / twipsPerInch), m_y(dpiY / twipsPerInch) {}
    explicit TwipScale(const QPaintDevice &device) : TwipScale(device.logicalDpiX(), device.logicalDpiY()) {}

    qreal x(qreal twips) const { return twips * m_x; }
    qreal y(qreal twips) const { return twips * m_y; }
    QPointF point(qreal xTwips, qreal yTwips) const { return {x(xTwips), y(yTwips)}; }
    qreal twipsX(qreal dots) const { return dots / m_x; }
    qreal twipsY(qreal dots) const { return dots / m_y; }

private:
    qreal m_x;
    qreal m_y;
};
