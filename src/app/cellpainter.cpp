/*
 * Draws a view's cell from a cached text layout, or declines so that the caller can leave the cell
 * to the style. paint() rejects cells by their state first, then looks the layout up and has
 * layOut() make it on a miss. A text that does not fit is cached too, with `fits` false, so that
 * the next refusal costs only a lookup. Each check comes before the first call on the painter.
 */
#include "cellpainter.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextOption>

// Tests only what the option tells without a layout; whether the text fits is found out in
// layOut().
bool CellPainter::isPlain(const QStyleOptionViewItem &option)
{
    const QStyle::State state = option.state;
    return !(state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing)) &&
           !(option.features &
             (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) &&
           option.icon.isNull() && option.direction == Qt::LeftToRight;
}

CellPainter::Text *CellPainter::layOut(const QStyleOptionViewItem &option, const QStyle *style)
{
    auto *text = new Text;
    // The text's place as the style works it out: the item's text rectangle less the margins; one line
    // as wide as that; placed vertically by the alignment of its height.
    const QRect item = style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
    // With a focus frame margin of 2 this is 3 pixels a side: an item 100 pixels wide leaves 94
    // for the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect area = item.adjusted(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(option.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap
                                                                            : QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    text->layout.setText(option.text);
    text->layout.setFont(option.font);
    text->layout.setTextOption(textOption);
    // Kept whole, glyphs included: by default a layout drops them once laid out and shapes the text again
    // at every draw.
    text->layout.setCacheEnabled(true);
    text->layout.beginLayout();
    QTextLine line = text->layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, 0));
    }
    // A second valid line means that the text needs more than one. It has to be asked for before
    // endLayout(), as lines can only be created between the two calls.
    const bool oneLine = line.isValid() && !text->layout.createLine().isValid();
    text->layout.endLayout();
    if (!oneLine || line.naturalTextWidth() > area.width())
        return text;
    const QSize size = text->layout.boundingRect().size().toSize();
    if (size.height() > area.height())
        return text;
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment, size, area);
    // Only the top comes from the aligned rectangle: the line spans the whole area and the text
    // option aligns the text within it. Taken relative to the cell's corner, the position serves
    // every cell with the same key.
    text->position = QPointF(area.x(), placed.top()) - option.rect.topLeft();
    text->fits = true;
    return text;
}

bool CellPainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QStyle *style) const
{
    if (!isPlain(option))
        return false;
    const Text *text = nullptr;
    if (!option.text.isEmpty()) {
        const Key key{option.text,          option.font, option.rect.size(), int(option.displayAlignment),
                      int(option.features), style};
        text = m_texts.object(key);
        if (!text) {
            Text *made = layOut(option, style);
            text = made;
            // The cache owns the layout from here on. An entry costs 1 of the Capacity, so older
            // ones are dropped for it and `text` stays valid for this paint.
            m_texts.insert(key, made);
        }
        if (!text->fits)
            return false;
    }
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
    if (text) {
        QPalette::ColorGroup group =
            option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(option.palette.color(group, QPalette::Text));
        text->layout.draw(painter, option.rect.topLeft() + text->position);
    }
    painter->restore();
    return true;
}
