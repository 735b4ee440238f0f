#pragma once

#include <QFont>

class QTableView;

// The device table's view as the window lays it out at start-up.
namespace DeviceTableLayout {

// The grid's fonts: the proportional font the widths are measured in, then the fixed one the cells use;
// a sans-serif and a monospace font of the same size where these families are missing.
QFont measureFont();
QFont cellFont();

// Both, each looked up once: a family that is missing costs the font configuration a search every time it
// is asked for, a tenth of a millisecond here.
struct Fonts
{
    QFont measure = measureFont();
    QFont cells = cellFont();
};

// Lays the view of a table set up as at start-up (DeviceColumns::setUp) out: the cell font, and each column
// as wide as its placeholder (in either font) and its title.
void apply(QTableView &view, const Fonts &fonts);

// What the view adds to a cell's text on both sides together.
int cellMargins(const QTableView &view);

} // namespace DeviceTableLayout
