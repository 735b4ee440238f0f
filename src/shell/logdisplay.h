#pragma once

#include <QByteArrayView>
#include <QColor>
#include <QFontMetricsF>
#include <QString>

// How the log's bytes are shown, on screen and on paper alike: one character cell per byte, in a fixed
// font, so a column of the log is a byte position. Lines end at LF (a CR right before it belongs to the
// line end, LogText); every other control byte shows as a middle dot and a tab as a blank, so that no byte
// can move the text that follows it.
namespace LogDisplay {

QString cellText(QByteArrayView bytes);

// The width of one cell in the log's fixed font.
qreal cellWidth(const QFontMetricsF &metrics);

// A log colour, 0x00BBGGRR (red in the lowest byte).
QColor colour(quint32 logColour);

} // namespace LogDisplay
