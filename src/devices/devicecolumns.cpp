#include "devicecolumns.h"

#include "devicetable.h"

namespace DeviceColumns {

QStringList titles()
{
    return {QStringLiteral("Line"),   QStringLiteral("Adrs"),        QStringLiteral("Sub"),
            QStringLiteral("Tipo "),  QStringLiteral("Device name"), QStringLiteral("last cmd"),
            QStringLiteral("Status"), QStringLiteral("CLK "),        QStringLiteral("  COM"),
            QStringLiteral("MANDS"),  QStringLiteral("    "),        QStringLiteral("maxP")};
}

QList<ColumnFormat> parseFormat(const QString &format)
{
    QList<ColumnFormat> columns;
    for (const QString &piece : format.split(u'|')) {
        ColumnFormat column{Qt::AlignLeft, piece};
        if (piece.startsWith(u'>') || piece.startsWith(u'<')) {
            column.alignment = piece.startsWith(u'>') ? Qt::AlignRight : Qt::AlignLeft;
            column.placeholder = piece.mid(1);
        }
        columns.append(column);
    }
    return columns;
}

void setUp(DeviceTable &table)
{
    const QList<ColumnFormat> columns = parseFormat(QLatin1String(formatString));
    table.setCols(int(columns.size()));
    for (int col = 0; col < columns.size(); ++col)
        table.setColumnAlignment(col, columns[col].alignment);
    table.setRows(1);
    table.clearTexts();
    const QStringList names = titles();
    for (int col = 0; col < names.size() && col < table.cols(); ++col)
        table.setText(0, col, names[col]);
}

} // namespace DeviceColumns
