#include "logdisplay.h"

namespace LogDisplay {

QString cellText(QByteArrayView bytes)
{
    QString text = QString::fromLatin1(bytes);
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t')
            c = u' ';
        else if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            c = QChar(0x00B7);
    }
    return text;
}

qreal cellWidth(const QFontMetricsF &metrics)
{
    return qMax<qreal>(1, metrics.horizontalAdvance(QLatin1Char('0')));
}

QColor colour(quint32 logColour)
{
    return QColor(int(logColour & 0xFF), int((logColour >> 8) & 0xFF), int((logColour >> 16) & 0xFF));
}

} // namespace LogDisplay
