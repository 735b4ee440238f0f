#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

class DeviceTable;
class QScreen;
class QTableView;

// The device table's columns as the window lays them out at start-up.
namespace DeviceTableLayout {

// One column format per "|"-separated piece: the first character is the alignment (">" right, "<" left),
// the rest a placeholder whose width in the grid's font sizes the column.
inline constexpr char formatString[] =
    ">     |>     |>   |>     |<__                    |>   |>       |>     |>     |>     |>     |>      ";

QStringList titles();

struct ColumnFormat
{
    Qt::Alignment alignment;
    QString placeholder;
};
QList<ColumnFormat> parseFormat(const QString &format);

// The grid's fonts: the proportional font the widths are measured in, then the fixed one the cells use;
// a sans-serif and a monospace font of the same size where these families are missing.
QFont measureFont();
QFont cellFont();

// Lays the table and its view out: columns and alignment from the format string, a title row alone, then
// cellFont() and the titles; each column as wide as its placeholder (in either font) and its title.
void apply(DeviceTable &table, QTableView &view);

// What the view adds to a cell's text on both sides together.
int cellMargins(const QTableView &view);

// How often the table announces its changes to a view on `screen`: once a refresh of that screen (60 Hz
// when it does not say), between 8 and 40 ms.
std::chrono::milliseconds changeInterval(const QScreen *screen);

} // namespace DeviceTableLayout
