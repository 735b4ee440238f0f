#pragma once

#include "twipscale.h"

#include <QRectF>

class QPaintDevice;

// The sheet and the part of it a device can print on, in the painter's coordinates: device dots from the
// printable area's top-left corner. A printer cannot reach a strip along the sheet's edges, so the sheet
// starts a little above and left of the painter's origin; a PDF page has no such strip.
class PrintArea
{
public:
    explicit PrintArea(const QPaintDevice &device);

    TwipScale scale() const { return m_scale; }
    QRectF printable() const { return m_printable; }
    QRectF sheet() const { return m_sheet; }
    // The sheet less `margin` twips on every side, kept within what the device can print on.
    QRectF sheetRectInside(qreal margin) const;

private:
    TwipScale m_scale;
    QRectF m_printable;
    QRectF m_sheet;
};
