#pragma once

#include "channeldispatch.h"
#include "modcomm.h"
#include "serialchannel.h"
#include "udpchannel.h"

// The whole gateway link, owned by the window: the serial port module, both channels and the dispatch
// over them. The firmware transfer and the keep-alive reach the channels directly, everything else goes
// through dispatch().
class GatewayLink
{
public:
    GatewayLink(AppState &state, EventLog &log, Frontend &frontend, UdpPorts ports = {});

    ModComm &modComm() { return m_modComm; }
    SerialChannel &serial() { return m_serial; }
    UdpChannel &udp() { return m_udp; }
    ChannelDispatch &dispatch() { return m_dispatch; }

private:
    ModComm m_modComm;
    SerialChannel m_serial;
    UdpChannel m_udp;
    ChannelDispatch m_dispatch;
};
