#pragma once

#include <QByteArrayView>
#include <QColor>
#include <QFontMetricsF>
#include <QString>

#include <vector>

// How the log's bytes are shown, on screen and on paper alike: one character cell per byte, in a fixed
// font, so a column of the log is a byte position. Lines end at LF (a CR right before it belongs to the
// line end, LogText); every other control byte shows as a middle dot and a tab as a blank, so that no byte
// can move the text that follows it.
namespace LogDisplay {

QString cellText(QByteArrayView bytes);

// What a terminal shows for one line of a console's bytes: a backspace moves back one cell (never before
// the first) and what comes after it overwrites, so a console's erased typing is shown erased. `cellOf`,
// when given, gets for each byte the cell it was written to (for a backspace, the cell it moved back to).
// Other bytes show as cellText shows them.
QString terminalText(QByteArrayView bytes, std::vector<int> *cellOf = nullptr);

// The width of one cell in the log's fixed font.
qreal cellWidth(const QFontMetricsF &metrics);

// A log colour, 0x00BBGGRR (red in the lowest byte).
QColor colour(quint32 logColour);

} // namespace LogDisplay
