/*
 * Works out where the whole sheet lies around the area a device can print on, in device dots. The
 * painter's origin is the printable corner, so the sheet's own corner has coordinates of zero or
 * below.
 */
#include "printarea.h"

#include <QPageLayout>
#include <QPagedPaintDevice>

PrintArea::PrintArea(const QPaintDevice &device)
    : m_scale(device), m_printable(0, 0, device.width(), device.height()), m_sheet(m_printable)
{
    const auto *paged = dynamic_cast<const QPagedPaintDevice *>(&device);
    // A device without a page layout keeps its whole surface as both sheet and printable area.
    if (!paged)
        return;
    const QPageLayout layout = paged->pageLayout();
    const QRectF full = layout.fullRect(QPageLayout::Inch);
    const QRectF paint = layout.paintRect(QPageLayout::Inch);
    // The unprintable strips at the left and top, to the nearest twip.
    const int offsetX = qRound((paint.left() - full.left()) * TwipScale::twipsPerInch);
    // For example, a strip of 0.25 inch is 360 twips, or 150 dots at 600 dpi, and puts the sheet's
    // edge at -150.
    const int offsetY = qRound((paint.top() - full.top()) * TwipScale::twipsPerInch);
    m_sheet =
        QRectF(-m_scale.x(offsetX), -m_scale.y(offsetY), m_scale.x(full.width() * TwipScale::twipsPerInch),
               m_scale.y(full.height() * TwipScale::twipsPerInch));
}

QRectF PrintArea::sheetRectInside(qreal margin) const
{
    const QRectF inside =
        m_sheet.adjusted(m_scale.x(margin), m_scale.y(margin), -m_scale.x(margin), -m_scale.y(margin));
    const QRectF kept = inside.intersected(m_printable);
    // Margins that leave nothing give an empty rectangle rather than one of negative size.
    return kept.isValid() ? kept : QRectF(m_printable.topLeft(), QSizeF(0, 0));
}
