#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DeviceTable;

// The device table's twelve columns as the tool starts with them: their titles and their formats.
namespace DeviceColumns {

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

// The table as at start-up: the columns and their alignment from the format string, the title row alone
// and the titles in it.
void setUp(DeviceTable &table);

} // namespace DeviceColumns
