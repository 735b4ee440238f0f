#pragma once

#include "core.h"

// Names for the parts of a core that tests drive, so that a test reads `tool.loop` for the receive loop.
struct CoreParts
{
    explicit CoreParts(Core &core)
        : state(core.state()), log(core.log()), link(core.link()), table(core.table()), rowTlg(core.rowTlg()),
          loop(core.receiveLoop()), session(core.session()), monitor(core.monitor()),
          commands(core.commands()), update(core.firmwareUpdate()), health(core.busHealth()),
          watch(core.linkWatch())
    {}

    AppState &state;
    EventLog &log;
    GatewayLink &link;
    DeviceTable &table;
    TelegramStore &rowTlg;
    ReceiveLoop &loop;
    SessionControl &session;
    SerialMonitor &monitor;
    DeviceCommands &commands;
    FirmwareUpdate &update;
    BusHealth &health;
    LinkWatch &watch;
};
