#pragma once

#include "appstate.h"
#include "devicecommands.h"
#include "devicetable.h"
#include "eventlog.h"
#include "gatewaylink.h"
#include "receiveloop.h"
#include "serialmonitor.h"
#include "sessioncontrol.h"
#include "telegramstore.h"

// What the window runs a session with, around a link of the test's own, wired as the window wires it: the
// device table (twelve columns, the title row alone), the telegram store, the receive loop, the session,
// the serial monitor and the device commands. Link with ponteva_session.
struct SessionParts
{
    SessionParts(AppState &state, GatewayLink &link, EventLog &log, Frontend &frontend)
        : loop(state, link, log, table, rowTlg), session(state, link.dispatch(), log, frontend, loop),
          monitor(state, link.dispatch(), log, frontend, loop),
          commands(state, link.dispatch(), log, table, rowTlg)
    {
        rowTlg.follow(table);
        table.setCols(DeviceTable::ColumnCount);
        table.setRows(1);
        commands.setBeforeSend([this] { loop.handleReceived(); });
    }

    DeviceTable table;
    TelegramStore rowTlg;
    ReceiveLoop loop;
    SessionControl session;
    SerialMonitor monitor;
    DeviceCommands commands;
};
