/*
 * Turns log bytes and colours into what is drawn. terminalText() takes its characters from
 * cellText() and only decides which cell each one lands in.
 */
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

QString terminalText(QByteArrayView bytes, std::vector<int> *cellOf)
{
    const QString cells = cellText(bytes);
    QString shown;
    int cursor = 0;
    if (cellOf)
        cellOf->assign(std::size_t(bytes.size()), 0);
    // "ab\bc" shows "ac" with cellOf 0, 1, 1, 1. A backspace only moves the cursor, so "ab\b"
    // still shows "ab".
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\b') {
            cursor = qMax(0, cursor - 1);
        } else {
            if (cursor < shown.size())
                shown[cursor] = cells[i];
            else
                shown.append(cells[i]);
            ++cursor;
        }
        if (cellOf)
            (*cellOf)[std::size_t(i)] = bytes[i] == '\b' ? cursor : cursor - 1;
    }
    return shown;
}

qreal cellWidth(const QFontMetricsF &metrics)
{
    // At least 1, so a font that reports no width cannot make a division by the cell width fail.
    return qMax<qreal>(1, metrics.horizontalAdvance(QLatin1Char('0')));
}

QColor colour(quint32 logColour)
{
    return QColor(int(logColour & 0xFF), int((logColour >> 8) & 0xFF), int((logColour >> 16) & 0xFF));
}

} // namespace LogDisplay
