#pragma once

#include "configlink.h"
#include "devicetable.h"
#include "eventlog.h"
#include "tablefixture.h"
#include "tappctflag.h"

#include <QByteArray>
#include <QSignalSpy>
#include <QStringList>

// The window's side of the configuration link: the log, a laid-out device table, the "tapparelle %" box as
// a flag, and the link, pointed at a port of the test's choosing on 127.0.0.1.
struct ConfigLinkTool
{
    explicit ConfigLinkTool(quint16 port)
    {
        layOut(table);
        link.setPort(port);
    }

    // The log lines of an action that reaches the gateway.
    QByteArray opening() const
    {
        return "Open TCP socket on 127.0.0.1 port " + QByteArray::number(link.port()) + "\r\nTCP opened\r\n";
    }
    void addRow(const QString &line, const QString &adrs, const QString &type, const QString &name,
                const QString &maxp)
    {
        const int row = table.findGridRow(line, adrs);
        table.setText(row, DeviceTable::Tipo, type);
        table.setText(row, DeviceTable::DeviceName, name);
        table.setText(row, DeviceTable::MaxP, maxp);
    }
    // Every row but the title row, as rowText() shows it.
    QStringList deviceRows() const
    {
        QStringList rows;
        for (int r = 1; r < table.rows(); ++r)
            rows.append(rowText(table, r));
        return rows;
    }

    // How each exchange ended, in order.
    QList<ConfigLink::Outcome> outcomes() const
    {
        QList<ConfigLink::Outcome> all;
        for (const QList<QVariant> &arguments : finished)
            all.append(arguments.at(0).value<ConfigLink::Outcome>());
        return all;
    }

    EventLog log;
    DeviceTable table;
    TapPctFlag box;
    ConfigLink link{log, table, box};
    QSignalSpy finished{&link, &ConfigLink::finished};
};
