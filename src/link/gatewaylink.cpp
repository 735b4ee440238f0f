/*
 * Wires both channels to one LinkState, so they share SerBuffer and depth.
 */
#include "gatewaylink.h"

GatewayLink::GatewayLink(AppState &state, EventLog &log, Frontend &frontend, UdpPorts ports)
    : m_serial(state, m_state, log, frontend, m_modComm), m_udp(state, m_state, log, frontend, ports),
      m_dispatch(state, m_serial, m_udp)
{}
