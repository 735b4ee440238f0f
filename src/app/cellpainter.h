#pragma once

#include <QCache>
#include <QFont>
#include <QHashFunctions>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTextLayout>

class QPainter;
class QStyle;
class QStyleOptionViewItem;

// Paints an item view's plain cells as the style paints them (QCommonStyle's CE_ItemViewItem: the panel,
// then the text inside its margins, aligned, on one line), but lays a cell's text out only once: the layout
// is kept for the next paint of a cell with the same text, font, size and alignment. Laying text out costs
// several times what drawing it does, and a view that repaints its cells often (a fade) paints the same
// texts again and again.
//
// A cell is plain when it is not selected, current or being edited, has no icon and no check box, and its
// text fits on one line; any other is left to the style.
class CellPainter
{
public:
    // Layouts kept, the most recently used.
    static constexpr int Capacity = 1000;

    // Paints the cell of `option` (made by the delegate's initStyleOption) with `style`; false, having
    // painted nothing, when the cell is not plain.
    bool paint(QPainter *painter, const QStyleOptionViewItem &option, const QStyle *style) const;
    int kept() const { return int(m_texts.size()); }

private:
    struct Key
    {
        QString text;
        QFont font;
        QSize size;
        int alignment;
        int features;
        const QStyle *style;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed)
        {
            return qHashMulti(seed, key.text, key.font, key.size.width(), key.size.height(), key.alignment,
                              key.features, key.style);
        }
    };
    struct Text
    {
        QTextLayout layout;
        QPointF position; // where the layout is drawn, from the cell's top left corner
        bool fits = false;
    };
    static bool isPlain(const QStyleOptionViewItem &option);
    static Text *layOut(const QStyleOptionViewItem &option, const QStyle *style);

    mutable QCache<Key, Text> m_texts{Capacity};
};
