#pragma once

#include "decodedframe.h"
#include "devicetable.h"
#include "telegramstore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A table laid out as the window lays it out at start: twelve columns and the title row alone.
inline void layOut(DeviceTable &table)
{
    const QStringList titles = {
        QStringLiteral("Line"),   QStringLiteral("Adrs"),        QStringLiteral("Sub"),
        QStringLiteral("Tipo "),  QStringLiteral("Device name"), QStringLiteral("last cmd"),
        QStringLiteral("Status"), QStringLiteral("CLK "),        QStringLiteral("  COM"),
        QStringLiteral("MANDS"),  QStringLiteral("    "),        QStringLiteral("maxP")};
    table.setCols(DeviceTable::ColumnCount);
    table.setRows(1);
    for (int c = 0; c < titles.size(); ++c)
        table.setText(0, c, titles.at(c));
}

// The texts of a row's twelve cells joined by '|', so a whole row compares in one line.
inline QString rowText(const DeviceTable &table, int row)
{
    QStringList cells;
    for (int c = 0; c < DeviceTable::ColumnCount; ++c)
        cells.append(table.text(row, c));
    return cells.join(u'|');
}

// The filled slots of a row as "slot=HEX", blank-separated, in slot order.
inline QString slotText(const TelegramStore &store, int row)
{
    QStringList filled;
    for (int s = 0; s < TelegramStore::slotCount; ++s) {
        if (!store.isEmpty(row, s))
            filled.append(QString::number(s) + u'=' +
                          QString::fromLatin1(store.slot(row, s).toHex().toUpper()));
    }
    return filled.join(u' ');
}

inline QString colourName(const QColor &colour)
{
    if (colour == CellColour::yellow)
        return QStringLiteral("yellow");
    if (colour == CellColour::white)
        return QStringLiteral("white");
    if (colour == CellColour::green)
        return QStringLiteral("green");
    return colour.isValid() ? colour.name() : QString();
}

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// How a row's cells are formatted, where it differs from what the decoders promise: status cells are never
// bold, command cells that hold a text are green and bold, the others have neither. Empty when all hold.
inline QString formatFaults(const DeviceTable &table, int row)
{
    QStringList faults;
    if (table.bold(row, DeviceTable::Status))
        faults.append(QStringLiteral("status is bold"));
    for (int c = DeviceTable::Cmd1; c <= DeviceTable::Cmd4; ++c) {
        const bool commandCell = !table.text(row, c).isEmpty();
        if (table.bold(row, c) != commandCell ||
            colourName(table.background(row, c)) != (commandCell ? QStringLiteral("green") : QString()))
            faults.append(QStringLiteral("column %1").arg(c));
    }
    return faults.join(QStringLiteral(", "));
}

// What a decoder found, as "1 on, 2 level 5": each row it updated and what it read; empty for none.
inline QString decodedText(const DecodedFrame &decoded)
{
    static const char *const readings[] = {"nothing", "on",     "off",      "up",   "down",
                                           "stop",    "dim up", "dim down", "level"};
    QStringList rows;
    for (const DecodedRow &r : decoded) {
        QString text = QStringLiteral("%1 %2").arg(r.row).arg(QLatin1String(readings[int(r.reading)]));
        if (r.reading == BusReading::Level)
            text += u' ' + QString::number(r.level);
        rows.append(text);
    }
    return rows.join(QStringLiteral(", "));
}
